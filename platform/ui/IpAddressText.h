// The text of an IP address field while the operator types in it: four fields of
// up to three digits joined by dots, with a caret and a selection, edited key by key
// as an IP address control edits them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace ui
{

class IpAddressText
{
  public:
    // "a.b.c.d" of an address with `filled` fields (GetAddress's count); a blank
    // address is "...".
    static std::string Format(const std::array<uint8_t, 4>& octets, int filled);
    // Reads a text of this field's form: four fields of up to three digits (each
    // 0..255 or blank), joined by three dots. False for anything else.
    static bool Parse(const std::string& text, std::array<uint8_t, 4>& octets, int& filled);

    explicit IpAddressText(std::string text = "...");

    const std::string& Text() const { return m_text; }
    int Caret() const { return m_caret; }
    int Anchor() const { return m_anchor; }
    int SelectionStart() const { return std::min(m_anchor, m_caret); }
    int SelectionEnd() const { return std::max(m_anchor, m_caret); }
    bool HasSelection() const { return m_anchor != m_caret; }
    // Places the caret at `caret`, selecting from `anchor` (both clamped to the text).
    void Select(int anchor, int caret);
    void SelectAll() { Select(0, static_cast<int>(m_text.size())); }

    // A typed character: a digit replaces the selection and goes into the caret's
    // field, moving on to the next field once the field holds three digits; "." or
    // a blank moves on to the next field when the caret's field holds a digit (a dot
    // right after such a move only closes the field that moved on). False, and
    // nothing changed, for a key the field refuses: a digit that would make a
    // number over 255 or a fourth digit of a field that cannot pass it on, a dot
    // where no field follows or where the field is still empty, any other character.
    bool Type(char32_t ch);
    // Backspace: removes the selection's digits, or the digit before the caret;
    // at the start of a field the caret goes to the end of the field before.
    void Backspace();
    // Delete: removes the selection's digits, or the digit after the caret.
    void Delete();

  private:
    // The field (0..3) that holds text position `pos`, and that field's span.
    int FieldAt(int pos) const;
    int FieldStart(int field) const;
    int FieldEnd(int field) const;
    // Removes the digits inside the selection, keeping the dots; the caret goes to its start.
    bool RemoveSelectedDigits();
    void SelectField(int field);

    bool TypeDigit(char ch);

    std::string m_text;
    int m_anchor = 0;
    int m_caret = 0;
    // A third digit has just moved the caret on to the next field.
    bool m_movedOn = false;
};

} // namespace ui
