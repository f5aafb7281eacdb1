/*
 * Counts each device's time-outs in a row and, at the limit, lists the device as cut off, tallying
 * its skipped reads until the list is taken.
 */
#include "app/road/SilentDevices.h"

#include <algorithm>

void SilentDevices::Answered(const Device& device)
{
    // An answer does not lift a cut-off; Heard or Retry does.
    if (!IsCutOff(device))
        m_timeouts.erase(device);
}

void SilentDevices::TimedOut(const Device& device)
{
    if (IsCutOff(device))
        return;
    // A device not yet counted starts at 0, so its third time-out lists it.
    if (++m_timeouts[device] >= kTimeoutsInARow)
        m_cutOff.push_back({device, 0});
}

void SilentDevices::Heard(const Device& device)
{
    m_timeouts.erase(device);
    std::erase_if(m_cutOff, [&](const CutOff& c) { return c.device == device; });
}

bool SilentDevices::IsCutOff(const Device& device) const
{
    return std::any_of(m_cutOff.begin(), m_cutOff.end(), [&](const CutOff& c) { return c.device == device; });
}

void SilentDevices::Retry(const Device& device)
{
    if (!IsCutOff(device))
        return;
    // The skipped tally goes with the entry; a new cut-off starts at 0.
    std::erase_if(m_cutOff, [&](const CutOff& c) { return c.device == device; });
    m_timeouts[device] = kTimeoutsInARow - 1;
}

void SilentDevices::Skip(const Device& device, uint64_t reads)
{
    for (CutOff& c : m_cutOff)
        if (c.device == device)
            c.skipped += reads;
}

std::vector<SilentDevices::CutOff> SilentDevices::TakeCutOff()
{
    m_timeouts.clear();
    std::vector<CutOff> cutOff;
    cutOff.swap(m_cutOff);
    return cutOff;
}
