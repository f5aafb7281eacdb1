// The devices that stopped answering during one run of automatic reads (a discovery
// walk, a refresh, an object list read by index, properties read one by one,
// the monitor list's reads from one load or Refresh of it to the next): after
// a few time-outs in a row from one device its further reads of that run are skipped,
// so a device that went away no longer holds the window for minutes or hours.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class SilentDevices
{
  public:
    // The time-outs in a row after which a device's reads are skipped.
    static constexpr unsigned kTimeoutsInARow = 3;

    struct Device
    {
        int networkType = 0;
        uint16_t network = 0;
        uint32_t instance = 0;
        auto operator<=>(const Device&) const = default;
    };

    // A device cut off in the run, with the reads of it skipped after.
    struct CutOff
    {
        Device device;
        uint64_t skipped = 0;
    };

    // Runs nest (a walk reads object lists by index); the outermost one counts.
    void Begin() { ++m_depth; }
    // True when this ended the outermost run: its cut-off devices are then in TakeCutOff().
    bool End() { return m_depth > 0 && --m_depth == 0; }
    bool InRun() const { return m_depth > 0; }

    // An answer from the device: its time-outs no longer run in a row.
    void Answered(const Device& device);
    // A time-out of a request to the device.
    void TimedOut(const Device& device);
    // The device was heard (an answer, an I-Am): it is no longer cut off, and
    // its time-outs start afresh.
    void Heard(const Device& device);
    bool IsCutOff(const Device& device) const;
    // A cut-off device is tried again: its next read goes out, and a time-out of it
    // cuts the device off again.
    void Retry(const Device& device);
    // Reads of a cut-off device that were not sent.
    void Skip(const Device& device, uint64_t reads);
    // The devices cut off in the run, in the order they stopped answering; the run's
    // counts are cleared.
    std::vector<CutOff> TakeCutOff();

  private:
    unsigned m_depth = 0;
    std::map<Device, unsigned> m_timeouts;
    std::vector<CutOff> m_cutOff;
};
