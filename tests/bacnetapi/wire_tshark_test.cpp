// Wire check against an independent decoder: the requests and acknowledgements the stack builds, inside
// BVLC, UDP, IPv4 and Ethernet, are written to a capture file that tshark dissects; the fields it prints
// must be the ones that were built.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/BACnetWriteProperty.h"
#include "bacnetapi/BACnetWritePropertyMultiple.h"
#include "bacnetapi/CBACnetAPINPDU.h"
#include "service_test_support.h"
#include "tests/TestTools.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// The frames only live in the capture file; tshark is told that this port carries BVLC.
constexpr uint16_t kCapturePort = 47809;

// One message as the stack builds it: network header, APDU header octets (the APDU classes are written
// here by hand) and the service parameters; the fields tshark must print for it, in order.
struct WireMessage
{
    std::string name;
    uint8_t bvlcFunction;
    CBACnetAPINPDU npdu;
    // Starts with the PDU type octet and ends with the service choice; its invoke ID and service
    // number must agree with the texts in expected.
    Octets apduHeader;
    // Not owned: it points at an object of the test body, which has to outlive the call of Check.
    BACnetDataTypesBase* service; // null: no parameters
    // Searched one after another, each from the end of the previous match, so the order must be
    // that of tshark's output and a text listed twice needs two occurrences.
    std::vector<std::string> expected;
};

// Joins network header, APDU header and encoded parameters, then puts the four BVLC octets in
// front, because their length field needs the finished size. Failures are reported with EXPECT, so
// a bad message still yields octets and the other messages are built as well.
Octets BuildBVLCMessage(WireMessage& message)
{
    uint8_t buf[1497];
    Octets body;
    const uint16_t npduLength = message.npdu.Encode(buf, sizeof buf);
    EXPECT_NE(npduLength, 0) << message.name;
    body.assign(buf, buf + npduLength);
    body.insert(body.end(), message.apduHeader.begin(), message.apduHeader.end());
    if (message.service != nullptr)
    {
        // The buffer can be used again here because the network header has already been copied
        // into body.
        const uint16_t serviceLength = message.service->Encode(buf, sizeof buf);
        EXPECT_NE(serviceLength, 0) << message.name;
        body.insert(body.end(), buf, buf + serviceLength);
    }
    // The BVLC length counts its own four octets, high octet first: a body of 300 octets gives
    // 304, written as 01 30.
    const size_t total = body.size() + 4;
    Octets bvlc = {0x81, message.bvlcFunction, static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total)};
    bvlc.insert(bvlc.end(), body.begin(), body.end());

    // Our own readers find their way back through what was built.
    BACnetVirtualLinkLayer reader;
    // The link layer reader takes only its own header, hence 4, while the length it read must
    // cover the whole message.
    EXPECT_EQ(reader.Decode(bvlc.data(), static_cast<uint16_t>(bvlc.size())), 4) << message.name;
    EXPECT_EQ(reader.bvlcLength, bvlc.size()) << message.name;
    CBACnetAPINPDU header;
    // Decoding starts behind the BVLC header and must stop where the APDU begins, so it returns
    // the same length that encoding the network header gave.
    EXPECT_EQ(header.Decode(bvlc.data() + 4, static_cast<uint16_t>(bvlc.size() - 4)), npduLength)
        << message.name;
    return bvlc;
}

// Appends the low 16 bits in network byte order, so 47809 becomes BA C1. Higher bits are dropped,
// so lengths passed here must stay below 65536.
void PutBE16(Octets& out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Ethernet II, IPv4 (192.168.1.10 -> 192.168.1.255, header checksum filled), UDP without checksum.
Octets BuildFrame(const Octets& payload)
{
    Octets frame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00};
    Octets ip = {0x45, 0x00};
    // The IPv4 total length covers its own 20 octets, the 8 of the UDP header and the payload.
    PutBE16(ip, 20 + 8 + payload.size());
    // TTL 64 and protocol 17 (UDP) are followed by two zero octets for the checksum. They must be
    // zero while the sum is taken, and are filled in at offsets 10 and 11 afterwards.
    ip.insert(ip.end(), {0x00, 0x01, 0x00, 0x00, 64, 17, 0x00, 0x00, 192, 168, 1, 10, 192, 168, 1, 255});
    uint32_t sum = 0;
    for (size_t i = 0; i < ip.size(); i += 2)
        sum += static_cast<uint32_t>(ip[i] << 8 | ip[i + 1]);
    // Adds the carries back in until 16 bits remain. For a payload of 18 octets the words add up
    // to 0x20999, which folds to 0x099B; its complement F6 64 is the stored checksum.
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = static_cast<uint8_t>(~sum >> 8);
    ip[11] = static_cast<uint8_t>(~sum);
    frame.insert(frame.end(), ip.begin(), ip.end());
    PutBE16(frame, kCapturePort);
    PutBE16(frame, kCapturePort);
    // The UDP length includes the 8 octets of the UDP header.
    PutBE16(frame, 8 + payload.size());
    // Over IPv4 a zero checksum means that the sender computed none, so no pseudo header has to be
    // summed.
    PutBE16(frame, 0);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Shifts the octets out one by one, so the file is little-endian whatever the byte order of the
// host.
void PutLE32(std::ofstream& out, uint32_t value)
{
    const char octets[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                            static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(octets, 4);
}

// A classic capture file (microsecond time stamps, Ethernet link type).
void WriteCapture(const std::string& path, const std::vector<Octets>& frames)
{
    // Binary mode keeps octets equal to a line feed unchanged. The stream is closed when the
    // function returns, so the file is complete before tshark opens it.
    std::ofstream out(path, std::ios::binary);
    // Readers learn the byte order from this number: stored as D4 C3 B2 A1, it announces that the
    // following fields are little-endian too.
    PutLE32(out, 0xA1B2C3D4);
    // Two 16-bit fields written as one value: 0x00040002 comes out as 02 00 04 00, major number
    // first.
    PutLE32(out, 2 | 4u << 16); // version 2.4
    PutLE32(out, 0);
    PutLE32(out, 0);
    PutLE32(out, 65535);
    PutLE32(out, 1);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        // The frame index serves as the seconds of the time stamp, which keeps the capture the
        // same on every run and its frames in ascending order.
        PutLE32(out, static_cast<uint32_t>(i));
        PutLE32(out, 0);
        // Captured length and original length are equal because no frame is cut short.
        PutLE32(out, static_cast<uint32_t>(frames[i].size()));
        PutLE32(out, static_cast<uint32_t>(frames[i].size()));
        out.write(reinterpret_cast<const char*>(frames[i].data()),
                  static_cast<std::streamsize>(frames[i].size()));
    }
}

// Tries the PATH entries from left to right and returns the first executable match, or an empty
// string. Without a PATH variable it looks in two usual directories.
std::string FindTshark()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end of the string, so an empty PATH or a trailing colon still
    // gives one last, empty entry. The loop is left through the break after the entry that no
    // colon follows.
    while (start <= dirs.size())
    {
        const size_t end = dirs.find(':', start);
        const std::string candidate =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start) + "/tshark";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// tshark -r file -V, run without a shell; its standard output.
std::string RunTshark(const std::string& tshark, const std::string& capture)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const std::string decodeAs = "udp.port==" + std::to_string(kCapturePort) + ",bvlc";
    const pid_t child = fork();
    if (child == 0)
    {
        // The write end becomes standard output first; the original descriptors can then be
        // closed, as the duplicate stays open across exec.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::freopen("/dev/null", "w", stderr);
        // The argument list is variadic, so the terminator needs the cast to be passed as a
        // pointer.
        execl(tshark.c_str(), "tshark", "-r", capture.c_str(), "-d", decodeAs.c_str(), "-V",
              static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit leaves without running the exit handlers or flushing
        // the stdio buffers that the child inherited from the test process.
        _exit(127);
    }
    // The parent has to give up its copy of the write end; otherwise read would never see the end
    // of the data and the loop would hang.
    close(pipeEnds[1]);
    std::string output;
    char chunk[4096];
    ssize_t n;
    // The pipe is drained before waiting. With the order reversed, a child whose output exceeds
    // the pipe's capacity would block on writing while the parent waits for it to exit.
    while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return output;
}

// The dissection of each frame, split at the "Frame N:" lines.
std::vector<std::string> SplitFrames(const std::string& output)
{
    std::vector<std::string> frames;
    size_t at = output.find("Frame 1:");
    while (at != std::string::npos)
    {
        // With no frame stored yet the next heading is number 2, hence size() + 2. The line feed
        // and the exact number keep other mentions of a frame inside the text from splitting it.
        const size_t next = output.find("\nFrame " + std::to_string(frames.size() + 2) + ":", at);
        frames.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? next : next + 1;
    }
    return frames;
}

CBACnetAPINPDU LocalHeader(bool expectingReply)
{
    CBACnetAPINPDU npdu;
    // Bit 0x04 of the control octet says that a reply is expected; the confirmed requests set it,
    // the broadcasts and the acknowledgement do not.
    if (expectingReply)
        npdu.SetControlBits(0x04);
    return npdu;
}

// Gives each test its own temporary folder and the path of tshark. A test only builds its messages
// and passes them to Check.
class WireTshark : public testing::Test
{
  protected:
    void SetUp() override
    {
        QUARROW_REQUIRE_PROGRAM("tshark", "the wire check against its dissector");
        tshark = FindTshark();
        std::string dir = (std::filesystem::temp_directory_path() / "quarrow-wire-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of a
        // local string.
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        // Set only once the folder exists. TearDown also runs after a SetUp that failed or
        // skipped, and an empty name tells it that there is nothing to remove.
        folder = dir;
    }
    void TearDown() override
    {
        if (!folder.empty())
        {
            // The capture goes first, because rmdir removes only an empty directory.
            std::remove((folder + "/messages.pcap").c_str());
            rmdir(folder.c_str());
        }
    }

    // Writes the messages into one capture, dissects it and compares each frame with its fields.
    void Check(std::vector<WireMessage>& messages)
    {
        std::vector<Octets> frames;
        for (WireMessage& message : messages)
            frames.push_back(BuildFrame(BuildBVLCMessage(message)));
        const std::string capture = folder + "/messages.pcap";
        WriteCapture(capture, frames);
        const std::vector<std::string> dissected = SplitFrames(RunTshark(tshark, capture));
        // Stops here on a mismatch, since the loop below indexes dissected by message number. This
        // is also where a tshark that printed nothing is noticed.
        ASSERT_EQ(dissected.size(), messages.size());
        for (size_t i = 0; i < messages.size(); ++i)
        {
            const std::string& text = dissected[i];
            EXPECT_EQ(text.find("Malformed"), std::string::npos) << messages[i].name << "\n" << text;
            EXPECT_EQ(text.find("Expert Info (Error"), std::string::npos) << messages[i].name << "\n" << text;
            // The search begins at the network layer, so that numbers in the frame, Ethernet, IP
            // or UDP lines cannot pass for a field.
            size_t from = text.find("Building Automation and Control Network NPDU");
            ASSERT_NE(from, std::string::npos) << messages[i].name << "\n" << text;
            for (const std::string& field : messages[i].expected)
            {
                const size_t found = text.find(field, from);
                EXPECT_NE(found, std::string::npos)
                    << messages[i].name << ": \"" << field << "\" not found in order in\n"
                    << text.substr(from);
                // A missing field leaves the position alone, so the fields after it are still
                // looked up from the last match.
                if (found != std::string::npos)
                    from = found + field.size();
            }
        }
    }

    std::string tshark;
    std::string folder;
};

TEST_F(WireTshark, DiscoveryMessages)
{
    BACnetWhoIsRequest whoIs;
    // 4194303 is the highest instance number that 22 bits can hold, so the upper limit is tested
    // at its extreme.
    ASSERT_TRUE(whoIs.Set(10, 4194303));
    BACnetIAmRequest iAm;
    iAm.i_am_device_identifier.Set(8, 1234);
    iAm.max_apdu_length_accepted.Set(1476);
    iAm.segmentation_supported.Set(3);
    iAm.vendor_id.Set(999);
    BACnetWhoHasRequest whoHas;
    whoHas.object_name.Set("Zone temp", 9);
    BACnetIHaveRequest iHave;
    iHave.device_identifier.Set(8, 1234);
    iHave.object_identifier.Set(0, 7);
    iHave.object_name.Set("Zone temp", 9);

    CBACnetAPINPDU global;
    // Network 65535 addresses all networks and therefore carries no station address; 255 is the
    // hop count looked for below.
    ASSERT_TRUE(global.SetDestination(255, 65535, nullptr, 0));
    std::vector<WireMessage> messages;
    // 0x10 is an unconfirmed request and the second octet its service choice, 8 here. Such a
    // request has no invoke ID.
    messages.push_back(
        {"WhoIsGlobal",
         kOriginalBroadcastNPDU,
         global,
         {0x10, 0x08},
         &whoIs,
         {"Destination Network Address: 65535", "Hop Count: 255", "who-Is (8)",
          "Device Instance Range Low Limit: 10", "Device Instance Range High Limit: 4194303"}});
    messages.push_back({"IAm",
                        kOriginalBroadcastNPDU,
                        LocalHeader(false),
                        {0x10, 0x00},
                        &iAm,
                        {"i-Am (0)", "device, 1234", "1476", "no-segmentation (3)", "(999)"}});
    messages.push_back({"WhoHasByName",
                        kOriginalBroadcastNPDU,
                        LocalHeader(false),
                        {0x10, 0x07},
                        &whoHas,
                        {"who-Has (7)", "Zone temp"}});
    messages.push_back({"IHave",
                        kOriginalBroadcastNPDU,
                        LocalHeader(false),
                        {0x10, 0x01},
                        &iHave,
                        {"i-Have (1)", "device, 1234", "analog-input, 7", "Zone temp"}});
    Check(messages);
}

TEST_F(WireTshark, ReadAndWriteMessages)
{
    const BACnetPrimitiveObjectIdentifier analogInput(0, 1);
    BACnetReadPropertyRequest readProperty;
    ASSERT_TRUE(readProperty.Set(&analogInput, 300, 3));

    BACnetReadPropertyAck readPropertyAck;
    readPropertyAck.objectIdentifier.Set(0, 1);
    readPropertyAck.propertyIdentifier.Set(85);
    readPropertyAck.propertyValue.Set(new BACnetPrimitiveREAL(21.5f), 0);

    const BACnetPrimitiveObjectIdentifier device(8, 1234);
    BACnetReadPropertyMultipleRequest readMultiple;
    // The two device properties share one access specification, which is why the analog input ends
    // up at index 1 below.
    ASSERT_TRUE(readMultiple.Add(&device, 8));
    ASSERT_TRUE(readMultiple.Add(&device, 300));
    ASSERT_TRUE(readMultiple.Add(&analogInput, 87));
    readMultiple.listOfReadAccessSpecs[1].listOfPropertyReferences[0].propertyArrayIndex.Set(2);

    const BACnetPrimitiveObjectIdentifier analogValue(2, 1);
    const BACnetPrimitiveENUM presentValue(85);
    const BACnetPrimitiveUINT noIndex;
    const BACnetPrimitiveUINT priority(8);
    const BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
    BACnetWritePropertyRequest writeProperty;
    writeProperty.Set(&analogValue, &presentValue, &noIndex, &priority, &value);
    writeProperty.property_array_index.Reset();

    // Filled by decoding, so the decoder's result is what gets encoded again. The octets write
    // 72.5 to property 85 with priority 10, then 5 to property 300 without a priority, all for one
    // object.
    BACnetWritePropertyMultipleRequest writeMultiple;
    ASSERT_EQ(DecodeHex(writeMultiple,
                        "0C 00 80 00 01 1E 09 55 2E 44 42 91 00 00 2F 39 0A 0A 01 2C 2E 21 05 2F 1F"),
              25);

    // Extends the local header, so the reply bit stays set next to the destination: network 5, a
    // station address of one octet, hop count 255.
    CBACnetAPINPDU routed = LocalHeader(true);
    const uint8_t station[] = {0x0A};
    ASSERT_TRUE(routed.SetDestination(255, 5, station, 1));
    CBACnetAPINPDU fromRouter;
    // Four octets of IPv4 address and two of port, which tshark prints as the SADR.
    const uint8_t bip[] = {0xC0, 0xA8, 0x01, 0x0A, 0xBA, 0xC0};
    ASSERT_TRUE(fromRouter.SetSource(2, bip, 6));

    std::vector<WireMessage> messages;
    // A confirmed request header has four octets: type, accepted sizes, invoke ID and service
    // choice. The acknowledgement below has three, as it does not carry the sizes.
    messages.push_back({"ReadPropertyRouted",
                        kOriginalUnicastNPDU,
                        routed,
                        {0x00, 0x05, 0x01, 0x0C},
                        &readProperty,
                        {"Destination Network Address: 5", "Hop Count: 255", "Invoke ID: 1",
                         "readProperty (12)", "analog-input, 1", "Property Identifier: passback-mode (300)",
                         "property Array Index (Unsigned) 3"}});
    messages.push_back(
        {"ReadPropertyAckFromRouter",
         kOriginalUnicastNPDU,
         fromRouter,
         {0x30, 0x01, 0x0C},
         &readPropertyAck,
         {"Source Network Address: 2", "SADR: c0:a8:01:0a:ba:c0", "Complex-ACK", "Invoke ID: 1",
          "readProperty (12)", "analog-input, 1", "present-value (85)", "21.5"}});
    messages.push_back({"ReadPropertyMultiple",
                        kOriginalUnicastNPDU,
                        LocalHeader(true),
                        {0x00, 0x05, 0x02, 0x0E},
                        &readMultiple,
                        {"Invoke ID: 2", "readPropertyMultiple (14)", "device, 1234",
                         "Property Identifier: all (8)", "passback-mode (300)", "analog-input, 1",
                         "Property Identifier: priority-array (87)", "property Array Index (Unsigned) 2"}});
    messages.push_back({"WriteProperty",
                        kOriginalUnicastNPDU,
                        LocalHeader(true),
                        {0x00, 0x05, 0x03, 0x0F},
                        &writeProperty,
                        {"Invoke ID: 3", "writeProperty (15)", "analog-value, 1", "present-value (85)",
                         "72.5", "Priority: (Unsigned) 8"}});
    messages.push_back(
        {"WritePropertyMultiple",
         kOriginalUnicastNPDU,
         LocalHeader(true),
         {0x00, 0x05, 0x04, 0x10},
         &writeMultiple,
         {"Invoke ID: 4", "writePropertyMultiple (16)", "analog-value, 1", "present-value (85)", "72.5",
          "Priority: (Unsigned) 10", "passback-mode (300)", "5"}});
    Check(messages);
}

// A ReadPropertyMultiple answer to "all" for more objects and properties than a fixed list would hold,
// still within one message.
TEST_F(WireTshark, ReadPropertyMultipleAckOfManyResults)
{
    constexpr uint32_t kObjects = 4;
    constexpr uint32_t kProperties = 51;
    BACnetReadPropertyConditionalAck ack;
    for (uint32_t object = 0; object < kObjects; ++object)
    {
        BACnetReadAccessResult result;
        result.objectIdentifier.Set(0, object);
        for (uint32_t property = 0; property < kProperties; ++property)
        {
            BACnetReadAccessResultStack entry;
            // Of the 51 entries, 0 to 48 are property 85 with their index as value, 49 is the
            // error, and 50 is property 300 with value 50.
            entry.propertyIdentifier.Set(property == kProperties - 1 ? 300 : 85);
            if (property == kProperties - 2)
            {
                entry.readResultChoice = BACnetReadAccessResultStack::kErrorChoice;
                entry.propertyAccessError.Set(2, 32);
            }
            else
                entry.propertyValue.Set(new BACnetPrimitiveUINT(property), 0);
            result.listOfResults.push_back(entry);
            // The count is kept beside the list by hand and must rise with every push_back; the
            // same holds for the outer list.
            ++result.count;
        }
        ack.listOfReadAccessResults.push_back(result);
        ++ack.count;
    }
    std::vector<std::string> expected = {"Complex-ACK", "Invoke ID: 9", "readPropertyMultiple (14)"};
    for (uint32_t object = 0; object < kObjects; ++object)
    {
        // Names only the first and last plain values, the error and the final entry of each
        // object. The search in order passes over the rest, and the next object's heading must
        // come after them.
        expected.push_back("analog-input, " + std::to_string(object));
        for (const char* field :
             {"present-value (85)", "Present Value (uint): 0", "present-value (85)",
              "Present Value (uint): 48", "Error Class: property (2)", "Error Code: unknown-property (32)",
              "passback-mode (300)", "passback-mode: (Unsigned) 50"})
            expected.push_back(field);
    }
    std::vector<WireMessage> messages;
    messages.push_back({"ReadPropertyMultipleAck",
                        kOriginalUnicastNPDU,
                        LocalHeader(false),
                        {0x30, 0x09, 0x0E},
                        &ack,
                        expected});
    Check(messages);

    // And our own decoder takes the whole answer back.
    uint8_t buf[1497];
    // The answer fits the buffer: each object takes 7 octets of its own, 49 * 6 for plain values,
    // 8 for the error and 7 for the last entry, so 316, and four objects take 1264.
    const uint16_t length = ack.Encode(buf, sizeof buf);
    ASSERT_NE(length, 0);
    BACnetReadPropertyConditionalAck decoded;
    EXPECT_EQ(decoded.Decode(buf, length), length);
    // Must hold before the last element is indexed.
    ASSERT_EQ(decoded.GetResultCount(), kObjects);
    EXPECT_EQ(decoded.listOfReadAccessResults[kObjects - 1].GetResultCount(), kProperties);
}

} // namespace
