// Masked edit for hardware (MAC) addresses: shapes what is typed, deleted, cut and pasted.
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <vector>

// Each "#" of the mask is a position for one accepted character (a hex digit);
// every other mask character is a literal the control writes itself. Positions
// at or beyond the end of the mask count as literals and are never changed.
class CMACAddrEdit : public ui::EditKeyHook
{
  public:
    CMACAddrEdit();

    // Takes over the keyboard and clipboard messages of `edit`.
    void Attach(ui::Edit& edit);
    ui::Edit* GetEdit() const { return m_edit; }

    // Refuses (false) a mask shorter than 2 or longer than 254 characters or one without "#".
    bool SetMask(const std::string& mask);
    std::string GetMask() const;
    // Refuses an empty set; otherwise replaces the accepted characters and empties the text.
    bool SetAllowedChars(const std::vector<unsigned>& chars);

    bool ClearSelection();
    bool PasteMasked();

    // ui::EditKeyHook
    bool OnChar(ui::Edit& edit, char32_t ch) override;
    bool OnKeyDown(ui::Edit& edit, unsigned key) override;
    bool OnKeyUp(ui::Edit& edit, unsigned key) override;
    bool OnCut(ui::Edit& edit) override;
    bool OnClear(ui::Edit& edit) override;
    bool OnPaste(ui::Edit& edit) override;

  private:
    struct State
    {
        std::u32string text;
        int s = 0;
        int e = 0;
    };
    State Read() const;
    void Commit(const State& st);
    bool IsDigitPosition(int p) const;
    bool Accepted(char32_t ch) const;
    // The character a pasted one becomes at position p (p inside the mask).
    char32_t PastedAt(int p, char32_t ch) const;
    static void WriteAt(std::u32string& text, int p, char32_t ch);

    ui::Edit* m_edit = nullptr;
    std::u32string m_mask;
    std::vector<unsigned> m_allowed;
    uint32_t m_controlKey = 0;
};
