// The Refresh dialog: explains what Refresh does and asks for OK.
#pragma once

#include "platform/ui/Window.h"

class CCommandRefreshDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Refresh";
    static constexpr int IDC_EXPLANATION = 1000;
    static constexpr const char* kExplanation =
        "Refresh will update the values in the BACnet tree without adding any new items. Refresh will only "
        "update "
        "the elements that are below your selection in the BACnet tree. \n\nUse Discover to find new "
        "Devices/Objects/Properties. ";

    // Runs modally: IDOK to refresh, IDCANCEL to leave the tree alone.
    explicit CCommandRefreshDlg(ui::Context& context);
};
