// Our request builder and received-message decoder against the npm peer device (an implementation
// written outside this project) over real UDP on loopback, every datagram captured and dissected.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPI.h"
#include "datalink/FrameParser.h"
#include "datalink/UdpSocket.h"
#include "tests/peers/LoopbackCapture.h"
#include "tests/peers/PeerProcess.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

constexpr const char* kLocalAddress = "127.0.0.1";
constexpr const char* kDeviceAddress = "127.0.0.2"; // the peer ignores unconfirmed services from 127.0.0.1
constexpr uint32_t kDeviceInstance = 1234;

// Object types and properties the tests name.
enum : uint32_t
{
    kAnalogInput = 0,
    kAnalogOutput = 1,
    kAnalogValue = 2,
    kBinaryValue = 5,
    kDevice = 8,
};
enum : uint16_t
{
    kPropAll = 8,
    kPropObjectIdentifier = 75,
    kPropObjectList = 76,
    kPropObjectName = 77,
    kPropObjectType = 79,
    kPropPresentValue = 85,
    kPropPriorityArray = 87,
    kPropRelinquishDefault = 104,
    // The error cases rely on the peer having this property on no object: reading it from analog
    // input 1 must give error code 32, by ReadProperty and by ReadPropertyMultiple alike.
    kPropUnknown = 5000,
};

using ObjectId = std::pair<uint32_t, uint32_t>;
// Must agree with the objects string of PeerDevice: two analog inputs, two analog outputs and one
// binary value, plus the device object itself, make the six entries the object list is checked
// against. Changing one means changing the other.
const std::set<ObjectId> kObjects = {{kDevice, kDeviceInstance}, {kAnalogInput, 1},  {kAnalogInput, 2},
                                     {kAnalogOutput, 1},         {kAnalogOutput, 2}, {kBinaryValue, 1}};

// The request builders take the identifier by pointer, so the tests keep it in a named local of
// this type that can be filled and made const in one line.
struct Id
{
    Id(uint32_t type, uint32_t instance) { id.Set(type, instance); }
    BACnetPrimitiveObjectIdentifier id;
};

// Each exchange runs twice: as it is, and with every datagram captured on loopback and
// dissected by tshark (a run that skips by name where capturing is not possible).
enum class Capture
{
    Off,
    Dissected,
};

// GoogleTest accepts only letters, digits and underscores in a parameterised test name, so these
// words are joined by underscores while PrintTo is free to use spaces.
std::string CaseName(const ::testing::TestParamInfo<Capture>& info)
{
    return info.param == Capture::Off ? "exchange" : "captured_and_dissected";
}

void PrintTo(Capture capture, std::ostream* out)
{
    *out << (capture == Capture::Off ? "not captured" : "captured");
}

class PeerDevice : public ::testing::TestWithParam<Capture>
{
  protected:
    // The order matters: the peer must report its port before the capture can be given it, and the
    // capture must exist before the socket sends anything, or the first datagrams would be counted
    // but not captured.
    void SetUp() override
    {
        const int install = PeersInstallStatus();
        // Status 77 stands for peers that cannot be had here and skips the test; any other status
        // but 0 fails it. Both leave SetUp with device and capture still null, which TearDown
        // allows for, because GoogleTest calls it all the same.
        if (install == 77)
            GTEST_SKIP() << "the npm peers are unavailable (no Node.js 20, npm or registry): see install.sh";
        ASSERT_EQ(install, 0) << "tests/peers/install.sh failed";
        // Port 0 lets the system pick a free port, so runs side by side do not collide; the peer
        // tells which one it got in its READY line.
        device = std::make_unique<PeerProcess>(
            "node", std::vector<std::string>{PeersDir() + "/device.js", "--bind", kDeviceAddress, "--port",
                                             "0", "--instance", std::to_string(kDeviceInstance), "--objects",
                                             objects, "--lifetime", "120"});
        ASSERT_TRUE(device->Started());
        const std::string ready = device->ReadLine(20000);
        ASSERT_EQ(ready.rfind("READY ", 0), 0u) << "device.js did not start: '" << ready << "'";
        // Six is the length of "READY ", so "READY 50123" yields port 50123.
        devicePort = static_cast<uint16_t>(std::stoi(ready.substr(6)));
        // 47808 is the standard BACnet/IP port; the peer has to be on another one, so that the
        // requests cannot end up at an ordinary BACnet device listening on this machine.
        ASSERT_NE(devicePort, 47808);
        if (GetParam() == Capture::Dissected)
        {
            capture = std::make_unique<LoopbackCapture>(std::vector<uint16_t>{devicePort});
            QUARROW_REQUIRE_CAPTURE(*capture);
        }
        const uint16_t localPort = FreeUdpPort(kLocalAddress);
        ASSERT_NE(localPort, 0);
        ASSERT_TRUE(socket.Open(kDeviceAddress, localPort, kLocalAddress));
    }

    // The socket closes first, so the datagram count is final when the capture is checked against
    // it. The capture is null for Capture::Off, and a skipped test has no exchange worth checking.
    void TearDown() override
    {
        socket.Close();
        if (capture && capture->Active() && !IsSkipped())
            capture->Check(datagrams);
        if (device)
            device->Stop();
    }

    // Sends one NPDU inside an Original-Unicast-NPDU and decodes the first answer through the
    // driver's BVLC path; false when none came within timeoutMs.
    bool Exchange(uint16_t length, CBACnetAPIResponce& answer, int timeoutMs = 3000)
    {
        // This function returns a value, so it can only use the EXPECT_ macros: ASSERT_ needs a
        // void function. After a failure here the exchange still goes on.
        EXPECT_NE(length, 0) << "the builder wrote nothing";
        // The BVLC header is the type 0x81, the function 0x0A and a length in network byte order
        // that counts these four octets too. An NPDU of 300 octets gives 304, or 0x0130, sent as
        // 01 30.
        std::vector<uint8_t> datagram = {0x81, 0x0A, static_cast<uint8_t>((length + 4) >> 8),
                                         static_cast<uint8_t>(length + 4)};
        datagram.insert(datagram.end(), out, out + length);
        EXPECT_EQ(
            socket.SendTo(kDeviceAddress, devicePort, datagram.data(), static_cast<int>(datagram.size())),
            static_cast<int>(datagram.size()));
        // Requests and answers both count, since the capture sees both directions; a request with
        // its answer adds two, an unanswered Who-Is one.
        ++datagrams;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t in[1600];
        char source[20];
        // The deadline is looked at only between two calls of Receive, so the time-out holds only
        // as long as Receive itself comes back without a long wait.
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (capture)
                capture->Drain();
            const int n = socket.Receive(in, sizeof in, source);
            if (n <= 0)
                continue;
            // Only the first datagram is taken. An answer that comes after the deadline stays in
            // the socket for the next exchange, where the invoke id check in Confirmed would show
            // it up.
            ++datagrams;
            EXPECT_STREQ(source, kDeviceAddress);
            BACnetVirtualLinkLayer bvlc;
            const uint16_t header = bvlc.Decode(in, static_cast<uint16_t>(n));
            const BVLCNpdu npdu = NpduAfterBVLC(in, static_cast<uint16_t>(n), header, bvlc.bvlcLength);
            EXPECT_EQ(npdu.fault, FrameFault::None) << FrameFaultText(npdu.fault);
            // The answer is decoded from a copy with no spare room behind it. In the 1600-octet
            // receive buffer a decoder reading too far would find more valid memory; past the end
            // of this vector a memory checker can notice it.
            const std::vector<uint8_t> octets(npdu.npdu, npdu.npdu + npdu.length); // exactly sized
            // Decode returns the octets it used, so an answer with undecoded octets left at its
            // end fails here even if its fields look right.
            EXPECT_EQ(answer.Decode(octets.data(), npdu.length), npdu.length)
                << "answer did not decode whole";
            EXPECT_TRUE(answer.IsValid());
            return true;
        }
        return false;
    }

    // A confirmed request the builder just wrote: the answer must come and carry its invoke id.
    void Confirmed(uint16_t length, CBACnetAPIResponce& answer)
    {
        // The builder has already moved the counter on, because the length argument is evaluated
        // before this body runs; the id in the request is therefore one less. The cast keeps the
        // step within an octet: a counter of 0 gives 255. No other confirmed request may be built
        // between the two.
        const int invokeId = static_cast<uint8_t>(api.GetInvokeID() - 1);
        // A fatal failure leaves only this helper, not the test that called it. Callers therefore
        // go on with an answer that may hold nothing and must check its PDU pointer before using
        // it.
        ASSERT_TRUE(Exchange(length, answer)) << "no answer to invoke id " << invokeId;
        ASSERT_TRUE(answer.IsValid());
        EXPECT_EQ(answer.GetInvokeID(), invokeId);
    }

    // A negative index means the request carries no array index at all. Index 0 is a real one that
    // asks for the number of elements: -1 passes false and 0, while 0 passes true and 0.
    uint16_t BuildRead(const Id& object, uint16_t property, int index = -1)
    {
        return api.ReadProperty(out, sizeof out, 0, nullptr, 0, &object.id, property, index >= 0,
                                static_cast<uint16_t>(index < 0 ? 0 : index));
    }

    // The type tag must fit the class of value, for example kAppTagReal with BACnetPrimitiveREAL.
    // Callers pass a freshly allocated value and do not delete it themselves. A return of 0 means
    // the builder refused the request and there is nothing to send.
    uint16_t BuildWrite(const Id& object, uint16_t property, BACnetPrimitiveBase* value, uint8_t type,
                        uint32_t priority)
    {
        const BACnetAbstractSyntaxType any(value, type);
        return api.WriteProperty(out, sizeof out, 0, nullptr, 0, &object.id, property, &any, priority);
    }

    // The value of a ReadProperty acknowledgement, checked against what was asked.
    BACnetReadPropertyAck* ReadAck(CBACnetAPIResponce& answer, const Id& object, uint16_t property)
    {
        // Returns null with a failure recorded if the answer is an error, an abort or the
        // acknowledgement of another service. The explicit null checks are needed because EXPECT_
        // does not stop the function.
        CBACnetComplexAckPDU* ack = answer.GetPDUComplexAck();
        EXPECT_NE(ack, nullptr) << answer.GetDescription();
        if (ack == nullptr)
            return nullptr;
        EXPECT_EQ(ack->service_ack_choice, kServiceReadProperty);
        auto* body = dynamic_cast<BACnetReadPropertyAck*>(ack->service_ack);
        EXPECT_NE(body, nullptr);
        if (body != nullptr)
        {
            // The acknowledgement repeats the object and property it answers. Comparing them
            // catches a decoder that reads the value properly but the fields before it wrongly.
            EXPECT_EQ(body->objectIdentifier.objectType, object.id.objectType);
            EXPECT_EQ(body->objectIdentifier.instance, object.id.instance);
            EXPECT_EQ(body->propertyIdentifier.value, property);
        }
        return body;
    }

    // Reads one property and returns its acknowledgement (null, with a failure, when none came).
    std::unique_ptr<CBACnetAPIResponce> Read(const Id& object, uint16_t property, int index = -1)
    {
        auto answer = std::make_unique<CBACnetAPIResponce>();
        Confirmed(BuildRead(object, property, index), *answer);
        // Returns the whole answer rather than the acknowledgement inside it, so the caller keeps
        // the decoded message alive while looking at the value. The explicit move is needed
        // because a conditional expression does not move a local by itself, and a unique_ptr
        // cannot be copied.
        return ReadAck(*answer, object, property) != nullptr ? std::move(answer) : nullptr;
    }

    // Checks nothing on the way, so it may only be given an answer that Read returned non-null:
    // there ReadAck has already proved the PDU and the type of its body. The reference is into
    // that answer and must not outlive it.
    static BACnetAbstractSyntaxType& ValueOf(CBACnetAPIResponce& answer)
    {
        return dynamic_cast<BACnetReadPropertyAck*>(answer.GetPDUComplexAck()->service_ack)->propertyValue;
    }

    // SetUp hands this to the peer, so a derived fixture has to change it in its constructor, as
    // PeerBigDevice does. The default must agree with kObjects.
    std::string objects = "analog-input:2,analog-output:2,binary-value:1";
    CBACnetAPI api;
    UdpSocket socket;
    std::unique_ptr<PeerProcess> device;
    std::unique_ptr<LoopbackCapture> capture;
    uint16_t devicePort = 0;
    int datagrams = 0;
    // Every builder writes here, so building a request overwrites the one before it. Each must be
    // sent by Exchange before the next is built.
    uint8_t out[1497] = {};
};

TEST_P(PeerDevice, WhoIsByUnicastIsAnsweredWithIAm)
{
    struct Range
    {
        uint32_t low, high;
        bool answered;
    };
    // 4194303 is the highest instance number BACnet has, so the first range takes in every device;
    // the second is the peer's own number at both ends; the third leaves 1234 out and must stay
    // unanswered.
    for (const Range& range :
         {Range{0, 4194303, true}, Range{kDeviceInstance, kDeviceInstance, true}, Range{1, 10, false}})
    {
        SCOPED_TRACE(std::to_string(range.low) + "-" + std::to_string(range.high));
        CBACnetAPIResponce answer;
        // Who-Is and I-Am are unconfirmed and carry no invoke id, so Exchange is called directly
        // instead of Confirmed. The silent case always uses up its whole time-out, hence the
        // shorter one.
        const bool came = Exchange(api.WhoIs(out, sizeof out, range.low, range.high, 0), answer,
                                   range.answered ? 3000 : 1000);
        ASSERT_EQ(came, range.answered);
        if (!came)
            continue;
        CBACnetUnconfirmedRequestPDU* pdu = answer.GetPDUUnconfirmedRequest();
        ASSERT_NE(pdu, nullptr) << answer.GetDescription();
        EXPECT_EQ(pdu->service_choice, kServiceIAm);
        auto* iAm = dynamic_cast<BACnetIAmRequest*>(pdu->service_request);
        ASSERT_NE(iAm, nullptr);
        EXPECT_EQ(iAm->i_am_device_identifier.objectType, kDevice);
        EXPECT_EQ(iAm->i_am_device_identifier.instance, kDeviceInstance);
        // 50 octets is the smallest maximum APDU length the BACnet standard lets a device state.
        EXPECT_GE(iAm->max_apdu_length_accepted.value, 50u);
    }
}

TEST_P(PeerDevice, ObjectListReadByIndex)
{
    const Id device(kDevice, kDeviceInstance);
    // Element 0 of a BACnet array is its size; the entries themselves are numbered from 1.
    auto size = Read(device, kPropObjectList, 0);
    ASSERT_NE(size, nullptr);
    // Points into the answer held by size, which therefore has to live until the loop below has
    // ended.
    BACnetPrimitiveUINT* count = ValueOf(*size).GetPrimitiveUINT(0);
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(count->value, kObjects.size());
    EXPECT_EQ(ReadAck(*size, device, kPropObjectList)->propertyArrayIndex.value, 0u);

    // The set ignores the order in which the peer lists its objects, yet still finds duplicates:
    // six reads with one object repeated leave only five entries, which cannot equal kObjects.
    std::set<ObjectId> listed;
    for (uint32_t i = 1; i <= count->value; ++i)
    {
        auto entry = Read(device, kPropObjectList, static_cast<int>(i));
        ASSERT_NE(entry, nullptr) << "index " << i;
        BACnetPrimitiveObjectIdentifier* id = ValueOf(*entry).GetPrimitiveObjectIdentifier(0);
        ASSERT_NE(id, nullptr) << "index " << i;
        listed.insert({id->objectType, id->instance});
    }
    EXPECT_EQ(listed, kObjects);
}

TEST_P(PeerDevice, ReadPropertyMultipleAllOfEveryObject)
{
    for (const ObjectId& object : kObjects)
    {
        SCOPED_TRACE(std::to_string(object.first) + "," + std::to_string(object.second));
        const Id id(object.first, object.second);
        CBACnetAPIResponce answer;
        Confirmed(api.ReadPropertyMultiple(out, sizeof out, 0, nullptr, 0, &id.id, kPropAll), answer);
        CBACnetComplexAckPDU* ack = answer.GetPDUComplexAck();
        ASSERT_NE(ack, nullptr) << answer.GetDescription();
        EXPECT_EQ(ack->service_ack_choice, kServiceReadPropertyMultiple);
        auto* results = dynamic_cast<BACnetReadPropertyConditionalAck*>(ack->service_ack);
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->GetResultCount(), 1);
        const BACnetReadAccessResult& result = results->listOfReadAccessResults[0];
        EXPECT_EQ(result.objectIdentifier.objectType, object.first);
        EXPECT_EQ(result.objectIdentifier.instance, object.second);
        // Filled with what came back as a value and with what came back as an error, since the
        // checks below only ask whether a property was reported. Only values are tested for
        // validity.
        std::set<uint32_t> properties;
        for (const BACnetReadAccessResultStack& property : result.listOfResults)
        {
            properties.insert(property.propertyIdentifier.value);
            if (property.readResultChoice == BACnetReadAccessResultStack::kValueChoice)
            {
                // An empty list (e.g. no address bindings) is a value too.
                EXPECT_TRUE(property.propertyValue.IsValueValid())
                    << "property " << property.propertyIdentifier.value;
            }
        }
        for (uint32_t required : {kPropObjectIdentifier, kPropObjectName, kPropObjectType})
            EXPECT_EQ(properties.count(required), 1u) << "property " << required;
        // A device object has no present value, so its object list is looked for instead; the
        // other objects in kObjects are inputs, outputs and a binary value, which all have one.
        EXPECT_EQ(properties.count(object.first == kDevice ? kPropObjectList : kPropPresentValue), 1u);
    }
}

TEST_P(PeerDevice, WriteAtPriority8ThenRelinquish)
{
    const Id output(kAnalogOutput, 1);
    CBACnetAPIResponce written;
    Confirmed(BuildWrite(output, kPropPresentValue, new BACnetPrimitiveREAL(42.5f), kAppTagReal, 8), written);
    ASSERT_NE(written.GetPDUSimpleAck(), nullptr) << written.GetDescription();
    EXPECT_EQ(written.GetPDUSimpleAck()->service_ack_choice, kServiceWriteProperty);

    auto present = Read(output, kPropPresentValue);
    ASSERT_NE(present, nullptr);
    ASSERT_NE(ValueOf(*present).GetPrimitiveREAL(0), nullptr);
    // 42.5 has an exact binary form, so comparing floats for equality is right: the octets must
    // come back unchanged.
    EXPECT_EQ(ValueOf(*present).GetPrimitiveREAL(0)->value, 42.5f);

    auto slots = Read(output, kPropPriorityArray);
    ASSERT_NE(slots, nullptr);
    // Read without an index, the priority array comes back as its 16 slots in one value, each
    // either NULL or holding what was written at that priority.
    ASSERT_EQ(ValueOf(*slots).GetCount(), 16);
    // Positions in the decoded value start at 0 and priorities at 1, so priority 8 is position 7
    // and the other fifteen must still be NULL.
    for (uint16_t slot = 0; slot < 16; ++slot)
        EXPECT_EQ(ValueOf(*slots).GetDataType(slot), slot == 7 ? kAppTagReal : kAppTagNull)
            << "slot " << slot + 1;
    // Here 8 is a BACnet array index, which starts at 1, so this is the same slot as position 7
    // above. The answer holds that one element only, at position 0.
    auto eighth = Read(output, kPropPriorityArray, 8);
    ASSERT_NE(eighth, nullptr);
    ASSERT_NE(ValueOf(*eighth).GetPrimitiveREAL(0), nullptr);
    EXPECT_EQ(ValueOf(*eighth).GetPrimitiveREAL(0)->value, 42.5f);

    // NULL at the same priority relinquishes it: the present value falls back to the default.
    CBACnetAPIResponce relinquished;
    Confirmed(BuildWrite(output, kPropPresentValue, new BACnetPrimitiveNULL(), kAppTagNull, 8), relinquished);
    ASSERT_NE(relinquished.GetPDUSimpleAck(), nullptr) << relinquished.GetDescription();
    auto cleared = Read(output, kPropPriorityArray);
    ASSERT_NE(cleared, nullptr);
    ASSERT_EQ(ValueOf(*cleared).GetCount(), 16);
    EXPECT_EQ(ValueOf(*cleared).GetDataType(7), kAppTagNull);
    // The default is read from the peer rather than written into the test, so the check holds for
    // whatever value the peer gives its outputs.
    auto fallback = Read(output, kPropRelinquishDefault);
    present = Read(output, kPropPresentValue);
    ASSERT_TRUE(fallback && present);
    ASSERT_NE(ValueOf(*present).GetPrimitiveREAL(0), nullptr);
    ASSERT_NE(ValueOf(*fallback).GetPrimitiveREAL(0), nullptr);
    EXPECT_EQ(ValueOf(*present).GetPrimitiveREAL(0)->value, ValueOf(*fallback).GetPrimitiveREAL(0)->value);
}

TEST_P(PeerDevice, WritePriorityOfTheBuilderLandsInItsSlot)
{
    // Priority 0 leaves the priority out, so the device takes its lowest, 16; 17 is never sent.
    struct
    {
        uint32_t priority;
        int slot; // 0: the builder refuses
    } rows[] = {{0, 16}, {1, 1}, {16, 16}, {17, 0}};
    const Id output(kAnalogOutput, 2);
    for (const auto& row : rows)
    {
        SCOPED_TRACE("priority " + std::to_string(row.priority));
        const uint16_t length =
            BuildWrite(output, kPropPresentValue, new BACnetPrimitiveREAL(7.5f), kAppTagReal, row.priority);
        // A refused request has length 0 and must not reach Confirmed, where Exchange would fail
        // on it and then wait for an answer.
        if (row.slot == 0)
        {
            EXPECT_EQ(length, 0);
            continue;
        }
        CBACnetAPIResponce written;
        Confirmed(length, written);
        ASSERT_NE(written.GetPDUSimpleAck(), nullptr) << written.GetDescription();
        auto slots = Read(output, kPropPriorityArray);
        ASSERT_NE(slots, nullptr);
        ASSERT_EQ(ValueOf(*slots).GetCount(), 16);
        // The slot is a priority, so one is taken off for the position: the row with priority 0
        // must fill position 15, just as an explicit 16 does.
        EXPECT_EQ(ValueOf(*slots).GetDataType(static_cast<uint16_t>(row.slot - 1)), kAppTagReal);
        // Relinquish the slot again, so each row starts from an empty array.
        CBACnetAPIResponce relinquished;
        // Uses the slot, not the priority of the row: for priority 0 the NULL goes out with an
        // explicit 16 and must clear the slot that the write without a priority filled.
        Confirmed(BuildWrite(output, kPropPresentValue, new BACnetPrimitiveNULL(), kAppTagNull,
                             static_cast<uint32_t>(row.slot)),
                  relinquished);
        ASSERT_NE(relinquished.GetPDUSimpleAck(), nullptr) << relinquished.GetDescription();
        auto cleared = Read(output, kPropPriorityArray);
        ASSERT_NE(cleared, nullptr);
        for (uint16_t slot = 0; slot < 16; ++slot)
            EXPECT_EQ(ValueOf(*cleared).GetDataType(slot), kAppTagNull) << "slot " << slot + 1;
    }
}

// Each error the peer answers with: the request that draws it, the service it names, class and code.
struct ErrorRow
{
    const char* name;
    // A function rather than a finished request, because all requests share one buffer and the
    // invoke id is read back right after building. Built in advance, the rows would overwrite each
    // other and only the last would be left to send.
    std::function<uint16_t()> build;
    uint8_t service;
    uint32_t errorClass;
    uint32_t errorCode;
};

TEST_P(PeerDevice, EachErrorOfThePeerDecodes)
{
    // Error classes as they appear in the Error PDU: 1 when the object itself is not found, 2 when
    // the object exists but the property access fails.
    constexpr uint32_t kObject = 1, kProperty = 2;
    const Id ai1(kAnalogInput, 1), ao1(kAnalogOutput, 1), bv1(kBinaryValue, 1),
        device(kDevice, kDeviceInstance);
    // No analog value is among the objects the peer is started with, so any instance of this type
    // is unknown to it.
    const Id missing(kAnalogValue, 99);
    // The lambdas hold the identifiers by reference and run in the loop below, while those locals
    // still exist. The bad requests are just outside what the peer has: index 100 of a list with
    // six entries, or 5 for a binary value, which knows only 0 and 1.
    const std::vector<ErrorRow> rows = {
        {"unknown object", [&]() { return BuildRead(missing, kPropPresentValue); }, kServiceReadProperty,
         kObject, 31},
        {"unknown property", [&]() { return BuildRead(ai1, kPropUnknown); }, kServiceReadProperty, kProperty,
         32},
        {"invalid array index", [&]() { return BuildRead(device, kPropObjectList, 100); },
         kServiceReadProperty, kProperty, 42},
        {"not an array", [&]() { return BuildRead(ai1, kPropPresentValue, 1); }, kServiceReadProperty,
         kProperty, 50},
        {"write access denied",
         [&]() { return BuildWrite(ai1, kPropPresentValue, new BACnetPrimitiveREAL(1), kAppTagReal, 8); },
         kServiceWriteProperty, kProperty, 40},
        {"invalid data type",
         [&]()
         {
             // The request itself is well formed, a character string with its proper tag; it is
             // the analog output that cannot take it, so the error must come from the peer and not
             // from the builder.
             return BuildWrite(ao1, kPropPresentValue, new BACnetPrimitiveCharSTRING("x", 1),
                               kAppTagCharacterString, 8);
         },
         kServiceWriteProperty, kProperty, 9},
        {"value out of range",
         [&]()
         { return BuildWrite(bv1, kPropPresentValue, new BACnetPrimitiveENUM(5), kAppTagEnumerated, 8); },
         kServiceWriteProperty, kProperty, 37},
        {"unknown object written",
         [&]() { return BuildWrite(missing, kPropPresentValue, new BACnetPrimitiveREAL(1), kAppTagReal, 8); },
         kServiceWriteProperty, kObject, 31},
    };
    for (const ErrorRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CBACnetAPIResponce answer;
        Confirmed(row.build(), answer);
        CBACnetErrorPDU* error = answer.GetPDUError();
        ASSERT_NE(error, nullptr) << answer.GetDescription();
        EXPECT_EQ(error->error_choice, row.service);
        ASSERT_NE(error->error, nullptr);
        EXPECT_EQ(error->error->error_class.value, row.errorClass);
        EXPECT_EQ(error->error->error_code.value, row.errorCode);
    }

    // ReadPropertyMultiple reports the same errors per property inside its acknowledgement.
    CBACnetAPIResponce answer;
    // The property that drew an Error PDU above now has to bring a complex acknowledgement, with
    // the error in place of the value in its single result.
    Confirmed(api.ReadPropertyMultiple(out, sizeof out, 0, nullptr, 0, &ai1.id, kPropUnknown), answer);
    ASSERT_NE(answer.GetPDUComplexAck(), nullptr) << answer.GetDescription();
    auto* results = dynamic_cast<BACnetReadPropertyConditionalAck*>(answer.GetPDUComplexAck()->service_ack);
    ASSERT_TRUE(results != nullptr && results->GetResultCount() == 1);
    const BACnetReadAccessResult& result = results->listOfReadAccessResults[0];
    ASSERT_EQ(result.listOfResults.size(), 1u);
    const BACnetReadAccessResultStack& property = result.listOfResults[0];
    EXPECT_EQ(property.propertyIdentifier.value, kPropUnknown);
    EXPECT_EQ(property.readResultChoice, BACnetReadAccessResultStack::kErrorChoice);
    EXPECT_EQ(property.propertyAccessError.error_class.value, kProperty);
    EXPECT_EQ(property.propertyAccessError.error_code.value, 32u);
}

// A device whose object list does not fit one answer: the peer does not segment and aborts, and
// the list is read by index instead.
class PeerBigDevice : public PeerDevice
{
  protected:
    // With the device object the list has 301 entries. An encoded object identifier takes 5
    // octets, so the entries alone need 1505, more than the 1476 octets of the largest BACnet/IP
    // APDU.
    static constexpr uint32_t kInputs = 300;
    // Has to happen in the constructor: GoogleTest calls SetUp only afterwards, and that is where
    // the string goes to the peer.
    PeerBigDevice() { objects = "analog-input:" + std::to_string(kInputs); }
};

TEST_P(PeerBigDevice, WholeObjectListAbortsAndIsReadByIndex)
{
    const Id device(kDevice, kDeviceInstance);
    CBACnetAPIResponce whole;
    // Calls Confirmed rather than Read, because Read would record a failure for an answer that is
    // not an acknowledgement. The invoke id is still checked, as an abort carries it too.
    Confirmed(BuildRead(device, kPropObjectList), whole);
    CBACnetAbortPDU* abort = whole.GetPDUAbort();
    ASSERT_NE(abort, nullptr) << whole.GetDescription();
    EXPECT_EQ(abort->abort_reason, 4) << "segmentation not supported";
    // The server flag tells that the answering side aborted, not the one that made the request.
    EXPECT_EQ(abort->server, 1);

    auto size = Read(device, kPropObjectList, 0);
    ASSERT_NE(size, nullptr);
    ASSERT_NE(ValueOf(*size).GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(ValueOf(*size).GetPrimitiveUINT(0)->value, kInputs + 1);
    // Index 301 no longer fits one octet, so this also tries an array index of two octets. With
    // the device object counted in, analog input 300 is expected at the last place.
    auto last = Read(device, kPropObjectList, kInputs + 1);
    ASSERT_NE(last, nullptr);
    BACnetPrimitiveObjectIdentifier* id = ValueOf(*last).GetPrimitiveObjectIdentifier(0);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(ObjectId(id->objectType, id->instance), ObjectId(kAnalogInput, kInputs));
}

// A TEST_P belongs to the fixture it names, so PeerBigDevice does not repeat the tests of
// PeerDevice though it derives from it, and each fixture needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(Peer, PeerDevice, ::testing::Values(Capture::Off, Capture::Dissected), CaseName);
INSTANTIATE_TEST_SUITE_P(Peer, PeerBigDevice, ::testing::Values(Capture::Off, Capture::Dissected), CaseName);

} // namespace
