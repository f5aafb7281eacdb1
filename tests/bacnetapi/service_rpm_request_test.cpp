// ReadPropertyMultiple request: Add, known vectors, references with array indexes, capacities, dumps.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Builds ReadPropertyMultiple requests through Add or decodes them from hex, then checks counts,
// encodings and dumps. A request holds access specifications, one per object when built by Add,
// and each specification holds property references with an optional array index. Both levels have
// room for 100 entries, and a full level refuses instead of dropping input silently. Built and
// decoded requests differ in one respect that several tests rely on: Add leaves IsValid false
// though the request encodes, while a successful Decode sets it.
TEST(ReadPropertyMultipleRequest, AddGroupsByObject)
{
    const BACnetPrimitiveObjectIdentifier device(8, 1);
    BACnetReadPropertyMultipleRequest request;
    ASSERT_TRUE(request.Add(&device, 8));
    EXPECT_EQ(request.count, 1);
    // Object type 8 occupies the top ten bits of the identifier, so 8 << 22 with instance 1 gives
    // 02 00 00 01. The reference 09 08 stands between 1E and 1F.
    EXPECT_EQ(EncodeHex(request), "0C 02 00 00 01 1E 09 08 1F");
    // The object is already known, so property 76 = 0x4C joins its list and no second
    // specification is started.
    ASSERT_TRUE(request.Add(&device, 76));
    EXPECT_EQ(EncodeHex(request), "0C 02 00 00 01 1E 09 08 09 4C 1F");
    // Adding a known property again counts as success but stores nothing, which is why the count
    // stays at 2.
    EXPECT_TRUE(request.Add(&device, 8));
    EXPECT_EQ(request.listOfReadAccessSpecs[0].count, 2);
    // Encoding does not depend on this flag: the same request has just been encoded in full.
    EXPECT_FALSE(request.IsValid());
    EXPECT_FALSE(request.listOfReadAccessSpecs[0].IsValid());
    ExpectShortBuffersRefused(request, 11);
    EXPECT_FALSE(request.Add(nullptr, 8));
}

TEST(ReadPropertyMultipleRequest, PropertyKeepsItsWholeNumber)
{
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    BACnetReadPropertyMultipleRequest request;
    ASSERT_TRUE(request.Add(&object, 300));
    EXPECT_EQ(request.listOfReadAccessSpecs[0].listOfPropertyReferences[0].propertyIdentifier.value, 300u);
    // 300 is 0x012C and its low octet 0x2C is 44. If properties were compared or stored in one
    // octet, 44 would be taken for a duplicate and lost.
    EXPECT_TRUE(request.Add(&object, 44)) << "44 is another property";
    EXPECT_EQ(request.listOfReadAccessSpecs[0].count, 2);
    EXPECT_EQ(EncodeHex(request), "0C 00 00 00 01 1E 0A 01 2C 09 2C 1F");
}

TEST(ReadPropertyMultipleRequest, CapacitiesRefusedNotOverrun)
{
    BACnetReadPropertyMultipleRequest request;
    for (uint32_t i = 0; i < 100; ++i)
    {
        // A new instance each time forces a new specification, so the loop fills the request and
        // not the reference list of one object.
        const BACnetPrimitiveObjectIdentifier object(0, i);
        ASSERT_TRUE(request.Add(&object, 85));
    }
    const BACnetPrimitiveObjectIdentifier extra(0, 100);
    EXPECT_FALSE(request.Add(&extra, 85));
    // Object 5 holds a single reference and could take another, yet the full request is refused
    // before its lists are searched for room.
    const BACnetPrimitiveObjectIdentifier known(0, 5);
    EXPECT_FALSE(request.Add(&known, 86)) << "a full request takes nothing more";
    EXPECT_EQ(request.count, 100);

    BACnetReadAccessSpecification access;
    for (uint32_t p = 0; p < 100; ++p)
        ASSERT_TRUE(access.Add(p + 1000));
    // The limit of the reference list is tested on the specification itself, with the distinct
    // properties 1000 to 1099, because duplicates would not use up places.
    EXPECT_FALSE(access.Add(5000));
    EXPECT_EQ(access.count, 100);

    BACnetPrimitiveObjectIdentifier tooLarge;
    // The object type has ten bits, so 1023 is the largest that can be encoded and 1024 is the
    // first to be refused.
    tooLarge.objectType = 1024;
    BACnetReadPropertyMultipleRequest other;
    EXPECT_FALSE(other.Add(&tooLarge, 85));
    // A refused object must not leave an empty specification behind.
    EXPECT_EQ(other.count, 0);
}

TEST(ReadPropertyMultipleRequest, DecodesTwoSpecifications)
{
    const std::string hex = "0C 00 00 00 01 1E 09 55 1F 0C 00 00 00 02 1E 09 55 1F";
    BACnetReadPropertyMultipleRequest request;
    // Each specification is 5 + 1 + 2 + 1 = 9 octets, and the second starts right behind the
    // closing 1F of the first.
    EXPECT_EQ(DecodeHex(request, hex), 18);
    EXPECT_TRUE(request.IsValid());
    ASSERT_EQ(request.count, 2);
    EXPECT_EQ(request.listOfReadAccessSpecs[0].objectIdentifier.instance, 1u);
    EXPECT_EQ(request.listOfReadAccessSpecs[1].objectIdentifier.instance, 2u);
    EXPECT_EQ(request.listOfReadAccessSpecs[1].listOfPropertyReferences[0].propertyIdentifier.value, 85u);
    EXPECT_EQ(EncodeHex(request), hex);
    // The first 9 octets form a complete request of one specification, so a prefix may decode,
    // provided it is used up entirely.
    ExpectPrefixesBounded<BACnetReadPropertyMultipleRequest>(hex);
}

TEST(ReadPropertyMultipleRequest, ReferenceKeepsItsArrayIndex)
{
    BACnetPropertyReference reference;
    reference.propertyIdentifier.Set(85);
    reference.propertyArrayIndex.Set(2);
    EXPECT_EQ(EncodeHex(reference), "09 55 19 02");

    // The list holds property 85 with index 2, property 300 without an index, and property 77 with
    // index 0: 6 + 4 + 3 + 4 + 1 = 18 octets.
    const std::string hex = "0C 00 00 00 01 1E 09 55 19 02 0A 01 2C 09 4D 19 00 1F";
    BACnetReadPropertyMultipleRequest request;
    ASSERT_EQ(DecodeHex(request, hex), 18);
    const BACnetReadAccessSpecification& access = request.listOfReadAccessSpecs[0];
    ASSERT_EQ(access.count, 3);
    EXPECT_EQ(access.listOfPropertyReferences[0].propertyIdentifier.value, 85u);
    EXPECT_TRUE(access.listOfPropertyReferences[0].propertyArrayIndex.IsValid());
    EXPECT_EQ(access.listOfPropertyReferences[0].propertyArrayIndex.value, 2u);
    EXPECT_EQ(access.listOfPropertyReferences[1].propertyIdentifier.value, 300u);
    // The index of the reference before must not carry over to one that has none.
    EXPECT_FALSE(access.listOfPropertyReferences[1].propertyArrayIndex.IsValid());
    EXPECT_EQ(access.listOfPropertyReferences[2].propertyArrayIndex.value, 0u);
    // Index 0 is a real index and not a sign for absence; the encoding has to bring back its 19
    // 00.
    EXPECT_EQ(EncodeHex(request), hex);
}

struct SpecRow
{
    const char* name;
    const char* hex;
    uint16_t consumed; // 0: fails
};

void PrintTo(const SpecRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReadAccessSpecDecodeTest : public testing::TestWithParam<SpecRow>
{
};

TEST_P(ReadAccessSpecDecodeTest, StaysWithinLength)
{
    BACnetReadAccessSpecification access;
    EXPECT_EQ(DecodeHex(access, GetParam().hex), GetParam().consumed);
    // A failed decode must leave the specification not valid, so callers can rely on either the
    // count or the flag.
    EXPECT_EQ(access.IsValid(), GetParam().consumed != 0);
}

// An object alone is accepted, but an empty list is refused here, unlike in the acknowledgement.
// EndsAtClosingTag takes 9 of 14 octets and leaves the next object to the caller, which is how a
// request walks its specifications. In IndexContentCut the tag 1A announces two octets and one
// follows.
INSTANTIATE_TEST_SUITE_P(
    Specifications, ReadAccessSpecDecodeTest,
    testing::Values(SpecRow{"OneReference", "0C 00 00 00 01 1E 09 55 1F", 9},
                    SpecRow{"ObjectAlone", "0C 00 00 00 01", 5},
                    SpecRow{"EndsAtClosingTag", "0C 00 00 00 01 1E 09 55 1F 0C 00 00 00 02", 9},
                    SpecRow{"EmptyList", "0C 00 00 00 01 1E 1F", 0},
                    SpecRow{"ListNotClosed", "0C 00 00 00 01 1E 09 55", 0},
                    SpecRow{"IndexCut", "0C 00 00 00 01 1E 09 55 19", 0},
                    SpecRow{"IndexContentCut", "0C 00 00 00 01 1E 09 55 1A 01", 0},
                    SpecRow{"ListNotOpening", "0C 00 00 00 01 19 55", 0},
                    SpecRow{"ApplicationTag", "C4 00 00 00 01", 0}, SpecRow{"OtherTag", "2C 00 00 00 01", 0}),
    [](const testing::TestParamInfo<SpecRow>& info) { return info.param.name; });

// Repeats property 85 on purpose: decoding keeps every reference as sent and does not merge
// duplicates as Add does, so n references count as n.
std::string SpecWithReferences(int references)
{
    std::string hex = "0C 00 00 00 01 1E";
    for (int i = 0; i < references; ++i)
        hex += " 09 55";
    return hex + " 1F";
}

TEST(ReadPropertyMultipleRequest, HundredReferencesAtMost)
{
    BACnetReadAccessSpecification access;
    const std::string hundred = SpecWithReferences(100);
    EXPECT_EQ(DecodeHex(access, hundred), Hex(hundred).size());
    EXPECT_EQ(access.count, 100);
    // One reference too many fails the whole specification; the first 100 are not returned as a
    // shortened list.
    EXPECT_EQ(DecodeHex(access, SpecWithReferences(101)), 0);
    BACnetReadPropertyMultipleRequest request;
    EXPECT_EQ(DecodeHex(request, SpecWithReferences(101)), 0);
}

TEST(ReadPropertyMultipleRequest, Dumps)
{
    const BACnetPrimitiveObjectIdentifier object(0, 1);
    BACnetReadPropertyMultipleRequest built;
    ASSERT_TRUE(built.Add(&object, 85));
    // The count shows the added object while the list stays an empty element. The decoded request
    // below has its specifications written out.
    EXPECT_EQ(Xml(built, nullptr), "<read_property_multiple_request count='1' ><list_of_read_access_specs/>"
                                   "</read_property_multiple_request>");

    BACnetReadPropertyMultipleRequest decoded;
    ASSERT_EQ(DecodeHex(decoded, "0C 00 00 00 01 1E 09 55 1F"), 9);
    const std::string xml = Xml(decoded, "service");
    EXPECT_EQ(xml.rfind("<service><read_property_multiple_request count='1' ><list_of_read_access_specs>"
                        "<read_access_specification><object_identifier>",
                        0),
              0u)
        << xml;
    EXPECT_NE(xml.find("<property_reference><property_identifier>"), std::string::npos) << xml;
    ExpectDumpBounded(decoded, "service");

    BACnetReadPropertyMultipleRequest copy;
    EXPECT_TRUE(copy.Assign(&decoded));
    // The same dump, with the list written out, shows that the copy takes over more than the
    // count.
    EXPECT_EQ(Xml(copy, "service"), xml);
}

TEST(ReadPropertyMultipleRequest, EmptyRequestEncodesNothing)
{
    BACnetReadPropertyMultipleRequest request;
    EXPECT_EQ(EncodeHex(request), "");
    // The null pointer comes with a length of 4, so the decoder has to check the pointer itself
    // and cannot rely on an empty length.
    EXPECT_EQ(request.Decode(nullptr, 4), 0);
    EXPECT_EQ(DecodeHex(request, ""), 0);
}

} // namespace
