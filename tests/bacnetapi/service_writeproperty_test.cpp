// WriteProperty request, property value record and WritePropertyMultiple: known vectors, full property
// numbers, list walks and their limits, dumps.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetWriteProperty.h"
#include "bacnetapi/BACnetWritePropertyMultiple.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Encodes, decodes and dumps the three layers of writing properties: a single WriteProperty
// request, the property value record, and WritePropertyMultiple, whose access specifications each
// hold an object and a list of such records. The layers number their context tags differently, so
// a record inside a list is not interchangeable with the body of a single request. Vectors are
// built up from the smallest piece, and each test compares the returned octet count with the
// length expected. The tests also pin down how each layer treats leftover octets and lists that
// exceed its limit.
constexpr const char* kWriteReal = "0C 00 80 00 01 19 55 3E 44 3F 80 00 00 3F 49 08";

// Builds a complete request for object type 2, instance 1, with array index 3, priority 8 and the
// REAL 1.0. The request outlives the local objects it was set from, so its members must not depend
// on them. The REAL is passed as a raw pointer and not deleted here. A failed Set is reported with
// EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
BACnetWritePropertyRequest WriteRequest(uint32_t property)
{
    const BACnetPrimitiveObjectIdentifier object(2, 1);
    const BACnetPrimitiveENUM propertyId(property);
    const BACnetPrimitiveUINT index(3);
    const BACnetPrimitiveUINT priority(8);
    const BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(1.0f), kAppTagReal);
    BACnetWritePropertyRequest request;
    EXPECT_TRUE(request.Set(&object, &propertyId, &index, &priority, &value));
    return request;
}

TEST(WritePropertyRequest, EncodesKnownVector)
{
    BACnetWritePropertyRequest request = WriteRequest(85);
    EXPECT_TRUE(request.IsValid());
    // The array index is the 29 03 between the property and the value. The value lies between 3E
    // and 3F, and the priority follows as 49 08.
    EXPECT_EQ(EncodeHex(request), "0C 00 80 00 01 19 55 29 03 3E 44 3F 80 00 00 3F 49 08");
    // Resetting the index removes its two octets and nothing else, which turns the 18 octets into
    // the 16 of kWriteReal.
    request.property_array_index.Reset();
    EXPECT_EQ(EncodeHex(request), kWriteReal);
    ExpectShortBuffersRefused(request, 16);
    request.priority.Reset();
    EXPECT_EQ(EncodeHex(request), "") << "the priority is always written";

    BACnetWritePropertyRequest empty;
    empty.object_identifier.Set(2, 1);
    empty.priority.Set(8);
    EXPECT_EQ(EncodeHex(empty), "") << "an empty value fails";
}

TEST(WritePropertyRequest, PropertyKeepsItsWholeNumber)
{
    BACnetWritePropertyRequest request = WriteRequest(300);
    request.property_array_index.Reset();
    // Property 300 = 0x012C takes the three octets 1A 01 2C in place of 19 55, so the message
    // grows from 16 to 17.
    const std::string hex = "0C 00 80 00 01 1A 01 2C 3E 44 3F 80 00 00 3F 49 08";
    EXPECT_EQ(EncodeHex(request), hex);
    BACnetWritePropertyRequest decoded;
    ASSERT_EQ(DecodeHex(decoded, hex), 17);
    EXPECT_EQ(decoded.property_identifier.value, 300u);
}

TEST(WritePropertyRequest, DecodeWalk)
{
    BACnetWritePropertyRequest request;
    EXPECT_EQ(DecodeHex(request, kWriteReal), 16);
    EXPECT_TRUE(request.IsValid());
    EXPECT_EQ(request.object_identifier.objectType, 2u);
    EXPECT_EQ(request.property_identifier.value, 85u);
    EXPECT_FALSE(request.property_array_index.IsValid());
    ASSERT_NE(request.property_value.GetPrimitiveREAL(0), nullptr);
    EXPECT_FLOAT_EQ(request.property_value.GetPrimitiveREAL(0)->value, 1.0f);
    EXPECT_EQ(request.priority.value, 8u);
    EXPECT_EQ(EncodeHex(request), kWriteReal);
    BACnetWritePropertyRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), kWriteReal);

    // This leniency covers exactly one octet. The count of 16 out of 17 is the caller's sign that
    // something was left.
    EXPECT_EQ(DecodeHex(request, std::string(kWriteReal) + " 00"), 16) << "a last single octet stays unread";
    // Two further octets are read as a member, and context tag 5 is not one of this request, so
    // everything fails.
    EXPECT_EQ(DecodeHex(request, std::string(kWriteReal) + " 59 01"), 0);
    EXPECT_EQ(DecodeHex(request, "C4 00 80 00 01 19 55"), 0);
    // The request was valid from the decodes before, so this shows that a failed decode takes the
    // state back.
    EXPECT_FALSE(request.IsValid());
    EXPECT_EQ(DecodeHex(request, "0C 00 80 00 01 1A 01"), 0) << "property cut short";
    // The allowance of one octet is for the prefix of 15: it ends in 49, the priority tag without
    // its content, and a decoder may take 14 octets and leave that one.
    ExpectPrefixesBounded<BACnetWritePropertyRequest>(kWriteReal, 1);
}

TEST(WritePropertyRequest, SetRefusesAndDumpsAllMembers)
{
    const BACnetPrimitiveObjectIdentifier object(2, 1);
    const BACnetPrimitiveENUM propertyId(85);
    // Serves as both the array index and the priority in the calls below.
    const BACnetPrimitiveUINT number(8);
    const BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(1.0f), kAppTagReal);
    BACnetWritePropertyRequest request;
    EXPECT_FALSE(request.Set(nullptr, &propertyId, &number, &number, &value));
    EXPECT_FALSE(request.Set(&object, &propertyId, &number, &number, nullptr));
    BACnetPrimitiveObjectIdentifier tooLarge;
    // The type is written straight into the field, so Set has to check the range itself; ten bits
    // end at 1023.
    tooLarge.objectType = 1024;
    EXPECT_FALSE(request.Set(&tooLarge, &propertyId, &number, &number, &value));
    EXPECT_FALSE(request.IsValid());

    ASSERT_EQ(DecodeHex(request, kWriteReal), 16);
    const std::string xml = Xml(request, nullptr);
    EXPECT_EQ(xml.rfind("<write_property_request><object_identifier>", 0), 0u) << xml;
    // An absent array index still appears as an empty element here, whereas a property value
    // leaves it out of its dump.
    EXPECT_NE(xml.find("<property_array_index/><property_value>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<priority><primitive_uint>8</primitive_uint></priority></write_property_request>"),
              std::string::npos)
        << xml;
    ExpectDumpBounded(request, "service");
}

// The record numbers its tags from 0: 09 55 is the property, 2E to 2F enclose the value and 39 08
// is the priority, 2 + 7 + 2 = 11 octets. An index would be context tag 1.
constexpr const char* kPropertyValue = "09 55 2E 44 3F 80 00 00 2F 39 08";

TEST(PropertyValue, EncodesAndDecodesOneOfAList)
{
    BACnetPropertyValue value;
    value.property_identifier.Set(85);
    value.value.Set(new BACnetPrimitiveREAL(1.0f), 0);
    value.priority.Set(8);
    EXPECT_EQ(EncodeHex(value), kPropertyValue);
    ExpectShortBuffersRefused(value, 11);

    // Two records and the closing tag of a surrounding list make 23 octets. A record has no end
    // mark of its own, so the first has to stop at the next property tag 09 and the second at 1F,
    // which is left for the list.
    const Octets list = Hex(std::string(kPropertyValue) + " " + kPropertyValue + " 1F");
    BACnetPropertyValue first;
    EXPECT_EQ(first.Decode(list.data(), static_cast<uint16_t>(list.size())), 11);
    BACnetPropertyValue second;
    EXPECT_EQ(second.Decode(list.data() + 11, static_cast<uint16_t>(list.size() - 11)), 11);
    EXPECT_EQ(second.priority.value, 8u);
    EXPECT_TRUE(second.IsValid());

    BACnetPropertyValue big;
    // With index 2 as 19 02 and no priority the record takes 3 + 2 + 4 = 9 octets.
    EXPECT_EQ(DecodeHex(big, "0A 01 2C 19 02 2E 21 01 2F"), 9);
    EXPECT_EQ(big.property_identifier.value, 300u);
    EXPECT_EQ(big.property_array_index.value, 2u);
    EXPECT_EQ(EncodeHex(big), "0A 01 2C 19 02 2E 21 01 2F");

    EXPECT_EQ(DecodeHex(big, "1F"), 0) << "nothing before the closing tag";
    EXPECT_FALSE(big.IsValid());
    // Context tag 4 is unknown to the record, and the 21 in the next case is an application tag
    // outside a value. Neither ends the record quietly; both fail it.
    EXPECT_EQ(DecodeHex(big, "09 55 49 01"), 0);
    EXPECT_EQ(DecodeHex(big, "09 55 21 01"), 0);
    // No leftover is allowed here: a prefix that ends in 39, the bare priority tag, must fail and
    // not be taken as a record without priority.
    ExpectPrefixesBounded<BACnetPropertyValue>(kPropertyValue);
}

TEST(PropertyValue, DumpsOptionalMembersWhenPresent)
{
    BACnetPropertyValue value;
    ASSERT_EQ(DecodeHex(value, "09 55 2E 44 3F 80 00 00 2F"), 9);
    const std::string xml = Xml(value, nullptr);
    EXPECT_EQ(xml.rfind("<property_value><property_identifier>", 0), 0u) << xml;
    // The record has neither a priority nor an index, and the dump must not even hold empty
    // elements for them.
    EXPECT_EQ(xml.find("priority"), std::string::npos);
    EXPECT_EQ(xml.find("property_array_index"), std::string::npos);
    EXPECT_NE(xml.find("<value>"), std::string::npos);
    ExpectDumpBounded(value, "x");

    BACnetPropertyValue copy;
    EXPECT_TRUE(copy.Assign(&value));
    EXPECT_EQ(Xml(copy, nullptr), xml);
}

constexpr const char* kWriteAccess = "0C 00 00 00 01 1E 09 55 2E 44 3F 80 00 00 2F 1F";

// Each record takes 6 octets, so ten make 5 + 1 + 60 + 1 = 67. The repeated property 85 does not
// matter, since records are counted and not merged.
std::string AccessWithValues(int values)
{
    std::string hex = "0C 00 00 00 01 1E";
    for (int i = 0; i < values; ++i)
        hex += " 09 55 2E 21 01 2F";
    return hex + " 1F";
}

TEST(WriteAccessSpecification, EncodesAndDecodes)
{
    BACnetWriteAccessSpecification access;
    EXPECT_EQ(DecodeHex(access, kWriteAccess), 16);
    EXPECT_TRUE(access.IsValid());
    EXPECT_EQ(access.count, 1);
    EXPECT_TRUE(access.object_identifier.IsValid());
    EXPECT_EQ(EncodeHex(access), kWriteAccess);
    ExpectShortBuffersRefused(access, 16);
    // The closing 1F is the last octet and the list cannot end without it, so here no prefix is a
    // message of its own.
    ExpectEveryPrefixFails<BACnetWriteAccessSpecification>(Hex(kWriteAccess));

    EXPECT_EQ(DecodeHex(access, "1E 09 55 2E 44 3F 80 00 00 2F 1F"), 11) << "the object may be missing";
    EXPECT_EQ(access.count, 1);
    // The identifier from the decode before must be gone, or the values would seem to belong to
    // the old object.
    EXPECT_FALSE(access.object_identifier.IsValid());

    const std::string ten = AccessWithValues(10);
    EXPECT_EQ(DecodeHex(access, ten), Hex(ten).size());
    EXPECT_EQ(access.count, 10);
    // An eleventh record fails the specification as a whole.
    EXPECT_EQ(DecodeHex(access, AccessWithValues(11)), 0);
    EXPECT_EQ(DecodeHex(access, "0C 00 00 00 01 1E 09 55 2E 21 01 2F"), 0) << "list not closed";
    EXPECT_EQ(DecodeHex(access, "0C 00 00 00 01 09 55"), 0) << "list not opened";
}

TEST(WritePropertyMultipleRequest, DecodesSpecificationsBackToBack)
{
    const std::string two = std::string(kWriteAccess) + " " + kWriteAccess;
    BACnetWritePropertyMultipleRequest request;
    EXPECT_EQ(DecodeHex(request, two), 32);
    EXPECT_EQ(request.count, 2);
    EXPECT_EQ(EncodeHex(request), two);
    const std::string xml = Xml(request, nullptr);
    size_t lists = 0;
    // Each specification gets its own list element, so the openings are counted; starting again at
    // at + 1 keeps the search from finding the same one twice.
    for (size_t at = xml.find("<list_of_properties><write_access_specification>"); at != std::string::npos;
         at = xml.find("<list_of_properties><write_access_specification>", at + 1))
        ++lists;
    EXPECT_EQ(lists, 2u) << xml;
    ExpectDumpBounded(request, "service");

    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += std::string(i == 0 ? "" : " ") + kWriteAccess;
    // Eleven specifications are 176 octets and ten are taken. Unlike too many records in one
    // specification, this is no failure, so a caller has to compare the count with the length to
    // notice the rest.
    EXPECT_EQ(DecodeHex(request, eleven), 160) << "an eleventh specification stays unread";
    EXPECT_EQ(request.count, 10);

    BACnetWritePropertyMultipleRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(copy.count, 10);

    BACnetWritePropertyMultipleRequest empty;
    EXPECT_EQ(EncodeHex(empty), "");
    EXPECT_EQ(DecodeHex(empty, "F8"), 0);
    // A lone octet after a whole specification fails the request, whereas a single WriteProperty
    // request leaves such an octet unread.
    EXPECT_EQ(DecodeHex(empty, std::string(kWriteAccess) + " 0C"), 0);
}

} // namespace
