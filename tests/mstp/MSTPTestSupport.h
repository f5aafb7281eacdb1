// Test helpers for the MS/TP node: a settable clock, a scripted serial line,
// an independent frame reader with bitwise CRCs, a scripted master, a
// pseudo-terminal pair and a pcap writer of link type MS/TP.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "mstp/SerialPort.h"
#include "mstp/StopWatch.h"

namespace mstptest
{

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex)
{
    Bytes out;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const Bytes& bytes)
{
    std::string out;
    char buf[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(buf, sizeof(buf), "%02X ", b);
        out += buf;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

// Time that moves only when the test says so.
struct FakeClock
{
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    MSTPClock Fn()
    {
        return [this] { return now; };
    }
    void Advance(int ms) { now += std::chrono::milliseconds(ms); }
};

// A thread of the test's own that sleeps a millisecond at a time and records how far
// past that millisecond it woke: how long this machine held a thread that was ready to
// run off the processor. It touches nothing of the code under test, so nothing that
// code does on the line moves the measure. Each wake is kept with its time, so that a
// test judges a span of its run by the holds within it.
class HoldOffProbe
{
  public:
    using Clock = std::chrono::steady_clock;

    HoldOffProbe()
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~HoldOffProbe()
    {
        m_stop = true;
        m_thread.join();
    }
    HoldOffProbe(const HoldOffProbe&) = delete;
    HoldOffProbe& operator=(const HoldOffProbe&) = delete;

    // The longest overshoot so far, in milliseconds.
    double LongestMs() const { return LongestMsBetween(Clock::time_point::min(), Clock::time_point::max()); }
    // The longest overshoot of a sleep that reached into the span between the two
    // moments, in milliseconds.
    double LongestMsBetween(Clock::time_point from, Clock::time_point to) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        double longest = 0;
        for (const Wake& w : m_wakes)
        {
            if (w.at < from)
                continue;
            longest = std::max(longest, w.overshootMs);
            if (w.at > to)
                break; // the sleep the span ended in
        }
        return longest;
    }
    // How long in all the probe thread was held off since `from` (the overshoots of
    // the sleeps that ended since), in milliseconds.
    double HeldMsSince(Clock::time_point from) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto first = std::lower_bound(m_wakes.begin(), m_wakes.end(), from,
                                            [](const Wake& w, Clock::time_point t) { return w.at < t; });
        return first == m_wakes.end() ? 0 : m_heldMs - (first->heldUpToMs - first->overshootMs);
    }

  private:
    struct Wake
    {
        Clock::time_point at;
        double overshootMs;
        double heldUpToMs; // the overshoots of this sleep and all before it
    };

    void Run()
    {
        while (!m_stop)
        {
            const auto before = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto after = Clock::now();
            const double slept = std::chrono::duration<double, std::milli>(after - before).count();
            const double overshootMs = std::max(0.0, slept - 1);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heldMs += overshootMs;
            m_wakes.push_back({after, overshootMs, m_heldMs});
        }
    }

    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Wake> m_wakes;
    double m_heldMs = 0;
    std::thread m_thread;
};

// A serial line whose received octets the test queues and whose written
// octets the test reads back.
class ScriptedLine : public ISerialPort
{
  public:
    bool Open(int, int) override
    {
        open = openResult;
        return open;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    int BytesWaiting() override { return open ? static_cast<int>(input.size()) : 0; }
    int Read(uint8_t* buffer, int largest) override
    {
        int n = 0;
        while (open && n < largest && !input.empty())
        {
            buffer[n++] = input.front();
            input.pop_front();
        }
        return n;
    }
    int Write(const uint8_t* data, int count) override
    {
        if (!open)
            return 0;
        if (onWrite)
            onWrite();
        output.insert(output.end(), data, data + count);
        return count;
    }
    void FlushInput() override { input.clear(); }
    bool HasFailed() const override { return failed; }
    std::string FailureText() const override { return failed ? failure : std::string(); }

    void Feed(const Bytes& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
    Bytes TakeOutput()
    {
        Bytes out;
        out.swap(output);
        return out;
    }

    bool openResult = true;
    bool open = false;
    std::function<void()> onWrite; // called as each write reaches the line
    bool failed = false;
    std::string failure = "hung up";
    std::deque<uint8_t> input;
    Bytes output;
};

// Bitwise forms of the two frame CRCs (polynomials x^8 + x^7 + 1 and
// x^16 + x^12 + x^5 + 1, least significant bit first), written apart from
// the node's shift-and-xor forms.
constexpr uint8_t kHeaderPoly = 0x81;
constexpr uint16_t kDataPoly = 0x8408;

template <typename T> T BitwiseCRCStep(T reg, uint8_t octet, T poly)
{
    reg = static_cast<T>(reg ^ octet);
    for (int bit = 0; bit < 8; ++bit)
        reg = (reg & 1) ? static_cast<T>((reg >> 1) ^ poly) : static_cast<T>(reg >> 1);
    return reg;
}

// The CRC octets of a header or of frame data: all ones at the start, ones'
// complement at the end.
template <typename T> T BitwiseCRC(const uint8_t* data, size_t n, T poly)
{
    T reg = static_cast<T>(~T(0));
    for (size_t i = 0; i < n; ++i)
        reg = BitwiseCRCStep<T>(reg, data[i], poly);
    return static_cast<T>(~reg);
}

inline uint8_t BitwiseHeaderCRC(const uint8_t* data, size_t n)
{
    return BitwiseCRC<uint8_t>(data, n, kHeaderPoly);
}

inline uint16_t BitwiseDataCRC(const uint8_t* data, size_t n)
{
    return BitwiseCRC<uint16_t>(data, n, kDataPoly);
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct LineFrame
{
    uint8_t type = 0;
    uint8_t destination = 0;
    uint8_t source = 0;
    Bytes data;
    Bytes raw;
    bool headerOk = false;
    bool dataOk = false;
};

// Builds a frame with the bitwise CRCs.
inline Bytes MakeFrame(uint8_t type, uint8_t destination, uint8_t source, const Bytes& data = {})
{
    Bytes f = {0x55,
               0xFF,
               type,
               destination,
               source,
               static_cast<uint8_t>(data.size() >> 8),
               static_cast<uint8_t>(data.size() & 0xFF)};
    f.push_back(BitwiseHeaderCRC(f.data() + 2, 5));
    if (!data.empty())
    {
        f.insert(f.end(), data.begin(), data.end());
        uint16_t crc = BitwiseDataCRC(data.data(), data.size());
        f.push_back(static_cast<uint8_t>(crc & 0xFF));
        f.push_back(static_cast<uint8_t>(crc >> 8));
    }
    return f;
}

// Splits one sender's octet stream into frames (a sender writes whole frames).
class FrameReader
{
  public:
    void Add(const uint8_t* data, size_t n) { m_buffer.insert(m_buffer.end(), data, data + n); }
    std::optional<LineFrame> Next()
    {
        while (m_buffer.size() >= 2 && !(m_buffer[0] == 0x55 && m_buffer[1] == 0xFF))
            m_buffer.pop_front();
        if (m_buffer.size() < 8)
            return std::nullopt;
        size_t length = (m_buffer[5] << 8) | m_buffer[6];
        size_t total = 8 + (length > 0 ? length + 2 : 0);
        if (m_buffer.size() < total)
            return std::nullopt;
        LineFrame f;
        f.raw.assign(m_buffer.begin(), m_buffer.begin() + static_cast<long>(total));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(total));
        f.type = f.raw[2];
        f.destination = f.raw[3];
        f.source = f.raw[4];
        f.headerOk = BitwiseHeaderCRC(f.raw.data() + 2, 5) == f.raw[7];
        f.dataOk = true;
        if (length > 0)
        {
            f.data.assign(f.raw.begin() + 8, f.raw.begin() + 8 + static_cast<long>(length));
            uint16_t crc = BitwiseDataCRC(f.data.data(), length);
            f.dataOk = f.raw[8 + length] == (crc & 0xFF) && f.raw[9 + length] == (crc >> 8);
        }
        return f;
    }

  private:
    std::deque<uint8_t> m_buffer;
};

// A pseudo-terminal: the node opens the slave path, the test holds the master.
struct PtyPair
{
    int master = -1;
    std::string slavePath;

    PtyPair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        {
            CloseMaster();
            return;
        }
        const char* name = ptsname(master);
        if (name != nullptr)
            slavePath = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master >= 0 && !slavePath.empty(); }
    void CloseMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void Write(const Bytes& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                usleep(100);
        }
    }
    Bytes ReadAvailable() const
    {
        Bytes out;
        uint8_t buf[1024];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof(buf))) > 0)
            out.insert(out.end(), buf, buf + n);
        return out;
    }
};

// Writes frames to a capture file of link type 165 (BACnet MS/TP).
class PcapWriter
{
  public:
    explicit PcapWriter(const std::string& path) : m_file(std::fopen(path.c_str(), "wb"))
    {
        if (m_file == nullptr)
            return;
        const uint32_t header[] = {0xA1B2C3D4u, 0x00040002u, 0, 0, 65535, 165};
        std::fwrite(header, sizeof(header), 1, m_file);
    }
    ~PcapWriter()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    bool Ok() const { return m_file != nullptr; }
    void Add(const Bytes& frame)
    {
        if (m_file == nullptr)
            return;
        ++m_count;
        const uint32_t record[] = {m_count, 0, static_cast<uint32_t>(frame.size()),
                                   static_cast<uint32_t>(frame.size())};
        std::fwrite(record, sizeof(record), 1, m_file);
        std::fwrite(frame.data(), frame.size(), 1, m_file);
    }

  private:
    std::FILE* m_file;
    uint32_t m_count = 0;
};

// Runs tshark over a capture and returns one line per frame with the fields
// asked for, or nothing when tshark is not installed.
inline std::optional<std::vector<std::string>> TsharkFields(const std::string& pcap,
                                                            const std::string& fields)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0)
        return std::nullopt;
    std::string command = "tshark -n -r '" + pcap + "' -T fields -E separator=, " + fields + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::vector<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    ::pclose(pipe);
    return lines;
}

// The fields that DissectionMismatch reads.
constexpr const char* kDissectedFields =
    "-e mstp.frame_type -e mstp.dst -e mstp.src -e mstp.len -e mstp.checksum.status";

// Checks one line of TsharkFields with the fields frame type, destination,
// source, length and checksum status: the header CRC status, then the data
// CRC status where the dissector gets that far (1 good, 0 bad). Returns what
// is wrong, or "" when the line fits the frame.
inline std::string DissectionMismatch(const std::string& line, int type, int destination, int source,
                                      size_t length)
{
    std::string fields = std::to_string(type) + "," + std::to_string(destination) + "," +
                         std::to_string(source) + "," + std::to_string(length) + ",";
    if (line.compare(0, fields.size(), fields) != 0)
        return "tshark read " + line + " where " + fields + " was written";
    if (line.compare(fields.size(), 1, "1") != 0 || line.find(",0", fields.size() - 1) != std::string::npos)
        return "tshark finds a bad CRC: " + line;
    return "";
}

} // namespace mstptest
