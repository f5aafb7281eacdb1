// A bit string of no bits (81 00: length 1, no unused bits, no data) in every place a received answer can
// carry one: it decodes, the answer encodes back to the same octets, and it prints as an empty bit string.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/BACnetReadRange.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "tests/bacnetapi/CodecTestSupport.h"

using namespace HCWBACnetAPI;
using QuarrowTest::Hex;
using QuarrowTest::Octets;
using QuarrowTest::ToHex;

namespace
{

struct ZeroBitRow
{
    const char* name;
    const char* npdu; // network header, then the APDU
    // The empty bit string inside the decoded answer, null when the answer does not carry one there.
    std::function<BACnetPrimitiveBitSTRING*(CBACnetAPIResponce&)> find;
};

void PrintTo(const ZeroBitRow& row, std::ostream* os)
{
    *os << row.name;
}

template <class Ack> Ack* AckOf(CBACnetAPIResponce& message)
{
    CBACnetComplexAckPDU* pdu = message.GetPDUComplexAck();
    return pdu == nullptr ? nullptr : dynamic_cast<Ack*>(pdu->service_ack);
}

BACnetPrimitiveBitSTRING* ReadPropertyValue(CBACnetAPIResponce& message, uint16_t element)
{
    auto* ack = AckOf<BACnetReadPropertyAck>(message);
    return ack == nullptr ? nullptr : ack->propertyValue.GetPrimitiveBitSTRING(element);
}

const ZeroBitRow kRows[] = {
    // The present value of a bit-string-value object holding no bits, as another stack answers it.
    {"ReadPropertyAckAlone", "01 00 30 5E 0C 0C 09 C0 00 01 19 55 3E 81 00 3F",
     [](CBACnetAPIResponce& m) { return ReadPropertyValue(m, 0); }},
    {"ReadPropertyAckBetweenOtherBitStrings",
     "01 00 30 01 0C 0C 09 C0 00 01 19 55 3E 82 05 A0 81 00 82 04 00 3F",
     [](CBACnetAPIResponce& m) { return ReadPropertyValue(m, 1); }},
    {"ReadPropertyAckLastOfSeveral", "01 00 30 02 0C 0C 09 C0 00 01 19 55 3E 21 07 81 00 3F",
     [](CBACnetAPIResponce& m) { return ReadPropertyValue(m, 1); }},
    {"ReadPropertyAckInsideAConstructedValue", "01 00 30 03 0C 0C 09 C0 00 01 19 55 3E 0E 81 00 0F 3F",
     nullptr},
    {"ReadPropertyMultipleAck",
     "01 00 30 04 0E 0C 09 C0 00 01 1E 29 55 4E 81 00 4F 29 6F 4E 82 04 00 4F 1F 0C 00 00 00 01 1E 29 55 4E "
     "81 00 "
     "4F 1F",
     [](CBACnetAPIResponce& m) -> BACnetPrimitiveBitSTRING*
     {
         auto* ack = AckOf<BACnetReadPropertyConditionalAck>(m);
         if (ack == nullptr || ack->GetResultCount() != 2)
             return nullptr;
         // The second object's value; the first object's is checked by the round trip.
         return ack->listOfReadAccessResults[1].listOfResults.at(0).propertyValue.GetPrimitiveBitSTRING(0);
     }},
    // Context form: the result flags of a ReadRange acknowledgement.
    {"ReadRangeAckResultFlags", "01 00 30 05 1A 0C 02 00 00 01 19 55 39 00 49 02 5E 21 07 21 08 5F",
     [](CBACnetAPIResponce& m) -> BACnetPrimitiveBitSTRING*
     {
         auto* ack = AckOf<BACnetReadRangeAck>(m);
         return ack == nullptr ? nullptr : &ack->result_flags;
     }},
};

class ZeroBitString : public testing::TestWithParam<ZeroBitRow>
{
};

TEST_P(ZeroBitString, DecodesEncodesBackAndPrintsEmpty)
{
    const ZeroBitRow& row = GetParam();
    const Octets octets = Hex(row.npdu);
    CBACnetAPIResponce message;
    ASSERT_EQ(message.Decode(octets.data(), static_cast<uint16_t>(octets.size())), octets.size());
    ASSERT_TRUE(message.IsValid());

    // The whole answer encodes back to the octets received.
    ASSERT_NE(message.GetPDU(), nullptr);
    uint8_t buf[256] = {};
    const uint16_t written = message.GetPDU()->Encode(buf, sizeof buf);
    EXPECT_EQ(ToHex(buf, written), ToHex(Octets(octets.begin() + 2, octets.end())));

    char xml[4096];
    ASSERT_GT(message.ToXML(xml, sizeof xml, nullptr), 0);
    EXPECT_NE(std::string(xml).find("<primitive_bit_string>NULL</primitive_bit_string>"), std::string::npos)
        << xml;

    if (!row.find)
        return;
    BACnetPrimitiveBitSTRING* bits = row.find(message);
    ASSERT_NE(bits, nullptr);
    EXPECT_TRUE(bits->IsValid());
    EXPECT_EQ(bits->count, 0);
    char text[8];
    EXPECT_EQ(bits->ToString(text, sizeof text), 4);
    EXPECT_STREQ(text, "NULL");
}

INSTANTIATE_TEST_SUITE_P(Rows, ZeroBitString, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ZeroBitRow>& info)
                         { return std::string(info.param.name); });

} // namespace
