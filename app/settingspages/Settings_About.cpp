// The "About" page of the settings sheet.
#include "app/settingspages/Settings_About.h"

#include "app/settingspages/SettingsResource.h"

CSettings_About::CSettings_About(ui::Context& context) : ui::PropertyPage(context, "About", DluSize(316, 174))
{
}
