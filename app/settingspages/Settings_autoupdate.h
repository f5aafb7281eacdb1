// CSettings_autoupdate: the "Auto Update" page of the settings sheet. The operator
// switches the automatic update check on or off and can check at once.
#pragma once

#include "platform/ui/Window.h"

class CSettings_autoupdate : public ui::PropertyPage
{
  public:
    explicit CSettings_autoupdate(ui::Context& context);

    // The state of the check box "Check for updates on start up".
    int m_checkState = 0;

    static constexpr const char* kNoUpdatesText = "FYI #15 - No Updates at this time";
    static constexpr const char* kNoServerText =
        "Err #16 - Error in connecting to the update server. Please try again later. ";

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;

  private:
    void OnClickedAutoUpdate();
    void OnClickedCheckForUpdates();
};
