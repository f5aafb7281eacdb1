// Elapsed-time measurement on the monotonic clock.
#include "mstp/StopWatch.h"

#include <utility>

// Times a span between two readings of a replaceable clock: Start and Stop each overwrite one
// mark, and the elapsed time is stop minus start.
CStopWatch::CStopWatch(MSTPClock clock) : m_clock(std::move(clock))
{
    m_start = m_stop = Now();
}

void CStopWatch::SetClock(MSTPClock clock)
{
    m_clock = std::move(clock);
    // Both marks are retaken, since readings of different clocks cannot be subtracted.
    m_start = m_stop = Now();
}

std::chrono::steady_clock::time_point CStopWatch::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void CStopWatch::Start()
{
    m_start = Now();
}

void CStopWatch::Stop()
{
    m_stop = Now();
}

double CStopWatch::GetElapsedMicroseconds() const
{
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(m_stop - m_start);
    return static_cast<double>(micros.count());
}
