// APDU classes: decode tables for every type, encode vectors with the room checks, ownership and XML dumps.
#include <gtest/gtest.h>

#include <memory>

#include "ApduTestSupport.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"

using namespace QuarrowTest;
using namespace HCWBACnetAPI;

namespace
{

// One row of the decode table. The consumed count is compared with the return value of Decode and
// also decides whether IsValid must be true. The fields text is compared only for an accepted PDU,
// so refused rows leave it empty.
struct DecodeRow
{
    // Becomes the last part of the gtest test name through the lambda at the end of the table, so
    // it has to be unique within the table and may hold only letters, digits and underscores.
    std::string name;
    std::string hex;
    uint16_t consumed; // 0: the PDU is refused
    std::string fields;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of DecodeRow.
// Without it a failing test would print the row as raw bytes.
void PrintTo(const DecodeRow& row, std::ostream* os)
{
    *os << row.name;
}

class PDUDecode : public testing::TestWithParam<DecodeRow>
{
};

// The PDU of the type in the first octet decodes the exact octets (AddressSanitizer catches any
// read beyond them); a refused PDU is left cleared and not valid.
TEST_P(PDUDecode, DecodesTheExactOctets)
{
    const DecodeRow& row = GetParam();
    const Octets octets = Hex(row.hex);
    // The high half of the first octet selects the class: 0x75 >> 4 is 7, an abort PDU. Every row
    // therefore needs at least one octet, even one that is to be refused.
    std::unique_ptr<CBACnetPDUBase> pdu(CreateBACnetPDU(octets[0] >> 4));
    ASSERT_NE(pdu, nullptr);
    auto exact = ExactCopy(octets, octets.size());
    EXPECT_EQ(pdu->Decode(exact.get(), static_cast<uint16_t>(octets.size())), row.consumed);
    EXPECT_EQ(pdu->IsValid(), row.consumed > 0);
    if (row.consumed > 0)
    {
        // The description and the type are compared before the prefix loop, because that loop
        // decodes into the same object and its failures clear these fields. Descriptions with
        // "obj=" belong to the confirmed, unconfirmed and complex acknowledgement types, so the
        // loop covers the other five.
        EXPECT_EQ(Describe(*pdu), row.fields);
        EXPECT_EQ(pdu->GetPDUType(), octets[0] >> 4);
        // Every shorter prefix of a PDU without optional parts fails.
        if (row.consumed == octets.size() && row.fields.find("obj=") == std::string::npos)
            ExpectEveryPrefixFails(octets,
                                   [&](const uint8_t* data, uint16_t n) { return pdu->Decode(data, n); });
    }
    else
        EXPECT_EQ(Describe(*pdu),
                  [&]
                  {
                      // A refused PDU must look exactly like a new one of the same type. Comparing
                      // with a fresh object keeps the defaults of each class out of the table.
                      std::unique_ptr<CBACnetPDUBase> fresh(CreateBACnetPDU(octets[0] >> 4));
                      return Describe(*fresh);
                  }());
}

// How the expected fields follow from the octets, taking ConfirmedAllFlags, 0E 75 09 03 02 03: in
// 0E the bits 8, 4 and 2 are seg, mor and sa; 75 splits into segs=7 and apdu=5; then come invoke
// 9, sequence 3, window 2 and choice 3. When seg is 0 the sequence and window octets are absent,
// so in 00 05 07 03 the choice directly follows the invoke id. In 05 02 05 07 03 the low bits 101
// announce an extra octet, and its value 02 supplies the flags, hence sa=1.
INSTANTIATE_TEST_SUITE_P(
    Table, PDUDecode,
    testing::Values(
        DecodeRow{"ConfirmedGetAlarmSummary", "00 05 07 03", 4,
                  "confirmed seg=0 mor=0 sa=0 segs=0 apdu=5 invoke=7 seq=0 win=0 choice=3 obj=0"},
        DecodeRow{"ConfirmedGetAlarmSummaryWithBody", "00 05 07 03 00", 0, ""},
        DecodeRow{"ConfirmedGetEventInformationWithoutBody", "00 05 07 1D", 4,
                  "confirmed seg=0 mor=0 sa=0 segs=0 apdu=5 invoke=7 seq=0 win=0 choice=29 obj=0"},
        DecodeRow{"ConfirmedSegmented", "08 05 01 00 04 03", 6,
                  "confirmed seg=1 mor=0 sa=0 segs=0 apdu=5 invoke=1 seq=0 win=4 choice=3 obj=0"},
        DecodeRow{"ConfirmedAllFlags", "0E 75 09 03 02 03", 6,
                  "confirmed seg=1 mor=1 sa=1 segs=7 apdu=5 invoke=9 seq=3 win=2 choice=3 obj=0"},
        DecodeRow{"ConfirmedBit3OfOctet1Dropped", "00 0D 07 03", 4,
                  "confirmed seg=0 mor=0 sa=0 segs=0 apdu=5 invoke=7 seq=0 win=0 choice=3 obj=0"},
        DecodeRow{"ConfirmedExtendedMaxSegments", "00 F5 0F 07 03", 5,
                  "confirmed seg=0 mor=0 sa=0 segs=15 apdu=5 invoke=7 seq=0 win=0 choice=3 obj=0"},
        DecodeRow{"ConfirmedReservedBitReadAsExtendedLength", "05 02 05 07 03", 5,
                  "confirmed seg=0 mor=0 sa=1 segs=0 apdu=5 invoke=7 seq=0 win=0 choice=3 obj=0"},
        DecodeRow{"ConfirmedExtendedLengthPastTheEnd", "05 02 05 07", 0, ""},
        DecodeRow{"ConfirmedReadProperty", "00 05 07 0C 0C 00 00 00 01 19 55", 11,
                  "confirmed seg=0 mor=0 sa=0 segs=0 apdu=5 invoke=7 seq=0 win=0 choice=12 obj=1"},
        DecodeRow{"ConfirmedReadPropertyBodyFails", "00 05 07 0C 3C 00 00 00 01", 0, ""},
        DecodeRow{"ConfirmedReadPropertyWithoutBody", "00 05 07 0C", 0, ""},
        DecodeRow{"ConfirmedChoice30", "00 05 07 1E", 0, ""},
        DecodeRow{"ConfirmedThreeOctets", "00 05 07", 0, ""},
        DecodeRow{"UnconfirmedWhoIsWithoutLimits", "10 08", 2, "unconfirmed choice=8 obj=0"},
        DecodeRow{"UnconfirmedUndefinedWithoutBody", "10 09", 2, "unconfirmed choice=9 obj=0"},
        DecodeRow{"UnconfirmedUndefinedWithBody", "10 09 00", 0, ""},
        DecodeRow{"UnconfirmedOneOctet", "10", 0, ""},
        DecodeRow{"SimpleAckWriteProperty", "20 07 0F", 3, "simple invoke=7 choice=15"},
        DecodeRow{"SimpleAckTwoOctets", "20 07", 0, ""},
        DecodeRow{"SimpleAckExtendedLengthInside", "25 01 07 0F", 4, "simple invoke=7 choice=15"},
        DecodeRow{"SimpleAckExtendedLengthPastTheEnd", "25 01 07", 0, ""},
        DecodeRow{"SimpleAckFourOctetLengthPastTheEnd", "25 FF 00", 0, ""},
        DecodeRow{"ComplexAckReadProperty", "30 07 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F", 17,
                  "complex seg=0 mor=0 invoke=7 seq=0 win=0 choice=12 obj=1"},
        DecodeRow{"ComplexAckSegmented", "38 07 00 04 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F", 19,
                  "complex seg=1 mor=0 invoke=7 seq=0 win=4 choice=12 obj=1"},
        DecodeRow{"ComplexAckBodyFails", "30 07 0C 0C 00 00", 0, ""},
        DecodeRow{"ComplexAckUnknownChoice", "30 07 06 00", 0, ""},
        DecodeRow{"ComplexAckChoice15", "30 07 0F 00", 0, ""},
        DecodeRow{"ComplexAckCutBeforeChoice", "38 07 00 04", 0, ""},
        DecodeRow{"SegmentAck", "43 07 02 04", 4, "segment nak=1 srv=1 invoke=7 seq=2 win=4"},
        DecodeRow{"SegmentAckNegativeOnly", "42 07 02 04", 4, "segment nak=1 srv=0 invoke=7 seq=2 win=4"},
        DecodeRow{"SegmentAckServerOnly", "41 07 02 04", 4, "segment nak=0 srv=1 invoke=7 seq=2 win=4"},
        DecodeRow{"SegmentAckExtendedLengthPastTheEnd", "45 03 07 02", 0, ""},
        DecodeRow{"SegmentAckTwoOctetLengthPastTheEnd", "45 FE 07 02", 0, ""},
        DecodeRow{"Error", "50 07 0C 91 02 91 20", 7, "error invoke=7 choice=12 class=2 code=32"},
        DecodeRow{"ErrorCutInsideTheError", "50 07 0C 91", 0, ""},
        DecodeRow{"ErrorExtendedLengthPastTheEnd", "55 01 07 0C", 0, ""},
        DecodeRow{"Reject", "60 07 09", 3, "reject invoke=7 reason=9"},
        DecodeRow{"RejectTwoOctets", "60 07", 0, ""},
        DecodeRow{"RejectExtendedLengthPastTheEnd", "65 01 07", 0, ""},
        DecodeRow{"AbortByServer", "71 07 04", 3, "abort srv=1 invoke=7 reason=4"},
        DecodeRow{"AbortByClient", "70 07 04", 3, "abort srv=0 invoke=7 reason=4"},
        DecodeRow{"AbortTwoOctets", "70 07", 0, ""},
        DecodeRow{"AbortExtendedLengthPastTheEnd", "75 09 07", 0, ""}),
    [](const testing::TestParamInfo<DecodeRow>& info) { return info.param.name; });

// The row holds a factory instead of a PDU: gtest copies parameter values, which a unique_ptr
// member would forbid, and each test gets a new object to work on.
struct EncodeRow
{
    std::string name;
    std::function<std::unique_ptr<CBACnetPDUBase>()> make;
    std::string hex; // empty: the PDU is refused
};

void PrintTo(const EncodeRow& row, std::ostream* os)
{
    *os << row.name;
}

class PDUEncode : public testing::TestWithParam<EncodeRow>
{
};

// Known answer, and every smaller buffer refused without a write beyond it (the room is checked
// for every octet, extended forms included).
TEST_P(PDUEncode, WritesTheKnownOctetsAndChecksTheRoom)
{
    const EncodeRow& row = GetParam();
    auto pdu = row.make();
    // The size matters to the row ComplexAckWhoseAckDoesNotFit, whose body of 70 octets must stay
    // larger than this buffer. A refused row writes 0 octets, so its hex text is empty like the
    // one in the table.
    uint8_t buf[64] = {};
    const uint16_t written = pdu->Encode(buf, sizeof buf);
    EXPECT_EQ(ToHex(buf, written), row.hex);
    // Encode must not raise the valid flag. Rows that fill an abort PDU through Set lower the flag
    // themselves, since that Set raises it.
    EXPECT_FALSE(pdu->IsValid());
    // A result of 5 octets is tried with room for 1 to 4; a refused row skips the loop. The same
    // PDU is encoded again and again, so Encode may not use up or change what it holds.
    for (size_t n = 1; n < written; ++n)
    {
        // A heap block of exactly n octets puts the first octet too many outside the allocation,
        // where AddressSanitizer reports it. A larger array would hide the overrun.
        auto small = std::make_unique<uint8_t[]>(n);
        EXPECT_EQ(pdu->Encode(small.get(), static_cast<uint16_t>(n)), 0) << "buffer of " << n;
    }
    // A null buffer gives 0 even though the stated room would be enough.
    EXPECT_EQ(pdu->Encode(nullptr, sizeof buf), 0);
}

// Wraps a fill function into the factory of a row. T is named by the caller because it can't be
// deduced, while Fill is taken from the lambda. Since fill runs anew on each call, a service
// created with new inside it belongs to one PDU only; created outside, it would be shared and
// deleted twice.
template <class T, class Fill> std::function<std::unique_ptr<CBACnetPDUBase>()> Make(Fill fill)
{
    // Captured by value because the factory runs long after this call has returned; a reference to
    // the parameter would dangle by then.
    return [fill]
    {
        auto pdu = std::make_unique<T>();
        fill(*pdu);
        // The PDU is destroyed through this base pointer, so CBACnetPDUBase needs a virtual
        // destructor for the derived part to be released.
        return std::unique_ptr<CBACnetPDUBase>(std::move(pdu));
    };
}

using Confirmed = CBACnetConfirmedRequestPDU;

INSTANTIATE_TEST_SUITE_P(
    Table, PDUEncode,
    testing::Values(
        EncodeRow{"ConfirmedDefaults",
                  Make<Confirmed>(
                      [](Confirmed& p)
                      {
                          // The second octet of the result, 05, comes from the defaults: max
                          // segments 0 in the high half and max APDU 5 in the low half.
                          // Segmentation is off, so no sequence or window octet is written.
                          p.invoke_id = 7;
                          p.service_choice = 3;
                      }),
                  "00 05 07 03"},
        EncodeRow{
            "ConfirmedWithService",
            Make<Confirmed>([](Confirmed& p) { p.Set(7, 12, new StubService(Hex("0C 00 00 00 05 19 55"))); }),
            "00 05 07 0C 0C 00 00 00 05 19 55"},
        EncodeRow{"ConfirmedSegmentedMoreFollows",
                  Make<Confirmed>(
                      [](Confirmed& p)
                      {
                          // The first octet is 8 + 4 = 0C. The invoke id isn't set, so its default
                          // 1 appears as the third octet, followed by sequence 02, window 04 and
                          // choice 03.
                          p.segmented_message = 1;
                          p.more_follows = 1;
                          p.sequence_number = 2;
                          p.proposed_window_size = 4;
                          p.service_choice = 3;
                      }),
                  "0C 05 01 02 04 03"},
        EncodeRow{"ConfirmedResponseAccepted",
                  Make<Confirmed>(
                      [](Confirmed& p)
                      {
                          p.segmented_response_accepted = 1;
                          p.service_choice = 3;
                      }),
                  "02 05 01 03"},
        EncodeRow{"ConfirmedAllFlags",
                  Make<Confirmed>(
                      [](Confirmed& p)
                      {
                          // 8 + 4 + 2 gives 0E. The last three octets are the sequence number,
                          // window size and service choice, all left at their default 0 but still
                          // written because the message is segmented.
                          p.segmented_message = 1;
                          p.more_follows = 1;
                          p.segmented_response_accepted = 1;
                      }),
                  "0E 05 01 00 00 00"},
        EncodeRow{"ConfirmedExtendedMaxSegments",
                  Make<Confirmed>(
                      [](Confirmed& p)
                      {
                          // The value 15 fills the half octet with F, which announces an extra
                          // octet with the real value: F5 0F. It is also the largest value
                          // accepted; the row with 16 is refused.
                          p.max_segments_accepted = 15;
                          p.service_choice = 3;
                      }),
                  "00 F5 0F 01 03"},
        EncodeRow{"ConfirmedExtendedMaxApdu",
                  Make<Confirmed>(
                      [](Confirmed& p)
                      {
                          p.max_apdu_length_accepted = 200;
                          p.service_choice = 3;
                      }),
                  "00 05 C8 01 03"},
        EncodeRow{"ConfirmedMaxSegmentsAbove15",
                  Make<Confirmed>([](Confirmed& p) { p.max_segments_accepted = 16; }), ""},
        EncodeRow{
            "UnconfirmedWhoIs",
            Make<CBACnetUnconfirmedRequestPDU>([](CBACnetUnconfirmedRequestPDU& p) { p.service_choice = 8; }),
            "10 08"},
        EncodeRow{"SimpleAck",
                  Make<CBACnetSimpleAckPDU>(
                      [](CBACnetSimpleAckPDU& p)
                      {
                          p.original_invoke_id = 7;
                          p.service_ack_choice = 15;
                      }),
                  "20 07 0F"},
        EncodeRow{"ComplexAckSegmentedMoreFollows",
                  Make<CBACnetComplexAckPDU>(
                      [](CBACnetComplexAckPDU& p)
                      {
                          // Type 3 in the high half and 8 + 4 in the low half give 3C. The
                          // sequence number stays 0 but has its octet, and the single octet of the
                          // stub follows the choice 0E.
                          p.segmented_message = 1;
                          p.more_follows = 1;
                          p.original_invoke_id = 7;
                          p.proposed_window_size = 4;
                          p.service_ack_choice = 14;
                          // Stored directly in the public member; the PDU owns it from here and
                          // deletes it in its destructor.
                          p.service_ack = new StubService(Hex("0C"));
                      }),
                  "3C 07 00 04 0E 0C"},
        EncodeRow{"ComplexAckWithoutAck", Make<CBACnetComplexAckPDU>([](CBACnetComplexAckPDU&) {}), ""},
        EncodeRow{"ComplexAckWhoseAckDoesNotFit",
                  Make<CBACnetComplexAckPDU>([](CBACnetComplexAckPDU& p)
                                             { p.service_ack = new StubService(Octets(70, 0x55)); }),
                  ""},
        EncodeRow{"SegmentAckNegative",
                  Make<CBACnetSegmentAckPDU>(
                      [](CBACnetSegmentAckPDU& p)
                      {
                          // Negative is bit 2 and server is bit 1 of the first octet. With the
                          // server flag left at 0, the result is 42 and not 43.
                          p.negative_ack = 1;
                          p.original_invoke_id = 7;
                          p.sequence_number = 2;
                          p.actual_window_size = 4;
                      }),
                  "42 07 02 04"},
        EncodeRow{"Error",
                  Make<CBACnetErrorPDU>(
                      [](CBACnetErrorPDU& p)
                      {
                          p.original_invoke_id = 7;
                          p.error_choice = 12;
                          // Class and code are written as two enumerated values, each with the tag
                          // octet 91 (application tag 9, length 1): 91 02 for class 2 and 91 20
                          // for code 32.
                          p.error = new BACnetError(2, 32);
                      }),
                  "50 07 0C 91 02 91 20"},
        EncodeRow{"ErrorWithoutError", Make<CBACnetErrorPDU>([](CBACnetErrorPDU&) {}), ""},
        EncodeRow{"Reject",
                  Make<CBACnetRejectPDU>(
                      [](CBACnetRejectPDU& p)
                      {
                          p.original_invoke_id = 7;
                          p.reject_reason = 9;
                      }),
                  "60 07 09"},
        EncodeRow{"AbortByServer",
                  Make<CBACnetAbortPDU>(
                      [](CBACnetAbortPDU& p)
                      {
                          p.Set(1, 7, 4);
                          // Set has marked the PDU as valid, while the test expects the flag to be
                          // down after Encode, so it is lowered by hand.
                          p.valid = false;
                      }),
                  "71 07 04"},
        EncodeRow{"AbortServerValueInExtendedForm",
                  Make<CBACnetAbortPDU>(
                      [](CBACnetAbortPDU& p)
                      {
                          // Server value 1 fits in the first octet and gives 71. The value 9
                          // doesn't, so the low bits become 5 and the value moves to an octet of
                          // its own: 75 09.
                          p.Set(9, 7, 4);
                          p.valid = false;
                      }),
                  "75 09 07 04"}),
    [](const testing::TestParamInfo<EncodeRow>& info) { return info.param.name; });

// A plain TEST can share this suite name with the TEST_P above, because parameterized tests are
// registered as Table/PDUEncode and gtest sees no mix of fixture classes.
TEST(PDUEncode, RequestsRoundTripThroughDecode)
{
    Confirmed sent;
    // The fields set here differ from the defaults of a new PDU, so one that Decode skipped would
    // show up in the description. The invoke id 0x42 is printed in decimal, as 66.
    sent.segmented_message = 1;
    sent.segmented_response_accepted = 1;
    sent.max_segments_accepted = 7;
    sent.invoke_id = 0x42;
    sent.sequence_number = 3;
    sent.proposed_window_size = 8;
    sent.service_choice = 3;
    uint8_t buf[16];
    const uint16_t n = sent.Encode(buf, sizeof buf);
    Confirmed got;
    ASSERT_EQ(got.Decode(buf, n), n);
    EXPECT_EQ(Describe(got), "confirmed seg=1 mor=0 sa=1 segs=7 apdu=5 invoke=66 seq=3 win=8 choice=3 obj=0");
}

// The ReadProperty request as the request builder sends it, and back.
TEST(PDUEncode, ReadPropertyRequestKnownAnswer)
{
    // Must come from new: sent takes it over in Set below and deletes it.
    auto* request = new BACnetReadPropertyRequest();
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    ASSERT_TRUE(request->Set(&object, 85));
    Confirmed sent;
    ASSERT_TRUE(sent.Set(7, 12, request));
    uint8_t buf[32];
    const uint16_t n = sent.Encode(buf, sizeof buf);
    // After the header 00 05 07 0C comes context tag 0 with length 4 (0C) and the object
    // identifier, type 0 in the upper 10 bits and instance 1 in the lower 22. Then context tag 1
    // with length 1 (19) carries property 85, which is 0x55.
    EXPECT_EQ(ToHex(buf, n), "00 05 07 0C 0C 00 00 00 01 19 55");
    // One octet short cuts the last octet of the service body, so this checks the room within the
    // real request class and not only in the header.
    EXPECT_EQ(sent.Encode(buf, static_cast<uint16_t>(n - 1)), 0);
    Confirmed got;
    ASSERT_EQ(got.Decode(buf, n), n);
    // Decode picked the class from service choice 12. The pointer still belongs to got and must
    // not be deleted here.
    auto* decoded = dynamic_cast<BACnetReadPropertyRequest*>(got.service_request);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->objectIdentifier.instance, 1u);
}

TEST(PDUOwnership, SetTakesTheServiceAndClearDeletesIt)
{
    Confirmed pdu;
    EXPECT_FALSE(pdu.Set(7, 12, nullptr));
    // A null service is refused before anything is stored: the invoke id keeps its default 1 and
    // not the 7 that was passed.
    EXPECT_EQ(pdu.invoke_id, 1);
    EXPECT_TRUE(pdu.Set(7, 12, new StubService()));
    EXPECT_TRUE(pdu.Set(8, 12, new StubService())); // the first object is deleted
    EXPECT_EQ(pdu.invoke_id, 8);
    pdu.Clear();
    EXPECT_EQ(pdu.service_request, nullptr);
    // Clear restores the defaults, which are not all zero.
    EXPECT_EQ(pdu.max_apdu_length_accepted, 5);
    // A decode starts with Clear, so a held object is deleted before reading.
    EXPECT_TRUE(pdu.Set(7, 12, new StubService()));
    const Octets alarm = Hex("00 05 07 03");
    EXPECT_EQ(pdu.Decode(alarm.data(), 4), 4);
    EXPECT_EQ(pdu.service_request, nullptr);
    // A failed decode holds no service object afterwards.
    const Octets badBody = Hex("00 05 07 0C 0C 00 00");
    EXPECT_TRUE(pdu.Set(7, 12, new StubService()));
    // The tag 0C promises four octets of object identifier but only two follow, so the body fails
    // after the header has been read.
    EXPECT_EQ(pdu.Decode(badBody.data(), static_cast<uint16_t>(badBody.size())), 0);
    EXPECT_EQ(pdu.service_request, nullptr);
    // The same object decodes a good PDU right after a failed one, so the failure may leave no
    // state behind that hinders the next call.
    const Octets readProperty = Hex("00 05 07 0C 0C 00 00 00 01 19 55");
    EXPECT_EQ(pdu.Decode(readProperty.data(), static_cast<uint16_t>(readProperty.size())),
              readProperty.size());
    EXPECT_NE(dynamic_cast<BACnetReadPropertyRequest*>(pdu.service_request), nullptr);
    CBACnetComplexAckPDU ack;
    // The value sits between the opening tag 3E and the closing tag 3F: 44 is a REAL of four
    // octets, and 41 AC 00 00 is 21.5.
    const Octets ackOctets = Hex("30 07 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F");
    EXPECT_EQ(ack.Decode(ackOctets.data(), static_cast<uint16_t>(ackOctets.size())), ackOctets.size());
    EXPECT_NE(dynamic_cast<BACnetReadPropertyAck*>(ack.service_ack), nullptr);
    // ReadPropertyMultiple is answered with the conditional acknowledgement class.
    const Octets rpmAck = Hex("30 07 0E 0C 00 00 00 01 1E 29 55 4E 44 41 AC 00 00 4F 1F");
    // The object still holds the acknowledgement of the decode before, so this call must release
    // it too. Choice 0E, not the content, decides which class is created.
    EXPECT_EQ(ack.Decode(rpmAck.data(), static_cast<uint16_t>(rpmAck.size())), rpmAck.size());
    EXPECT_NE(dynamic_cast<BACnetReadPropertyConditionalAck*>(ack.service_ack), nullptr);
    // The destructors of the other owners delete what they hold (the leak checker watches).
    CBACnetUnconfirmedRequestPDU unconfirmed;
    // Assigned directly and followed by no Clear or Decode, so only the destructor can free it.
    // The same goes for the complex acknowledgement below.
    unconfirmed.service_request = new StubService();
    CBACnetComplexAckPDU complex;
    complex.service_ack = new StubService();
}

TEST(PDUState, ClearGivesTheDefaultsAndType)
{
    CBACnetAbortPDU abort;
    EXPECT_TRUE(abort.Set(1, 7, 4));
    EXPECT_TRUE(abort.IsValid());
    abort.Clear();
    EXPECT_FALSE(abort.IsValid());
    EXPECT_EQ(Describe(abort), "abort srv=0 invoke=0 reason=0");
    // The type belongs to the class and survives Clear, unlike the fields.
    EXPECT_EQ(abort.GetPDUType(), 7);

    CBACnetRejectPDU reject, source;
    EXPECT_FALSE(reject.Assign(nullptr));
    const Octets octets = Hex("60 07 09");
    source.Decode(octets.data(), 3);
    EXPECT_TRUE(reject.Assign(&source));
    EXPECT_TRUE(reject.IsValid());
    EXPECT_EQ(reject.reject_reason, 0); // only the flag is copied

    CBACnetErrorPDU error;
    // An error object is held before the decode, so a failed decode must drop the old object as
    // well as create no new one. The cut data ends after tag 91, before the value it announces.
    error.error = new BACnetError(2, 32);
    const Octets cut = Hex("50 07 0C 91");
    EXPECT_EQ(error.Decode(cut.data(), 4), 0);
    EXPECT_EQ(error.error, nullptr);

    const uint8_t type[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (uint8_t t : type)
    {
        std::unique_ptr<CBACnetPDUBase> pdu(CreateBACnetPDU(t));
        ASSERT_NE(pdu, nullptr);
        EXPECT_EQ(pdu->GetPDUType(), t);
        EXPECT_FALSE(pdu->IsValid());
    }
    // The type field of an octet can reach 15, but only 0 to 7 have a class. The two ends of the
    // remaining range give null, so a caller must check the pointer before using it.
    EXPECT_EQ(CreateBACnetPDU(8), nullptr);
    EXPECT_EQ(CreateBACnetPDU(15), nullptr);
}

TEST(PDUXml, ElementsOfValidPDUs)
{
    CBACnetSimpleAckPDU simple;
    const Octets simpleOctets = Hex("20 07 0F");
    simple.Decode(simpleOctets.data(), 3);
    // Values are written as two hex digits, so choice 15 is 0F. A null name writes the bare PDU
    // element, while a given name adds an outer element around it.
    EXPECT_EQ(PDUXml(simple, nullptr), "<simple_ack_pdu original_invoke_id='07' service_ack_choice='0F' />");
    EXPECT_EQ(PDUXml(simple, "answer"),
              "<answer><simple_ack_pdu original_invoke_id='07' service_ack_choice='0F' /></answer>");

    CBACnetRejectPDU reject;
    const Octets rejectOctets = Hex("60 07 09");
    reject.Decode(rejectOctets.data(), 3);
    EXPECT_EQ(PDUXml(reject, nullptr), "<reject_pdu original_invoke_id='07' reject_reason='09' />");

    CBACnetAbortPDU abort;
    abort.Set(1, 7, 4);
    EXPECT_EQ(PDUXml(abort, nullptr), "<abort_pdu server='01' original_invoke_id='07' abort_reason='04' />");

    CBACnetSegmentAckPDU segment;
    const Octets segmentOctets = Hex("43 07 02 04");
    segment.Decode(segmentOctets.data(), 4);
    // The two flags are written with one digit, the other attributes with two.
    EXPECT_EQ(PDUXml(segment, nullptr),
              "<segment_ack_pdu negative_ack='1' server='1' original_invoke_id='07' "
              "sequence_number='02' actual_window_size='04' />");

    CBACnetComplexAckPDU complex;
    complex.original_invoke_id = 7;
    complex.service_ack_choice = 12;
    complex.service_ack = new StubService();
    // The members were filled by hand, which doesn't raise the flag, and without it only an empty
    // element would be written. This class writes its attributes in decimal: choice 12 is '12'
    // here, where the confirmed request writes '0C'.
    complex.valid = true;
    EXPECT_EQ(
        PDUXml(complex, nullptr),
        "<complex_ack_pdu segmented_message='0' more_follows='0' original_invoke_id='7' sequence_number='0' "
        "proposed_window_size='0' service_ack_choice='12' ><stub/></complex_ack_pdu>");

    CBACnetErrorPDU error;
    const Octets errorOctets = Hex("50 07 0C 91 02 91 20");
    error.Decode(errorOctets.data(), 7);
    const std::string errorXml = PDUXml(error, nullptr);
    // rfind with position 0 tests only the start of the text, so the content of the error element
    // is left open.
    EXPECT_EQ(errorXml.rfind("<error_pdu original_invoke_id='07' error_choice='0C'><error>", 0), 0u)
        << errorXml;
    // 20 is the length of the two closing tags, 8 + 12 characters. A text shorter than that would
    // make the subtraction wrap and substr throw.
    EXPECT_EQ(errorXml.substr(errorXml.size() - 20), "</error></error_pdu>");

    CBACnetUnconfirmedRequestPDU whoIs;
    const Octets whoIsOctets = Hex("10 08");
    whoIs.Decode(whoIsOctets.data(), 2);
    // A Who-Is without limits decodes with no service object, so the stub is added afterwards; the
    // valid flag from the decode stays up. This class puts the service into an element of its own,
    // unlike the confirmed request below.
    whoIs.service_request = new StubService();
    EXPECT_EQ(PDUXml(whoIs, nullptr), "<unconfirmed_request_pdu service_choice='08' ><service_request><stub/>"
                                      "</service_request></unconfirmed_request_pdu>");

    Confirmed confirmed;
    confirmed.Set(7, 12, new StubService());
    // Set of a confirmed request stores the service but doesn't mark the PDU as valid, unlike Set
    // of the abort PDU.
    confirmed.valid = true;
    EXPECT_EQ(PDUXml(confirmed, nullptr),
              "<confirmed_request_pdu segmented_message='0' more_follows='0' segmented_response_accepted='0' "
              "max_segments_accepted='00' max_apdu_length_accepted='05' invoke_id='07' sequence_number='00' "
              "proposed_window_size='00' service_choice='0C'><stub/></confirmed_request_pdu>");
}

TEST(PDUXml, InvalidPDUsWriteTheEmptyElement)
{
    CBACnetAbortPDU abort;
    // For an invalid PDU a given name replaces the element name instead of wrapping it; without a
    // name the element of the class itself is written empty.
    EXPECT_EQ(PDUXml(abort, "abort"), "<abort/>");
    Confirmed confirmed;
    EXPECT_EQ(PDUXml(confirmed, nullptr), "<confirmed_request_pdu/>");
    EXPECT_EQ(confirmed.ToXML(nullptr, 100, nullptr), 0);
}

// A dump that does not fit gives 0 and writes nothing beyond the buffer.
TEST(PDUXml, DumpIsBoundedByTheBuffer)
{
    Confirmed confirmed;
    confirmed.Set(7, 12, new StubService());
    confirmed.valid = true;
    const std::string whole = PDUXml(confirmed, "request");
    // With an empty reference text the loop below would run once and prove nothing.
    ASSERT_FALSE(whole.empty());
    // The last round gives one character more than the text, the room for the terminating zero. A
    // buffer of exactly the text length must still be refused.
    for (size_t len = 1; len <= whole.size() + 1; ++len)
    {
        // Allocated at exactly len characters, so AddressSanitizer notices a write past the end at
        // every length.
        auto buf = std::make_unique<char[]>(len);
        const int n = confirmed.ToXML(buf.get(), static_cast<int>(len), "request");
        if (len <= whole.size())
            EXPECT_EQ(n, 0) << "buffer of " << len;
        else
            EXPECT_EQ(std::string(buf.get(), static_cast<size_t>(n)), whole);
    }
}

} // namespace
