// The "About" page of the settings sheet.
#include "app/settingspages/Settings_About.h"

#include "app/settingspages/SettingsResource.h"
#include "app/web/WebServiceClient.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"
#include "settings/Version.h"

namespace
{

constexpr const char* kBuildDate = "Dec 18 2009";

std::string VersionInformation(const std::string& product, const std::string& version)
{
    return product + " v" + version + "\r\nLast Updated: " + kBuildDate + "\r\n";
}

} // namespace

CSettings_About::CSettings_About(ui::Context& context)
    : ui::PropertyPage(context, "About", DluSize(316, 230)), m_productName(theWebServiceClient.ProductName()),
      m_versionText(kQuarrowVersionText), m_versionInfo(VersionInformation(m_productName, m_versionText))
{
    AddControl<ui::Image>(IDC_SETTINGS_STATIC, Dlu(7, 7, 302, 40), IDB_ABOUT_PICTURE);
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(7, 50, 302, 38), "Version Info", true);
    AddControl<ui::Edit>(IDC_EDIT_VERSION_INFO, Dlu(14, 61, 288, 22),
                         ui::EditStyle{.readOnly = true, .multiLine = true});
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(7, 92, 302, 132), "Comments, Suggestions and Help",
                               true);
    AddControl<ui::StaticText>(
        IDC_SETTINGS_STATIC, Dlu(14, 103, 288, 40),
        "Your comments will be sent anonymously.\nIf you require a response please include some contact "
        "information (Name, Email, Phone number...) If you encountered an error please take care to describe "
        "the "
        "error messages and any steps to reproduce it. ");
    AddControl<ui::Edit>(IDC_EDIT_FEEDBACK, Dlu(14, 145, 288, 56),
                         ui::EditStyle{.multiLine = true, .vScroll = true});
    AddControl<ui::Button>(IDC_BUTTON_REFERRAL, Dlu(14, 205, 90, 14), "Visit our web site");
    m_send = &AddControl<ui::Button>(IDC_BUTTON_SEND_FEEDBACK, Dlu(252, 205, 50, 14), "Send");
    MapCommand(IDC_BUTTON_REFERRAL, [this] { OnClickedReferral(); });
    MapCommand(IDC_BUTTON_SEND_FEEDBACK, [this] { OnClickedSend(); });
}

void CSettings_About::DoDataExchange(bool save)
{
    ui::DDX_Text(*this, save, IDC_EDIT_FEEDBACK, m_message);
    ui::DDX_Text(*this, save, IDC_EDIT_VERSION_INFO, m_versionInfo);
}

bool CSettings_About::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CSettings_About::OnClickedReferral()
{
    theWebServiceClient.OpenReferral();
}

// Sends the typed message as feedback; a message that could not be sent stays for another try.
void CSettings_About::OnClickedSend()
{
    UpdateData(true);
    if (m_message.empty())
    {
        GetContext().AppMessageBox(kEmptyMessageText, ui::MB_OK);
        return;
    }
    // The service takes the message only while its encoded form fits the request
    // (a space or a line break takes three characters or more there): a longer one
    // is refused here, not blamed on the connection after the attempt.
    if (ui::Utf8ToU32(m_message).size() > kMaxMessageCharacters || EncodeQueryText(m_message).empty())
    {
        GetContext().AppMessageBox(kTooLongText, ui::MB_OK);
        return;
    }
    m_send->SetWindowText("Please wait...");
    if (theWebServiceClient.SendFeedback(m_message) == CWebServiceClient::kDone)
    {
        GetContext().AppMessageBox(kSentText, ui::MB_OK);
        m_message.clear();
        UpdateData(false);
    }
    else
    {
        GetContext().AppMessageBox(kNotSentText, ui::MB_OK);
    }
    m_send->SetWindowText("Send");
}
