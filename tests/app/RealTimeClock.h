// The test clock of the programs run headless against real devices: moved by the real
// time the program's waits took.
#pragma once

#include "platform/ui/Clock.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace roadtest
{

// The test clock of the road and discovery tests and the loopback benchmarks: it moves only by the real time
// the program's waits took, and never by more than a wait asked for (the fractions of a millisecond go to the
// next wait). A wait that a frame on the links ends early moves it as little as it lasted, and time the test
// spends elsewhere (a busy machine holding the program's thread, a relay catching up) does not move it at
// all, so the program's own time-outs last at least as long on the test clock as on the real one, however
// loaded the machine is.
class RealTimeClock
{
  public:
    explicit RealTimeClock(ui::ManualClock& clock) : m_clock(clock) {}

    // Runs wait, which waits for at most `most`, then moves the clock by the real time
    // it took, at most `most`.
    void Turn(std::chrono::milliseconds most, const std::function<void()>& wait)
    {
        m_clock.Advance(Measure(most, wait));
    }

    // For a pace of the headless back end, which moves the clock by what it returns
    // (a millisecond at least): runs wait, as often as it takes for a millisecond of
    // real time to have passed, and returns the whole milliseconds passed, at most `most`.
    ui::Millis Pace(std::chrono::milliseconds most, const std::function<void()>& wait)
    {
        ui::Millis step{0};
        while (step == ui::Millis(0))
            step = Measure(most, wait);
        return step;
    }

  private:
    ui::Millis Measure(std::chrono::milliseconds most, const std::function<void()>& wait)
    {
        const auto start = std::chrono::steady_clock::now();
        wait();
        m_owed += std::min<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start, most);
        const auto whole = std::chrono::duration_cast<ui::Millis>(m_owed);
        m_owed -= whole;
        return whole;
    }

    ui::ManualClock& m_clock;
    std::chrono::nanoseconds m_owed{0};
};

} // namespace roadtest
