// Local device responder: answers to Who-Is, ReadProperty, ReadPropertyMultiple and WriteProperty, and the
// errors and rejections it sends.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "bacnetapi/CBACnetAPI.h"
#include "tests/bacnetapi/CodecTestSupport.h"

using namespace HCWBACnetAPI;
using QuarrowTest::Hex;
using QuarrowTest::Octets;
using QuarrowTest::ToHex;

namespace
{

// Has a client API encode requests, decodes them as received messages and passes them to the
// server API's HandleRequest, then compares the answer octet by octet or decodes it to look
// inside. Some tests write the request octets out by hand or encode a PDU themselves, to reach
// forms and limits the helpers do not offer. The helpers share one request buffer, so a request
// must be answered before the next is built. An answer echoes the request's invoke id, which is
// why tests set it before comparing whole answers.
constexpr uint16_t kPropPriorityArray = 87;

// A server API whose device is instance 1234, vendor 999, with an analog output (1, 3) holding a REAL
// present value; and a client API building the requests.
class Responder : public testing::Test
{
  protected:
    // Runs before each test on a new fixture, so objects added or values written by one test are
    // not seen by another.
    void SetUp() override
    {
        BACnetObjectDevice* device = server.GetLocalDevice();
        device->SetIdentity(1234, "Plant", 0);
        device->SetVendor(999, "Maker");
        auto* output = new BACnetObjectBase();
        // The identifier packs the type into the upper ten bits and the instance into the lower
        // 22, so (1, 3) appears in the answers as 00 40 00 03.
        output->SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(1, 3));
        output->SetProperty(kPropObjectName, new BACnetPrimitiveCharSTRING("AO3", 3));
        output->SetProperty(kPropObjectType, new BACnetPrimitiveENUM(1));
        output->SetProperty(kPropPresentValue, new BACnetPrimitiveREAL(20.0f));
        // Sixteen slots, the eighth in use.
        auto* slots = new BACnetAbstractSyntaxType();
        // Counts from 1 because array elements are numbered that way on the wire: index 8 must
        // return slot 8, and index 0 returns the size, 16, as 21 10.
        for (int slot = 1; slot <= 16; ++slot)
        {
            if (slot == 8)
            {
                slots->Insert(new BACnetPrimitiveREAL(20.0f), kAppTagReal);
                continue;
            }
            auto* empty = new BACnetPrimitiveNULL();
            // The Null is built without a value, so it is marked valid by hand. Each empty slot
            // then appears as one octet 00 when the whole array is read.
            empty->SetValid(true);
            slots->Insert(empty, kAppTagNull);
        }
        output->SetProperty(kPropPriorityArray, slots);
        // Makes the object list two entries long, the device first and this output second, which
        // the object list test relies on.
        device->AddObject(output, 0);
    }

    // Decodes the request octets and returns the answer's octets.
    Octets Answer(const uint8_t* request, uint16_t length)
    {
        CBACnetAPIResponce message;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_GT(message.Decode(request, length), 0);
        // Larger than a 1476 octet answer with its header, so in these tests the size the
        // requester accepts is the limit, not this buffer.
        uint8_t buf[1600];
        const uint16_t n = server.HandleRequest(buf, sizeof buf, &message);
        // A result of 0 becomes an empty vector, which the tests read as no answer sent.
        return Octets(buf, buf + n);
    }
    Octets Answer(const Octets& request)
    {
        return Answer(request.data(), static_cast<uint16_t>(request.size()));
    }

    // hasIndex is separate from index because index 0 is a real request, for the number of
    // elements, and differs from sending no index.
    Octets ReadProperty(uint32_t type, uint32_t instance, uint16_t property, bool hasIndex = false,
                        uint16_t index = 0)
    {
        const BACnetPrimitiveObjectIdentifier object(type, instance);
        const uint16_t n =
            client.ReadProperty(request, sizeof request, 0, nullptr, 0, &object, property, hasIndex, index);
        return Answer(request, n);
    }

    Octets WriteProperty(uint32_t type, uint32_t instance, uint16_t property, BACnetPrimitiveBase* value,
                         uint8_t dataType)
    {
        const BACnetPrimitiveObjectIdentifier object(type, instance);
        BACnetAbstractSyntaxType any(value, dataType);
        const uint16_t n =
            client.WriteProperty(request, sizeof request, 0, nullptr, 0, &object, property, &any, 8);
        return Answer(request, n);
    }

    // Decodes an answer as a received message.
    static void DecodeAnswer(const Octets& answer, CBACnetAPIResponce& message)
    {
        ASSERT_FALSE(answer.empty());
        // Requires the decode to take the whole answer, so a stray octet at its end fails here.
        // These fatal checks leave only this helper, not the calling test, so callers still check
        // the pointers they fetch from the message.
        ASSERT_EQ(message.Decode(answer.data(), static_cast<uint16_t>(answer.size())), answer.size());
        ASSERT_TRUE(message.IsValid());
    }

    // Separate from the client so that only encoded octets pass between the two and neither can
    // lean on the other's state.
    CBACnetAPI server;
    CBACnetAPI client;
    uint8_t request[256] = {};
};

} // namespace

TEST_F(Responder, WhoIsAnswersWithIAmWhenTheRangeHoldsTheDevice)
{
    // Device 1234 is 04 D2, 22 05 C4 is the accepted size of 1476, 91 03 says no segmentation, and
    // 22 03 E7 is vendor 999.
    const std::string iAm = "01 00 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 03 E7";
    // Both limits are inclusive: 1234 to 1234 must answer, while a range starting at 1235 stays
    // silent. 4194303 is the largest instance that fits in 22 bits.
    struct
    {
        uint32_t low, high;
        const char* expected;
    } rows[] = {{0, 4194303, iAm.c_str()}, {1234, 1234, iAm.c_str()}, {100, 200, ""}, {1235, 4000, ""}};
    for (const auto& row : rows)
    {
        const uint16_t n = client.WhoIs(request, sizeof request, row.low, row.high, 0);
        // The expected text goes through Hex and ToHex as well, so spacing and letter case cannot
        // cause a mismatch.
        EXPECT_EQ(ToHex(Answer(request, n)), ToHex(Hex(row.expected))) << row.low << ".." << row.high;
    }
}

TEST_F(Responder, ReadPropertyKnownAnswers)
{
    client.SetInvokeID(5);
    // Property 8 means all properties and has no single value to return, so ReadProperty answers
    // it with device/other, 91 00 91 00.
    EXPECT_EQ(ToHex(ReadProperty(8, 1234, 8)), "01 00 50 05 0C 91 00 91 00");
    client.SetInvokeID(5);
    // An instance the device does not hold gives object/unknown-object, class 1 and code 31,
    // before the property matters.
    EXPECT_EQ(ToHex(ReadProperty(8, 99, 77)), "01 00 50 05 0C 91 01 91 1F");
    client.SetInvokeID(5);
    // In 75 06 the length field 5 announces that the real length follows: 6, for the character set
    // octet and five letters.
    EXPECT_EQ(ToHex(ReadProperty(8, 1234, 77)),
              "01 00 30 05 0C 0C 02 00 04 D2 19 4D 3E 75 06 00 50 6C 61 6E 74 3F");
    client.SetInvokeID(5);
    EXPECT_EQ(ToHex(ReadProperty(1, 3, 85)), "01 00 30 05 0C 0C 00 40 00 03 19 55 3E 44 41 A0 00 00 3F");
    client.SetInvokeID(5);
    // Here the object exists and the property does not, so the class changes to property: 2 and
    // code 32.
    EXPECT_EQ(ToHex(ReadProperty(1, 3, 84)), "01 00 50 05 0C 91 02 91 20");
}

TEST_F(Responder, ReadPropertyOfTheObjectListWholeAndByIndex)
{
    CBACnetAPIResponce whole;
    DecodeAnswer(ReadProperty(8, 1234, 76), whole);
    // The cast gives null if the answer decoded to another service, and the check below then stops
    // the test before it is used.
    auto* ack = dynamic_cast<BACnetReadPropertyAck*>(whole.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    ASSERT_EQ(ack->propertyValue.GetCount(), 2);
    EXPECT_EQ(ack->propertyValue.GetPrimitiveObjectIdentifier(1)->objectType, 1u);

    client.SetInvokeID(1);
    // Index 0 returns the count, 21 02, and the answer repeats the requested index as 29 00.
    EXPECT_EQ(ToHex(ReadProperty(8, 1234, 76, true, 0)),
              "01 00 30 01 0C 0C 02 00 04 D2 19 4C 29 00 3E 21 02 3F");
    client.SetInvokeID(1);
    EXPECT_EQ(ToHex(ReadProperty(8, 1234, 76, true, 2)),
              "01 00 30 01 0C 0C 02 00 04 D2 19 4C 29 02 3E C4 00 40 00 03 3F");
    client.SetInvokeID(1);
    // With two entries, index 3 is past the end and gives property/invalid-array-index, code 42,
    // which is 2A.
    EXPECT_EQ(ToHex(ReadProperty(8, 1234, 76, true, 3)), "01 00 50 01 0C 91 02 91 2A");
    client.SetInvokeID(1);
    // The name is a single value, so even index 1 is refused, with property-is-not-an-array, code
    // 50.
    EXPECT_EQ(ToHex(ReadProperty(8, 1234, 77, true, 1)), "01 00 50 01 0C 91 02 91 32");
}

TEST_F(Responder, ReadPropertyMultipleOfAllGivesEveryValueInOrder)
{
    const BACnetPrimitiveObjectIdentifier device(8, 1234);
    const uint16_t n = client.ReadPropertyMultiple(request, sizeof request, 0, nullptr, 0, &device, 8);
    CBACnetAPIResponce message;
    DecodeAnswer(Answer(request, n), message);
    auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(message.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    ASSERT_EQ(ack->GetResultCount(), 1);
    // Refers into the acknowledgement held by the message, so it is usable only while the message
    // lives and is not decoded again.
    const BACnetReadAccessResult& result = ack->listOfReadAccessResults[0];
    std::vector<uint32_t> ids;
    for (const BACnetReadAccessResultStack& entry : result.listOfResults)
    {
        // Asking for all must list only what can be read, so an error entry fails here even if its
        // identifier is expected below.
        EXPECT_EQ(entry.readResultChoice, BACnetReadAccessResultStack::kValueChoice);
        ids.push_back(entry.propertyIdentifier.value);
    }
    // Ascending by identifier and compared as a whole: a property added to the device has to be
    // inserted here at its place.
    const std::vector<uint32_t> expected = {12, 28, 44, 58, 62,  70,  73,  75,  76,  77,
                                            79, 96, 97, 98, 107, 112, 120, 121, 139, 155};
    EXPECT_EQ(ids, expected);
}

TEST_F(Responder, ReadPropertyMultipleErrors)
{
    const BACnetPrimitiveObjectIdentifier device(8, 1234), unknown(0, 77);
    client.SetInvokeID(4);
    uint16_t n = client.ReadPropertyMultiple(request, sizeof request, 0, nullptr, 0, &device, 999);
    // The failed property is reported inside an acknowledgement, between 5E and 5F, and not as an
    // Error PDU, because the object itself is known. 999 needs two octets, hence tag 2A and 03 E7.
    EXPECT_EQ(ToHex(Answer(request, n)), "01 00 30 04 0E 0C 02 00 04 D2 1E 2A 03 E7 5E 91 02 91 20 5F 1F");

    // Second object unknown: the first is answered, the second carries the object error for its property.
    BACnetReadPropertyMultipleRequest* rpm = new BACnetReadPropertyMultipleRequest();
    rpm->Add(&device, 77);
    rpm->Add(&unknown, 85);
    CBACnetConfirmedRequestPDU pdu;
    // Invoke id 6 and service choice 14, which return as 06 0E at the start of the answer.
    pdu.Set(6, 14, rpm);
    // The PDU encoder writes no network header, so its two octets are set first and the PDU goes
    // in behind them; the count sent on must include both.
    uint8_t octets[128] = {0x01, 0x04};
    n = static_cast<uint16_t>(2 + pdu.Encode(octets + 2, sizeof octets - 2));
    EXPECT_EQ(ToHex(Answer(octets, n)),
              "01 00 30 06 0E 0C 02 00 04 D2 1E 29 4D 4E 75 06 00 50 6C 61 6E 74 4F 1F "
              "0C 00 00 00 4D 1E 29 55 5E 91 01 91 1F 5F 1F");
}

TEST_F(Responder, WritePropertyOfPresentValue)
{
    client.SetInvokeID(2);
    EXPECT_EQ(ToHex(WriteProperty(1, 3, 85, new BACnetPrimitiveREAL(42.0f), kAppTagReal)), "01 00 20 02 0F");
    CBACnetAPIResponce read;
    // The acknowledgement alone does not prove that anything was stored, so the value is read back
    // through a second request.
    DecodeAnswer(ReadProperty(1, 3, 85), read);
    auto* ack = dynamic_cast<BACnetReadPropertyAck*>(read.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    ASSERT_NE(ack->propertyValue.GetPrimitiveREAL(0), nullptr);
    EXPECT_EQ(ack->propertyValue.GetPrimitiveREAL(0)->value, 42.0f);
}

TEST_F(Responder, WritePropertyErrors)
{
    // The value written is always Unsigned 1, so the different answers come from the target alone.
    // Only the last row gets as far as the type check, its object and property both existing and
    // being writable.
    struct
    {
        uint32_t type, instance;
        uint16_t property;
        const char* expected;
    } rows[] = {
        {8, 1234, 77, "01 00 50 03 0F 91 02 91 28"}, // not present_value: write_access_denied
        {8, 1234, 85, "01 00 50 03 0F 91 02 91 20"}, // property/unknown_property
        {0, 9, 85, "01 00 50 03 0F 91 01 91 1F"},    // object/unknown_object
        {1, 3, 85, "01 00 50 03 0F 91 02 91 09"},    // an Unsigned for a REAL: property/invalid_data_type
    };
    for (const auto& row : rows)
    {
        client.SetInvokeID(3);
        EXPECT_EQ(ToHex(WriteProperty(row.type, row.instance, row.property, new BACnetPrimitiveUINT(1),
                                      kAppTagUnsigned)),
                  row.expected)
            << row.property;
    }
}

TEST_F(Responder, UnsupportedServicesAreRejectedAndUnconfirmedOnesIgnored)
{
    // Reject echoes the invoke id, 07, and gives reason 9, unrecognized service. The octets after
    // the service choice play no part in the answer.
    EXPECT_EQ(ToHex(Answer(Hex("01 04 00 05 07 1A 0C 00 00 00 01 19 55"))), "01 00 60 07 09"); // readRange
    EXPECT_EQ(ToHex(Answer(Hex("01 04 00 05 08 10 0C 00 00 00 01 1E 09 55 2E 44 00 00 00 00 2F 1F"))),
              "01 00 60 08 09"); // writePropertyMultiple
    EXPECT_EQ(ToHex(Answer(Hex("01 00 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 03 E7"))), "");
    EXPECT_EQ(ToHex(Answer(Hex("01 00 20 02 0F"))), ""); // an answer is never answered
}

TEST_F(Responder, AnswersThatDoNotFitFallBackToTheDeviceError)
{
    CBACnetAPIResponce message;
    const BACnetPrimitiveObjectIdentifier device(8, 1234);
    const uint16_t n = client.ReadProperty(request, sizeof request, 0, nullptr, 0, &device, 77, false, 0);
    ASSERT_EQ(message.Decode(request, n), n);
    uint8_t buf[64];
    // The full answer needs 22 octets and does not fit in 12, but the error takes only nine, so
    // that is sent in its place.
    EXPECT_EQ(ToHex(buf, server.HandleRequest(buf, 12, &message)), "01 00 50 00 0C 91 00 91 00");
    // Eight octets are too few even for the error, so nothing is sent, and 0 is also the result
    // for a missing buffer or message.
    EXPECT_EQ(server.HandleRequest(buf, 8, &message), 0);
    EXPECT_EQ(server.HandleRequest(nullptr, 64, &message), 0);
    EXPECT_EQ(server.HandleRequest(buf, 64, nullptr), 0);
}

TEST_F(Responder, AnswerPDUBuilders)
{
    uint8_t buf[64];
    EXPECT_EQ(ToHex(buf, server.SimpleAckPDU(buf, sizeof buf, 9, 15)), "01 00 20 09 0F");
    EXPECT_EQ(ToHex(buf, server.RejectPDU(buf, sizeof buf, 9, 9)), "01 00 60 09 09");
    // Built directly, the abort starts with 70. The ones HandleRequest sends in the tests below
    // start with 71, with the bit set that marks the sender as the server.
    EXPECT_EQ(ToHex(buf, server.AbortPDU(buf, sizeof buf, 9, 4)), "01 00 70 09 04");
    EXPECT_EQ(ToHex(buf, server.ErrorPDU(buf, sizeof buf, 9, 12, new BACnetError(2, 32))),
              "01 00 50 09 0C 91 02 91 20");
    BACnetReadPropertyConditionalAck empty;
    // An acknowledgement without results gives 0, the same as a null one, so a caller must treat 0
    // as nothing to send.
    EXPECT_EQ(server.ComplexAckPDU(buf, sizeof buf, 9, &empty), 0);
    EXPECT_EQ(server.ComplexAckPDU(buf, sizeof buf, 9, nullptr), 0);
}

// ReadPropertyMultiple known answers: requests as octets, answers as octets. Objects: device 8,1234
// (02 00 04 D2), analog output 1,3 (00 40 00 03) and an object the device does not have, 0,77 (00 00 00 4D).
struct MultipleRow
{
    const char* name;
    const char* request; // NPDU and APDU
    const char* answer;
};

void PrintTo(const MultipleRow& row, std::ostream* os)
{
    *os << row.name;
}

// Takes the parameter through WithParamInterface because Responder already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class ResponderMultiple : public Responder, public testing::WithParamInterface<MultipleRow>
{
};

TEST_P(ResponderMultiple, AnswersEachReferenceOnItsOwn)
{
    EXPECT_EQ(ToHex(Answer(Hex(GetParam().request))), ToHex(Hex(GetParam().answer)));
}

// In a request the property and its index are tags 0 and 1, written 09 and 19; in the answer they
// are 29 and 39, followed by 4E for a value or 5E for an error. The fourth request octet is the
// accepted size, 05 for 1476 and 00 for 50. One known object is enough for an acknowledgement. If
// every object named is unknown, the whole request gets one Error PDU.
const MultipleRow kMultipleRows[] = {
    // Index 0 the count, n the element, past the end invalid-array-index (2/42), an index on a property that
    // is no array property-is-not-an-array (2/50): each inside the acknowledgement, with its index.
    {"ArrayIndexPerReference",
     "01 04 00 05 01 0E 0C 02 00 04 D2 1E 09 4C 19 00 09 4C 19 02 09 4C 19 03 09 4D 19 01 1F "
     "0C 00 40 00 03 1E 09 57 19 00 09 57 19 08 09 57 19 11 09 57 1F",
     "01 00 30 01 0E 0C 02 00 04 D2 1E 29 4C 39 00 4E 21 02 4F 29 4C 39 02 4E C4 00 40 00 03 4F "
     "29 4C 39 03 5E 91 02 91 2A 5F 29 4D 39 01 5E 91 02 91 32 5F 1F "
     "0C 00 40 00 03 1E 29 57 39 00 4E 21 10 4F 29 57 39 08 4E 44 41 A0 00 00 4F "
     "29 57 39 11 5E 91 02 91 2A 5F "
     "29 57 4E 00 00 00 00 00 00 00 44 41 A0 00 00 00 00 00 00 00 00 00 00 4F 1F"},
    // The unknown object answers each of its references, a list identifier too, with object/unknown-object.
    {"UnknownObjectAmongKnownOnes",
     "01 04 00 05 02 0E 0C 02 00 04 D2 1E 09 4D 1F 0C 00 00 00 4D 1E 09 55 09 08 19 01 1F "
     "0C 00 40 00 03 1E 09 55 1F",
     "01 00 30 02 0E 0C 02 00 04 D2 1E 29 4D 4E 75 06 00 50 6C 61 6E 74 4F 1F "
     "0C 00 00 00 4D 1E 29 55 5E 91 01 91 1F 5F 29 08 39 01 5E 91 01 91 1F 5F 1F "
     "0C 00 40 00 03 1E 29 55 4E 44 41 A0 00 00 4F 1F"},
    {"NoNamedObjectExists", "01 04 00 05 03 0E 0C 00 00 00 4D 1E 09 55 1F 0C 00 00 00 4E 1E 09 4D 1F",
     "01 00 50 03 0E 91 01 91 1F"},
    // The requester accepts 50 octets (code 0): the answer of "all" of the device does not fit and this
    // device does not segment; the same request accepting 1476 octets is answered.
    {"AnswerTooLargeForTheRequester", "01 04 00 00 04 0E 0C 02 00 04 D2 1E 09 08 1F", "01 00 71 04 04"},
    {"NameFitsFiftyOctets", "01 04 00 00 05 0E 0C 02 00 04 D2 1E 09 4D 1F",
     "01 00 30 05 0E 0C 02 00 04 D2 1E 29 4D 4E 75 06 00 50 6C 61 6E 74 4F 1F"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ResponderMultiple, testing::ValuesIn(kMultipleRows),
                         [](const testing::TestParamInfo<MultipleRow>& info)
                         { return std::string(info.param.name); });

TEST_F(Responder, ReadPropertyMultipleOfFiveObjects)
{
    BACnetObjectDevice* device = server.GetLocalDevice();
    for (uint32_t instance = 1; instance <= 3; ++instance)
    {
        auto* value = new BACnetObjectBase();
        value->SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(5, instance));
        value->SetProperty(kPropObjectName, new BACnetPrimitiveCharSTRING("BV", 2));
        value->SetProperty(kPropObjectType, new BACnetPrimitiveENUM(5));
        // Gives the values 1, 0 and 1, so the middle object differs from its neighbours and a
        // mixed-up order would show.
        value->SetProperty(kPropPresentValue, new BACnetPrimitiveENUM(instance % 2));
        device->AddObject(value, 0);
    }
    auto* rpm = new BACnetReadPropertyMultipleRequest();
    const BACnetPrimitiveObjectIdentifier objects[] = {{8, 1234}, {1, 3}, {5, 1}, {5, 2}, {5, 3}};
    // Asks the device for its name and the others for their present value, since a device has no
    // property 85.
    for (const BACnetPrimitiveObjectIdentifier& object : objects)
        rpm->Add(&object, object.objectType == 8 ? 77 : 85);
    CBACnetConfirmedRequestPDU pdu;
    pdu.Set(9, 14, rpm);
    uint8_t octets[128] = {0x01, 0x04};
    const uint16_t n = static_cast<uint16_t>(2 + pdu.Encode(octets + 2, sizeof octets - 2));
    CBACnetAPIResponce message;
    DecodeAnswer(Answer(octets, n), message);
    // An error or abort would leave this null, so the description is printed to show what came
    // instead.
    ASSERT_NE(message.GetPDUComplexAck(), nullptr) << message.GetDescription();
    auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(message.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    ASSERT_EQ(ack->GetResultCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const BACnetReadAccessResult& result = ack->listOfReadAccessResults[static_cast<size_t>(i)];
        EXPECT_EQ(result.objectIdentifier.objectType, objects[i].objectType);
        EXPECT_EQ(result.objectIdentifier.instance, objects[i].instance);
        ASSERT_EQ(result.listOfResults.size(), 1u);
        EXPECT_EQ(result.listOfResults[0].readResultChoice, BACnetReadAccessResultStack::kValueChoice) << i;
    }
    // Entry 3 is object (5, 2), whose value 2 % 2 is 0.
    EXPECT_EQ(ack->listOfReadAccessResults[3].listOfResults[0].propertyValue.GetPrimitiveENUM(0)->value, 0u);
}

TEST_F(Responder, ReadPropertyMultipleFitsTheRequesterToTheOctet)
{
    // Device name of 33 characters: the acknowledgement of that one property is exactly 50 octets.
    const std::string name(33, 'n');
    // Everything but the name's characters takes 17 octets, so 33 characters give exactly 50 and
    // are answered, while 34 give 51 and lead to an abort with reason 4.
    struct
    {
        size_t length;
        const char* start;
    } rows[] = {{33, "01 00 30 07 0E"}, {34, "01 00 71 07 04"}};
    for (const auto& row : rows)
    {
        // The string has 33 characters, so length 34 takes in the terminator that c_str
        // guarantees. A larger length would read past the end.
        server.GetLocalDevice()->SetProperty(
            kPropObjectName, new BACnetPrimitiveCharSTRING(name.c_str(), static_cast<uint16_t>(row.length)));
        const Octets answer = Answer(Hex("01 04 00 00 07 0E 0C 02 00 04 D2 1E 09 4D 1F"));
        // Fourteen characters are the first five octets as text, enough to tell the
        // acknowledgement from the abort.
        EXPECT_EQ(ToHex(answer).substr(0, 14), row.start) << row.length;
        if (row.length == 33)
        {
            // The limit of 50 covers the APDU alone; the two octets of network header come on top.
            EXPECT_EQ(answer.size(), 2u + 50u);
        }
    }
}

TEST_F(Responder, ReadPropertyMultipleThatCannotBeBuiltIsTheDeviceError)
{
    // A character string without characters is never written, so this answer cannot be built at any size.
    server.GetLocalDevice()->SetProperty(kPropDescription, new BACnetPrimitiveCharSTRING("", 0));
    // The request accepts 1476 octets, so size is not the cause here, and the answer is
    // device/other and not an abort. Property 1C is the description set above.
    EXPECT_EQ(ToHex(Answer(Hex("01 04 00 05 08 0E 0C 02 00 04 D2 1E 09 1C 1F"))),
              "01 00 50 08 0E 91 00 91 00");
}
