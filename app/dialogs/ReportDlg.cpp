// The Report dialog: five ways of updating the tree before the reports, from fastest to slowest.
#include "app/dialogs/ReportDlg.h"

#include "platform/ui/DataExchange.h"

#include <string>
#include <vector>

namespace
{

// Offers five ways of updating the tree as a single radio group and hands the choice over in
// reportMode. The constructor builds the controls, OnInitDialog shows the caller's initial mode,
// and the data exchange carries the button's position to and from reportMode.
constexpr int kStaticId = -1;
// Designed client size in pixels (316 x 188 dialog units).
constexpr int kWidth = 474;
constexpr int kHeight = 306;

} // namespace

CCommandReportDlg::CCommandReportDlg(ui::Context& context) : ui::Dialog(context, "Report", {kWidth, kHeight})
{
    AddControl<ui::StaticText>(kStaticId, ui::Rect{10, 8, 464, 72}, "Create a report", true);
    AddControl<ui::StaticText>(
        kStaticId, ui::Rect{22, 26, 452, 66},
        "Create a report of the BACnet network in HTML/XML/TXT. These reports can be used "
        "to document your current BACnet network configuration. ");
    AddControl<ui::StaticText>(kStaticId, ui::Rect{10, 80, 464, 262}, "Update data", true);
    AddControl<ui::StaticText>(kStaticId, ui::Rect{22, 96, 140, 112}, "Fastest");
    AddControl<ui::StaticText>(kStaticId, ui::Rect{30, 178, 452, 238}, "Discover (and Refresh)", true);
    AddControl<ui::StaticText>(kStaticId, ui::Rect{22, 242, 140, 258}, "Slowest");
    // The position of an option is the value exchanged, so the order must match ReportMode: the
    // third button, "Refresh", is position 2, kRefreshKnownProperties. The control ids do not
    // follow that order and cannot stand in for it.
    AddControl<ui::RadioGroup>(
        IDC_REPORT_CURRENT,
        std::vector<ui::RadioGroup::Option>{
            {IDC_REPORT_CURRENT, "Use current data - No discovery, no refresh", ui::Rect{36, 114, 452, 132}},
            {IDC_REPORT_PRESENT_VALUES, "Refresh present values only", ui::Rect{36, 134, 452, 152}},
            {IDC_REPORT_REFRESH, "Refresh - Reread the values of known properties",
             ui::Rect{36, 154, 452, 172}},
            {IDC_REPORT_DISCOVER_CUSTOM, "Discover (custom)", ui::Rect{44, 196, 440, 214}},
            {IDC_REPORT_DISCOVER_ALL, "Discover all", ui::Rect{44, 216, 440, 234}},
        });
    AddControl<ui::Button>(ui::IDOK, ui::Rect{300, 272, 376, 298}, "OK", true);
    AddControl<ui::Button>(ui::IDCANCEL, ui::Rect{386, 272, 462, 298}, "Cancel");
}

bool CCommandReportDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    // Selects the button for reportMode, so a mode set by the caller before the dialog runs is the
    // one preselected.
    UpdateData(false);
    return true;
}

void CCommandReportDlg::DoDataExchange(bool save)
{
    // The exchange works on a local int, and reportMode is assigned only when saving; showing the
    // dialog never alters it.
    int mode = reportMode;
    ui::DDX_Radio(*this, save, IDC_REPORT_CURRENT, mode);
    if (save)
        reportMode = mode;
}
