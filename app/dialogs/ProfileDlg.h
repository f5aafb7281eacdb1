// The Profile compare dialog: two saved profiles, A and B, chosen for a comparison.
// Compare checks the two names only; no comparison is made yet.
#pragma once

#include "platform/ui/Window.h"

#include <string>

class CProfileDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Profile";
    static constexpr int IDC_PROFILE_A = 1106;
    static constexpr int IDC_BROWSE_A = 1105;
    static constexpr int IDC_PROFILE_B = 1007;
    static constexpr int IDC_BROWSE_B = 1053;
    static constexpr int IDC_COMPARE = 1107;
    static constexpr const char* kMsgSameFile =
        "Profile A and B point to the same file, please select two different files. ";
    static constexpr const char* kMsgSelectBoth = "Please select a profile A and B";

    explicit CProfileDlg(ui::Context& context);

    // Paths of the two profiles, exchanged with their edits.
    std::string profileA;
    std::string profileB;

    // The dialog has no OK: only Close (IDCANCEL) ends it.
    void OnOK() override {}

  protected:
    void DoDataExchange(bool save) override;

  private:
    void BuildControls();
    void OnBnClickedCompare();
    void OnBnClickedBrowseA();
    void OnBnClickedBrowseB();
    void Browse(std::string& path);
};
