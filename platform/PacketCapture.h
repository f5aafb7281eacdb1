// Live packet capture, frame injection and the capture dump file, over libpcap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/time.h>

struct pcap;

// One adapter as the capture library lists it, with its IPv4 addresses.
struct CaptureAdapter
{
    std::string name;        // the interface name, e.g. "eth0"
    std::string description; // the library's description; empty when it has none
    bool loopback = false;
    std::vector<uint32_t> ipv4; // addresses in network order, in the library's order
};

// Lists the adapters the capture library can open. False with the library's
// error text when the enumeration fails.
bool ListCaptureAdapters(std::vector<CaptureAdapter>& adapters, std::string& error);

// The capture library's version text (pcap_lib_version).
std::string CaptureLibraryVersion();

// One frame read from a capture: the octets stay owned by the capture and are
// valid until its next read or until it is closed.
struct CapturedFrame
{
    const uint8_t* data = nullptr;
    uint32_t capturedLength = 0; // octets present at data
    uint32_t wireLength = 0;     // octets the frame had on the wire
    timeval timestamp{};
};

// A live capture on one adapter: promiscuous, immediate delivery, snapshot
// length 1518, reads that never block.
class PacketCapture
{
  public:
    static constexpr int kSnapLength = 1518;
    // The kernel buffer of captured frames, in octets.
    static constexpr int kBufferSize = 16 * 1024 * 1024;

    PacketCapture() = default;
    ~PacketCapture();
    PacketCapture(const PacketCapture&) = delete;
    PacketCapture& operator=(const PacketCapture&) = delete;

    // Opens the capture on the named adapter (closing any earlier one), with a
    // kernel buffer of bufferSize octets. False with the library's own error
    // text in ErrorText() on failure.
    bool Open(const std::string& adapter, int bufferSize = kBufferSize);
    // Reads the frames of a recorded capture (the library's savefile format) in
    // place of an adapter, from an open stream that the capture takes over
    // (closed here on failure too); the end of the recording reads as "no frame
    // waiting". Lets everything above the capture be tested and fuzzed without
    // the capture privilege.
    bool OpenFile(std::FILE* file);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // Applies a BPF filter expression; false with the library's error text.
    // On a live capture the kernel runs it, so that frames it refuses never
    // take room in the capture's buffer.
    bool SetFilter(const std::string& expression);

    // The capture's counters since it was opened, as the library keeps them
    // (they wrap at 2^32): frames that passed the filter, frames the capture
    // dropped for want of room in its buffer, and frames the adapter dropped.
    struct Statistics
    {
        uint32_t received = 0;
        uint32_t dropped = 0;
        uint32_t adapterDropped = 0;
    };
    // False with the library's error text when it keeps none (a recording).
    bool ReadStatistics(Statistics& statistics);

    // Reads the next frame without waiting: 1 a frame was read, 0 none is
    // waiting, -1 the read failed (see ErrorText) or the capture is not open.
    int Next(CapturedFrame& frame);

    // Sends one complete link-layer frame; false with the library's error text.
    bool Send(const uint8_t* frame, size_t length);

    // The link-layer type of the open capture (DLT_*), -1 when closed.
    int LinkType() const;

    // The last error: the library's own text, or ours when nothing is open.
    const std::string& ErrorText() const { return m_error; }

    pcap* Handle() const { return m_handle; }
    // A descriptor that becomes readable when frames wait; -1 when there is none.
    int SelectableDescriptor() const;

  private:
    bool Fail(const char* what);

    pcap* m_handle = nullptr;
    bool m_recorded = false; // reading a recorded capture
    std::string m_error;
};

// The capture dump file (the library's savefile format). Each frame is handed
// to the system as it is written, so that a crash loses nothing already
// dumped, and the file always ends on a whole record: a record that could not
// be written whole (a full disk) is cut off again, and the next frame tries
// anew.
class PacketDump
{
  public:
    PacketDump() = default;
    ~PacketDump();
    PacketDump(const PacketDump&) = delete;
    PacketDump& operator=(const PacketDump&) = delete;

    // Creates the file afresh for frames of the open capture's link type.
    bool Open(const PacketCapture& capture, const std::string& path);
    // Opens the file to add frames after those it holds; a missing or empty
    // file is made as Open makes it, and a last record cut short (a run that
    // ended while writing it) is cut off. Fails when the file holds frames of
    // another link type or snapshot length, or is no dump of this machine's
    // byte order.
    bool OpenAppend(const PacketCapture& capture, const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Appends one frame (after the file header, when the file has none yet);
    // false when nothing is open, the lengths are impossible or the record
    // could not be written whole (the system's reason in ErrorText()).
    bool Write(const CapturedFrame& frame);
    // The file's size as written so far, whole records only; 0 when nothing is open.
    std::uintmax_t Size() const { return m_fd >= 0 ? m_size : 0; }

    const std::string& ErrorText() const { return m_error; }

  private:
    bool Start(const PacketCapture& capture, const std::string& path, bool append);
    bool Fail(const std::string& error);

    int m_fd = -1;
    std::uintmax_t m_size = 0; // the header and the whole records in the file
    bool m_regular = false;    // a regular file, not a pipe or a device
    uint32_t m_linkType = 0;
    uint32_t m_snapLength = 0;
    std::string m_error;
};
