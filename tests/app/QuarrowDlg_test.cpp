// The program's start-up and exit through the headless back end: the main window,
// its timers, the start-up routine and every way to quit.
#include "AppTestSupport.h"
#include "app/QuarrowApp.h"
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/StatisticsDlgs.h"
#include "app/tree/TreeText.h"
#include "platform/ui/HeadlessBackend.h"

#include <gtest/gtest.h>

namespace
{

// The program runs in the test's own home and documents folders.
class QuarrowDlgTest : public apptest::AppTest
{
  protected:
    // Built on the context of the fixture's h, so a dialog opened from InitInstance is met by the
    // callback queued with h.ExpectDialog. A test therefore queues its expectations first and
    // calls InitInstance last.
    CQuarrowApp app{h.GetContext()};

    // The global pointer must be null again once a test has run its main window, and it is checked
    // before the base class takes its own part down.
    void TearDown() override
    {
        EXPECT_EQ(theMainDialog, nullptr);
        apptest::AppTest::TearDown();
    }
    // The cast is unchecked, so it may only be given the dialog titled "Quarrow". The settings
    // sheet also arrives as a ui::Dialog& but is a different class.
    static CQuarrowDlg& Main(ui::Dialog& d) { return static_cast<CQuarrowDlg&>(d); }
    static std::string Status(ui::Dialog& d) { return d.GetItem<ui::Edit>(IDC_STATUS)->GetWindowText(); }
};

// The lambda runs inside InitInstance, while the window is open. What it checks is the living
// window, and what follows InitInstance is the state left after closing.
TEST_F(QuarrowDlgTest, StartsWithAnEmptyTreeRunsStartUpOnceAndQuitsFromTheMenu)
{
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       CQuarrowDlg& main = Main(d);
                       EXPECT_EQ(theMainDialog, &main);
                       EXPECT_TRUE(d.IsWindowVisible());
                       // The main window owns its modeless windows, so they stay in front of it.
                       for (const ui::Window* owned : {static_cast<ui::Window*>(&main.ErrorList()),
                                                       static_cast<ui::Window*>(&main.MonitorList()),
                                                       static_cast<ui::Window*>(&main.NetworkStatsWindow()),
                                                       static_cast<ui::Window*>(&main.MSTPStatsWindow())})
                           EXPECT_EQ(owned->GetOwner(), &d) << owned->GetWindowText();
                       // No time has passed on the back end's clock yet, so this is the state
                       // before the start-up timer: no items, no status text, and both timers
                       // merely set.
                       EXPECT_EQ(main.Tree().GetCount(), 0);
                       EXPECT_TRUE(main.AllowInsert());
                       EXPECT_TRUE(h.GetContext().HasTimer(d, kTimerStartup));
                       EXPECT_TRUE(h.GetContext().HasTimer(d, kTimerStatusIcons));
                       EXPECT_EQ(Status(d), "");

                       // Start-up hangs on a timer, so one millisecond of simulated time is enough
                       // to run it. Its timer must be gone afterwards, or start-up would run again
                       // on a later tick.
                       h.RunFor(ui::Millis(1)); // timer 1 fires once
                       EXPECT_FALSE(h.GetContext().HasTimer(d, kTimerStartup));
                       EXPECT_EQ(main.VersionText(), "2.01aB");
                       EXPECT_EQ(Status(d), "Ready...");
                       EXPECT_FALSE(main.IsBusy());
                       EXPECT_TRUE(main.Tree().IsEnabled());

                       // Unlike the start-up timer, these three must still be set after they have
                       // ticked, because they repeat.
                       h.RunFor(ui::Millis(3000)); // timers 2, 3 and 5 tick; no link is enabled
                       EXPECT_TRUE(h.GetContext().HasTimer(d, kTimerStatusIcons));
                       EXPECT_TRUE(h.GetContext().HasTimer(d, kTimerPoll));
                       EXPECT_TRUE(h.GetContext().HasTimer(d, kTimerUpdateCheck));
                       // Timer 5 keeps the standing notes at the top; nothing else is in the tree.
                       EXPECT_TRUE(FindChildFyiNote(main.Tree(), {}, 1));
                       // The walk goes from the root item through its siblings, so it sees
                       // top-level items only. Each text must yield an FYI number; an item such as
                       // "BACnet IP" would fail here and be printed.
                       for (ui::TreeItem item = main.Tree().GetRootItem(); item;
                            item = main.Tree().GetNextSiblingItem(item))
                           EXPECT_TRUE(FyiNumber(main.Tree().GetItemText(item)))
                               << main.Tree().GetItemText(item);

                       h.Command(d, ID_MENU_EXIT);
                   });
    // False is the expected result of a complete run and no sign of failure: by then the window
    // has opened, worked and been closed by the exit command in the lambda.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(g_bShuttingDown);
    // The result is 1 here and also when Escape ends the program, so this entry proves an orderly
    // close but does not tell which way out was taken.
    EXPECT_TRUE(h.TranscriptHas("dialog \"Quarrow\" closed -> 1"));
    EXPECT_TRUE(h.TranscriptHas("window \"Quarrow\" destroyed"));
}

// One way to leave the program. The action is handed the back end and the main window because the
// table of ways is built outside a fixture, where h does not exist.
struct QuitWay
{
    const char* name;
    std::function<void(ui::HeadlessBackend&, ui::Dialog&)> quit;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const QuitWay& w, std::ostream* os)
{
    *os << w.name;
}

class QuitTest : public QuarrowDlgTest, public ::testing::WithParamInterface<QuitWay>
{
};

// The same checks run for each QuitWay. They are made inside the lambda, after the end was
// requested but before the window is gone, because tree and status line can still be read there.
TEST_P(QuitTest, EveryWayOutShutsDownAndEmptiesTheTree)
{
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       // Ten milliseconds take the window past start-up, so that quitting begins
                       // from the "Ready..." state.
                       h.RunFor(ui::Millis(10));
                       CQuarrowDlg& main = Main(d);
                       // These two items are not notes. They make Escape ask its question, and
                       // they give the later count of 0 something to prove, since an untouched
                       // empty tree would pass as well.
                       const auto ip = main.Tree().InsertItem("BACnet IP");
                       main.Tree().InsertItem("Network: 0 - Local area network", ip);
                       GetParam().quit(h, d);
                       h.RunPending();
                       // The end is only requested at this point: the dialog closes after the
                       // lambda returns. The tree is emptied and disabled and the status line
                       // changed before that.
                       EXPECT_TRUE(main.EndRequested());
                       EXPECT_EQ(main.Tree().GetCount(), 0);
                       EXPECT_FALSE(main.Tree().IsEnabled());
                       EXPECT_EQ(Status(d), "Shutting down, please wait....");
                       // Once shutting down, the timers do nothing even if they are due.
                       h.RunFor(ui::Millis(2000));
                       EXPECT_EQ(Status(d), "Shutting down, please wait....");
                       EXPECT_EQ(main.Tree().GetCount(), 0); // no standing note comes back
                   });
    EXPECT_FALSE(app.InitInstance());
}

// The last argument turns the name into the end of the test's name, as in
// Ways/QuitTest.EveryWayOutShutsDownAndEmptiesTheTree/CloseBox. GoogleTest accepts only letters,
// digits and underscores there, and no duplicates, which is why the names have no blanks.
INSTANTIATE_TEST_SUITE_P(Ways, QuitTest,
                         ::testing::Values(QuitWay{"FileQuit", [](ui::HeadlessBackend& h, ui::Dialog& d)
                                                   { h.Command(d, ID_MENU_EXIT); }},
                                           QuitWay{"CloseBox",
                                                   [](ui::HeadlessBackend& h, ui::Dialog& d) { h.Close(d); }},
                                           QuitWay{"EscapeAndYes",
                                                   [](ui::HeadlessBackend& h, ui::Dialog& d)
                                                   {
                                                       // The answer has to be queued before the key goes
                                                       // down, because the box opens as a result of the
                                                       // key. The other two ways queue no box.
                                                       h.ExpectMessageBox("Quit Quarrow?", ui::IDYES);
                                                       h.KeyDown(d, 0, ui::VK_ESCAPE);
                                                   }}),
                         [](const ::testing::TestParamInfo<QuitWay>& info)
                         { return std::string(info.param.name); });

// A discovered tree is work an Escape too many must not lose: Escape asks first, with No
// the default; Quit, the Close button and the close box do not ask (EveryWayOut... above).
TEST_F(QuarrowDlgTest, EscapeAsksBeforeQuittingOnlyWhileTheTreeHoldsMoreThanNotes)
{
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       CQuarrowDlg& main = Main(d);
                       h.RunFor(ui::Millis(3000)); // the standing notes are in the tree
                       // The notes must really be there, or the last step of this test would try
                       // Escape on an empty tree instead of one that holds notes. A failed ASSERT
                       // returns from this lambda only, not from the test.
                       ASSERT_GT(main.Tree().GetCount(), 0);
                       const auto ip = main.Tree().InsertItem("BACnet IP");
                       main.Tree().InsertItem("Network: 0 - Local area network", ip);
                       // No and Cancel must both mean staying. The second round also shows that a
                       // refused quit leaves the window able to ask again.
                       for (int button : {ui::IDNO, ui::IDCANCEL})
                       {
                           h.ExpectMessageBox("Quit Quarrow?", button);
                           h.KeyDown(d, 0, ui::VK_ESCAPE);
                           // A further second lets the repeating timers tick after the refusal.
                           // The branch, its child and the status text must come through that
                           // unchanged.
                           h.RunFor(ui::Millis(1000));
                           EXPECT_FALSE(main.EndRequested());
                           EXPECT_EQ(main.Tree().GetItemText(ip), "BACnet IP");
                           EXPECT_TRUE(main.Tree().GetChildItem(ip));
                           EXPECT_EQ(Status(d), "Ready...");
                       }
                       // Two boxes were shown, one for each button, and this looks for the one
                       // answered with 7. The entry also records the box's style, which cannot be
                       // read from the main window.
                       EXPECT_TRUE(h.TranscriptHas("message box \"Quarrow\" 0x124: Quit Quarrow? -> 7"));
                       // With nothing but the notes, Escape quits at once (no box is expected).
                       main.Tree().DeleteItem(ip);
                       // No box is queued for this key press, so the quit has to go through
                       // without an answer from the operator.
                       h.KeyDown(d, 0, ui::VK_ESCAPE);
                       h.RunPending();
                       EXPECT_TRUE(main.EndRequested());
                   });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(h.TranscriptHas("dialog \"Quarrow\" closed -> 1"));
}

// Enter commonly presses a dialog's default button and so closes it. Here the window must stay
// open and ready, and the test has to leave through the menu afterwards.
TEST_F(QuarrowDlgTest, EnterDoesNotCloseTheWindow)
{
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(10));
                       h.KeyDown(d, 0, ui::VK_RETURN);
                       h.RunPending();
                       EXPECT_FALSE(Main(d).EndRequested());
                       EXPECT_EQ(Status(d), "Ready...");
                       h.Command(d, ID_MENU_EXIT);
                   });
    EXPECT_FALSE(app.InitInstance());
}

// Two dialogs are nested: the main window's lambda sends the command, and the sheet's lambda runs
// while the first is still active. The flag lives outside both so that the first can see that the
// second ran.
TEST_F(QuarrowDlgTest, FileSettingsOpensTheSheetOnItsFirstPage)
{
    bool opened = false;
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(10));
                       h.Command(d, ID_FILE_SETTINGS);
                       // The sheet opens and is cancelled within this call, so the flag can be
                       // checked on the next line. Without the flag, a command that did nothing
                       // would be harder to spot here.
                       h.RunPending();
                       EXPECT_TRUE(opened);
                       h.Command(d, ID_MENU_EXIT);
                   });
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       opened = true;
                       // The cast holds only because the dialog titled "Settings" is a property
                       // sheet. Pages count from 0, so 0 is the first.
                       EXPECT_EQ(static_cast<ui::PropertySheet&>(d).GetActiveIndex(), 0);
                       h.Click(d, ui::IDCANCEL);
                   });
    EXPECT_FALSE(app.InitInstance());
}

TEST_F(QuarrowDlgTest, MenusOfferOnlyCommandsThatExist)
{
    h.ExpectDialog(
        "Quarrow",
        [&](ui::Dialog& d)
        {
            // The pointer is used on the next line, so a missing menu has to stop the lambda here.
            ASSERT_NE(d.GetMenu(), nullptr);
            // The whole menu is compared as one string, so order and blanks count, including the
            // two blanks after "View debug log". The entries in square brackets are the two that
            // are checked below as disabled.
            EXPECT_EQ(d.GetMenu()->Describe(),
                      "&File > (Settings | Save profile | Load profile | Clear tree | Quit) | "
                      "&Advanced > (Who Is | Read Property | Read Property Index | Write) | "
                      "&Diagnostics > (MSTP Network Status | View debug log  | Network stats | [Debug]) | "
                      "&Help > (About | Check for updates... | [Online manual])");
            EXPECT_TRUE(d.IsMenuCommandEnabled(ID_MENU_EXIT));
            EXPECT_FALSE(d.IsMenuCommandEnabled(ID_DIAGNOSTICS_DEBUG)); // grayed, and does nothing
            EXPECT_FALSE(d.IsMenuCommandEnabled(ID_HELP_ONLINEMANUAL));
            EXPECT_TRUE(d.IsMenuCommandEnabled(ID_FILE_SETTINGS));
            EXPECT_TRUE(d.IsMenuCommandEnabled(ID_ADVANCED_WHOIS));
            // The command is sent directly although its entry is grayed, and the window must
            // ignore it and stay open.
            h.Command(d, ID_DIAGNOSTICS_DEBUG);
            h.RunPending();
            EXPECT_FALSE(Main(d).EndRequested());
            h.Command(d, ID_MENU_EXIT);
        });
    EXPECT_FALSE(app.InitInstance());
}

// Both controls are measured before and after one resize, and the new rectangles are derived from
// the old ones. The test thus holds for any starting layout.
TEST_F(QuarrowDlgTest, TreeFillsTheWindowAndTheStatusLineKeepsToTheBottom)
{
    h.ExpectDialog("Quarrow",
                   [&](ui::Dialog& d)
                   {
                       const ui::Rect client = d.GetClientRect();
                       const ui::Rect tree = d.GetDlgItem(IDC_TREE)->GetRect();
                       const ui::Rect status = d.GetDlgItem(IDC_STATUS)->GetRect();
                       // The window may not be made smaller than the size it starts with, so the
                       // controls never have to fit into less than their first layout.
                       EXPECT_EQ(d.GetMinTrackSize(), (ui::Point{client.Width(), client.Height()}));
                       h.SetCursorPos({client.right + 5, client.bottom + 5});
                       // Width and height grow by different amounts, 120 and 80, so that a mix-up
                       // of the two directions would show.
                       h.Resize(d, client.Width() + 120, client.Height() + 80);
                       h.RunPending();
                       const ui::Rect tree2 = d.GetDlgItem(IDC_TREE)->GetRect();
                       const ui::Rect status2 = d.GetDlgItem(IDC_STATUS)->GetRect();
                       // The top left corner stays and the bottom right one moves. A tree of {0,
                       // 0, 300, 200} would become {0, 0, 420, 280}.
                       EXPECT_EQ(tree2, (ui::Rect{tree.left, tree.top, tree.right + 120, tree.bottom + 80}));
                       // The status line gets wider but not taller: top and bottom both move by
                       // 80. A line from 200 to 212 would end up from 280 to 292.
                       EXPECT_EQ(status2, (ui::Rect{status.left, status.top + 80, status.right + 120,
                                                    status.bottom + 80}));
                       h.Command(d, ID_MENU_EXIT);
                   });
    EXPECT_FALSE(app.InitInstance());
}

} // namespace
