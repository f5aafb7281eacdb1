// The receive dispatch: every APDU type into the tree, the error list and the
// counters, with the exact texts; answers that match no request change nothing.
#include "AppTestSupport.h"

#include "app/Resource.h"
#include "app/commands/ValueText.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/NetworkStats.h"
#include "app/road/UndecodableKind.h"
#include "app/tree/DeviceTree.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/CBACnetAPI.h"
#include "datalink/NetworkTypes.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>

using namespace HCWBACnetAPI;

namespace
{

using Octets = std::vector<uint8_t>;

// B/IP addresses as the links hand them up: IPv4 address and UDP port (the
// settings' port, 47808, unless named otherwise).
const uint8_t kDeviceIP[6] = {127, 0, 0, 2, 0xBA, 0xC0};
const uint8_t kOtherIP[6] = {127, 0, 0, 3, 0xBA, 0xC0};
const uint8_t kOtherPort[6] = {127, 0, 0, 2, 0xBA, 0xC1};
const uint8_t kMAC[6] = {0, 0, 0, 0, 0, 0};

Octets Take(const uint8_t* buf, uint16_t length)
{
    return Octets(buf, buf + length);
}

// The message with a source network and address in its header (as a router sends it).
Octets WithSource(Octets npdu, uint16_t network, const Octets& address)
{
    npdu[1] |= 0x08;
    Octets source = {static_cast<uint8_t>(network >> 8), static_cast<uint8_t>(network),
                     static_cast<uint8_t>(address.size())};
    source.insert(source.end(), address.begin(), address.end());
    npdu.insert(npdu.begin() + 2, source.begin(), source.end());
    return npdu;
}

class DispatchTest : public apptest::MainWindowTest
{
  protected:
    CBACnetAPI api;
    uint8_t buf[1497];

    Octets IAm(uint32_t device, uint16_t vendor = 260)
    {
        const BACnetPrimitiveObjectIdentifier id(8, device);
        return Take(buf, api.IAm(buf, sizeof buf, &id, vendor, 1476, false));
    }
    Octets PropertyAck(uint8_t invoke, uint32_t type, uint32_t instance, uint32_t property,
                       const BACnetAbstractSyntaxType& value)
    {
        const BACnetPrimitiveObjectIdentifier id(type, instance);
        return Take(buf, api.ReadPropertyAckPDU(buf, sizeof buf, invoke, &id, property, &value));
    }
    Octets Error(uint8_t invoke, uint8_t code)
    {
        return Take(buf, api.ErrorPDU(buf, sizeof buf, invoke, 12, new BACnetError(2, code)));
    }
    void Receive(const Octets& npdu, const uint8_t* ip = kDeviceIP)
    {
        main->ProcessMessage(NETWORK_BACNET_IP, npdu.data(), static_cast<uint16_t>(npdu.size()), ip, kMAC);
    }
    // The pending request: a read of device 1001's object at 127.0.0.2.
    BACnetTreeObject Arm(uint8_t invoke, uint16_t property, uint32_t type = 8, uint32_t instance = 1001)
    {
        BACnetTreeObject o;
        o.networkType = NETWORK_BACNET_IP;
        o.deviceInstance = 1001;
        o.objectType = static_cast<uint16_t>(type);
        o.objectInstance = instance;
        o.property = property;
        std::memcpy(o.ipAddress, kDeviceIP, 4);
        o.ip = o.ipAddress;
        o.type = type == 8 ? ItemDeviceProperty : ItemObjectProperty;
        o.FindTreeItem(&Tree());
        main->Pending().Set(invoke, &o);
        return o;
    }
    ui::TreeItem Device() { return FindChildByNumber(Tree(), Network0(), "device", 1001); }
    ui::TreeItem Network0()
    {
        return FindChildByNumber(Tree(), FindChildByText(Tree(), {}, "BACnet IP"), "Network", 0);
    }
    uint32_t Count(CNetworkStats::MessageTypeEnum type) { return main->NetworkStats().GetCount(type); }
    ui::ListControl& Errors() { return main->ErrorList().List(); }
};

TEST_F(DispatchTest, AnnouncementAndAnswersBuildTheTreeWithTheirExactTexts)
{
    Receive(IAm(1001));
    ASSERT_TRUE(Device());
    EXPECT_EQ(Count(CNetworkStats::UnconfirmedRequestPDU), 1u);

    Arm(3, 76);
    Receive(PropertyAck(3, 8, 1001, 76, apptest::ObjectListValue({{8, 1001}, {0, 1}, {5, 2}})));
    EXPECT_GT(main->Pending().ReplyLength(), 0);
    Arm(4, 77, 0, 1);
    Receive(PropertyAck(4, 0, 1, 77, apptest::TextValue("AI-1")));
    Arm(5, 85, 0, 1);
    BACnetAbstractSyntaxType real(new BACnetPrimitiveREAL(21.5f), 4);
    Receive(PropertyAck(5, 0, 1, 85, real));
    Arm(6, 75);
    Receive(PropertyAck(6, 8, 1001, 28, apptest::TextValue("Boiler room")));

    EXPECT_EQ(Dump(), "BACnet IP\r\n"
                      "\tNetwork: 0 - Local area network\r\n"
                      "\t\tFYI #007 - Local area network\r\n"
                      "\t\tdevice: 1001 \r\n"
                      "\t\t\tobject_type: device\r\n"
                      "\t\t\tLast updated: Fri Dec 18 09:05:03 2009\r\n"
                      "\t\t\tobject_identifier: Device (1001)\r\n"
                      "\t\t\tIP Address: 127.0.0.2\r\n"
                      "\t\t\tMAC (hex): 00-00-00-00-00-00\r\n"
                      "\t\t\tvendor_identifier: 260\r\n"
                      "\t\t\tanalog_input: 1  (AI-1)\r\n"
                      "\t\t\t\tobject_type: analog_input\r\n"
                      "\t\t\t\tLast updated: Fri Dec 18 09:05:03 2009\r\n"
                      "\t\t\t\tobject_identifier: Analog_input (1)\r\n"
                      "\t\t\t\tobject_name: AI-1\r\n"
                      "\t\t\t\tpresent_value: 21.500\r\n"
                      "\t\t\tbinary_value: 2 \r\n"
                      "\t\t\t\tobject_type: binary_value\r\n"
                      "\t\t\t\tLast updated: Fri Dec 18 09:05:03 2009\r\n"
                      "\t\t\t\tobject_identifier: Binary value (2)\r\n"
                      "\t\t\tdescription: Boiler room\r\n");
    EXPECT_EQ(Count(CNetworkStats::ComplexAckPDU), 4u);
    EXPECT_NE(
        DebugLog().find("] FYI #002. UnconfirmedRequest::IAM network_type=[BACnet IP] source_network=[0] "
                        "device.instanceNumber=[1001]"),
        std::string::npos);

    // The same announcement again rewrites in place and adds nothing.
    const int count = Tree().GetCount();
    Receive(IAm(1001, 99));
    EXPECT_EQ(Tree().GetCount(), count);
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), Device(), "vendor_identifier")),
              "vendor_identifier: 99");
}

// One scripted answer per kind of value a device may send: each reaches the tree under
// its own name, and none is taken for another property.
TEST_F(DispatchTest, EveryValueReachesTheTreeUnderItsOwnName)
{
    const auto context = [](BACnetPrimitiveBase* primitive, uint8_t tag)
    {
        primitive->SetTag(1, tag);
        return primitive;
    };
    const auto nested = [](BACnetAbstractSyntaxType* value, uint8_t tag)
    {
        value->SetTag(1, tag);
        value->SetValid(true);
        return value;
    };
    const int32_t noBits[1] = {};
    const struct
    {
        const char* name;
        uint32_t property;
        std::function<BACnetAbstractSyntaxType()> value;
        std::string expected;
    } rows[] = {
        {"above 65535", 65613, [] { return BACnetAbstractSyntaxType(new BACnetPrimitiveREAL(100), 4); },
         "property_65613: 100.000"},
        {"without a name", 4194, [] { return BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(7), 2); },
         "property_4194: 7"},
        {"empty bit string", 85,
         [&] { return BACnetAbstractSyntaxType(new BACnetPrimitiveBitSTRING(noBits, 0), 8); },
         "present_value: "},
        {"device property reference", 132,
         [&]
         {
             BACnetAbstractSyntaxType value(context(new BACnetPrimitiveObjectIdentifier(0, 1), 0), 12);
             value.Insert(context(new BACnetPrimitiveENUM(85), 1), 9);
             value.Insert(context(new BACnetPrimitiveObjectIdentifier(8, 1001), 3), 12);
             return value;
         },
         "log_device_object_property: [0] 00000001,[1] 55,[3] 020003E9"},
        {"special event with its priority", 38,
         [&]
         {
             BACnetAbstractSyntaxType value(
                 nested(new BACnetAbstractSyntaxType(context(new BACnetPrimitiveDATE(124, 12, 16, 3), 0), 10),
                        0),
                 16);
             auto* times = new BACnetAbstractSyntaxType(new BACnetPrimitiveTIME(7, 0, 0, 0), 11);
             times->Insert(new BACnetPrimitiveREAL(21), 4);
             value.Insert(nested(times, 2), 16);
             value.Insert(context(new BACnetPrimitiveUINT(16), 3), 2);
             return value;
         },
         "exception_schedule: {[0] 7C0C1003},{07:00:00.00,21.000},[3] 10"},
    };
    Receive(IAm(1001));
    Arm(3, 76);
    Receive(PropertyAck(3, 8, 1001, 76, apptest::ObjectListValue({{0, 1}})));
    Arm(4, 77, 0, 1);
    Receive(PropertyAck(4, 0, 1, 77, apptest::TextValue("AI-1")));
    const ui::TreeItem object = FindChildByNumber(Tree(), Device(), "analog_input", 1);
    ASSERT_TRUE(object);
    uint8_t invoke = 5;
    for (const auto& row : rows)
    {
        Arm(invoke, static_cast<uint16_t>(row.property), 0, 1);
        Receive(PropertyAck(invoke, 0, 1, row.property, row.value()));
        ++invoke;
        const std::string name = row.expected.substr(0, row.expected.find(':'));
        EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), object, name)), row.expected) << row.name;
    }
    // An empty character string, as a device sends it (71 00), is an item with an
    // empty value. Our encoder writes no empty string, so a one-character answer is
    // cut down to one (72 00 78 to 71 00).
    Arm(invoke, 28, 0, 1);
    Octets empty = PropertyAck(invoke, 0, 1, 28, apptest::TextValue("x"));
    const Octets oneCharacter = {0x72, 0x00, 'x'};
    const auto at = std::search(empty.begin(), empty.end(), oneCharacter.begin(), oneCharacter.end());
    ASSERT_NE(at, empty.end());
    at[0] = 0x71;
    empty.erase(at + 2);
    Receive(empty);
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), object, "description")), "description: ");
    // The proprietary property named neither the object nor its object_name.
    EXPECT_EQ(Tree().GetItemText(object), "analog_input: 1  (AI-1)");
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), object, "object_name")), "object_name: AI-1");
}

TEST_F(DispatchTest, RoutedAnnouncementCarriesNetworkAndRemoteStation)
{
    Receive(WithSource(IAm(7), 5, {0x0A, 0x3F}));
    const ui::TreeItem network =
        FindChildByNumber(Tree(), FindChildByText(Tree(), {}, "BACnet IP"), "Network", 5);
    ASSERT_TRUE(network);
    EXPECT_EQ(Tree().GetItemText(network), "Network: 5");
    const ui::TreeItem device = FindChildByNumber(Tree(), network, "device", 7);
    ASSERT_TRUE(device);
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), device, "SADR_Length")), "SADR_Length: 2");
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), device, "SADR (hex)")), "SADR (hex): 0A-3F");
    EXPECT_EQ(Tree().GetItemText(Tree().GetNextSiblingItem(FindChildByName(Tree(), device, "SADR (hex)"))),
              "vendor_identifier: 260");
    EXPECT_NE(DebugLog().find("source_network=[5] device.instanceNumber=[7]"), std::string::npos);
}

TEST_F(DispatchTest, AnswersThatMatchNoRequestChangeNothingAndAreLogged)
{
    Receive(IAm(1001));
    Arm(9, 85, 0, 1);
    const std::string before = Dump();
    const BACnetAbstractSyntaxType value = apptest::UnsignedValue(5);
    // A late answer to an earlier request, and the right invoke id from another
    // device: at another host, or at another port of the device's host.
    Receive(PropertyAck(8, 0, 1, 85, value));
    Receive(PropertyAck(9, 0, 1, 85, value), kOtherIP);
    Receive(PropertyAck(9, 0, 1, 85, value), kOtherPort);
    // The right invoke id from the right address but through another network.
    Receive(WithSource(PropertyAck(9, 0, 1, 85, value), 4, {0x01}));
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(main->Pending().ReplyLength(), 0);
    EXPECT_EQ(Count(CNetworkStats::ComplexAckPDU), 4u);
    EXPECT_NE(DebugLog().find("] FYI. Unsolicited answer ignored: ComplexACK invoke_id=[8] network_type=[0] "
                              "source_network=[0] does not answer the pending request"),
              std::string::npos);

    // An answer does not name its device: a request to a broadcast address (none,
    // the link's all-ones address, or 0.0.0.0, which is none) takes no answer, from
    // whichever source, and nothing is placed.
    const std::vector<uint8_t> noAddress;
    for (const std::vector<uint8_t>& to :
         {noAddress, std::vector<uint8_t>{255, 255, 255, 255}, std::vector<uint8_t>{0, 0, 0, 0}})
    {
        SCOPED_TRACE(to.empty() ? 0 : static_cast<int>(to[0]));
        BACnetTreeObject broadcast = Arm(10, 85, 0, 1);
        broadcast.ip = nullptr;
        if (!to.empty())
        {
            std::memcpy(broadcast.ipAddress, to.data(), 4);
            broadcast.ip = broadcast.ipAddress;
        }
        main->Pending().Set(10, &broadcast);
        main->Pending().SetMakesItems(true);
        for (const uint8_t* from : {kDeviceIP, kOtherIP})
            Receive(PropertyAck(10, 0, 1, 85, value), from);
        EXPECT_EQ(main->Pending().ReplyLength(), 0);
        EXPECT_EQ(Dump(), before);
    }
}

// A device heard from another port than the program's (a forwarded I-Am names
// one) is filed with that port, and its record takes answers from there alone.
TEST_F(DispatchTest, ADeviceAtAnotherPortIsFiledWithItAndAnsweredFromThereAlone)
{
    Receive(IAm(1001), kOtherPort);
    ASSERT_TRUE(Device());
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), Device(), "IP Address")),
              "IP Address: 127.0.0.2:47809");
    BACnetTreeObject device;
    ASSERT_TRUE(device.TreeItemToObject(&Tree(), Device()));
    EXPECT_EQ(device.IPPort(), 47809);
    device.type = ItemDeviceProperty;
    device.property = 77;
    main->Pending().Set(4, &device);
    Receive(PropertyAck(4, 8, 1001, 77, apptest::TextValue("Plant")), kDeviceIP);
    EXPECT_EQ(main->Pending().ReplyLength(), 0);
    Receive(PropertyAck(4, 8, 1001, 77, apptest::TextValue("Plant")), kOtherPort);
    EXPECT_GT(main->Pending().ReplyLength(), 0);
    EXPECT_EQ(Tree().GetItemText(Device()), "device: 1001  (Plant)");
}

TEST_F(DispatchTest, ErrorsRejectsAndAbortsGoToTheErrorListWithTheRequestWhenTheyAnswerIt)
{
    Receive(IAm(1001));
    Arm(3, 85, 0, 1);
    Receive(Error(3, 31));
    const std::string unknownObject =
        "Error:UNKNOWN_OBJECT - An Object_Identifier has been specified for an object "
        "that does not exist in the object database of the addressed BACnet device.";
    const std::string request =
        "Network Type:\tIP\nNetwork:\t\t0\nDevice Address:\t1001\nObject:\t\tanalog_input:1\n"
        "Property:\t\tpresent_value\n";
    ASSERT_EQ(Errors().GetItemCount(), 1);
    EXPECT_EQ(Errors().GetItemText(0, 2), unknownObject);
    EXPECT_EQ(Errors().GetItemText(0, 3), request + "\n" + unknownObject);
    EXPECT_GT(main->Pending().ReplyLength(), 0);

    // One that answers nothing starts its full description with the line break.
    Receive(Error(77, 31));
    EXPECT_EQ(Errors().GetItemText(0, 3), "\n" + unknownObject);

    struct Case
    {
        Octets npdu;
        std::string text;
    };
    const Case cases[] = {
        {Take(buf, api.RejectPDU(buf, sizeof buf, 1, 0)),
         "Reject::other received\nGenerated in response to a confirmed request APDU that contains a syntax "
         "error "
         "for which an error code has not been explicitly defined"},
        {Take(buf, api.RejectPDU(buf, sizeof buf, 1, 12)),
         "Reject::other received\nGenerated in response to a confirmed request APDU that contains a syntax "
         "error "
         "for which an error code has not been explicitly defined"},
        {Take(buf, api.RejectPDU(buf, sizeof buf, 1, 1)),
         "Reject::buffer_overflow received\nAn input buffer capacity has been exceeded."},
        {Take(buf, api.AbortPDU(buf, sizeof buf, 1, 0)), "Abort::other received\nUnable to continue"},
        {Take(buf, api.AbortPDU(buf, sizeof buf, 1, 9)), "Abort::other received\nUnable to continue"},
        {Take(buf, api.AbortPDU(buf, sizeof buf, 1, 4)),
         "Abort::segmentation_not_supported received\nGenerated in response to an APDU that has its "
         "segmentation "
         "bit set to TRUE when the receiving device does not support segmentation."},
        {Error(1, 0),
         "Error:OTHER - This error code is returned for a reason other than any of those previously "
         "enumerated for this Error Class."},
        {Error(1, 2),
         "Error:CONFIGURATION_IN_PROGRESS - A service request has been temporarily declined because "
         "the addressed"},
        {Error(1, 50),
         "Error:PROPERTY_IS_NOT_AN_ARRAY - An array index was given for a property that is not an "
         "array."},
    };
    for (const Case& c : cases)
    {
        Receive(c.npdu);
        EXPECT_EQ(Errors().GetItemText(0, 2), c.text);
        EXPECT_EQ(Errors().GetItemText(0, 3), "\n" + c.text);
    }
    EXPECT_EQ(Count(CNetworkStats::RejectPDU), 3u);
    EXPECT_EQ(Count(CNetworkStats::AbortPDU), 3u);
    EXPECT_EQ(Count(CNetworkStats::ErrorPDU), 5u);

    // Code 33 has no text: logged, not listed, but it still answers the request.
    const int listed = Errors().GetItemCount();
    Arm(4, 85, 0, 1);
    Receive(Error(4, 33));
    EXPECT_EQ(Errors().GetItemCount(), listed);
    EXPECT_GT(main->Pending().ReplyLength(), 0);
    EXPECT_NE(DebugLog().find("] FYI #008. Unknown ErrorCode=[33]"), std::string::npos);
    // A simple acknowledgement only answers the request.
    Arm(5, 85, 0, 1);
    Receive(Take(buf, api.SimpleAckPDU(buf, sizeof buf, 5, 15)));
    EXPECT_GT(main->Pending().ReplyLength(), 0);
}

TEST_F(DispatchTest, MultiplePropertyAnswerWritesEveryValueAndTheAccessErrors)
{
    Receive(IAm(1001));
    Arm(7, 8, 0, 1);
    Receive(PropertyAck(99, 8, 1001, 76, apptest::ObjectListValue({{0, 1}}))); // no place: ignored
    Arm(6, 76);
    Receive(PropertyAck(6, 8, 1001, 76, apptest::ObjectListValue({{0, 1}})));
    Arm(7, 8, 0, 1);
    BACnetReadPropertyConditionalAck ack;
    BACnetReadAccessResult result;
    result.objectIdentifier.Set(0, 1);
    BACnetReadAccessResultStack name;
    name.propertyIdentifier.Set(77);
    name.propertyValue = apptest::TextValue("AI-1");
    BACnetReadAccessResultStack failed;
    failed.propertyIdentifier.Set(85);
    failed.readResultChoice = BACnetReadAccessResultStack::kErrorChoice;
    failed.propertyAccessError.Set(2, 27);
    BACnetReadAccessResultStack units;
    units.propertyIdentifier.Set(117);
    units.propertyValue = BACnetAbstractSyntaxType(new BACnetPrimitiveENUM(62), 9);
    for (BACnetReadAccessResultStack* r : {&name, &failed, &units})
    {
        result.listOfResults.push_back(*r);
        ++result.count;
    }
    result.SetValid(true);
    ack.listOfReadAccessResults.push_back(result);
    ack.count = 1;
    ack.SetValid(true);
    const Octets npdu = Take(buf, api.ComplexAckPDU(buf, sizeof buf, 7, &ack));
    ASSERT_FALSE(npdu.empty());
    Receive(npdu);
    const ui::TreeItem object = FindChildByNumber(Tree(), Device(), "analog_input", 1);
    ASSERT_TRUE(object);
    EXPECT_EQ(Tree().GetItemText(object), "analog_input: 1  (AI-1)");
    EXPECT_TRUE(FindChildByName(Tree(), object, "units"));
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), object, "present_value")),
              "present_value: Error (property, read_access_denied)");
}

TEST_F(DispatchTest, WhatCannotBeDecodedIsLoggedWithItsOctetsAndNotCounted)
{
    // A simple acknowledgement with two octets more than it consumes.
    Octets extra = Take(buf, api.SimpleAckPDU(buf, sizeof buf, 5, 15));
    extra.push_back(0);
    extra.push_back(0);
    Receive(extra);
    std::string log = DebugLog();
    EXPECT_NE(log.find("] Err #001. Message can not be decoded."), std::string::npos);
    EXPECT_NE(log.find("Dumping memory, Size=[" + std::to_string(extra.size()) + "]"), std::string::npos);
    EXPECT_EQ(Count(CNetworkStats::SimpleAckPDU), 0u);

    // A Who-Is of another device is counted and leaves no trace.
    const size_t logSize = log.size();
    Receive(Take(buf, api.WhoIs(buf, sizeof buf, 0, 4194303, 0)));
    EXPECT_EQ(Count(CNetworkStats::UnconfirmedRequestPDU), 1u);
    EXPECT_EQ(DebugLog().size(), logSize);
    EXPECT_EQ(Tree().GetCount(), 0);

    // A segment acknowledgement is only counted.
    Receive({0x01, 0x00, 0x40, 0x05, 0x00, 0x01});
    EXPECT_EQ(Count(CNetworkStats::SegmentAckPDU), 1u);
    EXPECT_EQ(DebugLog().size(), logSize);

    // A network-layer message of a proprietary type counts as a confirmed request.
    Receive({0x01, 0x80, 0x90, 0x01, 0x02});
    EXPECT_EQ(Count(CNetworkStats::ConfirmedRequestPDU), 1u);

    // A ReadRange answer is counted, stored when it matches, and logged with its XML.
    Arm(5, 131, 20, 1);
    Receive({0x01, 0x00, 0x30, 0x05, 0x1A, 0x0C, 0x05, 0x00, 0x00, 0x01, 0x19, 0x83, 0x3A, 0x05, 0xE0, 0x49,
             0x00, 0x5E, 0x5F});
    log = DebugLog();
    EXPECT_NE(log.find("] FYI #004. ComplexACK::??? Unsupported service_ACK_choice. service_ACK_choice=[26] "
                       "network_type=[0] source_network=[0]"),
              std::string::npos)
        << log.substr(logSize);
    EXPECT_GT(main->Pending().ReplyLength(), 0);
    EXPECT_EQ(Count(CNetworkStats::UnknownPDU), 0u);
}

// A clock the flood test moves: seconds after the fixed time.
std::time_t g_floodSeconds = 0;
std::time_t FloodClock()
{
    return apptest::FixedTime() + g_floodSeconds;
}

TEST_F(DispatchTest, AFloodOfUnreadableFramesIsDumpedAFewTimesAMinuteCountedMeanwhileAndTheKeptLogsSurvive)
{
    // A crashed run's log, kept, and a limit a flood of whole dumps would pass a hundred times.
    const std::string crashed = productFolder + "Debuglog.1.txt";
    std::ofstream(crashed, std::ios::binary) << "the crashed run's last entries";
    SetGrowingFileLimit(64 * 1024);
    struct Limit
    {
        ~Limit() { SetGrowingFileLimit(kGrowingFileLimit); }
    } restore;
    g_floodSeconds = 0;
    SetDebugLogClock(&FloodClock);
    auto tick = [&](std::time_t seconds)
    {
        g_floodSeconds = seconds;
        main->HandleEvent({ui::EventKind::Timer, 0, static_cast<int>(kTimerStatusIcons)});
    };

    // Full-size answers that run on past their end: 1476 octets that cannot be decoded.
    Octets unreadable = Take(buf, api.SimpleAckPDU(buf, sizeof buf, 5, 15));
    unreadable.resize(1476, 0);
    const uint8_t flooder[6] = {127, 0, 73, 9, 0xBA, 0xC1};
    for (int i = 0; i < 1243; ++i)
        Receive(unreadable, flooder);
    Receive(unreadable, kOtherIP); // another sender's are dumped whole
    g_floodSeconds = 9;
    Receive(unreadable, flooder); // within ten seconds: counted
    g_floodSeconds = 10;
    Receive(unreadable, flooder); // ten seconds on: the count is written, this one counted
    const std::string text = "] Err #001. Message can not be decoded. SimpleACK with octets past its end. ";
    EXPECT_NE(DebugLog().find(text + "1,241 more frames of this kind from 127.0.73.9:47809"),
              std::string::npos)
        << DebugLog();
    // The flood stops: the count left is written at the tick ten seconds after it began.
    tick(19);
    EXPECT_EQ(DebugLog().find(text + "1 more frame of"), std::string::npos);
    tick(20);
    EXPECT_NE(DebugLog().find(text + "1 more frame of"), std::string::npos);
    // A minute after the flood began, its sender's first frame is dumped whole again.
    g_floodSeconds = 60;
    Receive(unreadable, flooder);

    const std::string log = DebugLog();
    auto occurrences = [&log](const std::string& what)
    {
        size_t count = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(occurrences("Dumping memory, Size=[1476]"), 5u); // four of the flooder, one of the other
    EXPECT_EQ(occurrences(text + "1,241 more frames of this kind from 127.0.73.9:47809"), 1u);
    EXPECT_EQ(occurrences(text + "1 more frame of this kind from 127.0.73.9:47809"), 1u);
    // Each frame written whole names its sender, the port named where it is not the usual one.
    EXPECT_EQ(occurrences(text + "From 127.0.73.9:47809\r\n"), 4u);
    EXPECT_EQ(occurrences(text + "From 127.0.0.3\r\n"), 1u);
    EXPECT_EQ(occurrences("more frame"), 2u) << log;
    EXPECT_EQ(apptest::ReadFile(crashed), "the crashed run's last entries");
    EXPECT_LT(log.size(), 64u * 1024u);
}

// The log's lines, each entry's line ends taken off.
std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at <= log.size();)
    {
        const size_t end = std::min(log.find("\r\n", at), log.size());
        lines.push_back(log.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The frames a debug log wrote whole and counted, by sender: a whole entry is the
// line before each dump and names its sender last ("... From 127.0.0.2"); a count
// line says "1,240 more frames of this kind from 127.0.0.2".
struct Logged
{
    std::map<std::string, size_t> whole;
    std::map<std::string, size_t> counted;
    std::vector<std::string> unnamed; // whole entries of none of the senders given
};

Logged LoggedFrames(const std::string& log, const std::vector<std::string>& senders)
{
    Logged logged;
    const std::vector<std::string> lines = LogLines(log);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const size_t of = line.find(" of this kind from ");
        if (of != std::string::npos)
        {
            const size_t end = line.rfind(" more frame", of);
            const size_t begin = end == std::string::npos ? end : line.rfind(' ', end - 1);
            std::string digits = begin == std::string::npos ? "" : line.substr(begin + 1, end - begin - 1);
            digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
            size_t count = 0;
            if (std::from_chars(digits.data(), digits.data() + digits.size(), count).ptr !=
                digits.data() + digits.size())
                ADD_FAILURE() << "no count in " << line;
            logged.counted[line.substr(of + std::strlen(" of this kind from "))] += count;
            continue;
        }
        if (i + 1 >= lines.size() || lines[i + 1].find("] Dumping memory, Size=[") == std::string::npos)
            continue;
        const auto sender = std::find_if(senders.begin(), senders.end(),
                                         [&](const std::string& s) { return EndsWith(line, ". From " + s); });
        if (sender != senders.end())
            ++logged.whole[*sender];
        else
            logged.unnamed.push_back(line);
    }
    return logged;
}

TEST_F(DispatchTest, EachKindOfUndecodableMessageIsCountedApartAndEachDeviceBehindARouterHasItsOwnFew)
{
    const std::string head = "] Err #001. Message can not be decoded. ";
    // An NPDU from network 7, station 0A or 0B behind the router at kDeviceIP.
    const Octets cutAck = {0x01, 0x00, 0x30, 0x05, 0x0C, 0x0C, 0x00};
    const struct
    {
        const char* name;
        Octets npdu;
    } rows[] = {
        {"an unknown PDU type", {0x01, 0x00, 0x90, 0x01}},
        {"PDU type 15", {0x01, 0x00, 0xF0, 0x01}},
        {"NPDU version 2", {0x02, 0x00, 0x10, 0x08}},
        {"NPDU version 255", {0xFF, 0x00, 0x10, 0x08}},
        {"a cut ComplexACK", cutAck},
        {"a cut NPDU header", {0x01, 0x20, 0x00}},
        {"a header naming a source with a reserved control bit", {0x01, 0x48, 0x00, 0x07, 0x01, 0x0A, 0x30}},
        {"a network message of a type the decoder does not know", {0x01, 0x80, 0x50, 0x00}},
        {"a cut ComplexACK from station 0A", WithSource(cutAck, 7, {0x0A})},
        {"a cut ComplexACK from station 0B", WithSource(cutAck, 7, {0x0B})},
    };
    // Each row's message four times: the first three frames of each sender whole,
    // whatever their kinds; the rest counted by kind and sender.
    for (const auto& row : rows)
        for (int i = 0; i < 4; ++i)
            Receive(row.npdu);
    FlushDebugLogRepeats(true);
    const std::string log = DebugLog() + "\r\n"; // the last entry's line end
    const std::string link = "127.0.0.2";
    const std::string a = "127.0.0.2, network 7, station 0A";
    const std::string b = "127.0.0.2, network 7, station 0B";
    const struct
    {
        std::string entry;
        size_t times;
    } entries[] = {
        {head + "unknown PDU type. From " + link, 3},
        {head + "ComplexACK cut short or malformed. From " + a, 3},
        {head + "ComplexACK cut short or malformed. From " + b, 3},
        {head + "unknown PDU type. 5 more frames of this kind from " + link, 1},
        {head + "NPDU version other than 1. 8 more frames of this kind from " + link, 1},
        {head + "ComplexACK cut short or malformed. 4 more frames of this kind from " + link, 1},
        {head + "NPDU header cut short or malformed. 8 more frames of this kind from " + link, 1},
        {head + "network message of an unknown type. 4 more frames of this kind from " + link, 1},
        {head + "ComplexACK cut short or malformed. 1 more frame of this kind from " + a, 1},
        {head + "ComplexACK cut short or malformed. 1 more frame of this kind from " + b, 1},
    };
    for (const auto& entry : entries)
    {
        size_t times = 0;
        for (size_t at = log.find(entry.entry + "\r\n"); at != std::string::npos;
             at = log.find(entry.entry + "\r\n", at + 1))
            ++times;
        EXPECT_EQ(times, entry.times) << entry.entry << "\n" << log;
    }
    // Every frame whole or counted once.
    const Logged logged = LoggedFrames(log, {link, a, b});
    EXPECT_EQ(logged.unnamed, std::vector<std::string>{});
    EXPECT_EQ(logged.whole, (std::map<std::string, size_t>{{link, 3}, {a, 3}, {b, 3}}));
    EXPECT_EQ(logged.counted, (std::map<std::string, size_t>{{link, 29}, {a, 1}, {b, 1}}));
}

TEST_F(DispatchTest, TheSenderOfAnUnreadableFrameIsItsLinkAddressAndTheDeviceAHeaderThatDecodesNames)
{
    const uint8_t mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    const struct
    {
        const char* name;
        int networkType;
        const uint8_t* ip;
        const uint8_t* mac;
        Octets npdu;
        const char* sender;
    } rows[] = {
        {"B/IP at the usual port", NETWORK_BACNET_IP, kDeviceIP, kMAC, {0x01, 0x00, 0x30}, "127.0.0.2"},
        {"B/IP at another port", NETWORK_BACNET_IP, kOtherPort, kMAC, {0x01, 0x00, 0x30}, "127.0.0.2:47809"},
        {"Ethernet", NETWORK_BACNET_ETHERNET, nullptr, mac, {0x01, 0x00, 0x30}, "MAC 00:1B:2C:3D:4E:5F"},
        {"MS/TP", NETWORK_BACNET_MSTP, nullptr, mac + 5, {0x01, 0x00, 0x30}, "MAC 5F"},
        {"no NPDU", NETWORK_BACNET_IP, kDeviceIP, kMAC, {}, "127.0.0.2"},
        {"a device behind a router", NETWORK_BACNET_IP, kDeviceIP, kMAC,
         WithSource({0x01, 0x00, 0x30, 0x05}, 7, {0x0A}), "127.0.0.2, network 7, station 0A"},
        {"a station of two octets", NETWORK_BACNET_IP, kDeviceIP, kMAC,
         WithSource({0x01, 0x00, 0x30, 0x05}, 300, {0x0A, 0x01}), "127.0.0.2, network 300, station 0A-01"},
        {"a destination before the source",
         NETWORK_BACNET_MSTP,
         nullptr,
         mac + 5,
         {0x01, 0x28, 0xFF, 0xFF, 0x00, 0x00, 0x07, 0x01, 0x0B, 0xFF, 0x30},
         "MAC 5F, network 7, station 0B"},
        // Headers that do not decode name no device, whatever their octets would say.
        {"version 2",
         NETWORK_BACNET_IP,
         kDeviceIP,
         kMAC,
         {0x02, 0x08, 0x00, 0x07, 0x01, 0x0A, 0x30},
         "127.0.0.2"},
        {"a reserved control bit",
         NETWORK_BACNET_IP,
         kDeviceIP,
         kMAC,
         {0x01, 0x48, 0x00, 0x07, 0x01, 0x0A, 0x30},
         "127.0.0.2"},
        {"a station of seven octets",
         NETWORK_BACNET_IP,
         kDeviceIP,
         kMAC,
         {0x01, 0x08, 0x00, 0x07, 0x07, 1, 2, 3, 4, 5, 6, 7, 0x30},
         "127.0.0.2"},
        {"a header cut inside the station",
         NETWORK_BACNET_IP,
         kDeviceIP,
         kMAC,
         {0x01, 0x08, 0x00, 0x07, 0x02, 0x0A},
         "127.0.0.2"},
        {"a header cut inside the source network",
         NETWORK_BACNET_IP,
         kDeviceIP,
         kMAC,
         {0x01, 0x08, 0x00},
         "127.0.0.2"},
        {"a source without a station",
         NETWORK_BACNET_IP,
         kDeviceIP,
         kMAC,
         {0x01, 0x08, 0x00, 0x07, 0x00, 0x30},
         "127.0.0.2"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UndecodableSender(row.networkType, row.ip, row.mac,
                                    row.npdu.empty() ? nullptr : row.npdu.data(),
                                    static_cast<uint16_t>(row.npdu.size())),
                  row.sender)
            << row.name;
}

// The clock of the repeat-limit table: seconds after the fixed time.
std::time_t g_tableSeconds = 0;
std::time_t TableClock()
{
    return apptest::FixedTime() + g_tableSeconds;
}

// Octets from the generator, as its words give them (the same on every library).
uint8_t RandomOctet(std::mt19937& random)
{
    return static_cast<uint8_t>(random() & 0xFF);
}

// Whether the octets decode as a message the dispatch reads.
bool Decodes(const Octets& npdu)
{
    CBACnetAPIResponce message;
    return message.Decode(npdu.data(), static_cast<uint16_t>(npdu.size())) == npdu.size() &&
           message.IsValid();
}

TEST_F(DispatchTest, EachSenderOfUnreadableFramesHasItsOwnFewAMinuteWhateverItsNoiseDecodesTo)
{
    enum class Frames
    {
        Noise,         // random octets of any length up to a full frame
        NamedNoise,    // random octets after a version-1 header naming a source it cannot hold
        CutComplexAck, // a device's answer cut short
    };
    struct Stream
    {
        const char* sender; // as the log names it
        std::array<uint8_t, 6> ip;
        Frames frames;
        int perSecond;   // a flood from the first second; 0: one frame every 20 seconds from the 10th
        uint8_t station; // behind a router on network 7; 0: none
    };
    const std::array<uint8_t, 6> noisy = {127, 0, 73, 9, 0xBA, 0xC0};
    const std::array<uint8_t, 6> device = {127, 0, 0, 2, 0xBA, 0xC0};
    const std::array<uint8_t, 6> otherPort = {127, 0, 0, 2, 0xBA, 0xC1};
    const std::array<uint8_t, 6> router = {127, 0, 0, 9, 0xBA, 0xC0};
    const struct
    {
        const char* name;
        std::vector<Stream> streams;
    } rows[] = {
        {"random noise from one sender beside another device's cut answer every 20 seconds",
         {{"127.0.73.9", noisy, Frames::Noise, 20, 0}, {"127.0.0.2", device, Frames::CutComplexAck, 0, 0}}},
        {"noise from one port of a host beside a cut answer every 20 seconds from its usual port",
         {{"127.0.0.2:47809", otherPort, Frames::Noise, 20, 0},
          {"127.0.0.2", device, Frames::CutComplexAck, 0, 0}}},
        {"noise whose headers name networks but do not decode beside a cut answer every 20 seconds",
         {{"127.0.73.9", noisy, Frames::NamedNoise, 20, 0},
          {"127.0.0.2", device, Frames::CutComplexAck, 0, 0}}},
        {"two devices behind one router and the router's own noise: each kept apart",
         {{"127.0.0.9, network 7, station 0A", router, Frames::CutComplexAck, 5, 0x0A},
          {"127.0.0.9, network 7, station 0B", router, Frames::CutComplexAck, 0, 0x0B},
          {"127.0.0.9", router, Frames::Noise, 20, 0}}},
    };
    g_tableSeconds = 0;
    SetDebugLogClock(&TableClock);
    std::mt19937 random(66);
    auto frame = [&](const Stream& stream)
    {
        Octets npdu;
        switch (stream.frames)
        {
        case Frames::Noise:
            // Noise that happens to decode is no unreadable frame.
            do
            {
                npdu.resize(1 + random() % 1476);
                std::generate(npdu.begin(), npdu.end(), [&] { return RandomOctet(random); });
            } while (Decodes(npdu));
            return npdu;
        case Frames::NamedNoise:
            npdu = {0x01, 0x08, RandomOctet(random), RandomOctet(random),
                    static_cast<uint8_t>(7 + random() % 249)};
            npdu.resize(npdu.size() + random() % 1400);
            std::generate(npdu.begin() + 5, npdu.end(), [&] { return RandomOctet(random); });
            return npdu;
        case Frames::CutComplexAck:
            npdu = {0x01, 0x00, 0x30, 0x05, 0x0C, 0x0C, 0x00};
            return stream.station != 0 ? WithSource(npdu, 7, {stream.station}) : npdu;
        }
        return npdu;
    };
    constexpr std::time_t kMinutes = 3;
    for (const auto& row : rows)
    {
        ClearDebugLog();
        std::vector<std::string> senders;
        for (const Stream& stream : row.streams)
            senders.push_back(stream.sender);
        std::map<std::string, size_t> sent;
        size_t seen = 0; // the log's length at the last minute's end
        for (std::time_t minute = 0; minute < kMinutes; ++minute)
        {
            std::map<std::string, size_t> sentThisMinute;
            for (std::time_t second = minute * 60; second < (minute + 1) * 60; ++second)
            {
                g_tableSeconds = second;
                main->HandleEvent({ui::EventKind::Timer, 0, static_cast<int>(kTimerStatusIcons)});
                // The streams' frames of the second in turn, the trickles among the floods.
                for (int turn = 0; turn < 20; ++turn)
                    for (const Stream& stream : row.streams)
                        if (stream.perSecond > 0 ? turn < stream.perSecond : turn == 1 && second % 20 == 10)
                        {
                            Receive(frame(stream), stream.ip.data());
                            ++sent[stream.sender];
                            ++sentThisMinute[stream.sender];
                        }
            }
            const std::string log = DebugLog();
            const Logged minuteLog = LoggedFrames(log.substr(std::min(seen, log.size())) + "\r\n", senders);
            // A flood's three dumps of at most 1476 octets and the counts of its few
            // kinds each ten seconds: the noise does not fill the log.
            EXPECT_LT(log.size() - std::min(seen, log.size()), 32u * 1024u)
                << row.name << " in minute " << minute;
            seen = log.size();
            for (const Stream& stream : row.streams)
            {
                const auto whole = minuteLog.whole.find(stream.sender);
                const size_t written = whole == minuteLog.whole.end() ? 0 : whole->second;
                if (stream.perSecond == 0) // every one of a trickle whole
                    EXPECT_EQ(written, sentThisMinute[stream.sender])
                        << row.name << ": " << stream.sender << " in minute " << minute;
                else // a flood's first of the minute and two more
                    EXPECT_EQ(written, 3u) << row.name << ": " << stream.sender << " in minute " << minute;
            }
        }
        // Every frame is written whole or counted once, under its own sender.
        FlushDebugLogRepeats(true);
        const std::string log = DebugLog() + "\r\n";
        const Logged logged = LoggedFrames(log, senders);
        EXPECT_EQ(logged.unnamed, std::vector<std::string>{}) << row.name;
        for (const Stream& stream : row.streams)
        {
            const size_t whole = logged.whole.count(stream.sender) ? logged.whole.at(stream.sender) : 0;
            const size_t counted = logged.counted.count(stream.sender) ? logged.counted.at(stream.sender) : 0;
            EXPECT_EQ(whole + counted, sent[stream.sender]) << row.name << ": " << stream.sender;
        }
        for (const auto& [sender, counted] : logged.counted)
            EXPECT_NE(std::find(senders.begin(), senders.end(), sender), senders.end())
                << row.name << ": " << counted << " counted from " << sender;
    }
}

TEST_F(DispatchTest, AnswersInARowArePlacedOnlyWhileTheTreeHoldsTheDeviceAtTheSendersAddress)
{
    const auto renameIndexed = [&](ui::TreeItem item, const std::string& text)
    { SetIndexedItemText(Tree(), item, text); };
    const auto renameDirectly = [&](ui::TreeItem item, const std::string& text)
    { Tree().SetItemText(item, text); };
    struct MoveCase
    {
        const char* name;
        std::function<void(ui::TreeItem, const std::string&)> rename;
    };
    const MoveCase cases[] = {
        {"the address item renamed through the key index", renameIndexed},
        {"the address item renamed past the key index", renameDirectly},
    };
    uint8_t invoke = 10;
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tree().DeleteAllItems();
        Receive(IAm(1001));
        ASSERT_TRUE(Device());
        const auto described = [&](const std::string& text)
        {
            const ui::TreeItem item = FindChildByName(Tree(), Device(), "description");
            return item && Tree().GetItemText(item) == "description: " + text;
        };
        Arm(++invoke, 28);
        Receive(PropertyAck(invoke, 8, 1001, 28, apptest::TextValue("first")));
        ASSERT_TRUE(described("first"));

        // The tree now holds the device at another address: the answer from the old one
        // is not placed.
        const ui::TreeItem address = FindChildByName(Tree(), Device(), "IP Address");
        ASSERT_TRUE(address);
        c.rename(address, "IP Address: 127.0.0.3");
        Arm(++invoke, 28);
        Receive(PropertyAck(invoke, 8, 1001, 28, apptest::TextValue("second")));
        EXPECT_GT(main->Pending().ReplyLength(), 0);
        EXPECT_TRUE(described("first"));

        // Back at the sender's address, the next answer is placed again.
        c.rename(address, "IP Address: 127.0.0.2");
        Arm(++invoke, 28);
        Receive(PropertyAck(invoke, 8, 1001, 28, apptest::TextValue("third")));
        EXPECT_TRUE(described("third"));
    }
    EXPECT_NE(DebugLog().find("FYI. Answer not placed: device 1001 is not at the address it came from"),
              std::string::npos);
}

// Devices answering in turn, more of them than the sender check keeps verdicts for: each
// answer is placed only while the tree holds its device at the sender's address, after
// another device's answer came between, and after one device was moved and moved back.
TEST_F(DispatchTest, DevicesAnsweringInTurnArePlacedOnlyWhereTheTreeHoldsEachOfThem)
{
    struct TurnCase
    {
        const char* name;
        uint32_t devices;
    };
    const TurnCase cases[] = {{"three devices", 3}, {"more devices than verdicts are kept for", 70}};
    uint8_t invoke = 10;
    for (const TurnCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tree().DeleteAllItems();
        const auto ipOf = [](uint32_t i)
        {
            std::array<uint8_t, 6> ip = {127, 0, 1, static_cast<uint8_t>(2 + i), 0xBA, 0xC0};
            return ip;
        };
        for (uint32_t i = 0; i < c.devices; ++i)
            Receive(IAm(2001 + i), ipOf(i).data());
        const auto device = [&](uint32_t i)
        { return FindChildByNumber(Tree(), Network0(), "device", 2001 + i); };
        // One read of device i's description answered with `text` from its own address.
        const auto answer = [&](uint32_t i, const std::string& text)
        {
            BACnetTreeObject o;
            o.networkType = NETWORK_BACNET_IP;
            o.deviceInstance = 2001 + i;
            o.objectType = 8;
            o.objectInstance = 2001 + i;
            o.property = 28;
            std::memcpy(o.ipAddress, ipOf(i).data(), 4);
            o.ip = o.ipAddress;
            o.type = ItemDeviceProperty;
            o.FindTreeItem(&Tree());
            main->Pending().Set(++invoke, &o);
            Receive(PropertyAck(invoke, 8, 2001 + i, 28, apptest::TextValue(text)), ipOf(i).data());
        };
        const auto described = [&](uint32_t i, const std::string& text)
        {
            const ui::TreeItem item = FindChildByName(Tree(), device(i), "description");
            return item && Tree().GetItemText(item) == "description: " + text;
        };
        for (uint32_t i = 0; i < c.devices; ++i)
        {
            ASSERT_TRUE(device(i)) << i;
            answer(i, "first");
            answer(i, "second");
        }
        for (uint32_t i = 0; i < c.devices; ++i)
            answer(i, "third");
        for (uint32_t i = 0; i < c.devices; ++i)
            EXPECT_TRUE(described(i, "third")) << i;

        // Device 1 moves in the tree: its answers from the old address are not placed,
        // the others' still are, whatever order they come in.
        const ui::TreeItem address = FindChildByName(Tree(), device(1), "IP Address");
        ASSERT_TRUE(address);
        SetIndexedItemText(Tree(), address, "IP Address: 127.0.2.9");
        for (uint32_t i = 0; i < c.devices; ++i)
            answer(i, "fourth");
        for (uint32_t i = 0; i < c.devices; ++i)
            EXPECT_TRUE(described(i, i == 1 ? "third" : "fourth")) << i;

        // Back at its address, its next answer is placed again.
        SetIndexedItemText(Tree(), address, "IP Address: 127.0.1.3");
        for (uint32_t i = c.devices; i-- > 0;)
            answer(i, "fifth");
        for (uint32_t i = 0; i < c.devices; ++i)
            EXPECT_TRUE(described(i, "fifth")) << i;
    }
}

// The Write dialog proposes the value last placed in the item, worked out when it opens
// exactly as for that value as it came, after the value changed in the tree.
TEST_F(DispatchTest, TheWriteDialogProposesTheLastValueTheItemWasGiven)
{
    theSettings.bEnabledBACnetIP = 1;
    Receive(IAm(1001));
    ASSERT_TRUE(Device());
    const uint8_t binary[] = {0x00, 0xFF};
    // A character string in ISO 8859-1, as a device sends it.
    const auto isoString = []
    {
        const uint8_t octets[] = {0x75, 0x06, 0x05, 'K', 0xFC, 'c', 'h', 'e'};
        auto* string = new BACnetPrimitiveCharSTRING();
        EXPECT_EQ(string->Decode(octets, sizeof octets), sizeof octets);
        return BACnetAbstractSyntaxType(string, 7);
    };
    const std::vector<BACnetAbstractSyntaxType> values = {
        BACnetAbstractSyntaxType(new BACnetPrimitiveREAL(0.0025f), 4),
        apptest::TextValue("Plant room"),
        BACnetAbstractSyntaxType(new BACnetPrimitiveREAL(-273.15f), 4),
        apptest::TextValue("K\xC3\xBC"
                           "che"),
        BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(4294967295u), 2),
        // Values whose proposal is an empty text: nothing writes them back as they came.
        BACnetAbstractSyntaxType(new BACnetPrimitiveREAL(std::numeric_limits<float>::quiet_NaN()), 4),
        BACnetAbstractSyntaxType(new BACnetPrimitiveOctSTRING(binary, 2), 6),
        isoString(),
        BACnetAbstractSyntaxType(new BACnetPrimitiveTIME(13, 5, 30, 25), 11),
    };
    uint8_t invoke = 20;
    for (const BACnetAbstractSyntaxType& value : values)
    {
        const std::optional<ValueProposal> expected = ProposeValueText(value);
        ASSERT_TRUE(expected);
        SCOPED_TRACE("proposal \"" + expected->text + "\"");
        Arm(++invoke, 85);
        Receive(PropertyAck(invoke, 8, 1001, 85, value));
        const ui::TreeItem item = FindChildByName(Tree(), Device(), "present_value");
        ASSERT_TRUE(item);
        Tree().SelectItem(item);
        bool shown = false;
        h.ExpectDialog(CWriteSimpleDlg::kCaption,
                       [&](ui::Dialog& d)
                       {
                           shown = true;
                           h.RunFor(ui::Millis(1));
                           EXPECT_EQ(d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->GetWindowText(),
                                     expected->text);
                           EXPECT_EQ(static_cast<CWriteSimpleDlg&>(d).request.dataType, expected->dataType);
                           h.Command(d, ui::IDCANCEL);
                       });
        h.Command(*main, ID_ADVANCED_WRITE);
        h.RunPending();
        EXPECT_TRUE(shown);
    }
}

} // namespace
