// CSettings_About: the "About" page of the settings sheet: the product name, version
// and build date, feedback messages to the web service, and the referral page.
#pragma once

#include "platform/ui/Window.h"

#include <string>

namespace ui
{
class Button;
}

class CSettings_About : public ui::PropertyPage
{
  public:
    // Feedback messages longer than this many characters are refused.
    static constexpr size_t kMaxMessageCharacters = 2024;

    explicit CSettings_About(ui::Context& context);

    std::string m_productName;
    std::string m_versionText;
    std::string m_message;     // edit 1060
    std::string m_versionInfo; // edit 1059

    static constexpr const char* kEmptyMessageText = "Please enter a message first";
    static constexpr const char* kTooLongText =
        "The message is too long. consider splitting it up in to two sepearte messages";
    static constexpr const char* kSentText = "Your message has been sent successfully\nThank you.";
    static constexpr const char* kNotSentText =
        "We were unable to send your message\nYou might not have a connection to the internet at this "
        "moment, "
        "please check your connection and try again.\nIf you are still unable to send your message please "
        "manually contact technical support.";

  protected:
    // Fills the edits from the fields, as a dialog's initialisation does.
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;

  private:
    void OnClickedReferral();
    void OnClickedSend();

    ui::Button* m_send = nullptr;
};
