// What the settings, data links, user interface and reports rely on from the BACnet stack, one check per
// promise: the request builder, received messages, values, names, the property dictionary and the BVLC
// header.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetPropertyDictionary.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPI.h"
#include "tests/bacnetapi/CodecTestSupport.h"

using namespace HCWBACnetAPI;
using QuarrowTest::Hex;
using QuarrowTest::Octets;
using QuarrowTest::ToHex;

namespace
{

// Turns the count a conversion returns and the buffer it filled into a string. A count of zero or
// less gives an empty string without reading buf, so text left there by an earlier call can't pass
// for a result. The string is cut by the count, not at a terminator, so comparing it with a name
// also checks that the returned count leaves the terminator out.
std::string Written(int n, const char* buf)
{
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Decodes octets into message; true when the whole length was consumed and the message is valid.
bool DecodeWhole(CBACnetAPIResponce& message, const Octets& octets)
{
    // Both halves are needed: for empty octets a returned 0 equals the size, and then it is
    // IsValid that makes the check fail.
    return message.Decode(octets.data(), static_cast<uint16_t>(octets.size())) == octets.size() &&
           message.IsValid();
}

// An answer of a device (instance 1234, vendor 999, analog input 0,1 with present value 21.5) to a request.
class Device
{
  public:
    // Builds the device through the server's own local device object. The analog input and its
    // three values are handed over as raw pointers and are not deleted here.
    Device()
    {
        BACnetObjectDevice* device = server.GetLocalDevice();
        device->SetIdentity(1234, "Plant", 0);
        device->SetVendor(999, "Maker");
        auto* input = new BACnetObjectBase();
        // The ReadPropertyMultiple test expects exactly these three results, in the order
        // identifier, name, present value. Setting another property here, or reordering them,
        // means changing its count and its index 2.
        input->SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(0, 1));
        input->SetProperty(kPropObjectName, new BACnetPrimitiveCharSTRING("AI-1", 4));
        input->SetProperty(kPropPresentValue, new BACnetPrimitiveREAL(21.5f));
        device->AddObject(input, 0);
    }

    // Runs one request through the server in memory: the octets are decoded as a received message,
    // HandleRequest writes the reply into buf and returns its length, and that many octets are
    // copied out. A returned 0 gives an empty vector, which DecodeWhole then reports as a failure.
    Octets Answer(const uint8_t* request, uint16_t length)
    {
        CBACnetAPIResponce message;
        message.Decode(request, length);
        // 1497 is the size GetMaxAPDU reports below.
        uint8_t buf[1497];
        return Octets(buf, buf + server.HandleRequest(buf, sizeof buf, &message));
    }

    CBACnetAPI server;
};

} // namespace

// ---- objects and the request builder ----------------------------------------------------------------------

TEST(StackContract, ValidityAndBuilderStartState)
{
    EXPECT_TRUE(BACnetPrimitiveObjectIdentifier(8, 1).IsValid());
    // The object type has 10 bits in an object identifier, so 1023 is the highest and 1024 is the
    // first one refused.
    EXPECT_FALSE(BACnetPrimitiveObjectIdentifier(1024, 1).IsValid());
    CBACnetAPI api;
    EXPECT_EQ(api.GetInvokeID(), 0);
    EXPECT_EQ(api.GetInvokeID(), 0); // reading does not advance it
    EXPECT_EQ(api.GetMaxAPDU(), 1497);
}

// Pins the request octets for three kinds of destination. The calls share one api object, so the
// expected invoke identifiers depend on their order: 0 in the first request, 1 in the second.
TEST(StackContract, ReadPropertyCarriesADestinationOnlyWhenNeededAndAdvancesTheInvokeId)
{
    CBACnetAPI api;
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    const uint8_t mac[] = {0x0A};
    uint8_t buf[64];
    // Network 0 without an address gives control octet 04, reply expected and no destination. The
    // request follows: 00 05, invoke identifier 00, service 0C, the object under tag 0 and
    // property 85 as 19 55.
    EXPECT_EQ(ToHex(buf, api.ReadProperty(buf, sizeof buf, 0, nullptr, 0, &object, 85, false, 0)),
              "01 04 00 05 00 0C 0C 00 00 00 01 19 55");
    // Control 24 is 20 (destination present) plus 04. The destination is network 00 05, address
    // length 01, address 0A and hop count FF, and the array index 3 ends the request as 29 03.
    EXPECT_EQ(ToHex(buf, api.ReadProperty(buf, sizeof buf, 5, mac, 1, &object, 85, true, 3)),
              "01 24 00 05 01 0A FF 00 05 01 0C 0C 00 00 00 01 19 55 29 03");
    // An address on network 0 still writes a destination. The first 23 characters are 8 octets of
    // two digits with 7 spaces between them, which stops before the invoke identifier.
    EXPECT_EQ(ToHex(buf, api.ReadProperty(buf, sizeof buf, 0, mac, 1, &object, 85, false, 0)).substr(0, 23),
              "01 24 00 00 01 0A FF 00");
    // The invoke identifier is one octet, so after a request sent with 255 the next one is 0.
    api.SetInvokeID(255);
    EXPECT_GT(api.ReadProperty(buf, sizeof buf, 0, nullptr, 0, &object, 85, false, 0), 0);
    EXPECT_EQ(api.GetInvokeID(), 0);
    // A null object identifier is refused with length 0 instead of giving a partial request.
    EXPECT_EQ(api.ReadProperty(buf, sizeof buf, 0, nullptr, 0, nullptr, 85, false, 0), 0);
}

// Arguments are evaluated before ToHex runs, so buf already holds the new request when it is
// turned into text. The same buffer can therefore serve each call.
TEST(StackContract, ReadPropertyMultipleWhoIsAndWriteProperty)
{
    CBACnetAPI api;
    const BACnetPrimitiveObjectIdentifier device(8, 1234), value(2, 2);
    uint8_t buf[64];
    // 8, 80 and 105 are the special property identifiers all, optional and required. Skipping 18
    // characters drops the first 6 octets, among them the invoke identifier, which differs on each
    // pass. Device 1234 is 02 00 04 D2: type 8 shifted left by 22 bits, plus 04D2.
    for (auto [list, tag] : {std::pair{8, "09 08"}, std::pair{80, "09 50"}, std::pair{105, "09 69"}})
        EXPECT_EQ(ToHex(buf, api.ReadPropertyMultiple(buf, sizeof buf, 0, nullptr, 0, &device,
                                                      static_cast<uint16_t>(list)))
                      .substr(18),
                  std::string("0C 02 00 04 D2 1E ") + tag + " 1F");
    EXPECT_EQ(api.ReadPropertyMultiple(buf, sizeof buf, 0, nullptr, 0, nullptr, 8), 0);

    // The range 0 to 4194303 covers the whole 22-bit instance space, so no limits are written.
    // Who-Is expects no reply, hence control 00.
    EXPECT_EQ(ToHex(buf, api.WhoIs(buf, sizeof buf, 0, 4194303, 0)), "01 00 10 08");
    // Network 65535 is the global broadcast: FF FF, address length 00 and hop count FF.
    EXPECT_EQ(ToHex(buf, api.WhoIs(buf, sizeof buf, 0, 4194303, 65535)), "01 20 FF FF 00 FF 10 08");
    // A narrower range writes both limits, even when they are equal: 09 07 and 19 07.
    EXPECT_EQ(ToHex(buf, api.WhoIs(buf, sizeof buf, 7, 7, 3)), "01 20 00 03 00 FF 10 08 09 07 19 07");
    EXPECT_EQ(api.WhoIs(nullptr, 64, 0, 4194303, 0), 0);

    // Sets a known start, because the ReadPropertyMultiple calls above have already used up
    // identifiers.
    api.SetInvokeID(4);
    BACnetAbstractSyntaxType real(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
    // The value stands between the opening tag 3E and the closing tag 3F: 44 marks a real of four
    // octets and 42 91 00 00 is 72.5. Priority 16 follows as 49 10.
    EXPECT_EQ(ToHex(buf, api.WriteProperty(buf, sizeof buf, 0, nullptr, 0, &value, 85, &real, 16)),
              "01 04 00 05 04 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 10");
    EXPECT_EQ(api.GetInvokeID(), 5);
    EXPECT_EQ(api.WriteProperty(buf, sizeof buf, 0, nullptr, 0, &value, 85, nullptr, 16), 0);
}

// ---- received messages ------------------------------------------------------------------------------------

TEST(StackContract, MessageDecodeOutcomes)
{
    // A message that has decoded nothing reports type 0, which is also the number of a confirmed
    // request. GetPDU, not the type, tells the two apart.
    CBACnetAPIResponce empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetPDUType(), 0);
    EXPECT_EQ(empty.GetNPDU(), nullptr);

    // In each row, consumed is the expected return of Decode, with 0 for a refusal, and withPdu
    // says whether GetPDU must give an object. Control octet 80 marks a network layer message,
    // which carries no APDU.
    struct
    {
        const char* hex;
        uint16_t consumed;
        bool withPdu;
    } rows[] = {
        {"01 00", 2, false},                // a header alone
        {"01 80 80 01 02 AA BB", 7, false}, // proprietary network message: all of it
        {"01 80 00 00 05", 5, false},       // Who-Is-Router-To-Network: its header
        {"01 80 01 00 05", 5, false},       // I-Am-Router-To-Network: no APDU follows either
        {"01 00 20 01 0F", 5, true},        // an APDU
        {"01 00 80 00", 0, false},          // APDU type 8
        {"01 00 F0 00", 0, false},          // APDU type 15
    };
    for (const auto& row : rows)
    {
        CBACnetAPIResponce message;
        const Octets octets = Hex(row.hex);
        EXPECT_EQ(message.Decode(octets.data(), static_cast<uint16_t>(octets.size())), row.consumed)
            << row.hex;
        // Nothing is promised about the contents of a refused message, so the checks below are
        // skipped for it.
        if (row.consumed == 0)
            continue;
        EXPECT_TRUE(message.IsValid()) << row.hex;
        EXPECT_NE(message.GetNPDU(), nullptr) << row.hex;
        EXPECT_EQ(message.GetPDU() != nullptr, row.withPdu) << row.hex;
        if (!row.withPdu)
        {
            EXPECT_EQ(message.GetPDUType(), 0) << row.hex;
        }
    }
}

// Control 08 announces a source: network 00 07, address length 01 and address 0A. No hop count
// follows, as that belongs to a destination. 10 00 is then an unconfirmed request with service 0,
// I-Am, whose device identifier ends in 04 D2 (1234) and whose vendor is 03 E7 (999).
TEST(StackContract, SourceAndIAmFieldsOfAReceivedAnnouncement)
{
    CBACnetAPIResponce message;
    ASSERT_TRUE(DecodeWhole(message, Hex("01 08 00 07 01 0A 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 03 E7")));
    EXPECT_EQ(message.GetPDUType(), 1);
    const CBACnetAPINPDU* header = message.GetNPDU();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->source_network, 7);
    EXPECT_EQ(header->source_address_length, 1);
    EXPECT_EQ(header->source_address[0], 0x0A);
    CBACnetUnconfirmedRequestPDU* pdu = message.GetPDUUnconfirmedRequest();
    ASSERT_NE(pdu, nullptr);
    EXPECT_EQ(pdu->service_choice, 0);
    // The service is held through a base pointer, so the cast checks that choice 0 really produced
    // an I-Am. The assertion after it stops the test before a null is used.
    auto* iAm = dynamic_cast<BACnetIAmRequest*>(pdu->service_request);
    ASSERT_NE(iAm, nullptr);
    EXPECT_TRUE(iAm->IsValid());
    EXPECT_EQ(iAm->i_am_device_identifier.instance, 1234u);
    EXPECT_EQ(iAm->vendor_id.value, 999u);
    EXPECT_EQ(message.GetPDUComplexAck(), nullptr); // the getters of other types give none

    // A sender on the local network has no source field, and the header then reads network 0 with
    // address length 0.
    CBACnetAPIResponce local;
    ASSERT_TRUE(DecodeWhole(local, Hex("01 00 10 08")));
    EXPECT_EQ(local.GetNPDU()->source_network, 0);
    EXPECT_EQ(local.GetNPDU()->source_address_length, 0);
    EXPECT_EQ(local.GetPDUUnconfirmedRequest()->service_choice, 8);
    char xml[4096];
    EXPECT_GT(local.ToXML(xml, sizeof xml, nullptr), 0);
}

// Sends requests from a client builder to the device and decodes what comes back, so the builder,
// the server and the decoder have to agree with each other. The argument that builds the request
// fills the buffer before Answer reads it.
TEST(StackContract, AcknowledgementsOfReadPropertyAndReadPropertyMultiple)
{
    Device device;
    CBACnetAPI client;
    uint8_t request[64];
    const BACnetPrimitiveObjectIdentifier dev(8, 1234), input(0, 1);

    // The acknowledgement must echo this number. A value other than the starting 0 shows that it
    // was copied from the request.
    client.SetInvokeID(9);
    CBACnetAPIResponce list;
    // Property 76 is the object list, and index 0 of an array asks for its length. The answer is
    // 2: the device itself and the analog input.
    ASSERT_TRUE(
        DecodeWhole(list, device.Answer(request, client.ReadProperty(request, sizeof request, 0, nullptr, 0,
                                                                     &dev, 76, true, 0))));
    CBACnetComplexAckPDU* ack = list.GetPDUComplexAck();
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->original_invoke_id, 9);
    EXPECT_EQ(ack->service_ack_choice, 12);
    auto* rp = dynamic_cast<BACnetReadPropertyAck*>(ack->service_ack);
    ASSERT_NE(rp, nullptr);
    EXPECT_TRUE(rp->IsValid());
    EXPECT_EQ(rp->propertyIdentifier.value, 76u);
    EXPECT_EQ(rp->propertyArrayIndex.value, 0u);
    ASSERT_NE(rp->propertyValue.GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(rp->propertyValue.GetPrimitiveUINT(0)->value, 2u);

    CBACnetAPIResponce all;
    ASSERT_TRUE(
        DecodeWhole(all, device.Answer(request, client.ReadPropertyMultiple(request, sizeof request, 0,
                                                                            nullptr, 0, &input, 8))));
    ASSERT_NE(all.GetPDUComplexAck(), nullptr);
    EXPECT_EQ(all.GetPDUComplexAck()->service_ack_choice, 14);
    // The acknowledgement of service 14 is decoded into this class despite its name, so a cast to
    // another type would give null here.
    auto* rpm = dynamic_cast<BACnetReadPropertyConditionalAck*>(all.GetPDUComplexAck()->service_ack);
    ASSERT_NE(rpm, nullptr);
    EXPECT_TRUE(rpm->IsValid());
    ASSERT_EQ(rpm->GetResultCount(), 1);
    const BACnetReadAccessResult& result = rpm->listOfReadAccessResults[0];
    ASSERT_EQ(result.GetResultCount(), 3); // identifier, name and present value: those that hold a value
    EXPECT_EQ(result.listOfResults[2].propertyIdentifier.value, 85u);
    ASSERT_NE(result.listOfResults[2].propertyValue.GetPrimitiveREAL(0), nullptr);
    // 21.5 has an exact binary form, so the float can be compared for equality after the round
    // trip.
    EXPECT_EQ(result.listOfResults[2].propertyValue.GetPrimitiveREAL(0)->value, 21.5f);
}

// The high four bits of the first APDU octet choose the type: 2 simple acknowledgement, 5 error, 6
// reject, 7 abort. The next octet is the original invoke identifier, different in each message so
// that a mix-up shows.
TEST(StackContract, SimpleAckErrorRejectAndAbort)
{
    CBACnetAPIResponce simple, error, reject, abort;
    ASSERT_TRUE(DecodeWhole(simple, Hex("01 00 20 11 0F")));
    ASSERT_NE(simple.GetPDUSimpleAck(), nullptr);
    EXPECT_EQ(simple.GetPDUSimpleAck()->original_invoke_id, 0x11);

    // The error holds two enumerated values, 91 02 for the class and 91 20 for the code;
    // hexadecimal 20 is the 32 expected below.
    ASSERT_TRUE(DecodeWhole(error, Hex("01 00 50 12 0C 91 02 91 20")));
    ASSERT_NE(error.GetPDUError(), nullptr);
    EXPECT_EQ(error.GetPDUError()->original_invoke_id, 0x12);
    ASSERT_NE(error.GetPDUError()->error, nullptr);
    EXPECT_TRUE(error.GetPDUError()->error->IsValid());
    EXPECT_EQ(error.GetPDUError()->error->error_code.value, 32u);

    ASSERT_TRUE(DecodeWhole(reject, Hex("01 00 60 13 09")));
    ASSERT_NE(reject.GetPDUReject(), nullptr);
    EXPECT_EQ(reject.GetPDUReject()->original_invoke_id, 0x13);
    EXPECT_EQ(reject.GetPDUReject()->reject_reason, 9);

    ASSERT_TRUE(DecodeWhole(abort, Hex("01 00 71 14 04")));
    ASSERT_NE(abort.GetPDUAbort(), nullptr);
    EXPECT_TRUE(abort.GetPDUAbort()->IsValid());
    EXPECT_EQ(abort.GetPDUAbort()->original_invoke_id, 0x14);
    EXPECT_EQ(abort.GetPDUAbort()->abort_reason, 4);
    EXPECT_EQ(abort.GetPDUReject(), nullptr);
}

// ---- values -----------------------------------------------------------------------------------------------

TEST(StackContract, AnyValueContainer)
{
    // An empty container grows by setting index 0. The typed getters return null when the stored
    // type differs, when the index is past the end or when the value was not set, so callers have
    // to test the pointer.
    BACnetAbstractSyntaxType empty;
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_TRUE(empty.Set(new BACnetPrimitiveUINT(7), 0));
    EXPECT_EQ(empty.GetCount(), 1);
    ASSERT_NE(empty.GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(empty.GetPrimitiveUINT(0)->value, 7u);
    EXPECT_EQ(empty.GetPrimitiveObjectIdentifier(0), nullptr);
    EXPECT_TRUE(empty.IsValueValid());

    BACnetAbstractSyntaxType id(new BACnetPrimitiveObjectIdentifier(8, 5), kAppTagObjectIdentifier);
    ASSERT_NE(id.GetPrimitiveObjectIdentifier(0), nullptr);
    EXPECT_EQ(id.GetPrimitiveObjectIdentifier(0)->instance, 5u);
    EXPECT_EQ(id.GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(id.GetPrimitiveObjectIdentifier(1), nullptr);

    // The type matches here, but a default-constructed value is not valid, and the getter treats
    // it like a missing one.
    BACnetAbstractSyntaxType notSet(new BACnetPrimitiveUINT(), kAppTagUnsigned);
    EXPECT_FALSE(notSet.IsValueValid());
    EXPECT_EQ(notSet.GetPrimitiveUINT(0), nullptr);

    const int32_t bits[] = {1, 0, 1};
    BACnetAbstractSyntaxType flags(new BACnetPrimitiveBitSTRING(bits, 3), kAppTagBitString);
    ASSERT_NE(flags.GetPrimitiveBitSTRING(0), nullptr);
    EXPECT_EQ(flags.GetPrimitiveBitSTRING(0)->count, 3);

    char text[128];
    BACnetAbstractSyntaxType state(new BACnetPrimitiveENUM(0), kAppTagEnumerated);
    // Property 112 (system status) selects the names for the number 0. A find result of 0 means
    // the text starts with the name; more text may follow it.
    EXPECT_EQ(Written(state.ToEnumeratedString(text, sizeof text, 112), text).find("operational"), 0u);
    EXPECT_EQ(state.ToEnumeratedString(nullptr, 0, 112), 0);
}

// The samples include limits: 4000000000 does not fit a signed 32-bit integer, and nine bits run
// into a second octet, with the ninth set to show that it is kept.
TEST(StackContract, PrimitiveConstructorsMarkTheirValuesValid)
{
    const uint8_t octets[] = {1, 2};
    const int32_t bits[] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(BACnetPrimitiveBOOL(1).IsValid());
    EXPECT_TRUE(BACnetPrimitiveBOOL(1).value != 0);
    BACnetPrimitiveUINT unsignedValue(4000000000u);
    EXPECT_TRUE(unsignedValue.IsValid());
    EXPECT_EQ(BACnetPrimitiveUINT(unsignedValue).value, 4000000000u);
    EXPECT_TRUE(BACnetPrimitiveINT(-5).IsValid());
    EXPECT_TRUE(BACnetPrimitiveREAL(1.5f).IsValid());
    EXPECT_TRUE(BACnetPrimitiveDOUBLE(2.5).IsValid());
    EXPECT_TRUE(BACnetPrimitiveOctSTRING(octets, 2).IsValid());
    EXPECT_TRUE(BACnetPrimitiveCharSTRING("abc", 3).IsValid());
    BACnetPrimitiveBitSTRING bitString(bits, 9);
    EXPECT_TRUE(bitString.IsValid());
    EXPECT_EQ(bitString.count, 9);
    EXPECT_EQ(bitString.bits[8], 1);
    EXPECT_TRUE(BACnetPrimitiveENUM(3).IsValid());
    EXPECT_TRUE(BACnetPrimitiveDATE(126, 12, 16, 3).IsValid());
    EXPECT_TRUE(BACnetPrimitiveTIME(8, 30, 0, 0).IsValid());

    BACnetPrimitiveObjectIdentifier highest(1023, 4194302);
    EXPECT_TRUE(highest.IsValid());
    EXPECT_EQ(highest.objectType, 1023u);
    EXPECT_EQ(highest.instance, 4194302u);
    // 4194304 is 2 to the power 22, the first instance that no longer fits its field.
    EXPECT_FALSE(BACnetPrimitiveObjectIdentifier(8, 4194304).IsValid());

    // A decoded bit string: its bit entries, the padding of the last octet left 0.
    BACnetPrimitiveBitSTRING decoded;
    // 82 is a bit string of two octets. 05 says five bits of the last octet are unused, and A0 is
    // 1010 0000, which leaves the three bits 1, 0, 1.
    const Octets encoded = Hex("82 05 A0");
    ASSERT_GT(decoded.Decode(encoded.data(), static_cast<uint16_t>(encoded.size())), 0);
    // The count may be larger than 3, so callers must not take it as the exact number of bits
    // sent.
    ASSERT_GE(decoded.count, 3);
    EXPECT_EQ(decoded.bits[0], 1);
    EXPECT_EQ(decoded.bits[1], 0);
    EXPECT_EQ(decoded.bits[2], 1);
    for (int bit = 3; bit < 8; ++bit)
        EXPECT_EQ(decoded.bits[bit], 0) << bit;
}

// A new NULL is valid, so a stored NULL (an empty priority slot, a relinquish) is accepted.
TEST(StackContract, NullConstructorMarksItValid)
{
    EXPECT_TRUE(BACnetPrimitiveNULL().IsValid());
}

// A name that does not fit, a null buffer, a value not yet set and a number without a name all
// return 0. A caller that gets 0 has to show the number itself.
TEST(StackContract, PropertyIdentifierValues)
{
    EXPECT_FALSE(BACnetPropertyIdentifier().IsValid());
    BACnetPropertyIdentifier present(85);
    EXPECT_TRUE(present.IsValid());
    char text[64];
    EXPECT_EQ(Written(present.ToString(text, sizeof text), text), "present_value");
    // Five characters cannot hold the 13 of present_value, and the result is 0 rather than a
    // shortened name.
    EXPECT_EQ(present.ToString(text, 5), 0);
    EXPECT_EQ(present.ToString(nullptr, 64), 0);
    BACnetPropertyIdentifier later;
    EXPECT_EQ(later.ToString(text, sizeof text), 0);
    EXPECT_TRUE(later.Set(77));
    EXPECT_TRUE(later.IsValid());
    EXPECT_EQ(Written(later.ToString(text, sizeof text), text), "object_name");
    BACnetPropertyIdentifier unnamed(60000);
    EXPECT_EQ(unnamed.ToString(text, sizeof text), 0);
}

// ---- names and the property dictionary --------------------------------------------------------------------

TEST(StackContract, NameConversions)
{
    char text[64];
    EXPECT_EQ(Written(BACnetObjectTypeToString(0, text, sizeof text), text), "analog_input");
    EXPECT_EQ(Written(BACnetObjectTypeToString(8, text, sizeof text), text), "device");
    // An unknown type keeps its number in the text, which lets the reverse conversion below get
    // 300 back from such a string.
    EXPECT_EQ(Written(BACnetObjectTypeToString(200, text, sizeof text), text),
              "(200) Not an ASHRAE defined object");
    EXPECT_EQ(BACnetObjectTypeToString(8, nullptr, 64), 0);
    EXPECT_EQ(BACnetObjectTypeToString(8, text, 0), 0);

    // Text after the name, such as an instance number, is ignored.
    EXPECT_EQ(BACnetObjectTypeFromString("analog_output: 3 "), 1);
    EXPECT_EQ(BACnetObjectTypeFromString("trend_log (4)"), 20);
    // trend_log is also the start of trend_log_multiple, so a match on the beginning alone could
    // give 20 instead of 27.
    EXPECT_EQ(BACnetObjectTypeFromString("trend_log_multiple (4)"), 27);
    EXPECT_EQ(BACnetObjectTypeFromString("(300) Not an ASHRAE defined object"), 300);
    // Failure returns 0, which is also the number of analog_input; the result alone does not tell
    // them apart.
    EXPECT_EQ(BACnetObjectTypeFromString("nothing known"), 0);
    EXPECT_EQ(BACnetObjectTypeFromString(nullptr), 0);

    EXPECT_EQ(Written(BACnetPropertyIdentifierToString(85, text, sizeof text), text), "present_value");
    EXPECT_EQ(BACnetPropertyIdentifierToString(60000, text, sizeof text), 0);
    EXPECT_EQ(BACnetPropertyIdentifierToString(85, nullptr, 64), 0);
    EXPECT_EQ(BACnetPropertyIdentifierToString(85, text, 5), 0);
    EXPECT_EQ(BACnetPropertyIdentifierFromString("present_value"), 85);
    // Unlike object types, property names must match in full and in case.
    EXPECT_EQ(BACnetPropertyIdentifierFromString("present_valu"), 0);
    EXPECT_EQ(BACnetPropertyIdentifierFromString("Present_value"), 0);
    EXPECT_EQ(BACnetPropertyIdentifierFromString(nullptr), 0);

    EXPECT_EQ(Written(BACnetUnconfirmedServiceChoiceToString(8, text, sizeof text), text), "who_Is");
    EXPECT_EQ(Written(BACnetUnconfirmedServiceChoiceToString(200, text, sizeof text), text),
              "Not an ASHRAE defined value");
    EXPECT_EQ(BACnetUnconfirmedServiceChoiceToString(8, nullptr, 64), 0);
    EXPECT_EQ(BACnetUnconfirmedServiceChoiceToString(8, text, 0), 0);
}

TEST(StackContract, PropertyDictionary)
{
    uint8_t flags[600];
    // The filler shows that the refused calls below leave the buffer alone: flags[0] must still be
    // EE after them.
    std::memset(flags, 0xEE, sizeof flags);
    // 85 is an ordinary property, not one of the selectors such as 8 (all) or 105 (required).
    EXPECT_FALSE(GetObjectPropertyList(85, 0, flags, sizeof flags));
    EXPECT_FALSE(GetObjectPropertyList(8, 0, nullptr, 512));
    // The list needs one octet for each identifier from 0 to 511, so a size of 511 is one short.
    EXPECT_FALSE(GetObjectPropertyList(8, 0, flags, 511));
    EXPECT_EQ(flags[0], 0xEE);
    ASSERT_TRUE(GetObjectPropertyList(8, 0, flags, 512));
    for (int id = 0; id < 512; ++id)
        ASSERT_TRUE(flags[id] == 0 || flags[id] == 1) << id;
    // Adding the flags works because the loop above has shown them to be 0 or 1. Property 31 is in
    // the list for 8 and missing from the one for 105, which makes it optional for type 0.
    EXPECT_EQ(flags[85] + flags[31], 2); // required and optional together
    ASSERT_TRUE(GetObjectPropertyList(105, 0, flags, 512));
    EXPECT_EQ(flags[31], 0);
    for (uint16_t type : {0, 8, 25, 27, 30})
    {
        ASSERT_TRUE(GetObjectPropertyList(8, type, flags, 512));
        int count = 0;
        for (int id = 0; id < 512; ++id)
            count += flags[id];
        // More than three means the type has properties beyond the identifier, name and type (75,
        // 77, 79) that are all type 26 has below.
        EXPECT_GT(count, 3) << type;
    }
    ASSERT_TRUE(GetObjectPropertyList(8, 26, flags, 512));
    for (int id = 0; id < 512; ++id)
        EXPECT_EQ(flags[id], id == 75 || id == 77 || id == 79 ? 1 : 0) << id;

    // The results are application tag numbers, 4 for a real and 12 for an object identifier. The
    // last two pairs give 0.
    EXPECT_EQ(GetPropertyDataType(0, 85), 4);
    EXPECT_EQ(GetPropertyDataType(8, 75), 12);
    EXPECT_EQ(GetPropertyDataType(31, 77), 0);
    EXPECT_EQ(GetPropertyDataType(0, 36), 0);
}

// ---- data links -------------------------------------------------------------------------------------------

TEST(StackContract, VirtualLinkHeaderLengths)
{
    // Here header is what Decode returns, the octets before any NPDU, and length is the whole
    // datagram as its third and fourth octets state it. Function 04 adds a six-octet address to
    // the basic four, which makes 10, and the remaining 4 of its 14 octets are the NPDU.
    struct
    {
        const char* hex;
        uint16_t header;
        uint16_t length;
    } rows[] = {
        {"81 0A 00 08 01 00 10 08", 4, 8},
        {"81 0B 00 08 01 00 10 08", 4, 8},
        {"81 09 00 08 01 00 10 08", 4, 8},
        {"81 00 00 06 00 00", 6, 6},
        {"81 05 00 06 00 3C", 6, 6},
        {"81 04 00 0E 7F 00 00 01 BA C0 01 00 10 08", 10, 14},
        {"81 08 00 0A 7F 00 00 01 BA C0", 10, 10},
        {"81 01 00 0E 7F 00 00 01 BA C0 FF FF FF FF", 14, 14},
        {"82 0A 00", 3, 0},
        {"83 0A 00 04", 0, 0},
        {"81 0A", 0, 0},
    };
    for (const auto& row : rows)
    {
        // A new object for each row keeps the length of an earlier row out of those that expect 0.
        BACnetVirtualLinkLayer bvlc;
        const Octets octets = Hex(row.hex);
        EXPECT_EQ(bvlc.Decode(octets.data(), static_cast<uint16_t>(octets.size())), row.header) << row.hex;
        EXPECT_EQ(bvlc.bvlcLength, row.length) << row.hex;
    }
    BACnetVirtualLinkLayer none;
    EXPECT_EQ(none.Decode(nullptr, 8), 0);
    EXPECT_EQ(none.bvlcLength, 0);
}

TEST(StackContract, BitTestOfTheControlOctet)
{
    // Bits are counted from 0 at the low end: 04 is bit 2, the reply-expected flag of the control
    // octet, and 80 is bit 7.
    EXPECT_TRUE(IsBitSet(0x04, 2));
    EXPECT_FALSE(IsBitSet(0x04, 1));
    EXPECT_FALSE(IsBitSet(0x00, 2));
    EXPECT_TRUE(IsBitSet(0x80, 7));
}
