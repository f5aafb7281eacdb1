// Who-Is, I-Am, Who-Has and I-Have parameters: known vectors, decode walks, bounds and dumps.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetDiscoveryServices.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// ---- Who-Is ----

TEST(WhoIsTest, SetChecksTheDeviceRange)
{
    BACnetWhoIsRequest whoIs;
    // 4194303 is 2^22 - 1, the largest instance that fits in the 22 bits of an object identifier.
    EXPECT_TRUE(whoIs.Set(0, 4194303));
    EXPECT_TRUE(whoIs.IsValid());
    EXPECT_FALSE(whoIs.Set(4194304, 5));
    EXPECT_FALSE(whoIs.Set(5, 4194304));
    // Both refused calls must leave the earlier range whole, including the limit that was
    // acceptable in itself.
    EXPECT_EQ(whoIs.device_instance_range_low_limit.value, 0u);
    EXPECT_EQ(whoIs.device_instance_range_high_limit.value, 4194303u);
    // Each limit is checked on its own, not their order, so a low limit above the high one is
    // accepted.
    EXPECT_TRUE(whoIs.Set(20, 10));
}

TEST(WhoIsTest, EncodesAndDecodesTheRange)
{
    BACnetWhoIsRequest whoIs;
    whoIs.Set(10, 20);
    // 09 is context tag 0 with one content octet, 0A is 10; 19 is context tag 1, 14 is 20.
    EXPECT_EQ(EncodeHex(whoIs), "09 0A 19 14");
    // Four octets are needed. With room for three the result is nothing at all, not the first
    // limit alone.
    EXPECT_EQ(EncodeHex(whoIs, 3), "");
    EXPECT_EQ(whoIs.Encode(nullptr, 10), 0);

    BACnetWhoIsRequest onlyHigh;
    onlyHigh.device_instance_range_high_limit.Set(20);
    EXPECT_EQ(EncodeHex(onlyHigh), "19 14");
    BACnetWhoIsRequest onlyLow;
    onlyLow.device_instance_range_low_limit.Set(20);
    EXPECT_EQ(EncodeHex(onlyLow), "") << "the high limit must hold a value";

    BACnetWhoIsRequest decoded;
    EXPECT_EQ(DecodeHex(decoded, "09 0A 19 14"), 4);
    EXPECT_TRUE(decoded.IsValid());
    EXPECT_EQ(decoded.device_instance_range_low_limit.value, 10u);
    EXPECT_EQ(decoded.device_instance_range_high_limit.value, 20u);
    // The limits are told apart by tag number, not by position, so the reversed order gives the
    // same range.
    EXPECT_EQ(DecodeHex(decoded, "19 14 09 0A"), 4);
    EXPECT_EQ(decoded.device_instance_range_low_limit.value, 10u);
    EXPECT_EQ(decoded.device_instance_range_high_limit.value, 20u);
    // The low three bits of the tag octet give the length: 0A takes two octets, 10 00 = 4096, and
    // 1B takes three, 3F FF FF = 4194303.
    EXPECT_EQ(DecodeHex(decoded, "0A 10 00 1B 3F FF FF"), 7);
    EXPECT_EQ(decoded.device_instance_range_low_limit.value, 4096u);
    EXPECT_EQ(decoded.device_instance_range_high_limit.value, 4194303u);
}

struct DecodeRow
{
    const char* name;
    const char* hex;
    uint16_t consumed; // 0: fails
};

void PrintTo(const DecodeRow& row, std::ostream* os)
{
    *os << row.name;
}

class WhoIsDecodeTest : public testing::TestWithParam<DecodeRow>
{
};

TEST_P(WhoIsDecodeTest, StaysWithinLength)
{
    BACnetWhoIsRequest whoIs;
    EXPECT_EQ(DecodeHex(whoIs, GetParam().hex), GetParam().consumed);
    // Validity follows the return value: a failed decode must leave the request invalid.
    EXPECT_EQ(whoIs.IsValid(), GetParam().consumed != 0);
}

// Tags that are passed over count in the result: 2E adds one octet to the four of the range, while
// F8 20 is one header of two octets, so 09 0A F8 20 gives 4. In 0D 10 00 00 the length code 5
// moves the length to the next octet, which announces 16 octets where two follow.
INSTANTIATE_TEST_SUITE_P(
    Parameters, WhoIsDecodeTest,
    testing::Values(DecodeRow{"Range", "09 0A 19 14", 4}, DecodeRow{"ApplicationUnsigned", "21 05", 0},
                    DecodeRow{"SingleOctet", "09", 0}, DecodeRow{"OpeningTagPassedOver", "09 0A 19 14 2E", 5},
                    // Cut short: a limit whose content, or a tag whose second octet, did not arrive.
                    DecodeRow{"LowLimitContentCut", "0A 10", 0},
                    DecodeRow{"HighLimitCut", "09 0A 1B 3F FF", 0},
                    DecodeRow{"ExtendedTagNumberCut", "09 0A F8", 0},
                    DecodeRow{"ExtendedTagPassedOver", "09 0A F8 20", 4},
                    DecodeRow{"LimitLengthBeyondEnd", "0D 10 00 00", 0}),
    [](const testing::TestParamInfo<DecodeRow>& info) { return info.param.name; });

TEST(WhoIsTest, DumpsBothLimitsAlways)
{
    BACnetWhoIsRequest whoIs;
    // A request that is not valid dumps as an empty element under the given name.
    EXPECT_EQ(Xml(whoIs, "x"), "<x/>");
    ASSERT_EQ(DecodeHex(whoIs, "19 14"), 2);
    // With a null name the type's own element name is used. The low limit never arrived, yet its
    // empty element is still written.
    EXPECT_EQ(Xml(whoIs, nullptr), "<who_is_request><device_instance_range_low_limit/>"
                                   "<device_instance_range_high_limit><primitive_uint>20</primitive_uint>"
                                   "</device_instance_range_high_limit></who_is_request>");
    ExpectDumpBounded(whoIs, "service");
}

// ---- I-Am ----

constexpr const char* kIAm1234 = "C4 02 00 04 D2 22 05 C4 91 03 22 03 E7";

TEST(IAmTest, EncodesAndDecodesKnownVector)
{
    BACnetIAmRequest iAm;
    ASSERT_TRUE(iAm.i_am_device_identifier.Set(8, 1234));
    iAm.max_apdu_length_accepted.Set(1476);
    iAm.segmentation_supported.Set(3);
    iAm.vendor_id.Set(999);
    // The identifier packs the type above 22 bits of instance: 8 shifted by 22 is 02 00 00 00,
    // plus 1234 = 04 D2. Then follow 1476 = 05 C4, the enumerated 3 and 999 = 03 E7, 13 octets
    // together.
    EXPECT_EQ(EncodeHex(iAm), kIAm1234);
    EXPECT_EQ(EncodeHex(iAm, 12), "");
    // Filling the members and encoding them does not make the request valid; the successful decode
    // below does.
    EXPECT_FALSE(iAm.IsValid());

    BACnetIAmRequest decoded;
    EXPECT_EQ(DecodeHex(decoded, kIAm1234), 13);
    EXPECT_TRUE(decoded.IsValid());
    EXPECT_EQ(decoded.i_am_device_identifier.objectType, 8u);
    EXPECT_EQ(decoded.i_am_device_identifier.instance, 1234u);
    EXPECT_EQ(decoded.max_apdu_length_accepted.value, 1476u);
    EXPECT_EQ(decoded.segmentation_supported.value, 3u);
    EXPECT_EQ(decoded.vendor_id.value, 999u);
    EXPECT_EQ(EncodeHex(decoded), kIAm1234);
    ExpectPrefixesBounded<BACnetIAmRequest>(kIAm1234);

    BACnetIAmRequest copy;
    EXPECT_TRUE(copy.Assign(&decoded));
    EXPECT_EQ(copy.vendor_id.value, 999u);
    // Assign carries the valid state over along with the members.
    EXPECT_TRUE(copy.IsValid());
    EXPECT_FALSE(copy.Assign(nullptr));

    BACnetIAmRequest missing;
    missing.i_am_device_identifier.Set(8, 1);
    // A request with members missing encodes to nothing rather than to a partial parameter list.
    EXPECT_EQ(EncodeHex(missing), "");
}

TEST(IAmTest, PassesOverOtherApplicationTagsOnly)
{
    BACnetIAmRequest iAm;
    // 10 is an application tag without content octets, so passing over it adds one to the 13.
    EXPECT_EQ(DecodeHex(iAm, std::string(kIAm1234) + " 10"), 14);
    EXPECT_EQ(iAm.vendor_id.value, 999u);
    // 0C is a context tag. It fails the whole decode, although the four parameters before it were
    // complete.
    EXPECT_EQ(DecodeHex(iAm, std::string(kIAm1234) + " 0C"), 0);
    EXPECT_FALSE(iAm.IsValid());
    EXPECT_EQ(DecodeHex(iAm, "C4 02 00 04"), 0);
    // Unsigned values are assigned by order: the first goes to the APDU length, the second to the
    // vendor, and the third replaces 999 with 7.
    EXPECT_EQ(DecodeHex(iAm, "22 05 C4 22 03 E7 21 07"), 8) << "later Unsigned values overwrite the vendor";
    EXPECT_EQ(iAm.max_apdu_length_accepted.value, 1476u);
    EXPECT_EQ(iAm.vendor_id.value, 7u);
    // A missing identifier does not fail the decode, and none may remain from an earlier decode
    // into the same object.
    EXPECT_FALSE(iAm.i_am_device_identifier.IsValid());
}

TEST(IAmTest, Dumps)
{
    BACnetIAmRequest iAm;
    ASSERT_EQ(DecodeHex(iAm, kIAm1234), 13);
    const std::string xml = Xml(iAm, "service");
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(xml.rfind("<service><i_am_request><i_am_device_identifier>", 0), 0u) << xml;
    EXPECT_NE(
        xml.find("<vendor_id><primitive_uint>999</primitive_uint></vendor_id></i_am_request></service>"),
        std::string::npos)
        << xml;
    ExpectDumpBounded(iAm, "service");
}

// ---- Who-Has ----

TEST(WhoHasTest, EncodesOneObjectChoice)
{
    BACnetWhoHasRequest byName;
    byName.object_name.Set("Zone", 4);
    // 3D is context tag 3 with the length in the next octet. The 5 counts the character set octet
    // 00 and the four letters.
    EXPECT_EQ(EncodeHex(byName), "3D 05 00 5A 6F 6E 65");

    BACnetWhoHasRequest none;
    none.device_instance_range_low_limit.Set(1);
    none.device_instance_range_high_limit.Set(9);
    EXPECT_EQ(EncodeHex(none), "09 01 19 09") << "the range alone";
    BACnetWhoHasRequest empty;
    EXPECT_EQ(EncodeHex(empty), "");

    BACnetWhoHasRequest byId;
    byId.device_instance_range_low_limit.Set(1);
    byId.device_instance_range_high_limit.Set(9);
    byId.object_identifier.Set(0, 5);
    byId.object_name.Set("Zone", 4);
    const std::string hex = EncodeHex(byId);
    // With both choices filled in, the identifier is written under tag 2 and the name is left out.
    EXPECT_EQ(hex, "09 01 19 09 2C 00 00 00 05");

    BACnetWhoHasRequest decoded;
    EXPECT_EQ(DecodeHex(decoded, hex), 9);
    EXPECT_EQ(decoded.object_identifier.instance, 5u);
    EXPECT_FALSE(decoded.object_name.IsValid());
    EXPECT_EQ(DecodeHex(decoded, "3D 05 00 5A 6F 6E 65"), 7);
    EXPECT_STREQ(decoded.object_name.text, "Zone");
}

TEST(WhoHasTest, DecodeWalk)
{
    BACnetWhoHasRequest whoHas;
    // Who-Is refuses a range limit followed by a lone F8, but here the decode succeeds with the 4
    // octets before it.
    EXPECT_EQ(DecodeHex(whoHas, "09 01 19 09 F8"), 4) << "a header cut short ends the parameters";
    EXPECT_TRUE(whoHas.IsValid());
    EXPECT_EQ(Xml(whoHas, "x"), "") << "range without object dumps nothing";
    // An application tag, and below it context tag 4, each fail the decode instead of being passed
    // over.
    EXPECT_EQ(DecodeHex(whoHas, "09 01 21 09"), 0);
    EXPECT_EQ(DecodeHex(whoHas, "49 01"), 0);
    EXPECT_EQ(DecodeHex(whoHas, "2C 00 00 00"), 0);
    EXPECT_EQ(whoHas.Decode(nullptr, 3), 0);
}

// ---- I-Have ----

TEST(IHaveTest, EncodesAndDecodes)
{
    BACnetIHaveRequest iHave;
    iHave.device_identifier.Set(8, 1);
    iHave.object_identifier.Set(0, 2);
    iHave.object_name.Set("AI", 2);
    const std::string hex = EncodeHex(iHave);
    // Two identifiers of 5 octets and a name of 4 make 14. In 73 the length 3 covers the character
    // set octet and two letters.
    EXPECT_EQ(hex, "C4 02 00 00 01 C4 00 00 00 02 73 00 41 49");

    BACnetIHaveRequest decoded;
    EXPECT_EQ(DecodeHex(decoded, hex), 14);
    EXPECT_EQ(decoded.device_identifier.instance, 1u);
    EXPECT_EQ(decoded.object_identifier.instance, 2u);
    EXPECT_STREQ(decoded.object_name.text, "AI");
    ExpectPrefixesBounded<BACnetIHaveRequest>(hex);
    ExpectDumpBounded(decoded, "service");

    // The content-free application tag 10 between the identifiers is passed over and counted,
    // giving 15.
    EXPECT_EQ(DecodeHex(decoded, "C4 02 00 00 01 10 C4 00 00 00 02 73 00 41 49"), 15);
    EXPECT_EQ(decoded.object_identifier.instance, 2u);
    // The first identifier fills the device and the second the object; a third replaces the
    // object. The decode succeeds without a name.
    EXPECT_EQ(DecodeHex(decoded, "C4 02 00 00 01 C4 00 00 00 02 C4 00 00 00 03"), 15);
    EXPECT_EQ(decoded.device_identifier.instance, 1u);
    EXPECT_EQ(decoded.object_identifier.instance, 3u);
    EXPECT_EQ(DecodeHex(decoded, "C4 02 00 00 01 0C"), 0);

    BACnetIHaveRequest copy;
    // The source was filled by hand, not decoded, and Assign still copies it.
    EXPECT_TRUE(copy.Assign(&iHave));
    EXPECT_STREQ(copy.object_name.text, "AI");
}

} // namespace
