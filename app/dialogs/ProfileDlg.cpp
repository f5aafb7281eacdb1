// Profile compare dialog: two paths, browse buttons, and the checks of Compare.
#include "app/dialogs/ProfileDlg.h"

#include "app/dialogs/DialogLayout.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"

namespace
{

// Collects two profile paths, typed or picked with a file dialog, and checks that both are long
// enough and differ. The paths live in the public strings profileA and profileB, which UpdateData
// exchanges with the edits.
constexpr int kWidth = 236;
constexpr int kHeight = 110;
// A path of this many characters or fewer names no profile.
constexpr size_t kShortestPath = 5;

// Counts characters, not UTF-8 bytes, so accented letters do not lengthen a path: "é.xml" has 6
// bytes but 5 characters and is still too short.
size_t Characters(const std::string& text)
{
    return ui::Utf8ToU32(text).size();
}

} // namespace

CProfileDlg::CProfileDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    BuildControls();
    MapCommand(IDC_COMPARE, [this] { OnBnClickedCompare(); });
    MapCommand(IDC_BROWSE_A, [this] { OnBnClickedBrowseA(); });
    MapCommand(IDC_BROWSE_B, [this] { OnBnClickedBrowseB(); });
}

void CProfileDlg::BuildControls()
{
    using namespace DialogLayout;
    Group(*this, 7, 7, 222, 96, "Compare");
    Group(*this, 14, 18, 208, 28, "Profile A");
    AddControl<ui::Edit>(IDC_PROFILE_A, Units(20, 28, 150, 14));
    AddControl<ui::Button>(IDC_BROWSE_A, Units(174, 28, 42, 14), "Browse");
    Group(*this, 14, 50, 208, 28, "Profile B");
    AddControl<ui::Edit>(IDC_PROFILE_B, Units(20, 60, 150, 14));
    AddControl<ui::Button>(IDC_BROWSE_B, Units(174, 60, 42, 14), "Browse");
    AddControl<ui::Button>(IDC_COMPARE, Units(118, 84, 50, 14), "Compare");
    AddControl<ui::Button>(ui::IDCANCEL, Units(172, 84, 50, 14), "Close");
}

void CProfileDlg::DoDataExchange(bool save)
{
    ui::DDX_Text(*this, save, IDC_PROFILE_A, profileA);
    ui::DDX_Text(*this, save, IDC_PROFILE_B, profileB);
}

// Reads both edits first, because the later UpdateData(false) rewrites both and would lose text
// typed into the other one. path refers to profileA or profileB, so assigning it is enough for the
// exchange to show it. Cancelling the file dialog leaves both paths as typed.
void CProfileDlg::Browse(std::string& path)
{
    UpdateData(true);
    ui::FileDialogRequest request;
    request.save = false;
    request.defaultExtension = "*.*";
    if (const auto chosen = GetContext().FileDialog(this, request))
    {
        path = *chosen;
        UpdateData(false);
    }
}

void CProfileDlg::OnBnClickedBrowseA()
{
    Browse(profileA);
}

void CProfileDlg::OnBnClickedBrowseB()
{
    Browse(profileB);
}

void CProfileDlg::OnBnClickedCompare()
{
    UpdateData(true);
    // Six characters is the shortest path that counts as named. The paths are then compared as
    // exact text.
    const bool bothNamed = Characters(profileA) > kShortestPath && Characters(profileB) > kShortestPath;
    if (bothNamed && profileA != profileB)
        return; // the comparison itself is still to come
    GetContext().MessageBox(this, bothNamed ? kMsgSameFile : kMsgSelectBoth, GetContext().AppName(),
                            ui::MB_OK);
}
