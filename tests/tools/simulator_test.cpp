// The simulated device's handling of datagrams and its misbehaviour switches, without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bacnetapi/CBACnetAPI.h"
#include "tests/bacnetapi/CodecTestSupport.h"
#include "tools/DeviceSimulator.h"

using namespace HCWBACnetAPI;
using QuarrowTest::Hex;
using QuarrowTest::Octets;
using QuarrowTest::Text;
using QuarrowTest::ToHex;

namespace
{

// Wraps an NPDU in the four-octet BACnet/IP header: 0x81, function 0x0A for an original unicast,
// then the length of the whole datagram including the header. The high length octet is fixed at 0,
// so the NPDU may hold at most 251 octets. The four octets of a who-is, for example, give a length
// of 8.
Octets Datagram(const std::string& npduHex)
{
    Octets npdu = Hex(npduHex);
    Octets datagram = {0x81, 0x0A, 0, static_cast<uint8_t>(npdu.size() + 4)};
    datagram.insert(datagram.end(), npdu.begin(), npdu.end());
    return datagram;
}

// Sends one hand-written request through Handle and returns the raw answer as hex, BVLC header
// included, so tests can compare exact octets. No answer comes back as the empty string. The log
// line is copied out only when the caller passes a place for it.
std::string Answer(DeviceSimulator& sim, const std::string& npduHex, std::string* log = nullptr)
{
    const Octets datagram = Datagram(npduHex);
    std::string line;
    const std::vector<uint8_t> answer = sim.Handle(datagram.data(), datagram.size(), line);
    if (log != nullptr)
        *log = line;
    return ToHex(answer);
}

// ReadProperty of object_list of device 1001 with invoke id 1; ReadPropertyMultiple of all of it.
const char* kReadObjectList = "01 04 00 05 01 0C 0C 02 00 03 E9 19 4C";
// Octet by octet after the NPDU header: invoke id 2, service 0x0E (14), device 1001 as 02 00 03
// E9, then property 8 ("all") between the opening tag 1E and the closing tag 1F. The invoke id
// differs from the one in kReadObjectList, so the expected answers below show which request they
// belong to.
const char* kReadAllOfDevice = "01 04 00 05 02 0E 0C 02 00 03 E9 1E 09 08 1F";

} // namespace

TEST(DeviceSimulator, AnswersInAnOriginalUnicastAndDescribesTheRequest)
{
    DeviceSimulator::Options options;
    options.vendor = 999;
    DeviceSimulator sim(options);
    std::string log;
    // The I-am holds 17 octets after the header, hence length 0x15 (21). In it 02 00 03 E9 is
    // object type 8, instance 1001, and the closing 22 03 E7 is the vendor 999 set above, which
    // proves that the option reaches the wire.
    EXPECT_EQ(Answer(sim, "01 00 10 08", &log),
              "81 0A 00 15 01 00 10 00 C4 02 00 03 E9 22 05 C4 91 03 22 03 E7");
    EXPECT_EQ(log, "who-is service=8");
    Answer(sim, kReadObjectList, &log);
    EXPECT_EQ(log, "read-property service=12 invoke=1 object=8,1001 property=76");
}

// Three stages of refusal, each with its own log text and no answer: two octets are too short for
// a BVLC header, a well-formed header with function 0x00 carries no request, and a confirmed
// request that ends after its invoke id cannot be decoded.
TEST(DeviceSimulator, IgnoresWhatIsNotARequestItCanRead)
{
    DeviceSimulator sim(DeviceSimulator::Options{});
    std::string log;
    const uint8_t shortOne[] = {0x81, 0x0A};
    EXPECT_TRUE(sim.Handle(shortOne, sizeof shortOne, log).empty());
    EXPECT_EQ(log, "ignored not-bvlc");
    const uint8_t result[] = {0x81, 0x00, 0x00, 0x06, 0x00, 0x00};
    EXPECT_TRUE(sim.Handle(result, sizeof result, log).empty());
    EXPECT_EQ(log, "ignored bvlc");
    EXPECT_EQ(Answer(sim, "01 04 00 05 01", &log), "");
    EXPECT_EQ(log, "undecodable");
}

TEST(DeviceSimulator, MisbehaviourSwitches)
{
    DeviceSimulator::Options options;
    options.noReadPropertyMultiple = true;
    DeviceSimulator noRpm(options);
    // A reject PDU (60) repeating invoke id 2 with reason 9, unrecognized service. The same device
    // must still serve a plain ReadProperty, which the next check covers.
    EXPECT_EQ(Answer(noRpm, kReadAllOfDevice), "81 0A 00 09 01 00 60 02 09");
    // Eight octets in hex with spaces take 8 * 3 - 1 = 23 characters, so this compares up to the
    // invoke id and leaves out the reject reason.
    EXPECT_NE(Answer(noRpm, kReadObjectList).substr(0, 23), "81 0A 00 09 01 00 60 01");

    // Assigning fresh options clears the previous switch, so each device below misbehaves in one
    // way only.
    options = {};
    options.abortAbove = 20;
    DeviceSimulator small(options);
    // An abort PDU sent by the server (71) with the request's invoke id and reason 4, segmentation
    // not supported. This is how a device answers when its reply is too big to send in one piece.
    EXPECT_EQ(Answer(small, kReadAllOfDevice), "81 0A 00 09 01 00 71 02 04");
    EXPECT_EQ(Answer(small, kReadObjectList), "81 0A 00 09 01 00 71 01 04");
    EXPECT_NE(Answer(small, "01 00 10 08"), ""); // unconfirmed answers are never aborted

    options = {};
    options.silent = true;
    DeviceSimulator silent(options);
    std::string log;
    // A silent device still decodes and logs the request; only the answer is withheld. The log
    // line equals the one a talking device writes, so a client's timeout can be told apart from a
    // request that never arrived.
    EXPECT_EQ(Answer(silent, kReadObjectList, &log), "");
    EXPECT_EQ(log, "read-property service=12 invoke=1 object=8,1001 property=76");
}

TEST(DeviceSimulator, HoldsTheConfiguredObjects)
{
    DeviceSimulator::Options options;
    options.analogInputs = 3;
    options.analogOutputs = 0;
    options.binaryInputs = 1;
    options.binaryValues = 2;
    DeviceSimulator sim(options);
    BACnetObjectDevice* device = sim.Api().GetLocalDevice();
    // 3 + 0 + 1 + 2 = 6: the count covers the configured objects and leaves out the device object
    // itself. Kinds not set here add nothing.
    EXPECT_EQ(device->GetObjectCount(), 6);
    const BACnetPrimitiveObjectIdentifier ai3(0, 3), bv2(5, 2), ao1(1, 1);
    ASSERT_NE(device->FindObject(&ai3), nullptr);
    // Present_value (85) must have the data type of its object: REAL for an analog input,
    // ENUMERATED for a binary value. With analogOutputs at 0 not even instance 1 of that type may
    // exist.
    EXPECT_NE(device->FindObject(&ai3)->GetPrimitiveREAL(85), nullptr);
    EXPECT_NE(device->FindObject(&bv2)->GetPrimitiveENUM(85), nullptr);
    EXPECT_EQ(device->FindObject(&ao1), nullptr);
    EXPECT_TRUE(device->HasRequiredProperties());
}

namespace
{

// A client of the simulator in the same process: requests from our own builder go through Handle as
// datagrams, answers come back decoded.
class SimClient
{
  public:
    explicit SimClient(const DeviceSimulator::Options& options) : sim(options) {}

    // Takes the length of a request already written to buf, not the request itself, so buf must be
    // filled before the call. Returns false when no answer came, or when the answer does not
    // decode whole and valid. The log line is left in line either way.
    bool Exchange(uint16_t length, CBACnetAPIResponce& answer)
    {
        EXPECT_NE(length, 0) << "the builder wrote nothing";
        Octets datagram = {0x81, 0x0A, static_cast<uint8_t>((length + 4) >> 8),
                           static_cast<uint8_t>(length + 4)};
        datagram.insert(datagram.end(), buf, buf + length);
        const std::vector<uint8_t> reply = sim.Handle(datagram.data(), datagram.size(), line);
        if (reply.size() <= 4)
            return false;
        const auto n = static_cast<uint16_t>(reply.size() - 4);
        // Decoding starts behind the four header octets and must use up exactly the rest. Trailing
        // octets the decoder did not understand therefore count as a failure, even if the part
        // before them was valid.
        return answer.Decode(reply.data() + 4, n) == n && answer.IsValid();
    }

    // A write answered with a simple acknowledgement gives "ack", an error "class/code", anything else "".
    std::string Write(const BACnetPrimitiveObjectIdentifier& object, uint16_t property,
                      BACnetAbstractSyntaxType& value, uint32_t priority)
    {
        return Outcome(
            api.WriteProperty(buf, sizeof buf, 0, nullptr, 0, &object, property, &value, priority));
    }

    // Sends the request in buf and reduces the answer to a short text for table comparison. A
    // reject or an abort is neither an acknowledgement nor an error PDU, so both give "", just as
    // silence does.
    std::string Outcome(uint16_t length)
    {
        CBACnetAPIResponce answer;
        if (!Exchange(length, answer))
            return "";
        if (answer.GetPDUSimpleAck() != nullptr)
            return "ack";
        CBACnetErrorPDU* error = answer.GetPDUError();
        if (error == nullptr || error->error == nullptr)
            return "";
        return std::to_string(error->error->error_class.value) + "/" +
               std::to_string(error->error->error_code.value);
    }

    // The value of a ReadProperty acknowledgement, held by answer; null when none came.
    BACnetAbstractSyntaxType* Read(const BACnetPrimitiveObjectIdentifier& object, uint16_t property,
                                   CBACnetAPIResponce& answer, int index = -1)
    {
        const uint16_t n = api.ReadProperty(buf, sizeof buf, 0, nullptr, 0, &object, property, index >= 0,
                                            static_cast<uint16_t>(index < 0 ? 0 : index));
        if (!Exchange(n, answer) || answer.GetPDUComplexAck() == nullptr)
            return nullptr;
        // A complex acknowledgement may belong to another service, so the cast is checked and a
        // different type counts as no value.
        auto* ack = dynamic_cast<BACnetReadPropertyAck*>(answer.GetPDUComplexAck()->service_ack);
        return ack == nullptr ? nullptr : &ack->propertyValue;
    }

    DeviceSimulator sim;
    CBACnetAPI api;
    uint8_t buf[1497] = {};
    std::string line; // the log line of the last request
};

// One write of the write-rules table; rows run in order on one simulator, so a row may rely on the rows
// before it (out_of_service set, a value commanded).
struct WriteRow
{
    const char* name;
    uint32_t type, instance;
    uint16_t property;
    std::function<BACnetAbstractSyntaxType()> value;
    uint32_t priority;
    const char* outcome; // "ack" or "class/code"
};

BACnetAbstractSyntaxType Real(float value)
{
    return BACnetAbstractSyntaxType(new BACnetPrimitiveREAL(value), kAppTagReal);
}
BACnetAbstractSyntaxType Enum(uint32_t value)
{
    return BACnetAbstractSyntaxType(new BACnetPrimitiveENUM(value), kAppTagEnumerated);
}
BACnetAbstractSyntaxType Unsigned(uint32_t value)
{
    return BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(value), kAppTagUnsigned);
}
BACnetAbstractSyntaxType Bool(bool value)
{
    return BACnetAbstractSyntaxType(new BACnetPrimitiveBOOL(value ? 1 : 0), kAppTagBoolean);
}
// Writing NULL to a commandable object gives up the value at that priority. The object has no
// content that would mark it as filled in, so it is set valid by hand.
BACnetAbstractSyntaxType Null()
{
    auto* null = new BACnetPrimitiveNULL();
    null->SetValid(true);
    return BACnetAbstractSyntaxType(null, kAppTagNull);
}

enum : uint16_t
{
    kPV = 85,
    kOutOfService = 81,
    kStatusFlags = 111,
    kPriorityArray = 87,
};

// Outcomes in use: 2/40 write access denied, 2/9 wrong data type, 2/37 value out of range, 2/32
// unknown property, 1/31 unknown object. Order matters for analog input 1: its present_value is
// refused until the third row sets out_of_service, after which type errors show and REAL 5 is
// taken. Binary input 1 was never put out of service and keeps refusing. The multi-state value has
// three states, so 0 and 4 fail while 3 passes.
const WriteRow kWriteRows[] = {
    {"InputInServiceRefuses", 0, 1, kPV, [] { return Real(5); }, 8, "2/40"},
    {"OutOfServiceTakesOnlyABoolean", 0, 1, kOutOfService, [] { return Real(1); }, 0, "2/9"},
    {"OutOfServiceSet", 0, 1, kOutOfService, [] { return Bool(true); }, 0, "ack"},
    {"InputOutOfServiceWrongType", 0, 1, kPV, [] { return Enum(1); }, 0, "2/9"},
    {"InputOutOfServiceNullRefused", 0, 1, kPV, Null, 0, "2/9"},
    {"InputOutOfServiceTakesTheValue", 0, 1, kPV, [] { return Real(5); }, 0, "ack"},
    {"BinaryInputInServiceRefuses", 3, 1, kPV, [] { return Enum(1); }, 0, "2/40"},
    {"BinaryValueAboveOne", 5, 1, kPV, [] { return Enum(2); }, 8, "2/37"},
    {"BinaryValueWrongType", 5, 1, kPV, [] { return Real(1); }, 8, "2/9"},
    {"BinaryValueActive", 5, 1, kPV, [] { return Enum(1); }, 8, "ack"},
    {"BinaryOutputActive", 4, 1, kPV, [] { return Enum(1); }, 0, "ack"},
    {"AnalogValueWrongType", 2, 1, kPV, [] { return Unsigned(3); }, 0, "2/9"},
    {"OtherPropertyDenied", 1, 1, 77, [] { return Real(1); }, 0, "2/40"},
    {"PriorityArrayDenied", 1, 1, kPriorityArray, [] { return Real(1); }, 0, "2/40"},
    {"PropertyTheObjectLacks", 1, 1, 200, [] { return Real(1); }, 0, "2/32"},
    {"UnknownObject", 2, 99, kPV, [] { return Real(1); }, 0, "1/31"},
    {"MultiStateZero", 19, 1, kPV, [] { return Unsigned(0); }, 0, "2/37"},
    {"MultiStateBeyondItsStates", 19, 1, kPV, [] { return Unsigned(4); }, 0, "2/37"},
    {"MultiStateLastState", 19, 1, kPV, [] { return Unsigned(3); }, 0, "ack"},
    {"TrendLogHasNoPresentValue", 20, 1, kPV, [] { return Real(1); }, 0, "2/32"},
    {"ScheduleInServiceRefuses", 17, 1, kPV, [] { return Real(1); }, 0, "2/40"},
};

// Adds one analog value, one binary output and one each of types 17, 19 and 20 to the default
// objects, so that every row expecting something other than 1/31 finds its object.
DeviceSimulator::Options EveryKind()
{
    DeviceSimulator::Options options;
    options.analogValues = 1;
    options.binaryOutputs = 1;
    options.moreTypes = 1;
    return options;
}

} // namespace

TEST(DeviceSimulator, WritesFollowTheRulesOfARealController)
{
    SimClient client(EveryKind());
    for (const WriteRow& row : kWriteRows)
    {
        // Write takes the value by non-const reference, so the result of the row's function needs
        // a named variable.
        BACnetAbstractSyntaxType value = row.value();
        EXPECT_EQ(client.Write(BACnetPrimitiveObjectIdentifier(row.type, row.instance), row.property, value,
                               row.priority),
                  row.outcome)
            << row.name;
    }
    // What the accepted rows wrote reads back: the input's value and its out-of-service flag.
    CBACnetAPIResponce a, b, c;
    const BACnetPrimitiveObjectIdentifier ai1(0, 1), msv1(19, 1);
    ASSERT_NE(client.Read(ai1, kPV, a), nullptr);
    EXPECT_EQ(client.Read(ai1, kPV, a)->GetPrimitiveREAL(0)->value, 5.0f);
    BACnetAbstractSyntaxType* flags = client.Read(ai1, kStatusFlags, b);
    ASSERT_NE(flags, nullptr);
    ASSERT_NE(flags->GetPrimitiveBitSTRING(0), nullptr);
    // The four flags are in-alarm, fault, overridden and out-of-service; only the last is true, as
    // a result of the OutOfServiceSet row.
    EXPECT_EQ(Text(*flags->GetPrimitiveBitSTRING(0)), "F.F.F.T.");
    ASSERT_NE(client.Read(msv1, kPV, c), nullptr);
    EXPECT_EQ(client.Read(msv1, kPV, c)->GetPrimitiveUINT(0)->value, 3u);
}

// Exchange leaves the log line of the last request in client.line. NULL is accepted here, unlike
// for the input in the table above, because an analog output is commandable. The last row has no
// priority in its request, so the line has no priority= part.
TEST(DeviceSimulator, TheLogLineOfAWriteShowsTheValueWritten)
{
    SimClient client(EveryKind());
    const struct
    {
        uint32_t type;
        std::function<BACnetAbstractSyntaxType()> value;
        uint32_t priority;
        const char* line;
    } rows[] = {
        {1, [] { return Real(55.5f); }, 8, "object=1,1 property=85 priority=8 value=55.500"},
        {1, Null, 8, "object=1,1 property=85 priority=8 value=NULL"},
        {5, [] { return Enum(1); }, 0, "object=5,1 property=85 value=1"},
    };
    for (const auto& row : rows)
    {
        BACnetAbstractSyntaxType value = row.value();
        EXPECT_EQ(client.Write(BACnetPrimitiveObjectIdentifier(row.type, 1), kPV, value, row.priority),
                  "ack");
        const std::string head = "write-property service=15 invoke=";
        EXPECT_EQ(client.line.compare(0, head.size(), head), 0) << client.line;
        // The invoke id is chosen by the builder and not fixed here, so the line is checked in two
        // parts: the head up to invoke=, then everything from object= on. Adding 1 skips the space
        // that the search matched.
        EXPECT_EQ(client.line.substr(client.line.find(" object=") + 1), row.line);
    }
}

TEST(DeviceSimulator, PriorityOutsideTheSlotsIsRefused)
{
    // Our builder refuses such a priority, so the request is put together by hand.
    SimClient client(DeviceSimulator::Options{});
    const BACnetPrimitiveObjectIdentifier ao1(1, 1);
    // The slots run from 1 to 16, so these are the nearest values outside on both sides. Here 0 is
    // really encoded in the request, whereas 0 given to the builder leaves the priority out.
    for (uint32_t priority : {0u, 17u})
    {
        auto* request = new BACnetWritePropertyRequest();
        BACnetAbstractSyntaxType value = Real(1);
        request->object_identifier.Set(1, 1);
        request->property_identifier.Set(kPV);
        request->property_value.Set(&value);
        request->priority.Set(priority);
        request->SetValid(true);
        CBACnetConfirmedRequestPDU pdu;
        pdu.Set(3, 15, request);
        // Version 1 and the control octet for "reply expected" form the NPDU header. The PDU is
        // encoded behind these two octets, so n is their number plus the encoded length, and
        // Outcome can send buf as if the builder had filled it.
        client.buf[0] = 0x01;
        client.buf[1] = 0x04;
        const uint16_t n = static_cast<uint16_t>(2 + pdu.Encode(client.buf + 2, sizeof client.buf - 2));
        EXPECT_EQ(client.Outcome(n), "5/80") << priority;
    }
}

TEST(DeviceSimulator, MoreTypesBringMoreObjectAndDataTypes)
{
    DeviceSimulator::Options options;
    options.moreTypes = 2;
    SimClient client(options);
    BACnetObjectDevice* device = client.sim.Api().GetLocalDevice();
    // The defaults give 8 objects, and moreTypes = 2 adds two each of types 17, 19 and 20, so 14
    // in all.
    EXPECT_EQ(device->GetObjectCount(), 8 + 3 * 2);

    // The object types supported name every type the device holds.
    CBACnetAPIResponce supported;
    BACnetAbstractSyntaxType* types = client.Read(BACnetPrimitiveObjectIdentifier(8, 1001), 96, supported);
    ASSERT_NE(types, nullptr);
    ASSERT_NE(types->GetPrimitiveBitSTRING(0), nullptr);
    const BACnetPrimitiveBitSTRING& bits = *types->GetPrimitiveBitSTRING(0);
    // The bit string is indexed by object type number. Type 2 serves as the counter-check below:
    // no analog value is configured, so its bit must stay clear.
    for (int type : {0, 1, 3, 5, 8, 17, 19, 20})
        EXPECT_NE(bits.bits[type], 0) << "object type " << type;
    EXPECT_EQ(bits.bits[2], 0);

    // One property of each new data type, read through the responder and decoded by our own stack.
    struct
    {
        uint32_t type;
        uint16_t property;
        int index;
        std::vector<uint8_t> dataTypes;
    } reads[] = {
        {19, 85, -1, {kAppTagUnsigned}},
        {19, 110, 2, {kAppTagCharacterString}},
        {19, 110, -1, {kAppTagCharacterString, kAppTagCharacterString, kAppTagCharacterString}},
        {19, 87, 0, {kAppTagUnsigned}},
        {20, 142, -1, {kAppTagDate, kAppTagTime}},
        {20, 133, -1, {kAppTagBoolean}},
        {17, 32, -1, {kAppTagDate, kAppTagDate}},
        {17, 123, -1, std::vector<uint8_t>(7, kAppTagAbstractSyntax)},
        {17, 85, -1, {kAppTagReal}},
    };
    for (const auto& read : reads)
    {
        SCOPED_TRACE(std::to_string(read.type) + "/" + std::to_string(read.property));
        CBACnetAPIResponce answer;
        BACnetAbstractSyntaxType* value =
            client.Read(BACnetPrimitiveObjectIdentifier(read.type, 2), read.property, answer, read.index);
        ASSERT_NE(value, nullptr) << answer.GetDescription();
        std::vector<uint8_t> dataTypes;
        for (uint16_t i = 0; i < value->GetCount(); ++i)
            dataTypes.push_back(value->GetDataType(i));
        EXPECT_EQ(dataTypes, read.dataTypes);
    }

    // "all" of every new object decodes whole.
    for (uint32_t type : {17u, 19u, 20u})
    {
        const BACnetPrimitiveObjectIdentifier object(type, 1);
        CBACnetAPIResponce answer;
        // Property 8 asks for all properties in one request. Exchange fails unless the whole reply
        // is decoded, so a single property encoded wrongly breaks this even if it reads well
        // alone.
        ASSERT_TRUE(client.Exchange(
            client.api.ReadPropertyMultiple(client.buf, sizeof client.buf, 0, nullptr, 0, &object, 8),
            answer));
        ASSERT_NE(answer.GetPDUComplexAck(), nullptr) << answer.GetDescription();
        auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(answer.GetPDUComplexAck()->service_ack);
        ASSERT_NE(ack, nullptr);
        EXPECT_GE(ack->listOfReadAccessResults.at(0).listOfResults.size(), 6u) << type;
    }
}

TEST(DeviceSimulator, BehavesAsARealDeviceWouldAnswer)
{
    // Without ReadPropertyMultiple the device does not list it among its services.
    for (const bool noRpm : {false, true})
    {
        DeviceSimulator::Options options;
        options.noReadPropertyMultiple = noRpm;
        SimClient client(options);
        CBACnetAPIResponce answer;
        BACnetAbstractSyntaxType* services =
            client.Read(BACnetPrimitiveObjectIdentifier(8, 1001), 97, answer);
        ASSERT_NE(services, nullptr);
        ASSERT_NE(services->GetPrimitiveBitSTRING(0), nullptr);
        // In the services bit string, bit 14 is ReadPropertyMultiple and bit 12 ReadProperty. The
        // first follows the switch, the second must stay set, so that a client can fall back to
        // single reads.
        EXPECT_EQ(services->GetPrimitiveBitSTRING(0)->bits[14], noRpm ? 0 : 1) << noRpm;
        EXPECT_EQ(services->GetPrimitiveBitSTRING(0)->bits[12], 1) << noRpm;
    }

    // A WriteProperty of analog value 1's present_value without the value to write.
    SimClient client(EveryKind());
    // The request names object 00 80 00 01 (type 2, instance 1) and property 0x55 (85), then ends.
    // The answer is a reject with invoke id 3 and reason 5, missing required parameter, not an
    // error PDU.
    EXPECT_EQ(Answer(client.sim, "01 04 00 05 03 0F 0C 00 80 00 01 19 55"), "81 0A 00 09 01 00 60 03 05");

    // "all" of a commanded value holds its priority array and relinquish default.
    for (uint32_t type : {2u, 5u, 19u})
    {
        const BACnetPrimitiveObjectIdentifier object(type, 1);
        CBACnetAPIResponce answer;
        ASSERT_TRUE(client.Exchange(
            client.api.ReadPropertyMultiple(client.buf, sizeof client.buf, 0, nullptr, 0, &object, 8),
            answer));
        ASSERT_NE(answer.GetPDUComplexAck(), nullptr);
        auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(answer.GetPDUComplexAck()->service_ack);
        ASSERT_NE(ack, nullptr);
        std::vector<uint32_t> properties;
        for (const BACnetReadAccessResultStack& result : ack->listOfReadAccessResults.at(0).listOfResults)
            properties.push_back(result.propertyIdentifier.value);
        // 87 is priority_array and 104 is relinquish_default. Only their presence in the list is
        // checked, not their values or order.
        for (uint32_t property : {87u, 104u})
            EXPECT_NE(std::find(properties.begin(), properties.end(), property), properties.end())
                << type << "/" << property;
    }
}

TEST(DeviceSimulator, OddValuesComeAsRealDevicesSendThem)
{
    DeviceSimulator::Options options;
    options.oddValues = true;
    SimClient client(options);
    CBACnetAPIResponce types;
    BACnetAbstractSyntaxType* supported = client.Read(BACnetPrimitiveObjectIdentifier(8, 1001), 96, types);
    ASSERT_NE(supported, nullptr);
    ASSERT_NE(supported->GetPrimitiveBitSTRING(0), nullptr);
    // 65 bits do not fit a 64-bit mask or whole octets, so the decoder must carry the count along
    // with the bits.
    EXPECT_EQ(supported->GetPrimitiveBitSTRING(0)->count, 65);

    const BACnetPrimitiveObjectIdentifier odd(20, 100);
    CBACnetAPIResponce answer;
    ASSERT_TRUE(client.Exchange(
        client.api.ReadPropertyMultiple(client.buf, sizeof client.buf, 0, nullptr, 0, &odd, 8), answer));
    ASSERT_NE(answer.GetPDUComplexAck(), nullptr) << answer.GetDescription();
    auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(answer.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    std::string seen;
    // Builds one line of property=value pairs in the order received, so order, values and errors
    // are checked by a single comparison.
    for (BACnetReadAccessResultStack& result : ack->listOfReadAccessResults.at(0).listOfResults)
    {
        seen += std::to_string(result.propertyIdentifier.value) + "=";
        // A result holds either a value or an error. The choice is looked at first because the
        // value has no meaning when the device reported an error for that property.
        if (result.readResultChoice == BACnetReadAccessResultStack::kErrorChoice)
        {
            seen += std::to_string(result.propertyAccessError.error_class.value) + "/" +
                    std::to_string(result.propertyAccessError.error_code.value) + ";";
            continue;
        }
        char text[256] = "";
        result.propertyValue.ToEnumeratedString(text, sizeof text, result.propertyIdentifier.value);
        seen += std::string(text) + ";";
    }
    // In 132 the parts are tagged [0], [1] and [3]: analog input 1, property 0x55 (85) and device
    // 1001, with the optional array index [2] left out. Property 131 fails alone with 2/27, read
    // access denied, and the properties after it still arrive.
    EXPECT_EQ(seen, "75=Trend_log (100);77=ODD-100;79=trend_log (0x14);"
                    "132=[0] 00000001,[1] 55,[3] 020003E9;131=2/27;4194=7;65613=100.000;");

    // One by one as well, log_buffer refused.
    CBACnetAPIResponce one;
    // Read takes a 16-bit property number, so 4194 can be asked for this way but 65613 cannot: it
    // would be cut to 65613 - 65536 = 77.
    BACnetAbstractSyntaxType* unnamed = client.Read(odd, 4194, one);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(Text(*unnamed->GetPrimitiveUINT(0)), "7");
    EXPECT_EQ(client.Outcome(
                  client.api.ReadProperty(client.buf, sizeof client.buf, 0, nullptr, 0, &odd, 131, false, 0)),
              "2/27");
}
