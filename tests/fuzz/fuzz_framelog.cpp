// Fuzz target: the MS/TP node reading octets from its line and writing them to
// its frame log, with the log's file open, its roll-overs on the log's own
// thread under a small limit, lines lost and opened again and the node started
// again by the settings. Whatever the octets, the files of the run hold, in
// order, every octet the node read, every frame it wrote and a line at each
// loss and reopen, as the line saw them; the kept files each passed the limit
// before they moved.
//
// Input: the first octet sets the limit (64 octets and up) and the node's
// station; then steps of an octet each: its low two bits pick the step (0 feeds
// the octets that follow, as many as the step's high bits say, and runs the
// node; 1 lets the node's clock run as many milliseconds; 2 hangs the line up
// and opens it again; 3 stops the node and starts it again). A hang-up or a
// restart waits for the log's thread to end, so an input has a few of them
// (kMostRestarts); the ones it asks for beyond those are passed over. The limit
// is the frame log's own: the debug log of the run keeps the usual one.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzLogFolder.h"
#include "mstp/MSTPStack.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "tests/TestFolders.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

namespace
{

// "%02X " of each octet, as the log writes them.
std::string Hex(const uint8_t* octets, size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += digits[octets[i] >> 4];
        text += digits[octets[i] & 0x0F];
        text += ' ';
    }
    return text;
}

// A line that hands the node what the input feeds, and keeps what the node
// read and wrote in the order of the log.
class FuzzLine : public ISerialPort
{
  public:
    bool Open(int, int) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    int BytesWaiting() override { return open && !failed ? static_cast<int>(input.size()) : 0; }
    int Read(uint8_t* buffer, int largest) override
    {
        int n = 0;
        while (open && !failed && n < largest && !input.empty())
        {
            buffer[n++] = input.front();
            input.pop_front();
        }
        seen += Hex(buffer, static_cast<size_t>(n));
        return n;
    }
    int Write(const uint8_t* data, int count) override
    {
        seen += "\nTX: " + Hex(data, static_cast<size_t>(count)) + "\nRX: ";
        return count;
    }
    void FlushInput() override { input.clear(); }
    bool HasFailed() const override { return failed; }
    std::string FailureText() const override { return "hung up"; }

    bool open = false;
    bool failed = false;
    std::deque<uint8_t> input;
    std::string seen; // what the log is to hold
};

void Received(const uint8_t*, int, int) {}

constexpr int kCom = 1;
constexpr int kBaud = 38400;
// The hang-ups and restarts one input may ask for.
constexpr int kMostRestarts = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeepDebugLogInOwnFolder("quarrow-fuzz-framelog-");
    const FuzzInput input(data, size);
    const uint8_t* octets = input.Octets();
    const std::uintmax_t limit = 64 + (input.selector & 0x0F) * 64u;
    const uint8_t station = input.selector >> 4;
    CMSTPFrameLog::SetFileLimit(limit);

    testfolders::TempFolder folder("quarrow-fuzz-framelog-");
    Check(!folder.Path().empty());
    const std::string path = folder.Path() + "/mstp_log.txt";
    Check(!std::filesystem::exists(path));
    FuzzLine line;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    CMSTPStack node(&line, [&now] { return now; });
    const std::string reopened = "\n-- Opened again: COM" + std::to_string(kCom) + ", " +
                                 std::to_string(kBaud) + " baud, station " + std::to_string(station) + "\n";
    Check(node.StartNode(&Received, kCom, kBaud, station, 1, 0, path.c_str()));
    auto run = [&](int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            node.PollStep();
            now += std::chrono::milliseconds(1);
        }
    };
    int restarts = 0;
    for (size_t at = 0; at < input.len;)
    {
        const uint8_t step = octets[at++];
        const size_t count = step >> 2;
        if ((step & 3) >= 2 && ++restarts > kMostRestarts)
            continue;
        switch (step & 3)
        {
        case 0:
            for (size_t i = 0; i < count && at < input.len; ++i)
                line.input.push_back(octets[at++]);
            node.Poll();
            break;
        case 1:
            run(static_cast<int>(count));
            break;
        case 2:
            line.failed = true;
            node.Poll();
            Check(node.LineFailed());
            line.seen += "\n-- Line lost: hung up\n";
            node.Stop();
            line.failed = false;
            Check(node.StartNode(&Received, kCom, kBaud, station, 1, 0, path.c_str()));
            line.seen += reopened;
            break;
        default:
            node.Stop();
            Check(node.StartNode(&Received, kCom, kBaud, station, 1, 0, path.c_str()));
            line.seen += reopened;
            break;
        }
    }
    node.Stop();

    // The files of the run, the oldest first: each kept one moved once past the
    // limit; all of them together the end of what the line saw, all of it
    // while none was dropped for the bound on the kept files.
    std::string logged;
    int kept = 0;
    for (int generation = kKeptFiles; generation >= 1; --generation)
        if (const auto file = ReadWholeFile(KeptFilePath(path, generation)))
        {
            ++kept;
            Check(file->size() > limit);
            logged += *file;
        }
    const auto current = ReadWholeFile(path);
    Check(current.has_value());
    logged += *current;
    Check(logged.size() <= line.seen.size());
    Check(line.seen.compare(line.seen.size() - logged.size(), logged.size(), logged) == 0);
    if (kept < kKeptFiles)
        Check(logged == line.seen);
    // The frame log's limit is its own: the debug log (the notes of each roll) never
    // reaches its usual limit in a run, so it was never kept.
    FlushDeferredDebugLog();
    Check(!std::filesystem::exists(KeptFilePath(GetDebugLogPath(), 1)));
    return 0;
}
