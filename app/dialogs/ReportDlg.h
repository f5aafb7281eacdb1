// The Report dialog: how the tree is brought up to date before the reports are written.
#pragma once

#include "platform/ui/Window.h"

#include <cstdint>

// Control ids of the dialog.
inline constexpr int IDC_REPORT_CURRENT = 1006;
inline constexpr int IDC_REPORT_PRESENT_VALUES = 1002;
inline constexpr int IDC_REPORT_REFRESH = 1005;
inline constexpr int IDC_REPORT_DISCOVER_CUSTOM = 1001;
inline constexpr int IDC_REPORT_DISCOVER_ALL = 1000;
inline constexpr int IDD_REPORT = 153;

class CCommandReportDlg : public ui::Dialog
{
  public:
    // The choices of the radio group, fastest first.
    enum ReportMode : int32_t
    {
        kUseCurrentData = 0,
        kRefreshPresentValues = 1,
        kRefreshKnownProperties = 2,
        kDiscoverCustom = 3,
        kDiscoverAll = 4,
    };

    explicit CCommandReportDlg(ui::Context& context);

    // The chosen way of updating, read by the caller after OK.
    int32_t reportMode = kUseCurrentData;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;
};
