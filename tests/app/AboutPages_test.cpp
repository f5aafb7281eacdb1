// The settings sheet's About and Auto Update pages headless against a loopback
// service: their texts, buttons, what they store, and the feedback road.
#include "WebTestSupport.h"

#include "app/settingspages/Settings_About.h"
#include "app/settingspages/Settings_autoupdate.h"

namespace
{

using webtest::Reply;
using webtest::WebWindowFixture;

// These indexes must follow the order of the pages in the sheet: PageOf and ShowPage find a page
// by them, and the About test compares one with the active index.
constexpr int kAutoUpdatePage = 2;
constexpr int kAboutPage = 3;

// Gives the tests below one way to work the settings sheet: RunSheet opens it and hands it to a
// function that clicks, checks and finally closes it. What the clicks left behind, such as
// requests, opened addresses and stored options, is checked after RunSheet returns.
class PagesTest : public WebWindowFixture
{
  public:
    void RunSheet(int page, const std::function<void(ui::Dialog&)>& operate)
    {
        // The handler is registered before ShowSettings opens the sheet. It holds operate by
        // reference, which is enough because the sheet is opened and closed within this call.
        h.ExpectDialog("Settings",
                       [&](ui::Dialog& d)
                       {
                           Settle();
                           operate(d);
                       });
        main->ShowSettings(page);
    }
    static CSettings_About& About(ui::Dialog& d) { return PageOf<CSettings_About>(d, kAboutPage); }
    static CSettings_autoupdate& AutoUpdate(ui::Dialog& d)
    {
        return PageOf<CSettings_autoupdate>(d, kAutoUpdatePage);
    }
    static std::string Text(ui::Window& page, int id) { return page.GetDlgItem(id)->GetWindowText(); }
};

// The Send button's caption while the feedback waits for the service.
ui::Window* g_aboutPage = nullptr;
std::vector<std::string> g_captions;
// The callback takes no arguments, so the page and the recorded captions reach it through globals.
// While g_aboutPage is null it records nothing, which covers idle calls before the page is known
// and after the sheet has closed.
int WatchSendButton()
{
    if (g_aboutPage != nullptr)
        g_captions.push_back(g_aboutPage->GetDlgItem(IDC_BUTTON_SEND_FEEDBACK)->GetWindowText());
    return 0;
}

TEST_F(PagesTest, AboutPageShowsTheVersionAndSendsFeedback)
{
    theWebServiceClient.SetIdleCallback(&WatchSendButton);
    // Opened with 137 the sheet comes up on the About page, as the first expectation checks; the
    // other tests open it with 0 and turn to their page themselves.
    RunSheet(137,
             [&](ui::Dialog& d)
             {
                 EXPECT_EQ(Sheet(d).GetActiveIndex(), kAboutPage);
                 CSettings_About& page = About(d);
                 g_aboutPage = &page;
                 EXPECT_EQ(page.GetWindowText(), "About");
                 EXPECT_EQ(Text(page, IDC_EDIT_VERSION_INFO),
                           "Quarrow v2.01aB\r\nLast Updated: Dec 18 2009\r\n");
                 EXPECT_EQ(Text(page, IDC_BUTTON_SEND_FEEDBACK), "Send");
                 auto* message = page.GetItem<ui::Edit>(IDC_EDIT_FEEDBACK);

                 // Nothing typed; then a message one character too long: nothing is sent.
                 h.ExpectMessageBox(CSettings_About::kEmptyMessageText, ui::IDOK);
                 Click(page, IDC_BUTTON_SEND_FEEDBACK);
                 // So is a shorter one whose encoded form the service would not take.
                 for (const std::string& tooLong : {std::string(2025, 'x'), std::string(700, '#'),
                                                    std::string(1000, 'a') + std::string(400, '%')})
                 {
                     // Percent encoding makes three characters of each sign: 700 of # grow to
                     // 2100, and 1000 letters with 400 of % grow to 2200. Both are well under 2024
                     // as typed, so a check of the typed length alone would let them through.
                     message->SetWindowText(tooLong);
                     h.ExpectMessageBox(CSettings_About::kTooLongText, ui::IDOK);
                     Click(page, IDC_BUTTON_SEND_FEEDBACK);
                 }
                 // Covers all four clicks so far, the empty message and the three long ones: each
                 // was turned down before a request went out.
                 EXPECT_EQ(server.RequestCount(), 0u);

                 // A service that refuses: the message stays for another try.
                 message->SetWindowText("Line one\nLine two");
                 // The reply and the expected box are set up before the click, because the click
                 // runs the whole exchange: right after it the caption is Send again.
                 server.Push(Reply{"Status: fail", 100});
                 h.ExpectMessageBox(CSettings_About::kNotSentText, ui::IDOK);
                 Click(page, IDC_BUTTON_SEND_FEEDBACK);
                 EXPECT_EQ(message->GetWindowText(), "Line one\nLine two");
                 EXPECT_EQ(Text(page, IDC_BUTTON_SEND_FEEDBACK), "Send");
                 // Calling back() on an empty vector is undefined, so the test must not go on
                 // without a caption. Only the last one is compared; earlier idle calls may have
                 // recorded another.
                 ASSERT_FALSE(g_captions.empty());
                 EXPECT_EQ(g_captions.back(), "Please wait...");

                 // Exactly 2024 characters go; the message is cleared afterwards.
                 message->SetWindowText(std::string(2024, 'y'));
                 server.Push(Reply{"Status: pass"});
                 h.ExpectMessageBox(CSettings_About::kSentText, ui::IDOK);
                 Click(page, IDC_BUTTON_SEND_FEEDBACK);
                 EXPECT_EQ(message->GetWindowText(), "");

                 // The referral opens an address instead of asking the service, so it shows up in
                 // opened and the server still counts two requests.
                 Click(page, IDC_BUTTON_REFERRAL);
                 Close(d, ui::IDCANCEL);
             });
    // The callback is still registered, so the pointer is cleared before it can be used for a page
    // whose sheet has closed.
    g_aboutPage = nullptr;
    const auto requests = server.Requests();
    // An assertion, since the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    const std::string feedback = "action=sendfeedback&product=Quarrow&productv=2.01aB&message=";
    // A line break is sent as a br tag and then encoded, so it takes eight characters of the
    // encoded message where one was typed.
    EXPECT_EQ(requests[0].body, feedback + "Line%20one%3Cbr%3ELine%20two");
    EXPECT_EQ(requests[1].body, feedback + std::string(2024, 'y'));
    EXPECT_EQ(opened, std::vector<std::string>{server.Address() +
                                               "?action=referral&product=Quarrow&productv=2.01aB"});
}

TEST_F(PagesTest, UntickingAutoUpdateTakesEffectAtOnceEvenWhenCancelled)
{
    theSettings.autoUpdate = 1;
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 ShowPage(d, kAutoUpdatePage);
                 CSettings_autoupdate& page = AutoUpdate(d);
                 EXPECT_EQ(page.GetWindowText(), "Auto Update");
                 EXPECT_EQ(Text(page, IDC_CHECK_AUTO_UPDATE), "Check for updates on start up");
                 EXPECT_EQ(page.GetItem<ui::CheckBox>(IDC_CHECK_AUTO_UPDATE)->GetCheck(), 1);
                 Click(page, IDC_CHECK_AUTO_UPDATE);
                 // Checked while the sheet is still open, which shows that the click itself
                 // changes the setting; the same check after Cancel shows that cancelling does not
                 // bring it back.
                 EXPECT_EQ(theSettings.autoUpdate, 0);
                 Close(d, ui::IDCANCEL);
             });
    EXPECT_EQ(theSettings.autoUpdate, 0);
    // Neither the click nor Cancel has written anything: the change lives only in theSettings
    // until a save.
    EXPECT_FALSE(SavedOptions().has_value());
    theSettings.SaveSettings(); // the next save stores it
    EXPECT_EQ(SavedOptions()->autoUpdate, 0);
    // Ticked again on a later sheet, it is on again.
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 ShowPage(d, kAutoUpdatePage);
                 EXPECT_EQ(AutoUpdate(d).GetItem<ui::CheckBox>(IDC_CHECK_AUTO_UPDATE)->GetCheck(), 0);
                 Click(AutoUpdate(d), IDC_CHECK_AUTO_UPDATE);
                 Close(d, ui::IDOK);
             });
    // No SaveSettings call stands between here and the click, so the stored 1 comes from the sheet
    // closed with OK.
    EXPECT_EQ(theSettings.autoUpdate, 1);
    EXPECT_EQ(SavedOptions()->autoUpdate, 1);
}

// One reply of the service and what the page makes of it. A null box also means that the yes or no
// question is expected in its place, so the two never occur together.
struct PageCheckCase
{
    const char* name;
    Reply reply;
    int fyi4Answer;
    const char* box; // null: none
    bool installerOpened;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PageCheckCase; without it a failing case would be printed as raw bytes.
void PrintTo(const PageCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the fixture's own.
class PageChecks : public PagesTest, public ::testing::WithParamInterface<PageCheckCase>
{
};

// The page's own check: boxes only; no busy state, no notes, no timer.
TEST_P(PageChecks, ShowTheOutcomeInABox)
{
    const PageCheckCase& c = GetParam();
    fyiAnswer = c.fyi4Answer;
    server.Push(c.reply);
    // A value to recognise afterwards: the check made from the page must leave it as it is.
    theSettings.autoUpdateTime = 600;
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 ShowPage(d, kAutoUpdatePage);
                 // A box is announced only where one is due; in the other cases fyiAnswer replies
                 // to the question instead.
                 if (c.box != nullptr)
                     h.ExpectMessageBox(c.box, ui::IDOK);
                 Click(AutoUpdate(d), IDC_BUTTON_CHECK_FOR_UPDATES);
                 EXPECT_FALSE(main->IsBusy());
                 Close(d, ui::IDCANCEL);
             });
    EXPECT_EQ(server.RequestCount(), 1u);
    // The question has number 4 and is asked exactly once when there is an update, and not at all
    // when a box tells the outcome.
    EXPECT_EQ(fyis, c.box == nullptr ? std::vector<unsigned>{4} : std::vector<unsigned>{});
    if (c.box == nullptr)
    {
        EXPECT_EQ(fyiTypes, std::vector<unsigned>{kFYIBoxYesNo});
    }
    EXPECT_EQ(opened, c.installerOpened ? std::vector<std::string>{Installer()} : std::vector<std::string>{});
    EXPECT_EQ(notesAdded, 0);
    EXPECT_FALSE(h.GetContext().HasTimer(*main, kTimerUpdateCheck));
    EXPECT_EQ(theSettings.autoUpdateTime, 600);
}

// The names become part of the test names, as in
// AutoUpdate/PageChecks.ShowTheOutcomeInABox/NoUpdate, so they must be unique and hold no blanks.
// In the two cases with a box, IDOK is only a filler, since no question is asked.
INSTANTIATE_TEST_SUITE_P(AutoUpdate, PageChecks,
                         ::testing::Values(PageCheckCase{"NoUpdate", Reply{"Status: no update"}, ui::IDOK,
                                                         CSettings_autoupdate::kNoUpdatesText, false},
                                           PageCheckCase{"UpdateAnsweredYesOpensTheInstaller",
                                                         Reply{"Status: update"}, ui::IDYES, nullptr, true},
                                           PageCheckCase{"UpdateAnsweredNo", Reply{"Status: update"},
                                                         ui::IDNO, nullptr, false},
                                           PageCheckCase{"NoServer", Reply{"", 0, true}, ui::IDOK,
                                                         CSettings_autoupdate::kNoServerText, false}),
                         [](const ::testing::TestParamInfo<PageCheckCase>& info)
                         { return std::string(info.param.name); });

} // namespace
