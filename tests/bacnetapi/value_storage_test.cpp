// Where decoded values live: elements in shared pool blocks that outlive the message while any holder keeps
// them, service objects and PDUs in their owner's room, string storage cleared only as far as it was used.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "bacnetapi/CBACnetRequestPDUs.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

BACnetReadPropertyAck* ReadPropertyAckOf(CBACnetAPIResponce& message)
{
    CBACnetComplexAckPDU* pdu = message.GetPDUComplexAck();
    return pdu == nullptr ? nullptr : dynamic_cast<BACnetReadPropertyAck*>(pdu->service_ack);
}

// A value shared out of a decoded message stays whole after the message is cleared and decodes anew
// (the address sanitizer reports any use of a released block); its element can then be replaced.
TEST(ValueStorage, SharedValueOutlivesItsMessage)
{
    const Octets first = Hex("01 00 30 01 0C 0C 00 00 00 01 19 4D 3E 75 05 00 52 6F 6F 6D 3F");
    const Octets second = Hex("01 00 30 02 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F");
    CBACnetAPIResponce message;
    ASSERT_EQ(message.Decode(first.data(), static_cast<uint16_t>(first.size())), first.size());
    BACnetAbstractSyntaxType kept;
    ASSERT_TRUE(kept.Set(&ReadPropertyAckOf(message)->propertyValue));
    BACnetPrimitiveCharSTRING* name = kept.GetPrimitiveCharSTRING(0);
    ASSERT_NE(name, nullptr);

    ASSERT_EQ(message.Decode(second.data(), static_cast<uint16_t>(second.size())), second.size());
    message.Clear();
    ASSERT_EQ(name, kept.GetPrimitiveCharSTRING(0));
    EXPECT_EQ(std::string(name->text, name->length), "Room");
    char text[16];
    EXPECT_EQ(kept.ToString(text, sizeof text), 4);

    EXPECT_TRUE(kept.Set(new BACnetPrimitiveUINT(7), 0));
    ASSERT_NE(kept.GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(kept.GetPrimitiveUINT(0)->value, 7u);
}

// Values of one ReadPropertyMultiple answer share blocks: many large values (bit strings of 4 KiB each)
// take further blocks, and results kept after the answer is gone stay readable.
TEST(ValueStorage, ManyLargeValuesAcrossBlocks)
{
    Octets apdu = Hex("0C 00 00 00 01 1E");
    constexpr int kResults = 30;
    for (int i = 0; i < kResults; ++i)
    {
        const Octets result = Hex("29 6F 4E 82 04 A0 4F");
        apdu.insert(apdu.end(), result.begin(), result.end());
        apdu[apdu.size() - result.size() + 1] = static_cast<uint8_t>(i);
    }
    apdu.push_back(0x1F);
    std::vector<BACnetAbstractSyntaxType> kept(kResults);
    {
        auto ack = std::make_unique<BACnetReadPropertyConditionalAck>();
        ASSERT_EQ(ack->Decode(apdu.data(), static_cast<uint16_t>(apdu.size())), apdu.size());
        ASSERT_EQ(ack->listOfReadAccessResults.size(), 1u);
        ASSERT_EQ(ack->listOfReadAccessResults[0].GetResultCount(), kResults);
        for (int i = 0; i < kResults; ++i)
            kept[i].Set(&ack->listOfReadAccessResults[0].listOfResults[i].propertyValue);
    }
    for (int i = 0; i < kResults; ++i)
    {
        const BACnetPrimitiveBitSTRING* bits = kept[i].GetPrimitiveBitSTRING(0);
        ASSERT_NE(bits, nullptr) << i;
        ASSERT_EQ(bits->count, 4);
        EXPECT_EQ(bits->bits[0], 1);
        EXPECT_EQ(bits->bits[1], 0);
        EXPECT_EQ(bits->bits[2], 1);
        EXPECT_EQ(bits->bits[3], 0);
    }
}

// Nested values come from the same pool and release cleanly, also when the decode fails half-way.
TEST(ValueStorage, NestedValuesAndFailedDecodes)
{
    BACnetAbstractSyntaxType value;
    const Octets nested = Hex("3E 0E 21 01 1E 75 05 00 52 6F 6F 6D 1F 0F 44 41 AC 00 00 3F");
    ASSERT_EQ(value.Decode(nested.data(), static_cast<uint16_t>(nested.size())), nested.size());
    EXPECT_EQ(value.GetCount(), 2);
    EXPECT_EQ(value.GetDataType(0), kAppTagAbstractSyntax);
    BACnetAbstractSyntaxType copy;
    copy.Set(&value);
    value.Reset();
    EXPECT_EQ(copy.GetCount(), 2);
    ASSERT_NE(copy.GetPrimitiveREAL(1), nullptr);
    EXPECT_FLOAT_EQ(copy.GetPrimitiveREAL(1)->value, 21.5f);

    // An application tag 13 after two elements fails the decode; what was decoded is released.
    const Octets broken = Hex("3E 21 07 75 05 00 52 6F 6F 6D D1 00 3F");
    EXPECT_EQ(value.Decode(broken.data(), static_cast<uint16_t>(broken.size())), 0);
}

// A decoded PDU keeps its service object in its own room; a request handed over later replaces it, and an
// object a caller put into the public pointer is deleted by the next Clear as before.
TEST(ValueStorage, ServiceObjectsInTheirRoom)
{
    const Octets apdu = Hex("00 05 07 0C 0C 00 00 00 01 19 55");
    CBACnetConfirmedRequestPDU pdu;
    ASSERT_EQ(pdu.Decode(apdu.data(), static_cast<uint16_t>(apdu.size())), apdu.size());
    ASSERT_NE(dynamic_cast<BACnetReadPropertyRequest*>(pdu.service_request), nullptr);
    auto* request = new BACnetReadPropertyRequest();
    const BACnetPrimitiveObjectIdentifier object(8, 5);
    request->Set(&object, 77);
    EXPECT_TRUE(pdu.Set(9, 12, request));
    EXPECT_EQ(pdu.service_request, request);
    uint8_t buf[32];
    EXPECT_EQ(ToHex(buf, pdu.Encode(buf, sizeof buf)), "00 05 09 0C 0C 02 00 00 05 19 4D");

    ASSERT_EQ(pdu.Decode(apdu.data(), static_cast<uint16_t>(apdu.size())), apdu.size());
    pdu.service_request = new BACnetReadPropertyRequest(); // the decoded one is still in the room
    pdu.Clear();
    EXPECT_EQ(pdu.service_request, nullptr);
}

// Storage is cleared as far as it was used: after a shorter value every position behind it is zero again.
TEST(ValueStorage, StringsClearedAsFarAsUsed)
{
    BACnetPrimitiveCharSTRING text;
    const Octets room = Hex("75 06 00 52 6F 6F 6D 73");
    const Octets ab = Hex("73 00 41 42");
    ASSERT_EQ(text.Decode(room.data(), static_cast<uint16_t>(room.size())), room.size());
    ASSERT_EQ(text.Decode(ab.data(), static_cast<uint16_t>(ab.size())), ab.size());
    EXPECT_EQ(text.length, 2);
    EXPECT_TRUE(std::all_of(text.text + 2, std::end(text.text), [](char c) { return c == 0; }));

    // Characters a caller writes straight into the field are encoded and cleared by the next Set.
    std::copy_n("Hall 3", 6, text.text);
    uint8_t buf[16];
    EXPECT_EQ(ToHex(buf, text.Encode(buf, sizeof buf)), "75 07 00 48 61 6C 6C 20 33");
    EXPECT_TRUE(text.Set("X", 1));
    EXPECT_TRUE(std::all_of(text.text + 1, std::end(text.text), [](char c) { return c == 0; }));

    BACnetPrimitiveBitSTRING bits;
    const Octets ten = Hex("83 06 FF C0");
    const Octets three = Hex("82 05 A0");
    ASSERT_EQ(bits.Decode(ten.data(), static_cast<uint16_t>(ten.size())), ten.size());
    ASSERT_EQ(bits.Decode(three.data(), static_cast<uint16_t>(three.size())), three.size());
    EXPECT_EQ(bits.count, 3);
    EXPECT_TRUE(std::all_of(bits.bits + 3, std::end(bits.bits), [](int32_t b) { return b == 0; }));

    BACnetPrimitiveOctSTRING octets;
    const uint8_t six[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(octets.Set(six, 6));
    ASSERT_TRUE(octets.Set(six + 4, 2));
    EXPECT_EQ(octets.data[0], 5);
    EXPECT_TRUE(std::all_of(octets.data + 2, std::end(octets.data), [](uint8_t o) { return o == 0; }));
}

} // namespace
