// The "Auto Update" page of the settings sheet.
#include "app/settingspages/Settings_autoupdate.h"

#include "app/settingspages/MainWindowSeams.h"
#include "app/settingspages/SettingsResource.h"
#include "app/web/WebServiceClient.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"
#include "settings/AppSettings.h"

// Keeps the start-up update option in step with its check box and runs an update check on request.
// OnInitDialog carries the option from theSettings through m_checkState into the box, and a click
// takes the same path back. The button asks theWebServiceClient and answers with one of three
// dialogs.
CSettings_autoupdate::CSettings_autoupdate(ui::Context& context)
    : ui::PropertyPage(context, "Auto Update", DluSize(316, 126))
{
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(7, 7, 302, 86), "Auto update", true);
    AddControl<ui::StaticText>(
        IDC_SETTINGS_STATIC, Dlu(14, 20, 288, 28),
        "This utility can call home and check to see if there is a more up to date version. "
        "The utility can check for updates every time it starts up or on command. ");
    AddControl<ui::CheckBox>(IDC_CHECK_AUTO_UPDATE, Dlu(14, 52, 150, 10), "Check for updates on start up");
    AddControl<ui::Button>(IDC_BUTTON_CHECK_FOR_UPDATES, Dlu(14, 68, 80, 14), "Check for updates");
    MapCommand(IDC_CHECK_AUTO_UPDATE, [this] { OnClickedAutoUpdate(); });
    MapCommand(IDC_BUTTON_CHECK_FOR_UPDATES, [this] { OnClickedCheckForUpdates(); });
}

void CSettings_autoupdate::DoDataExchange(bool save)
{
    ui::DDX_Check(*this, save, IDC_CHECK_AUTO_UPDATE, m_checkState);
}

bool CSettings_autoupdate::OnInitDialog()
{
    // m_checkState has to be set before UpdateData(false) copies it into the box; in the other
    // order the box would show the member's initial 0.
    m_checkState = theSettings.autoUpdate ? 1 : 0;
    UpdateData(false);
    return true;
}

// Takes effect at once, even when the sheet is cancelled afterwards.
void CSettings_autoupdate::OnClickedAutoUpdate()
{
    UpdateData(true);
    // Uses the state that UpdateData(true) has just read from the box; only 1 counts as on.
    theSettings.autoUpdate = m_checkState == 1 ? 1 : 0;
}

// A check of its own: no busy state, no status text, no notes in the tree, no timer.
void CSettings_autoupdate::OnClickedCheckForUpdates()
{
    const int result = theWebServiceClient.CheckForUpdates();
    if (result == CWebServiceClient::kNoUpdate)
    {
        GetContext().AppMessageBox(kNoUpdatesText, ui::MB_OK);
    }
    else if (result == CWebServiceClient::kUpdate)
    {
        if (SeamShowFYI(4, kFYIBoxYesNo) == ui::IDYES)
            theWebServiceClient.OpenInstallerDownload();
    }
    else
    {
        // Results other than kNoUpdate and kUpdate all end here, so a further result code of the
        // client would be reported as a connection error.
        GetContext().AppMessageBox(kNoServerText, ui::MB_OK);
    }
}
