// Elapsed-time measurement on the monotonic clock, with a clock that tests
// can replace.
#pragma once

#include <chrono>
#include <functional>

// Source of the current time; empty means std::chrono::steady_clock.
using MSTPClock = std::function<std::chrono::steady_clock::time_point()>;

class CStopWatch
{
  public:
    explicit CStopWatch(MSTPClock clock = {});

    void SetClock(MSTPClock clock);
    void Start();
    void Stop();
    // Whole microseconds between the last Start and the last Stop.
    double GetElapsedMicroseconds() const;

  private:
    std::chrono::steady_clock::time_point Now() const;

    MSTPClock m_clock;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_stop;
};
