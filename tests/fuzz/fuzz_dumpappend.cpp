// Fuzz target: the packet dump opened to add frames to a packets.pkt that a
// crashed or foreign run left behind (PacketDump::OpenAppend and its scan of the
// records the file holds), then one frame added.
//
// Input: one octet of switches (bit 0: the file starts with the dump header of
// this capture, so that the scan of the records runs), then the file's octets.
// A file the dump refuses is left as it was; one it takes keeps its header and
// every whole record, loses what follows the last of them, and ends on whole
// records once the frame is added.
#include "FuzzInput.h"
#include "platform/PacketCapture.h"
#include "tests/TestFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kRecordHeaderSize = 16;
constexpr uint32_t kLinkType = 1; // Ethernet
constexpr uint32_t kSnapLength = PacketCapture::kSnapLength;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void PutU32(std::string& out, uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

uint32_t GetU32(const std::string& in, std::size_t at)
{
    uint32_t value;
    std::memcpy(&value, in.data() + at, sizeof value);
    return value;
}

// The header of a dump of this machine's byte order for the capture below.
std::string DumpHeader()
{
    std::string header;
    PutU32(header, 0xA1B2C3D4);
    PutU32(header, 2 | (4u << 16)); // version 2.4
    PutU32(header, 0);
    PutU32(header, 0);
    PutU32(header, kSnapLength);
    PutU32(header, kLinkType);
    return header;
}

// A capture open on a recording with no frames: the dump takes its link type
// and snapshot length from it.
const PacketCapture& Capture()
{
    static PacketCapture capture;
    static std::string recording = DumpHeader();
    if (!capture.IsOpen())
        Check(capture.OpenFile(fmemopen(recording.data(), recording.size(), "rb")));
    return capture;
}

// Where the whole records after the header end: the first record that runs past
// the end of the file, or is cut in its own header, is where the file is cut.
std::size_t EndOfWholeRecords(const std::string& file)
{
    std::size_t end = kHeaderSize;
    while (end + kRecordHeaderSize <= file.size())
    {
        const std::size_t next = end + kRecordHeaderSize + GetU32(file, end + 8);
        if (next > file.size())
            break;
        end = next;
    }
    return end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testfolders::TempFolder folder("quarrow-fuzz-dump-");
    Check(!folder.Path().empty());
    const std::string path = folder.Path() + "/packets.pkt";
    const FuzzInput input(data, size);
    std::string file = (input.selector & 1) != 0 ? DumpHeader() : std::string();
    file.append(reinterpret_cast<const char*>(input.copy.get()), input.len);
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        Check(out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size() &&
              std::fclose(out) == 0);
    }

    PacketDump dump;
    if (!dump.OpenAppend(Capture(), path))
    {
        Check(!dump.ErrorText().empty());
        Check(ReadWholeFile(path).value_or("") == file);
        return 0;
    }
    std::string kept = ReadWholeFile(path).value_or("");
    if (file.size() < kHeaderSize)
    {
        // Too short to hold a header: made afresh.
        Check(kept.empty() && dump.Size() == 0);
    }
    else
    {
        // Taken only as a dump of this byte order, link type and snapshot length.
        Check(GetU32(file, 0) == 0xA1B2C3D4 && GetU32(file, 16) == kSnapLength &&
              GetU32(file, 20) == kLinkType);
        Check(kept == file.substr(0, EndOfWholeRecords(file)));
        Check(dump.Size() == kept.size());
    }

    // One frame added: after the header (made with it where the file had none)
    // and the records kept.
    const uint8_t frame[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02,
                             0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00};
    CapturedFrame captured;
    captured.data = frame;
    captured.capturedLength = sizeof frame;
    captured.wireLength = sizeof frame;
    captured.timestamp = {1, 2};
    Check(dump.Write(captured));
    std::string expected = kept.empty() ? DumpHeader() : kept;
    PutU32(expected, 1);
    PutU32(expected, 2);
    PutU32(expected, sizeof frame);
    PutU32(expected, sizeof frame);
    expected.append(reinterpret_cast<const char*>(frame), sizeof frame);
    const std::string written = ReadWholeFile(path).value_or("");
    Check(written == expected);
    Check(EndOfWholeRecords(written) == written.size());
    Check(dump.Size() == written.size());
    return 0;
}
