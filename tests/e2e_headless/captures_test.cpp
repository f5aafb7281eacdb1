// Real traffic: every frame of the BACnet/IP captures beside the project is read offline, unwrapped
// by the network driver's own frame parser and decoded as a received message; what comes out is
// compared with what tshark dissects in the same frame.
#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bacnetapi/BACnetServiceFactory.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "datalink/FrameParser.h"
#include "datalink/IPReassembler.h"
#include "tests/TestTools.h"

using namespace HCWBACnetAPI;

namespace
{

namespace fs = std::filesystem;

fs::path CapturesDir()
{
    return fs::path(QUARROW_SOURCE_DIR) / ".." / "shared" / "data" / "captures";
}

// What tshark makes of one frame; -1 where it shows no such field.
struct Dissection
{
    int type = -1;
    int service = -1;
    int invokeId = -1;
    bool segmented = false;
    bool malformed = false;
    bool fragment = false; // an IPv4 fragment
};

int FieldNumber(const std::string& text)
{
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// One tshark run per capture: frame number -> its BACnet application-layer fields.
std::optional<std::map<uint32_t, Dissection>> DissectWithTshark(const fs::path& capture)
{
    const std::string command =
        "tshark -n -r '" + capture.string() +
        "' -T fields -E separator=/t -E occurrence=f -e frame.number -e bacapp.type"
        " -e bacapp.confirmed_service -e bacapp.unconfirmed_service -e bacapp.invoke_id"
        " -e bacapp.segmented_request -e _ws.malformed -e _ws.expert.message -e ip.flags.mf -e ip.frag_offset"
        " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::map<uint32_t, Dissection> frames;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        std::vector<std::string> fields;
        std::stringstream in(std::string(line, std::strcspn(line, "\r\n")));
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        fields.resize(10);
        Dissection d;
        d.type = FieldNumber(fields[1]);
        d.service = FieldNumber(fields[2].empty() ? fields[3] : fields[2]);
        d.invokeId = FieldNumber(fields[4]);
        d.segmented = fields[5] == "1" || fields[5] == "True";
        d.malformed = !fields[6].empty() || fields[7].find("Malformed") != std::string::npos;
        d.fragment = fields[8] == "1" || fields[8] == "True" || FieldNumber(fields[9]) > 0;
        frames[static_cast<uint32_t>(FieldNumber(fields[0]))] = d;
    }
    if (::pclose(pipe) != 0 || frames.empty())
        return std::nullopt;
    return frames;
}

// The service choice that the message carries in its header, -1 for the PDUs without one.
int ServiceChoiceOf(CBACnetAPIResponce& message)
{
    switch (message.GetPDUType())
    {
    case kPDUConfirmedRequest:
        return message.GetPDUConfirmedRequest()->service_choice;
    case kPDUUnconfirmedRequest:
        return message.GetPDUUnconfirmedRequest()->service_choice;
    case kPDUSimpleAck:
        return message.GetPDUSimpleAck()->service_ack_choice;
    case kPDUComplexAck:
        return message.GetPDUComplexAck()->service_ack_choice;
    case kPDUError:
        return message.GetPDUError()->error_choice;
    default:
        return -1;
    }
}

int InvokeIdOf(CBACnetAPIResponce& message)
{
    if (message.GetPDUType() == kPDUConfirmedRequest)
        return message.GetPDUConfirmedRequest()->invoke_id;
    return message.GetInvokeID();
}

// A service whose parameters the stack has no class for yet: such a message is refused.
bool HasNoServiceClass(const Dissection& d)
{
    const BACnetServiceRow* row = nullptr;
    if (d.type == kPDUConfirmedRequest)
        row = FindConfirmedRequestService(static_cast<uint8_t>(d.service));
    else if (d.type == kPDUUnconfirmedRequest)
        row = FindUnconfirmedRequestService(static_cast<uint8_t>(d.service));
    else if (d.type == kPDUComplexAck)
        row = FindComplexAckService(static_cast<uint8_t>(d.service));
    else
        return false;
    return row == nullptr || row->make == nullptr;
}

// One captured frame unwrapped as the BACnet/IP driver does it. The NPDU is an exactly sized copy,
// so that a read past its end is caught by the address sanitizer.
struct Unwrapped
{
    FrameKind kind = FrameKind::Ignored;
    FrameFault fault = FrameFault::None;
    uint16_t bvlcLength = 0;
    uint16_t datagramLength = 0;
    std::vector<uint8_t> npdu;
    bool fragment = false;      // the frame was an IPv4 fragment
    std::vector<uint8_t> whole; // the datagram it completed
};

// A fragment goes to the reassembler, and the datagram it completes is unwrapped in its place.
Unwrapped UnwrapFrame(const uint8_t* data, uint32_t capturedLength, uint32_t wireLength,
                      IPv4Reassembler& reassembler, IPv4Reassembler::Clock::time_point when)
{
    Unwrapped out;
    ReceiveFilter filter;
    filter.ipEnabled = true;
    if (capturedLength >= 6)
        std::memcpy(filter.ownMAC, data, 6); // this station is whoever the frame went to
    ReceivedFrame frame = ParseReceivedFrame(data, capturedLength, wireLength, filter);
    if (frame.kind == FrameKind::IPFragment)
    {
        out.fragment = true;
        const auto outcome =
            reassembler.Add(data, frame.payload, frame.payloadLength, filter.bacnetPort, when);
        if (outcome.result != IPv4Reassembler::Result::Complete)
            return out;
        out.whole = reassembler.TakeDatagram();
        const uint32_t size = static_cast<uint32_t>(out.whole.size());
        frame = ParseReceivedFrame(out.whole.data(), size, size, filter);
    }
    out.kind = frame.kind;
    out.fault = frame.fault;
    if (frame.kind != FrameKind::BACnetIP)
        return out;
    BACnetVirtualLinkLayer bvlc;
    const uint16_t header = bvlc.Decode(frame.payload, frame.payloadLength);
    const BVLCNpdu npdu = NpduAfterBVLC(frame.payload, frame.payloadLength, header, bvlc.bvlcLength);
    out.fault = npdu.fault;
    out.bvlcLength = bvlc.bvlcLength;
    out.datagramLength = frame.payloadLength;
    if (npdu.fault == FrameFault::None)
        out.npdu.assign(npdu.npdu, npdu.npdu + npdu.length);
    return out;
}

std::string Hex(const std::vector<uint8_t>& octets)
{
    std::string text;
    char two[4];
    for (uint8_t o : octets)
    {
        std::snprintf(two, sizeof two, "%02x", o);
        text += two;
    }
    return text;
}

// The service parameters the message holds, null when it holds none.
const void* ServiceObjectOf(CBACnetAPIResponce& message)
{
    switch (message.GetPDUType())
    {
    case kPDUConfirmedRequest:
        return message.GetPDUConfirmedRequest()->service_request;
    case kPDUUnconfirmedRequest:
        return message.GetPDUUnconfirmedRequest()->service_request;
    case kPDUComplexAck:
        return message.GetPDUComplexAck()->service_ack;
    default:
        return nullptr;
    }
}

struct Tally
{
    int decoded = 0;
    int refusedSegments = 0;
    int refusedWithoutClass = 0;
    int bvlcLengthDisagrees = 0;
    int malformed = 0;
    int fragments = 0;                          // IPv4 fragments, as our receive filter sees them
    int tsharkFragments = 0;                    // and as tshark does
    std::vector<std::string> refusedVendorData; // "capture#frame" of each refused private transfer
};

// The private transfers of the captures whose vendor data break the tag rules, named by
// capture and frame number: exactly these are refused, every other private transfer must decode.
const std::vector<std::string> kBrokenVendorData = {
    "bacnet_error_reject_abort.pcap#18", // parameters opened by tag [2], closed by tag [7]
};

// Private transfers carry a vendor's own data. Some devices put octets there that break the
// tag rules (a closing tag with no opening tag); tshark shows them as raw data, and our stack
// refuses the message. Either way nothing must crash.
bool IsPrivateTransfer(const Dissection& d)
{
    return (d.type == kPDUConfirmedRequest && d.service == 18) ||
           (d.type == kPDUUnconfirmedRequest && d.service == 4);
}

struct PcapCloser
{
    void operator()(pcap_t* handle) const { pcap_close(handle); }
};

// The verdict on one frame tshark dissected. Segments and services without a class must be
// refused; everything else must decode whole, with tshark's type, service choice and invoke id.
void CheckFrame(const Dissection& d, const Unwrapped& frame, const std::string& name,
                const std::string& where, Tally& tally)
{
    CBACnetAPIResponce message;
    const uint16_t used = message.Decode(frame.npdu.data(), static_cast<uint16_t>(frame.npdu.size()));
    const bool decoded = used == frame.npdu.size() && message.IsValid();
    if (d.malformed)
    {
        ++tally.malformed; // tshark cannot read it either: only safety is asked
        return;
    }
    if (d.segmented)
    {
        EXPECT_FALSE(decoded) << where << ": a segment decoded as a whole message";
        ++tally.refusedSegments;
        return;
    }
    if (HasNoServiceClass(d) && (!decoded || ServiceObjectOf(message) != nullptr))
    {
        // A service without parameters (e.g. a bare GetAlarmSummary) needs no class and decodes.
        EXPECT_FALSE(decoded) << where << ": service " << d.service << " has no class but decoded";
        ++tally.refusedWithoutClass;
        return;
    }
    if (!decoded && IsPrivateTransfer(d))
    {
        tally.refusedVendorData.push_back(name);
        return;
    }
    ASSERT_TRUE(decoded) << where << ": decode used " << used << " of " << frame.npdu.size() << " octets";
    EXPECT_EQ(message.GetPDUType(), d.type) << where;
    EXPECT_EQ(ServiceChoiceOf(message), d.service) << where;
    EXPECT_EQ(InvokeIdOf(message), d.invokeId) << where;
    ++tally.decoded;
}

// Decodes every frame of one capture and checks it against tshark's dissection.
void CheckCapture(const fs::path& capture, Tally& tally)
{
    SCOPED_TRACE(capture.filename().string());
    const auto dissected = DissectWithTshark(capture);
    ASSERT_TRUE(dissected.has_value()) << "tshark could not dissect " << capture;

    char error[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, PcapCloser> handle(pcap_open_offline(capture.c_str(), error));
    ASSERT_NE(handle, nullptr) << error;
    ASSERT_EQ(pcap_datalink(handle.get()), DLT_EN10MB);

    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    uint32_t number = 0;
    IPv4Reassembler reassembler;
    while (pcap_next_ex(handle.get(), &header, &data) == 1)
    {
        ++number;
        const auto found = dissected->find(number);
        const Dissection d = found != dissected->end() ? found->second : Dissection{};
        const auto when = IPv4Reassembler::Clock::time_point{} + std::chrono::seconds(header->ts.tv_sec) +
                          std::chrono::microseconds(header->ts.tv_usec);
        const Unwrapped frame = UnwrapFrame(data, header->caplen, header->len, reassembler, when);
        tally.fragments += frame.fragment ? 1 : 0;
        tally.tsharkFragments += d.fragment ? 1 : 0;
        const std::string where = "frame " + std::to_string(number) + ", NPDU " + Hex(frame.npdu);
        if (d.type < 0)
        {
            // No BACnet APDU in tshark's eyes: nothing to compare, but the decoder must survive it.
            CBACnetAPIResponce message;
            message.Decode(frame.npdu.data(), static_cast<uint16_t>(frame.npdu.size()));
            continue;
        }
        ASSERT_EQ(frame.kind, FrameKind::BACnetIP)
            << "frame " << number << ": " << FrameFaultText(frame.fault);
        if (frame.bvlcLength != frame.datagramLength)
        {
            // tshark flags such a header ("invalid length") yet reads the whole datagram; the
            // driver goes by the BVLC length: the header class refuses a length past the
            // datagram, and a shorter one ends the message there.
            if (frame.bvlcLength > frame.datagramLength)
            {
                EXPECT_EQ(frame.fault, FrameFault::BVLCNotBACnetIP) << "frame " << number;
            }
            else // a shorter one ends the message where it says
            {
                EXPECT_EQ(frame.fault, FrameFault::None) << "frame " << number;
                EXPECT_EQ(frame.npdu.size() + 4u, frame.bvlcLength) << "frame " << number;
            }
            CBACnetAPIResponce message; // safety only: the octets are not what tshark read
            message.Decode(frame.npdu.data(), static_cast<uint16_t>(frame.npdu.size()));
            ++tally.bvlcLengthDisagrees;
            continue;
        }
        ASSERT_EQ(frame.fault, FrameFault::None) << "frame " << number << ": " << FrameFaultText(frame.fault);
        CheckFrame(d, frame, capture.filename().string() + "#" + std::to_string(number), where, tally);
    }
    EXPECT_EQ(number, dissected->rbegin()->first) << "libpcap and tshark read different frame counts";
}

TEST(RealTraffic, EveryFrameDecodesAsTsharkDissectsIt)
{
    const fs::path dir = CapturesDir();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        QUARROW_SKIP_OUTSIDE_CI("no captures of real BACnet traffic at " << dir.lexically_normal());
    QUARROW_REQUIRE_PROGRAM("tshark", "the captures cannot be compared");

    std::vector<fs::path> captures;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".pcap")
            captures.push_back(entry.path());
    std::sort(captures.begin(), captures.end());
    ASSERT_FALSE(captures.empty()) << "no .pcap file in " << dir;

    Tally tally;
    for (const auto& capture : captures)
        CheckCapture(capture, tally);
    std::printf("decoded %d, segments refused %d, services without a class refused %d, "
                "BVLC length disagreeing %d, malformed %d, private transfers with broken vendor data %zu, "
                "IPv4 fragments %d\n",
                tally.decoded, tally.refusedSegments, tally.refusedWithoutClass, tally.bvlcLengthDisagrees,
                tally.malformed, tally.refusedVendorData.size(), tally.fragments);
    EXPECT_EQ(tally.fragments, tally.tsharkFragments)
        << "tshark and the receive filter see different fragments";
    EXPECT_GT(tally.decoded, 0);
    EXPECT_EQ(tally.refusedVendorData, kBrokenVendorData)
        << "the private transfers refused are not exactly those known to carry broken vendor data";
}

} // namespace
