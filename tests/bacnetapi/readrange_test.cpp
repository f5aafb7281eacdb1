// ReadRange request and acknowledgement: the three range forms, refused forms, dumps of decoded requests,
// acknowledgement member order, closing tags and the empty acknowledgement.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetReadRange.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Decodes ReadRange requests and acknowledgements from hex and checks the count taken, the members
// and the dump. Most request rows are built with WithObject, which puts this object and property
// in front of the range under test. Acknowledgements are also encoded again, always in tag order
// whatever order they arrived in. The two tests after the table cover what rows cannot: single
// member values, objects that were never decoded, and what Assign carries over.
constexpr const char* kObjectProperty = "0C 02 00 00 01 19 55";
// Result flags first and last item, two items (7 and 8), first sequence number 10.
constexpr const char* kAck = "0C 02 00 00 01 19 55 3A 05 C0 49 02 5E 21 07 21 08 5F 69 0A";
// The acknowledgement above without its last member 69 0A, so 18 octets instead of 20. The row
// whose members arrive out of order must encode to this.
constexpr const char* kAckWithoutOptionals = "0C 02 00 00 01 19 55 3A 05 C0 49 02 5E 21 07 21 08 5F";

// The prefix is seven octets, device 1 and property 85, so a row's expected count is 7 plus what
// is taken of the rest: 3E 21 01 31 0A 3F adds 6 and gives 13.
std::string WithObject(const std::string& rest)
{
    return std::string(kObjectProperty) + " " + rest;
}

class ReadRangeRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(ReadRangeRows, DecodeEncodeDump)
{
    CheckServiceRow(GetParam());
}

const auto Request = Make<BACnetReadRangeRequest>();
const auto Ack = Make<BACnetReadRangeAck>();

// Range tags 3 and 6 both fill reference_index and tag 7 fills reference_time; tags 4 and 5 are
// refused. A closing tag where the count should be ends the decode and is not taken, so 7 octets
// plus 3E 21 01 3F give 10, not 11. The acknowledgement differs: its stray 9F is taken, 5 plus 1
// giving 6. Closing tag 4F has 7 in its low three bits and is followed by seven octets, so reading
// it as a length would wrongly yield an item count.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ReadRangeRows,
    testing::Values(
        ServiceRow{"by_position",
                   Request,
                   WithObject("3E 21 01 31 0A 3F"),
                   13,
                   "-",
                   {"<read_range_request><object_identifier>", "<property_identifier>",
                    "<reference_index><primitive_uint>1</primitive_uint></reference_index><count>",
                    "<reference_time/></read_range_request>"},
                   {},
                   false},
        ServiceRow{"by_sequence_number",
                   Request,
                   WithObject("6E 21 01 31 0A 6F"),
                   13,
                   "-",
                   {"<reference_index><primitive_uint>1<"},
                   {},
                   false},
        ServiceRow{"by_time",
                   Request,
                   WithObject("7E A4 7A 0C 10 03 B4 0A 00 00 00 31 0A 7F"),
                   21,
                   "-",
                   {"<reference_index/>", "<reference_time><"},
                   {},
                   false},
        ServiceRow{"with_array_index",
                   Request,
                   WithObject("29 02 3E 21 01 31 0A 3F"),
                   15,
                   "-",
                   {"<property_array_index><primitive_uint>2<"},
                   {},
                   false},
        ServiceRow{"without_range",
                   Request,
                   kObjectProperty,
                   7,
                   "-",
                   {"<reference_index/><count/><reference_time/>"},
                   {},
                   false},
        ServiceRow{"closing_tag_ends", Request, WithObject("3F"), 7, "-", {}, {}, false},
        ServiceRow{"range_without_count_ends_at_its_closing_tag",
                   Request,
                   WithObject("3E 21 01 3F"),
                   10,
                   "-",
                   {},
                   {},
                   false},
        ServiceRow{"only_the_range", Request, "3E 21 01 31 0A 3F", 6, "-", {}, {}, false},
        ServiceRow{"range_tag_4_fails", Request, WithObject("4E 21 01 31 0A 4F"), 0},
        ServiceRow{"range_tag_5_fails", Request, WithObject("5E 21 01 31 0A 5F"), 0},
        ServiceRow{"tag_8_fails", Request, WithObject("89 00"), 0},
        ServiceRow{"application_tag_fails", Request, "21 01", 0},
        ServiceRow{"range_not_closed_fails", Request, WithObject("3E 21 01 31 0A"), 0},
        ServiceRow{"range_without_opening_tag_fails", Request, WithObject("39 01"), 0},
        ServiceRow{"ack_known",
                   Ack,
                   kAck,
                   20,
                   "",
                   {"<read_range_ack><object_identifier>", "<result_flags>", "<item_count>", "<item_data>",
                    "<first_sequence_number><primitive_uint>10<"},
                   {},
                   false},
        ServiceRow{"ack_any_order",
                   Ack,
                   "19 55 0C 02 00 00 01 49 02 3A 05 C0 5E 21 07 21 08 5F",
                   18,
                   kAckWithoutOptionals,
                   {"<property_array_index/>", "<first_sequence_number/>"},
                   {},
                   false},
        ServiceRow{"ack_stray_closing_tag_9", Ack, "0C 02 00 00 01 9F", 6, "-", {}, {}, false},
        ServiceRow{"ack_tag_8_fails", Ack, "0C 02 00 00 01 89 00", 0},
        ServiceRow{"ack_empty_fails", Ack, "", 0}, ServiceRow{"ack_application_tag_fails", Ack, "21 01", 0},
        ServiceRow{"ack_member_from_closing_tag_fails", Ack, "4F 00 00 00 00 00 00 00", 0},
        ServiceRow{"ack_item_data_without_opening_tag_fails", Ack, "59 07", 0}),
    ServiceRowName);

TEST(ReadRangeRequest, DecodedMembersAndNoEncoding)
{
    BACnetReadRangeRequest request;
    ASSERT_EQ(DecodeHex(request, WithObject("3E 21 01 31 0A 3F")), 13);
    EXPECT_EQ(request.reference_index.value, 1u);
    EXPECT_EQ(request.count.value, 10);
    // A range by position must leave the time unset, since validity is what tells a reader which
    // form arrived.
    EXPECT_FALSE(request.reference_time.IsValid());
    EXPECT_EQ(EncodeHex(request), "");

    // Reuses the decoded object, so the new range has to replace the old one. The count is a
    // signed number: 31 F6 is -10 in two's complement, where 31 0A was 10.
    ASSERT_EQ(DecodeHex(request, WithObject("7E A4 7A 0C 10 03 B4 0A 00 00 00 31 F6 7F")), 21);
    EXPECT_TRUE(request.reference_time.IsValid());
    EXPECT_EQ(request.count.value, -10);
    BACnetReadRangeRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(Xml(copy, nullptr), Xml(request, nullptr));

    BACnetReadRangeRequest blank;
    // A request never decoded dumps as a single empty element, unlike a decoded one without a
    // range, which still lists its unset members.
    EXPECT_EQ(Xml(blank, nullptr), "<read_range_request/>");
}

TEST(ReadRangeAck, DumpWithoutDecodeAndCopy)
{
    BACnetReadRangeAck ack;
    // Unlike the request, an acknowledgement lists its members even before any decode, and
    // item_data appears as an empty list and not as a closed element.
    EXPECT_EQ(
        Xml(ack, nullptr),
        "<read_range_ack><object_identifier/><property_identifier/><property_array_index/><result_flags/>"
        "<item_count/><item_data><abstract_syntax_type></abstract_syntax_type></"
        "item_data><first_sequence_number/>"
        "</read_range_ack>");

    ASSERT_EQ(DecodeHex(ack, kAck), 20);
    // Counts the elements between 5E and 5F, namely 7 and 8, while item_count below is the number
    // sent separately under tag 4.
    EXPECT_EQ(ack.item_data.GetCount(), 2);
    EXPECT_EQ(ack.item_count.value, 2u);
    BACnetReadRangeAck copy;
    EXPECT_TRUE(copy.Assign(&ack));
    // The copy counts as valid although its item list is empty, so validity does not promise
    // items; they have to be read from the decoded object.
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.first_sequence_number.value, 10u);
    EXPECT_EQ(copy.item_data.GetCount(), 0) << "the item data is not copied";
}

} // namespace
