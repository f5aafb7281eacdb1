// The "Auto Update" page of the settings sheet.
#include "app/settingspages/Settings_autoupdate.h"

#include "app/settingspages/SettingsResource.h"

CSettings_autoupdate::CSettings_autoupdate(ui::Context& context)
    : ui::PropertyPage(context, "Auto Update", DluSize(316, 126))
{
}
