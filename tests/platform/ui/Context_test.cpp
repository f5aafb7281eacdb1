// Event queue and timers: one event per pump, re-entrant pumping, per-window timers, the clock.
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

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

TEST_F(ContextTest, AHeldWindowsInputWaitsInOrderWhileOtherEventsAndTimersGoOn)
{
    a.SetTimer(9, 10);
    a.PostCommand(1);
    b.PostCommand(2);
    a.PostCommand(3);
    EXPECT_EQ(ctx.HoldInput(a.Id()), 0u);
    EXPECT_TRUE(ctx.InputWaitingFor(a.Id()));
    EXPECT_TRUE(ctx.PumpMessages());
    EXPECT_FALSE(ctx.PumpMessages());
    h.GetClock().Advance(ui::Millis(10));
    EXPECT_TRUE(ctx.PumpMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"b:cmd2", "a:timer9@10"}));
    EXPECT_EQ(ctx.HoldInput(0), a.Id());
    h.RunPending();
    EXPECT_EQ(log, (std::vector<std::string>{"b:cmd2", "a:timer9@10", "a:cmd1", "a:cmd3"}));
    EXPECT_FALSE(ctx.InputWaitingFor(a.Id()));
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
