// Event queue and timers: one event per pump, re-entrant pumping, per-window timers, the clock.
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Records what it receives; a command handler may pump from inside itself.
class Recorder : public ui::Dialog
{
  public:
    Recorder(ui::Context& context, std::vector<std::string>& log, std::string name)
        : ui::Dialog(context, name, {100, 100}), m_log(log), m_name(std::move(name))
    {
    }
    std::function<void(int)> onCommand;
    std::function<void(unsigned)> onTimer;

  protected:
    void OnCommand(int id) override
    {
        m_log.push_back(m_name + ":cmd" + std::to_string(id));
        if (onCommand)
            onCommand(id);
    }
    void OnTimer(unsigned id) override
    {
        m_log.push_back(m_name + ":timer" + std::to_string(id) + "@" +
                        std::to_string(GetContext().GetClock().Now().count()));
        if (onTimer)
            onTimer(id);
    }

  private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class ContextTest : public ::testing::Test
{
  protected:
    ui::HeadlessBackend h;
    ui::Context& ctx = h.GetContext();
    std::vector<std::string> log;
    Recorder a{ctx, log, "a"};
    Recorder b{ctx, log, "b"};

    void TearDown() override { EXPECT_TRUE(h.Failures().empty()) << h.Failures().front(); }
};

TEST_F(ContextTest, PumpDispatchesAtMostOneEventAndNeverBlocks)
{
    EXPECT_FALSE(ctx.PumpMessages()); // nothing queued, no timer: returns at once
    a.PostCommand(1);
    b.PostCommand(2);
    EXPECT_TRUE(ctx.PumpMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"a:cmd1"}));
    EXPECT_EQ(ctx.PendingEvents(), 1u);
    EXPECT_TRUE(ctx.PumpMessages());
    EXPECT_FALSE(ctx.PumpMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"a:cmd1", "b:cmd2"}));
}

TEST_F(ContextTest, PumpingFromInsideAHandlerTakesTheNextEventOnce)
{
    int depth = 0;
    a.onCommand = [&](int id)
    {
        if (id != 1)
            return;
        ++depth;
        // A long operation keeps the window alive: each pump takes exactly one event.
        EXPECT_TRUE(ctx.PumpMessages());
        EXPECT_TRUE(ctx.PumpMessages());
        --depth;
    };
    std::vector<int> depths;
    b.onCommand = [&](int) { depths.push_back(depth); };
    a.PostCommand(1);
    b.PostCommand(2);
    a.PostCommand(3);
    b.PostCommand(4);
    h.RunPending();
    EXPECT_EQ(log, (std::vector<std::string>{"a:cmd1", "b:cmd2", "a:cmd3", "b:cmd4"}));
    EXPECT_EQ(depths, (std::vector<int>{1, 0})); // the second b event came after the nested pumps
}

TEST_F(ContextTest, NestedPumpInsideATimerHandlerDoesNotRefireThatTimer)
{
    a.SetTimer(2, 100);
    int nested = 0;
    a.onTimer = [&](unsigned)
    {
        // While this tick runs, the same timer is not due again: the pump finds nothing.
        if (nested++ == 0)
        {
            EXPECT_FALSE(ctx.PumpMessages());
        }
    };
    h.RunFor(ui::Millis(250));
    EXPECT_EQ(log, (std::vector<std::string>{"a:timer2@100", "a:timer2@200"}));
}

TEST_F(ContextTest, TimersArePerWindowAndFollowTheClock)
{
    a.SetTimer(1, 1);
    a.SetTimer(5, 1000);
    b.SetTimer(5, 300);
    a.onTimer = [&](unsigned id)
    {
        if (id == 1)
            a.KillTimer(1); // runs once although its period is 1 ms
    };
    h.RunFor(ui::Millis(1000));
    EXPECT_EQ(log, (std::vector<std::string>{"a:timer1@1", "b:timer5@300", "b:timer5@600", "b:timer5@900",
                                             "a:timer5@1000"}));
    EXPECT_FALSE(ctx.HasTimer(a, 1));
    EXPECT_TRUE(ctx.HasTimer(a, 5));
    EXPECT_FALSE(a.KillTimer(1));
}

TEST_F(ContextTest, ResettingATimerRestartsItsPeriod)
{
    a.SetTimer(3, 5000);
    h.RunFor(ui::Millis(4000));
    a.SetTimer(3, 5000);
    h.RunFor(ui::Millis(4000));
    EXPECT_TRUE(log.empty());
    h.RunFor(ui::Millis(1000));
    EXPECT_EQ(log, (std::vector<std::string>{"a:timer3@9000"}));
}

TEST_F(ContextTest, EventsAndTimersOfADestroyedWindowAreDropped)
{
    std::vector<std::string> own;
    auto gone = std::make_unique<Recorder>(ctx, own, "gone");
    gone->SetTimer(1, 10);
    gone->PostCommand(7);
    a.PostCommand(8);
    gone.reset();
    h.RunFor(ui::Millis(100));
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"a:cmd8"}));
    EXPECT_FALSE(ctx.NextTimerDue().has_value());
}

TEST_F(ContextTest, ReplaceableClock)
{
    ui::ManualClock other;
    other.Set(ui::Millis(50000));
    ctx.SetClock(other);
    a.SetTimer(1, 100);
    EXPECT_EQ(*ctx.NextTimerDue(), ui::Millis(50100));
    EXPECT_FALSE(ctx.PumpMessages());
    other.Advance(ui::Millis(100));
    EXPECT_TRUE(ctx.PumpMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"a:timer1@50100"}));
    ctx.SetClock(h.GetClock());
}

} // namespace

namespace
{

TEST(ModalLoopTest, TimersOfOtherWindowsRunWhileAModalDialogIsOpen)
{
    ui::HeadlessBackend h;
    std::vector<std::string> log;
    Recorder main(h.GetContext(), log, "main");
    Recorder box(h.GetContext(), log, "box");
    main.SetTimer(5, 100);
    main.onCommand = [&](int id)
    {
        if (id == 1)
            log.push_back("box returned " + std::to_string(box.DoModal()));
    };
    h.ExpectDialog("box",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(250)); // the operator reads the box for a while
                       d.EndDialog(ui::IDOK);
                   });
    main.PostCommand(1);
    h.RunFor(ui::Millis(50));
    EXPECT_EQ(
        log, (std::vector<std::string>{"main:cmd1", "main:timer5@100", "main:timer5@200", "box returned 1"}));
    EXPECT_EQ(h.GetClock().Now(), ui::Millis(250)); // time never runs backwards
    EXPECT_TRUE(h.Failures().empty());
}

} // namespace

namespace
{

// Whom a prompt belongs to: the window whose handler raised it, so that the keyboard
// goes back there when the prompt closes.
struct OwnerCase
{
    const char* name;
    const char* raiser; // "main", "list" (owned by main) or "pane" (a child of the list)
    bool byTimer;       // raised by the raiser's timer, not by its command
    bool hideFirst;     // the raiser hides itself (or its window) before it asks
    const char* owner;  // the caption the prompts are shown over
};

void PrintTo(const OwnerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PromptOwnerTest : public ::testing::TestWithParam<OwnerCase>
{
};

TEST_P(PromptOwnerTest, BoxesFileDialogsAndDialogsBelongToTheWindowTheyCameFrom)
{
    const OwnerCase& c = GetParam();
    ui::HeadlessBackend h;
    ui::Context& ctx = h.GetContext();
    std::vector<std::string> log;
    Recorder main(ctx, log, "main");
    Recorder list(ctx, log, "list");
    Recorder pane(ctx, log, "pane");
    Recorder chooser(ctx, log, "chooser");
    list.SetOwner(&main);
    pane.SetParent(&list, {0, 0});
    for (Recorder* w : {&main, &list, &pane})
        w->ShowWindow(true);
    Recorder& raiser = std::string(c.raiser) == "main" ? main : std::string(c.raiser) == "list" ? list : pane;
    const auto ask = [&]
    {
        if (c.hideFirst)
            list.ShowWindow(false);
        ctx.AppMessageBox("box");
        ctx.FileDialog(nullptr, {});
        chooser.DoModal();
    };
    if (c.byTimer)
    {
        raiser.onTimer = [&](unsigned) { raiser.KillTimer(1), ask(); };
        raiser.SetTimer(1, 10);
    }
    else
    {
        raiser.onCommand = [&](int) { ask(); };
        raiser.PostCommand(7);
    }
    h.ExpectMessageBox("box", ui::IDOK);
    h.ExpectFileDialog(std::nullopt);
    h.ExpectDialog("chooser", [&](ui::Dialog& d) { d.EndDialog(ui::IDOK); });
    h.RunFor(ui::Millis(20));
    EXPECT_TRUE(h.ScriptDone());
    const std::string over = std::string(" over \"") + c.owner + "\"";
    EXPECT_TRUE(h.TranscriptHas("box -> 1" + over));
    EXPECT_TRUE(h.TranscriptHas("-> cancelled" + over));
    EXPECT_TRUE(h.TranscriptHas("dialog \"chooser\" opened" + over));
    // The owner was the dialog's for that run only.
    EXPECT_EQ(chooser.GetOwner(), nullptr);
    EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
}

const OwnerCase kOwnerCases[] = {
    {"CommandOfAnOwnedWindow", "list", false, false, "list"},
    {"TimerOfAnOwnedWindow", "list", true, false, "list"},
    {"CommandOfAChildWindow", "pane", false, false, "list"},
    {"OwnedWindowThatHidItself", "list", false, true, "main"},
    {"CommandOfTheMainWindow", "main", false, false, "main"},
};
INSTANTIATE_TEST_SUITE_P(Raisers, PromptOwnerTest, ::testing::ValuesIn(kOwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PromptOwnerRulesTest, WithoutAHandlerTheInnermostModalDialogOwnsAndAGivenOwnerStays)
{
    ui::HeadlessBackend h;
    ui::Context& ctx = h.GetContext();
    std::vector<std::string> log;
    Recorder main(ctx, log, "main");
    Recorder other(ctx, log, "other");
    Recorder chooser(ctx, log, "chooser");
    chooser.SetOwner(&other);
    h.ExpectMessageBox("before", ui::IDOK);
    ctx.AppMessageBox("before");
    EXPECT_EQ(h.Transcript().back().find(" over "), std::string::npos) << h.Transcript().back();
    h.ExpectDialog("main",
                   [&](ui::Dialog&)
                   {
                       // Start-up work runs outside any handler, in the main window's loop.
                       h.ExpectMessageBox("inside", ui::IDOK);
                       ctx.AppMessageBox("inside");
                       h.ExpectDialog("chooser", [](ui::Dialog& d) { d.EndDialog(ui::IDOK); });
                       chooser.DoModal();
                       main.EndDialog(ui::IDOK);
                   });
    main.DoModal();
    EXPECT_TRUE(h.TranscriptHas("inside -> 1 over \"main\""));
    EXPECT_TRUE(h.TranscriptHas("dialog \"chooser\" opened over \"other\""));
    EXPECT_EQ(chooser.GetOwner(), &other);
    EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
}

} // namespace

namespace
{

// A dialog ended by its Escape leaves the screen at once, also while a wait nested
// in its loop (a background read's, run from a timer) still runs, and the window it
// was raised from takes the keyboard back and comes to the front, above a window
// that came up meanwhile without the keyboard (the error list).
struct CloseCase
{
    const char* name;
    const char* raiser; // "main" or "list" (owned by main)
    bool nestedWait;    // the Escape comes while a timer's wait runs inside the loop
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModalCloseTest : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(ModalCloseTest, TheDialogGoesAtTheKeyAndItsWindowTakesTheKeyboardBackOnTop)
{
    const CloseCase& c = GetParam();
    ui::HeadlessBackend h;
    ui::Context& ctx = h.GetContext();
    std::vector<std::string> log;
    Recorder main(ctx, log, "main");
    Recorder list(ctx, log, "list");
    Recorder errors(ctx, log, "errors");
    ui::Dialog chooser(ctx, "chooser", {100, 100});
    list.SetOwner(&main);
    errors.SetOwner(&main);
    main.ShowWindow(true);
    list.ShowWindow(true);
    Recorder& raiser = std::string(c.raiser) == "main" ? main : list;
    raiser.onCommand = [&](int) { log.push_back("returned " + std::to_string(chooser.DoModal())); };
    // The wait: five seconds of pumping inside the list's timer, the error list shown
    // quietly at its start.
    bool goneInWait = false;
    size_t transcriptAtEscape = 0;
    list.onTimer = [&](unsigned)
    {
        list.KillTimer(1);
        errors.ShowWithoutActivating();
        h.PressKey(chooser, 0, ui::VK_ESCAPE);
        transcriptAtEscape = h.Transcript().size();
        const ui::Millis end = ctx.GetClock().Now() + ui::Millis(5000);
        while (ctx.GetClock().Now() < end)
        {
            if (!ctx.PumpMessages())
                h.GetClock().Advance(ui::Millis(1));
            goneInWait |= !chooser.IsWindowVisible() && chooser.EndRequested();
        }
        log.push_back("wait over");
    };
    h.ExpectDialog("chooser",
                   [&](ui::Dialog& d)
                   {
                       if (c.nestedWait)
                           list.SetTimer(1, 10);
                       else
                       {
                           errors.ShowWithoutActivating();
                           transcriptAtEscape = h.Transcript().size();
                           h.PressKey(d, 0, ui::VK_ESCAPE);
                       }
                   });
    raiser.PostCommand(7);
    h.RunFor(ui::Millis(6000));
    EXPECT_TRUE(h.ScriptDone());
    EXPECT_EQ(log.back(), "returned 2");
    EXPECT_EQ(goneInWait, c.nestedWait);
    // Right after the key: the dialog hidden, then its window raised (and activated).
    const std::vector<std::string> after(h.Transcript().begin() + static_cast<long>(transcriptAtEscape),
                                         h.Transcript().end());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], "window \"chooser\" hidden");
    EXPECT_EQ(after[1], std::string("window \"") + c.raiser + "\" raised");
    EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
}

const CloseCase kCloseCases[] = {
    {"FromTheListAtOnce", "list", false},
    {"FromTheListDuringAWait", "list", true},
    {"FromTheMainWindowDuringAWait", "main", true},
};
INSTANTIATE_TEST_SUITE_P(Closes, ModalCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
