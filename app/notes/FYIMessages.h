// Numbered FYI notes: the catalogue of titles and texts, the note box, and the
// notes kept as items in the device tree.
#pragma once

#include "platform/ui/TreeControl.h"
#include "platform/ui/Window.h"

#include <string>

// The box that shows one note's text, with OK, or Yes and No.
// The numbers of the FYI messages the program shows or puts into the tree.
enum FyiNumber : unsigned
{
    kFyiNoLink = 1,
    kFyiObjectIndex = 2,
    kFyiObjectIndexDisabled = 3,
    kFyiUpdateAvailable = 4,
    kFyiNoDevices = 6,
    kFyiLocalNetwork = 7,
    kFyiNoReadPropertyMultiple = 9,
    kFyiReadPropertyMultipleDisabled = 10,
    kFyiRequiredProperties = 11,
    kFyiBusy = 12,
    kFyiNothingSelected = 13,
    kFyiNoDeviceOrObject = 15,
    kFyiUncleanEnd = 16,
    kFyiAlways = 21,
};

class CFYIMessageDlg : public ui::Dialog
{
  public:
    static constexpr int IDC_TEXT = 1113;
    static constexpr int IDC_DONT_SHOW = 1115;
    static constexpr int IDC_YES = 1112;
    static constexpr int IDC_NO = 1114;

    explicit CFYIMessageDlg(ui::Context& context);

    std::string m_caption;
    unsigned m_type = 0;
    int m_result = ui::IDCANCEL;
    bool m_hideCheckBox = true;
    std::string m_text;
    int m_dontShow = 0;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;

  private:
    void OnBnClickedOk();
    void OnBnClickedYes();
    void OnBnClickedNo();
    void Close(int result);
};

class CFYIMessages
{
  public:
    // "FYI #%03d - " and the note's title ("FYI #%03d" alone without a title).
    std::string GetFYITitle(unsigned number) const;
    // "FYI #%03d - " and the note's text.
    std::string GetFYIText(unsigned number) const;
    // Shows the note (nothing while shutting down: result 0); the button pressed,
    // 1 OK, 6 Yes, 7 No.
    int ShowFYI(unsigned number, bool hideCheckBox, unsigned boxType);
    int ShowFYIDialog(const std::string& text, const std::string& caption, unsigned boxType,
                      bool hideCheckBox);
    // The note under `parent` (none: at the top level), added when it is not there.
    // A note is found again by its number with its title compared trimmed, so a
    // note loaded from a file is never duplicated.
    ui::TreeItem AddFYITreeItem(ui::TreeControl* tree, ui::TreeItem parent, unsigned number);
    void RemoveFYITreeItem(ui::TreeControl* tree, ui::TreeItem parent, unsigned number, int reserved);
};

extern CFYIMessages theFYIMessages;
