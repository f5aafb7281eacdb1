// The "Preferences" page of the settings sheet.
#include "app/settingspages/Settings_Preferences.h"

#include "app/settingspages/SettingsResource.h"
#include "settings/AppSettings.h"

CSettings_Preferences::CSettings_Preferences(ui::Context& context)
    : ui::PropertyPage(context, "Preferences", DluSize(316, 132)),
      m_objectIndex(theSettings.bEnableReadObjectIndex),
      m_readPropertyMultiple(theSettings.bEnableReadPropertyMultipleGlobal)
{
    // Each box's text runs on in the text below it: the two are one paragraph beside
    // the box, wrapped as the font needs, and the whole of it takes the box's clicks.
    m_checkObjectIndex = &AddControl<ui::CheckBox>(
        IDC_CHECK_OBJECT_INDEX, Dlu(7, 17, 285, 58),
        std::string("Object index method - Polls a device for each of its object one by one "
                    "instead of in a single message. "
                    "If a device has a lot of object it will not be able to respond with a ") +
            "complete list of object in a single packet and the object index method will "
            "be required. This method is  "
            "slower then requesting the object list in a single packet but is supported "
            "by more devices.\nDefault: "
            "True");
    m_checkReadPropertyMultiple = &AddControl<ui::CheckBox>(
        IDC_CHECK_READ_PROPERTY_MULTIPLE, Dlu(7, 77, 284, 50),
        std::string("Read property multiple - Some BACnet devices do not support the service "
                    "\u201cRead property multiple? "
                    "You can disable this utility from using this service by un-checking") +
            " " +
            "this option. It will take longer to discover properties of devices and objects "
            "without service enabled. \nDefault: True");
    MapCommand(IDC_CHECK_OBJECT_INDEX, [this] { OnClickedBox(); });
    MapCommand(IDC_CHECK_READ_PROPERTY_MULTIPLE, [this] { OnClickedBox(); });
}

bool CSettings_Preferences::OnInitDialog()
{
    m_checkObjectIndex->SetCheck(m_objectIndex ? 1 : 0);
    m_checkReadPropertyMultiple->SetCheck(m_readPropertyMultiple ? 1 : 0);
    return true;
}

// Either box clicked: both options follow their boxes, so unticking one clears it.
void CSettings_Preferences::OnClickedBox()
{
    m_changed = 1;
    m_objectIndex = m_checkObjectIndex->GetCheck() == 1 ? 1 : 0;
    m_readPropertyMultiple = m_checkReadPropertyMultiple->GetCheck() == 1 ? 1 : 0;
}
