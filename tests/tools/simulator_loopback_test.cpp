// bacnet-sim over real UDP on loopback: requests built by our own builder, answers decoded by our own
// received-message class.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPI.h"
#include "datalink/UdpSocket.h"
#include "tests/tools/SimProcess.h"

using namespace HCWBACnetAPI;
using QuarrowTest::FreeUdpPort;
using QuarrowTest::SimProcess;

namespace
{

// A client at 127.0.0.2 on the simulator's port, as a second BACnet/IP node of the same network.
class SimClient
{
  public:
    // The outcome of opening the socket is kept in open, since a constructor cannot return it; a
    // test asserts it before it relies on answers.
    explicit SimClient(uint16_t newPort) : port(newPort)
    {
        open = socket.Open("127.0.0.1", port, "127.0.0.2");
    }

    // Sends the NPDU in an Original-Unicast-NPDU to the simulator at address.
    bool Send(const uint8_t* npdu, uint16_t length, const char* address = "127.0.0.1")
    {
        // The four octets of the BACnet/IP header: type 0x81, function 0x0A and the length, high
        // octet first, which counts the header too. An NPDU of 8 octets gives 81 0A 00 0C.
        std::vector<uint8_t> datagram = {0x81, 0x0A, static_cast<uint8_t>((length + 4) >> 8),
                                         static_cast<uint8_t>((length + 4) & 0xFF)};
        datagram.insert(datagram.end(), npdu, npdu + length);
        return socket.SendTo(address, port, datagram.data(), static_cast<int>(datagram.size())) > 0;
    }

    // Waits up to timeoutMs for an answer and decodes it; false when none came or it does not decode whole.
    bool Receive(CBACnetAPIResponce& message, int timeoutMs = 3000, std::string* from = nullptr)
    {
        // Larger than a full Ethernet datagram, so an answer is not cut short here.
        uint8_t datagram[2048];
        char source[20] = {};
        // Two empty tries count as one millisecond, so the default 3000 allows 6000 tries. The
        // timeout is right only as far as an empty Receive takes about half a millisecond.
        for (int waited = 0; waited < timeoutMs * 2; ++waited)
        {
            const int n = socket.Receive(datagram, sizeof datagram, source);
            if (n <= 0)
                continue;
            BACnetVirtualLinkLayer bvlc;
            const uint16_t skip = bvlc.Decode(datagram, static_cast<uint16_t>(n));
            // A datagram without a readable link-layer header ends the wait with a failure; it is
            // not skipped in favour of a later one.
            if (skip == 0)
                return false;
            if (from != nullptr)
                *from = source;
            // The decoder gets only what follows the link-layer header, and it must use up exactly
            // that many octets. An answer with octets left over fails even where its beginning
            // decodes.
            const uint16_t length = static_cast<uint16_t>(n - skip);
            return message.Decode(datagram + skip, length) == length && message.IsValid();
        }
        return false;
    }

    // One api object serves all of a client's requests because it carries the invoke ID from one
    // to the next.
    CBACnetAPI api;
    UdpSocket socket;
    uint16_t port;
    bool open = false;
    // Each request is built here over the one before. Send copies it into its own datagram, so
    // nothing needs the old contents.
    uint8_t buf[1497] = {};
};

// Gives the device number and name that the tests expect in answers, 4321 and "Bench"; a test's
// own options follow them.
std::vector<std::string> Arguments(uint16_t port, std::vector<std::string> more = {})
{
    std::vector<std::string> all = {"--port", std::to_string(port), "--instance", "4321", "--name", "Bench"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Returns null when the message is no ComplexACK or acknowledges another service. The result
// points into the message, so it may be used only while the message lives.
const BACnetReadPropertyAck* ReadAck(CBACnetAPIResponce& message)
{
    CBACnetComplexAckPDU* ack = message.GetPDUComplexAck();
    return ack == nullptr ? nullptr : dynamic_cast<const BACnetReadPropertyAck*>(ack->service_ack);
}

} // namespace

TEST(SimulatorLoopback, AnswersWhoIsAndReadPropertyAndLogsInOrder)
{
    const uint16_t port = FreeUdpPort();
    SimProcess sim(Arguments(port));
    // The ready line is awaited before anything is sent: UDP does not repeat a datagram that
    // arrives before the simulator has its socket.
    ASSERT_EQ(sim.ReadLine(), "bacnet-sim ready 127.0.0.1:" + std::to_string(port) + " device 4321");
    SimClient client(port);
    ASSERT_TRUE(client.open);

    // The limits 0 and 4194303 span the whole range of device instances, so any device answers.
    // The builder fills buf and returns the length that Send needs.
    ASSERT_TRUE(client.Send(client.buf, client.api.WhoIs(client.buf, sizeof client.buf, 0, 4194303, 0)));
    CBACnetAPIResponce iAm;
    ASSERT_TRUE(client.Receive(iAm));
    CBACnetUnconfirmedRequestPDU* announce = iAm.GetPDUUnconfirmedRequest();
    ASSERT_NE(announce, nullptr);
    // An I-Am is itself an unconfirmed request, not an acknowledgement, and its service choice is
    // 0.
    EXPECT_EQ(announce->service_choice, 0);
    auto* request = dynamic_cast<BACnetIAmRequest*>(announce->service_request);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->i_am_device_identifier.instance, 4321u);
    EXPECT_EQ(request->max_apdu_length_accepted.value, 1476u);

    const BACnetPrimitiveObjectIdentifier device(8, 4321);
    // Read before the request is built, as this is the ID that request will carry. The log below
    // shows 0 for this read and 1 for the next.
    const uint8_t invokeId = client.api.GetInvokeID();
    // Property 77 is the object name; false means that no array index is sent.
    ASSERT_TRUE(client.Send(client.buf, client.api.ReadProperty(client.buf, sizeof client.buf, 0, nullptr, 0,
                                                                &device, 77, false, 0)));
    CBACnetAPIResponce name;
    ASSERT_TRUE(client.Receive(name));
    ASSERT_NE(name.GetPDUComplexAck(), nullptr);
    EXPECT_EQ(name.GetPDUComplexAck()->original_invoke_id, invokeId);
    const BACnetReadPropertyAck* ack = ReadAck(name);
    ASSERT_NE(ack, nullptr);
    ASSERT_NE(ack->propertyValue.GetPrimitiveCharSTRING(0), nullptr);
    EXPECT_EQ(std::string(ack->propertyValue.GetPrimitiveCharSTRING(0)->text), "Bench");

    // The object index method: element count first, then one element.
    ASSERT_TRUE(client.Send(client.buf, client.api.ReadProperty(client.buf, sizeof client.buf, 0, nullptr, 0,
                                                                &device, 76, true, 0)));
    // Property 76 is the object list, and index 0 of a BACnet array asks for its size instead of
    // an element.
    CBACnetAPIResponce count;
    ASSERT_TRUE(client.Receive(count));
    ASSERT_NE(ReadAck(count), nullptr);
    ASSERT_NE(ReadAck(count)->propertyValue.GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(ReadAck(count)->propertyValue.GetPrimitiveUINT(0)->value, 9u); // the device and 2+2+2+2 objects

    // The log lines have waited in the pipe during the exchange and are read now in the order of
    // the requests. A Who-Is has no invoke ID, and an index appears only where one was sent.
    EXPECT_EQ(sim.ReadLine(), "request 1 from 127.0.0.2 who-is service=8");
    EXPECT_EQ(sim.ReadLine(),
              "request 2 from 127.0.0.2 read-property service=12 invoke=0 object=8,4321 property=77");
    EXPECT_EQ(sim.ReadLine(),
              "request 3 from 127.0.0.2 read-property service=12 invoke=1 object=8,4321 property=76 index=0");
    EXPECT_EQ(sim.Stop(), 0);
    // Output written while stopping can still be read after the process has ended.
    EXPECT_EQ(sim.ReadLine(), "bacnet-sim stopped");
}

TEST(SimulatorLoopback, WritesReadsBackAndReadsMultiple)
{
    const uint16_t port = FreeUdpPort();
    SimProcess sim(Arguments(port, {"--ao", "1", "--delay", "20"}));
    ASSERT_NE(sim.ReadLine(), "");
    SimClient client(port);
    // Object type 1 is an analog output; "--ao 1" gives the simulator one, with instance 1.
    const BACnetPrimitiveObjectIdentifier output(1, 1);
    BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(55.5f), kAppTagReal);
    // Writes the present value, property 85, at priority 8.
    ASSERT_TRUE(client.Send(client.buf, client.api.WriteProperty(client.buf, sizeof client.buf, 0, nullptr, 0,
                                                                 &output, 85, &value, 8)));
    CBACnetAPIResponce written;
    ASSERT_TRUE(client.Receive(written));
    ASSERT_NE(written.GetPDUSimpleAck(), nullptr);

    // The 8 here is a property, not a priority: it stands for "all", so a single request brings
    // every property of the object.
    ASSERT_TRUE(client.Send(client.buf, client.api.ReadPropertyMultiple(client.buf, sizeof client.buf, 0,
                                                                        nullptr, 0, &output, 8)));
    CBACnetAPIResponce all;
    ASSERT_TRUE(client.Receive(all));
    ASSERT_NE(all.GetPDUComplexAck(), nullptr);
    auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(all.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    // One object was asked for, so there must be one result. The assertion also guards the index 0
    // below.
    ASSERT_EQ(ack->GetResultCount(), 1);
    // Without this flag a list that lacks the present value would pass, since the loop would check
    // nothing.
    bool sawPresentValue = false;
    for (const BACnetReadAccessResultStack& result : ack->listOfReadAccessResults[0].listOfResults)
    {
        if (result.propertyIdentifier.value == 85)
        {
            sawPresentValue = true;
            ASSERT_NE(result.propertyValue.GetPrimitiveREAL(0), nullptr);
            // 55.5 has an exact binary form, so it comes back from the 32-bit REAL unchanged and
            // can be compared for equality.
            EXPECT_EQ(result.propertyValue.GetPrimitiveREAL(0)->value, 55.5f);
        }
    }
    EXPECT_TRUE(sawPresentValue);
    // An interrupt must end the simulator as cleanly as the signal Stop sends by default.
    EXPECT_EQ(sim.Stop(SIGINT), 0);
}

TEST(SimulatorLoopback, SeveralInstancesSideBySideAndLifetime)
{
    // Both simulators use the same port and differ in their loopback address, as two devices of
    // one network do.
    const uint16_t port = FreeUdpPort();
    SimProcess first({"--address", "127.0.0.1", "--port", std::to_string(port), "--instance", "11"});
    SimProcess second(
        {"--address", "127.0.0.3", "--port", std::to_string(port), "--instance", "12", "--lifetime", "2"});
    ASSERT_NE(first.ReadLine(), "");
    ASSERT_NE(second.ReadLine(), "");
    SimClient client(port);
    for (const char* address : {"127.0.0.1", "127.0.0.3"})
    {
        ASSERT_TRUE(
            client.Send(client.buf, client.api.WhoIs(client.buf, sizeof client.buf, 0, 4194303, 0), address));
        CBACnetAPIResponce iAm;
        std::string from;
        ASSERT_TRUE(client.Receive(iAm, 3000, &from));
        // The source address shows which simulator answered; the instance, 11 or 12, must then
        // match it.
        EXPECT_EQ(from, address);
        auto* request = dynamic_cast<BACnetIAmRequest*>(iAm.GetPDUUnconfirmedRequest()->service_request);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->i_am_device_identifier.instance, std::string(address) == "127.0.0.1" ? 11u : 12u);
    }
    // The exchange above has to fit into the two seconds of this lifetime, counted from the
    // simulator's start.
    EXPECT_EQ(second.Wait(), 0); // ends by itself after its lifetime
    EXPECT_EQ(first.Stop(), 0);
}

// Idle, the simulator sleeps until a datagram comes: over its one-second lifetime
// it wakes for the Who-Is and little else (a simulator that looked at its socket
// every half millisecond would wake some two thousand times).
TEST(SimulatorLoopback, IdleItSleepsUntilADatagramComes)
{
    // RUSAGE_CHILDREN sums over the children already waited for, which may include simulators of
    // earlier tests. Their share is taken here and subtracted at the end.
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &before), 0);
    const uint16_t port = FreeUdpPort();
    SimProcess sim(Arguments(port, {"--lifetime", "1"}));
    ASSERT_NE(sim.ReadLine(), "");
    SimClient client(port);
    ASSERT_TRUE(client.Send(client.buf, client.api.WhoIs(client.buf, sizeof client.buf, 0, 4194303, 0)));
    CBACnetAPIResponce iAm;
    EXPECT_TRUE(client.Receive(iAm));
    // Must come before the second getrusage, because a child's figures are added only once it has
    // been waited for.
    EXPECT_EQ(sim.Wait(), 0); // ends by itself after its lifetime
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &after), 0);
    // ru_nvcsw counts voluntary context switches, that is, the times a process gave up the
    // processor to wait. The bound of 50 leaves room for start and end but not for a polling loop.
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 50) << "times the simulator went to sleep";
}

TEST(SimulatorLoopback, BadCommandLineFails)
{
    SimProcess sim({"--port", "notanumber"});
    // A port that is not a number ends the program with status 2, so a caller can tell it from a
    // normal end, which gives 0.
    EXPECT_EQ(sim.Wait(), 2);
}

TEST(SimulatorLoopback, HelpNamesEachOptionOnALineOfItsOwn)
{
    SimProcess sim({"--help"});
    std::vector<std::string> lines;
    for (std::string line = sim.ReadLine(); !line.empty(); line = sim.ReadLine())
        lines.push_back(line);
    EXPECT_EQ(sim.Wait(), 0);
    // The order matters, as each name is compared with the help line at the same place.
    const char* const options[] = {"--address",
                                   "--port",
                                   "--reply-port",
                                   "--instance",
                                   "--name",
                                   "--vendor",
                                   "--ai",
                                   "--ao",
                                   "--bi",
                                   "--bv",
                                   "--av",
                                   "--bo",
                                   "--more-types",
                                   "--no-rpm",
                                   "--odd-values",
                                   "--abort-above",
                                   "--iam-broadcast",
                                   "--silent",
                                   "--ignore-other-devices",
                                   "--delay",
                                   "--delay-writes",
                                   "--hold",
                                   "--hold-writes",
                                   "--silent-after",
                                   "--lifetime",
                                   "--help"};
    // One line comes before the options. Comparing the count catches an option added to the help
    // but not to this list, as well as one that has gone.
    ASSERT_EQ(lines.size(), 1 + std::size(options)) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < std::size(options); ++i)
    {
        // "  --option [ARGUMENT]" in a column of 18, then what it does.
        const std::string& line = lines[1 + i];
        // The space at the end keeps "--delay" from matching the line of "--delay-writes".
        const std::string head = std::string("  ") + options[i] + " ";
        EXPECT_EQ(line.compare(0, head.size(), head), 0) << line;
        // Two spaces, the column of 18 and one space put the description at index 21. The length
        // is asserted first so that this index exists.
        ASSERT_GT(line.size(), 21u) << line;
        EXPECT_NE(line[21], ' ') << line;
    }
}

namespace
{

// A commandable object of the simulator and the two values the priority-array steps command it to.
struct Commandable
{
    const char* name;
    uint32_t type;
    uint8_t dataType;
    // A double holds the REAL, enumerated and unsigned values of the table exactly, so one type
    // serves all three.
    double first, second, relinquishDefault;
};

// For the BinaryValue the second value and the relinquish default are both 0, so its present value
// cannot tell them apart; the check of the slots does. The multi-state value has 1 as its default
// because its states count from 1.
const Commandable kCommandables[] = {
    {"AnalogOutput", 1, kAppTagReal, 42.5, 10.0, 0.0},
    {"BinaryValue", 5, kAppTagEnumerated, 1, 0, 0},
    {"MultiStateValue", 19, kAppTagUnsigned, 3, 2, 1},
};

// Makes the primitive that matches the tag. The test hands it on to Insert with the same tag, and
// the two must agree.
BACnetPrimitiveBase* NewValue(uint8_t dataType, double value)
{
    switch (dataType)
    {
    case kAppTagReal:
        return new BACnetPrimitiveREAL(static_cast<float>(value));
    case kAppTagEnumerated:
        return new BACnetPrimitiveENUM(static_cast<uint32_t>(value));
    default:
        return new BACnetPrimitiveUINT(static_cast<uint32_t>(value));
    }
}

// Element index of value as a number; NaN when it is not of dataType.
double NumberAt(const BACnetAbstractSyntaxType& value, uint16_t index, uint8_t dataType)
{
    if (dataType == kAppTagReal && value.GetPrimitiveREAL(index) != nullptr)
        return value.GetPrimitiveREAL(index)->value;
    if (dataType == kAppTagEnumerated && value.GetPrimitiveENUM(index) != nullptr)
        return value.GetPrimitiveENUM(index)->value;
    if (dataType == kAppTagUnsigned && value.GetPrimitiveUINT(index) != nullptr)
        return value.GetPrimitiveUINT(index)->value;
    // NaN equals nothing, not even itself, so an element of the wrong type fails any EXPECT_EQ
    // without a check of its own.
    return std::nan("");
}

// One step of the priority-array walk: a write (NULL relinquishes; priority 0 sends none, so slot 16), then
// the present value and the slots in use that must follow.
struct CommandStep
{
    const char* name;
    int value; // 1 the first value, 2 the second, 0 NULL
    uint32_t priority;
    int presentValue;         // 1, 2, or 0 the relinquish default
    std::map<int, int> slots; // slot -> value (1 or 2); every other slot NULL
};

// The steps build on each other and must keep their order. For the AnalogOutput, 42.5 goes into
// slot 8; 10 then goes into slot 16 but stays hidden behind slot 8; a NULL in slot 8 lets 10
// through; a NULL in slot 16 leaves the default 0.
const CommandStep kCommandSteps[] = {
    {"Write8", 1, 8, 1, {{8, 1}}},
    {"Write16WithoutPriority", 2, 0, 1, {{8, 1}, {16, 2}}},
    {"Relinquish8", 0, 8, 2, {{16, 2}}},
    {"Relinquish16", 0, 16, 0, {}},
};

} // namespace

TEST(SimulatorLoopback, PriorityArrayThroughUdp)
{
    const uint16_t port = FreeUdpPort();
    // One object of each commandable kind in the table, all with instance 1.
    SimProcess sim(Arguments(port, {"--ao", "1", "--bv", "1", "--more-types", "1"}));
    ASSERT_NE(sim.ReadLine(), "");
    SimClient client(port);
    ASSERT_TRUE(client.open);
    constexpr uint16_t kPresentValue = 85, kPriorityArray = 87;

    for (const Commandable& object : kCommandables)
    {
        const BACnetPrimitiveObjectIdentifier id(object.type, 1);
        // Turns the 1, 2 or 0 of a step into this object's own number, so that one table of steps
        // serves all objects.
        auto valueOf = [&](int which) {
            return which == 1 ? object.first : which == 2 ? object.second : object.relinquishDefault;
        };
        // Reads a property whole when index is negative, otherwise one element, with 0 for the
        // size. The result points into answer, so each caller passes a message of its own that
        // outlives its checks. Null means no answer or no ReadProperty acknowledgement.
        auto read = [&](uint16_t property, CBACnetAPIResponce& answer,
                        int index = -1) -> BACnetAbstractSyntaxType*
        {
            if (!client.Send(client.buf, client.api.ReadProperty(
                                             client.buf, sizeof client.buf, 0, nullptr, 0, &id, property,
                                             index >= 0, static_cast<uint16_t>(index < 0 ? 0 : index))) ||
                !client.Receive(answer))
                return nullptr;
            auto* ack = ReadAck(answer);
            // Removing const is allowed here because the message behind the pointer is not a const
            // object.
            return ack == nullptr ? nullptr : &const_cast<BACnetReadPropertyAck*>(ack)->propertyValue;
        };
        for (const CommandStep& step : kCommandSteps)
        {
            SCOPED_TRACE(std::string(object.name) + " " + step.name);
            BACnetAbstractSyntaxType value;
            if (step.value == 0)
            {
                // A NULL has no value to be built from, so it is marked valid by hand before it
                // goes into the request.
                auto* null = new BACnetPrimitiveNULL();
                null->SetValid(true);
                value.Insert(null, kAppTagNull);
            }
            else
            {
                value.Insert(NewValue(object.dataType, valueOf(step.value)), object.dataType);
            }
            ASSERT_TRUE(
                client.Send(client.buf, client.api.WriteProperty(client.buf, sizeof client.buf, 0, nullptr, 0,
                                                                 &id, kPresentValue, &value, step.priority)));
            // The acknowledgement is awaited before the reads, so they see the state after the
            // write.
            CBACnetAPIResponce written;
            ASSERT_TRUE(client.Receive(written));
            ASSERT_NE(written.GetPDUSimpleAck(), nullptr) << written.GetDescription();

            CBACnetAPIResponce present;
            BACnetAbstractSyntaxType* presentValue = read(kPresentValue, present);
            ASSERT_NE(presentValue, nullptr) << present.GetDescription();
            EXPECT_EQ(NumberAt(*presentValue, 0, object.dataType), valueOf(step.presentValue));

            CBACnetAPIResponce whole;
            BACnetAbstractSyntaxType* slots = read(kPriorityArray, whole);
            ASSERT_NE(slots, nullptr) << whole.GetDescription();
            // Also guards the element indexes of the loop below.
            ASSERT_EQ(slots->GetCount(), 16);
            for (uint16_t slot = 1; slot <= 16; ++slot)
            {
                // Slots count from 1 and decoded elements from 0, hence slot - 1. All 16 are
                // checked, so a write that lands in a wrong slot shows up.
                const auto used = step.slots.find(slot);
                if (used == step.slots.end())
                    EXPECT_EQ(slots->GetDataType(slot - 1), kAppTagNull) << "slot " << slot;
                else
                    EXPECT_EQ(NumberAt(*slots, slot - 1, object.dataType), valueOf(used->second))
                        << "slot " << slot;
            }

            // The array by index: its size, and the two slots the steps use.
            CBACnetAPIResponce size, eighth, sixteenth;
            BACnetAbstractSyntaxType* count = read(kPriorityArray, size, 0);
            ASSERT_NE(count, nullptr);
            ASSERT_NE(count->GetPrimitiveUINT(0), nullptr);
            EXPECT_EQ(count->GetPrimitiveUINT(0)->value, 16u);
            // The first pair names its type so that the list's type can be deduced; the second may
            // then be plain braces. Each slot has its own message because the element points into
            // it.
            for (auto [slot, answer] : {std::pair<int, CBACnetAPIResponce*>{8, &eighth}, {16, &sixteenth}})
            {
                BACnetAbstractSyntaxType* element = read(kPriorityArray, *answer, slot);
                ASSERT_NE(element, nullptr) << "slot " << slot;
                // Read by index, the slot comes as the only element, so it sits at 0 whatever its
                // number.
                ASSERT_EQ(element->GetCount(), 1);
                const auto used = step.slots.find(slot);
                if (used == step.slots.end())
                    EXPECT_EQ(element->GetDataType(0), kAppTagNull) << "slot " << slot;
                else
                    EXPECT_EQ(NumberAt(*element, 0, object.dataType), valueOf(used->second))
                        << "slot " << slot;
            }
        }
    }
    EXPECT_EQ(sim.Stop(), 0);
}
