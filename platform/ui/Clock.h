// Replaceable clock of the widget layer: real monotonic time, or a manual one for tests.
#pragma once

#include <chrono>

namespace ui
{

using Millis = std::chrono::milliseconds;

class Clock
{
  public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary origin.
    virtual Millis Now() const = 0;
};

class SteadyClock final : public Clock
{
  public:
    Millis Now() const override;
};

// Time moves only when the test says so.
class ManualClock final : public Clock
{
  public:
    Millis Now() const override { return m_now; }
    void Advance(Millis by) { m_now += by; }
    void Set(Millis to) { m_now = to; }

  private:
    Millis m_now{0};
};

} // namespace ui
