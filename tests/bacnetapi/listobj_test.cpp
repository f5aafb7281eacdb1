// AddListElement, RemoveListElement, CreateObject and DeleteObject requests: worked examples, member order,
// closing tags, the limit of ten initial values, copies.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetListObjectServices.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Takes the four requests that edit lists and objects through decode, dump and encode. Table rows
// go to CheckServiceRow, which decodes the hex into a new object from the row's factory, searches
// its XML dump and compares what it encodes with the expected octets. The single tests cover what
// a row can't show: decoded member values, copies made with Assign, and the limit on initial
// values. Both kinds of test share the hex constants, so changing an octet also changes the
// consumed counts and member values written out further down.
constexpr const char* kAddList = "0C 00 00 00 05 19 4C 3E 21 07 3F";
// Differs from kAddList by 29 02, which is context tag 2 with one octet holding index 2, so it
// takes 13 octets instead of 11.
constexpr const char* kAddListWithIndex = "0C 00 00 00 05 19 4C 29 02 3E 21 07 3F";
// Property 85 (hex 55) under tag 0, then the REAL 1.0 between opening and closing tag 2: 2 + 1 + 5
// + 1 = 9 octets. The consumed counts of the CreateObject rows grow by 9 per value.
constexpr const char* kPropertyValue = "09 55 2E 44 3F 80 00 00 2F";

// Empty because the row carries what a test needs. GoogleTest takes the test name's suffix from
// ServiceRowName, so row names must be unique and made of letters, digits and underscores.
class ListObjectRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(ListObjectRows, DecodeEncodeDump)
{
    // For a row that consumes 0 this stops once the decode has failed and left the object not
    // valid; the dump, prefix and encode checks need a decoded object.
    CheckServiceRow(GetParam());
}

// A factory and not an object, because CheckServiceRow decodes each shortened prefix into a new
// object; a reused one could carry members over from the attempt before.
const auto Add = Make<BACnetAddListElementRequest>();
const auto Remove = Make<BACnetRemoveListElementRequest>();
const auto Create = Make<BACnetCreateObjectRequest>();
const auto Delete = Make<BACnetDeleteObjectRequest>();

// AddListElement members may arrive in any order but are written in tag order, and a request
// without its object identifier decodes yet does not encode. A closing tag 3F straight after the
// property separates the two list requests: Add fails, while Remove ends in front of it, consuming
// 7 of the 8 octets. The last field is false where a shorter prefix can be a request of its own:
// the first four octets of create_with_value, 0E 09 08 0F, already are one.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ListObjectRows,
    testing::Values(
        ServiceRow{"add_known",
                   Add,
                   kAddList,
                   11,
                   "",
                   {"<add_list_element_request><object_identifier>", "<list_of_elements>",
                    "<primitive_uint>7</primitive_uint>"},
                   {"property_arrayIndex"},
                   false},
        ServiceRow{"add_with_index",
                   Add,
                   kAddListWithIndex,
                   13,
                   "",
                   {"<property_arrayIndex><primitive_uint>2</primitive_uint></property_arrayIndex>"},
                   {},
                   false},
        ServiceRow{"add_any_order", Add, "19 4C 3E 21 07 3F 0C 00 00 00 05", 11, kAddList, {}, {}, false},
        ServiceRow{"add_without_object", Add, "19 4C 3E 21 07 3F", 6, "-", {}, {}, false},
        ServiceRow{"add_closing_tag_fails", Add, "0C 00 00 00 05 19 4C 3F", 0},
        ServiceRow{"add_tag_4_fails", Add, "0C 00 00 00 05 49 01", 0},
        ServiceRow{"add_application_tag_fails", Add, "C4 00 00 00 05", 0},
        ServiceRow{"add_list_without_opening_tag_fails", Add, "0C 00 00 00 05 39 07", 0},
        ServiceRow{"add_list_closed_by_the_end_of_octets",
                   Add,
                   "0C 00 00 00 05 19 4C 3E 21 07",
                   10,
                   kAddList,
                   {},
                   {},
                   false},
        ServiceRow{"remove_known",
                   Remove,
                   kAddList,
                   11,
                   "",
                   {"<remove_list_element_request>"},
                   {"propertyArrayIndex"},
                   false},
        ServiceRow{"remove_with_index",
                   Remove,
                   kAddListWithIndex,
                   13,
                   "",
                   {"<propertyArrayIndex><primitive_uint>2</primitive_uint></propertyArrayIndex>"},
                   {},
                   false},
        ServiceRow{"remove_empty_list",
                   Remove,
                   "0C 00 00 00 05 19 4C 3E 3F",
                   9,
                   "-",
                   {"<list_of_elements"},
                   {},
                   false},
        ServiceRow{"remove_closing_tag_ends", Remove, "0C 00 00 00 05 19 4C 3F", 7, "-", {}, {}, false},
        ServiceRow{"remove_closing_tag_first_fails", Remove, "3F", 0},
        ServiceRow{"remove_tag_4_fails", Remove, "0C 00 00 00 05 49 01", 0},
        ServiceRow{"remove_list_without_opening_tag_fails", Remove, "0C 00 00 00 05 39 07", 0},
        ServiceRow{"create_by_type",
                   Create,
                   "0E 09 08 0F",
                   4,
                   "",
                   {"<create_object_request><object_type>"},
                   {"list_of_initial_values", "object_identifier"},
                   true},
        ServiceRow{"create_by_identifier",
                   Create,
                   "0E 1C 02 00 00 01 0F",
                   7,
                   "",
                   {"<object_identifier>"},
                   {"<object_type>"},
                   false},
        ServiceRow{"create_empty_specifier",
                   Create,
                   "0E 0F",
                   2,
                   "",
                   {"<create_object_request></create_object_request>"},
                   {"<object_type>", "<object_identifier>"},
                   false},
        ServiceRow{"create_other_specifier_fails", Create, "0E 29 01 0F", 0},
        ServiceRow{"create_specifier_from_opening_tag_fails", Create, "0E 0E 0F 0F", 0},
        ServiceRow{"create_with_value",
                   Create,
                   std::string("0E 09 08 0F 1E ") + kPropertyValue + " 1F",
                   15,
                   "",
                   {"</object_type><list_of_initial_values><property_value>"},
                   {},
                   false},
        ServiceRow{"create_with_two_values",
                   Create,
                   std::string("0E 09 08 0F 1E ") + kPropertyValue + " " + kPropertyValue + " 1F",
                   24,
                   "",
                   {"</list_of_initial_values><list_of_initial_values>"},
                   {},
                   false},
        ServiceRow{"create_values_not_closed_fails", Create, std::string("0E 09 08 0F 1E ") + kPropertyValue,
                   0},
        ServiceRow{"create_values_not_opened_fails", Create, "0E 09 08 0F 09 55", 0},
        ServiceRow{"create_specifier_not_closed_fails", Create, "0E 09 08", 0},
        ServiceRow{"create_no_specifier_fails", Create, "09 08", 0},
        ServiceRow{"delete_known",
                   Delete,
                   "C4 02 00 00 01",
                   5,
                   "",
                   {"<delete_object_request><object_identifier>"},
                   {},
                   true},
        ServiceRow{"delete_leaves_the_rest", Delete, "C4 02 00 00 01 C4 02 00 00 02", 5, "", {}, {}, false},
        ServiceRow{"delete_opening_tag_fails", Delete, "0E 0F", 0},
        ServiceRow{"delete_closing_tag_fails", Delete, "0F 00 00 00 00 00 00 00", 0}),
    ServiceRowName);

TEST(AddListElement, MembersAndCopy)
{
    BACnetAddListElementRequest request;
    // The object identifier 00 00 00 05 splits into a type in the upper 10 bits (0) and an
    // instance in the lower 22 (5). Hex 4C is property 76, and 21 07 between the tags 3E and 3F is
    // the single list element, 7.
    ASSERT_EQ(DecodeHex(request, kAddList), 11);
    EXPECT_EQ(request.object_identifier.objectType, 0u);
    EXPECT_EQ(request.object_identifier.instance, 5u);
    EXPECT_EQ(request.property_identifier.value, 76u);
    // No octets with tag 2 came, so the optional index stays not valid, and that is what keeps it
    // out of the encoding.
    EXPECT_FALSE(request.property_arrayIndex.IsValid());
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(request.list_of_elements.GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(request.list_of_elements.GetPrimitiveUINT(0)->value, 7u);

    BACnetAddListElementRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(EncodeHex(copy), kAddList);
    // A null source is refused through the return value.
    EXPECT_FALSE(copy.Assign(nullptr));

    // The remove request spells its index member propertyArrayIndex, the add request
    // property_arrayIndex. The dump elements differ in the same way, so text for one does not
    // match the other.
    BACnetRemoveListElementRequest remove;
    ASSERT_EQ(DecodeHex(remove, kAddListWithIndex), 13);
    BACnetRemoveListElementRequest removeCopy;
    EXPECT_TRUE(removeCopy.Assign(&remove));
    EXPECT_EQ(EncodeHex(removeCopy), kAddListWithIndex);
    EXPECT_EQ(removeCopy.propertyArrayIndex.value, 2u);
}

// The hex of a CreateObject request by object type with count initial values.
std::string CreateWithValues(int count)
{
    // Ends in the opening tag 1 that starts the list of values. The result holds 6 + 9 * count
    // octets, so 96 for ten values and 105 for eleven.
    std::string hex = "0E 09 08 0F 1E";
    for (int i = 0; i < count; ++i)
    {
        // The space goes in front of each value, and the closing tag brings its own, so the octets
        // stay separated for any count, zero included.
        hex += ' ';
        hex += kPropertyValue;
    }
    return hex + " 1F";
}

TEST(CreateObject, TenInitialValuesAndNoMore)
{
    BACnetCreateObjectRequest request;
    const std::string ten = CreateWithValues(10);
    ASSERT_EQ(DecodeHex(request, ten), Hex(ten).size());
    EXPECT_EQ(request.initial_value_count, 10);
    EXPECT_EQ(request.object_specifier_choice, BACnetCreateObjectRequest::kByObjectType);
    EXPECT_EQ(request.object_type.value, 8u);
    // Index 9 is the last slot; reading it shows that the tenth value was stored and not merely
    // counted.
    EXPECT_EQ(request.list_of_initial_values[9].property_identifier.value, 85u);
    // The expected text passes through Hex and ToHex, so octets are compared and not the spacing
    // of the built string.
    EXPECT_EQ(EncodeHex(request, 2048), ToHex(Hex(ten)));

    BACnetCreateObjectRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy, 2048), ToHex(Hex(ten)));
    EXPECT_EQ(Xml(copy, nullptr), Xml(request, nullptr));

    // The eleven values are well formed, so the count alone makes this fail. The request held ten
    // good values before, and the failed decode leaves it not valid.
    EXPECT_EQ(DecodeHex(request, CreateWithValues(11)), 0);
    EXPECT_FALSE(request.IsValid());

    // Set by hand to get a count no decode produces. Encode and Assign must both check it before
    // they walk the list.
    copy.initial_value_count = 11;
    EXPECT_EQ(EncodeHex(copy, 2048), "") << "a count beyond the list is refused";
    EXPECT_FALSE(request.Assign(&copy));
}

TEST(CreateObject, EmptySpecifierIsNoSpecifier)
{
    // The closing tag of the specifier is never read as an object type.
    BACnetCreateObjectRequest request;
    // Both octets are consumed and the decode succeeds, so callers must look at
    // object_specifier_choice before they use either the type or the identifier.
    ASSERT_EQ(DecodeHex(request, "0E 0F"), 2);
    EXPECT_EQ(request.object_specifier_choice, BACnetCreateObjectRequest::kNoObjectSpecifier);
    EXPECT_FALSE(request.object_type.IsValid());
    EXPECT_FALSE(request.object_identifier.IsValid());
    EXPECT_EQ(request.initial_value_count, 0);
}

TEST(DeleteObject, KnownVector)
{
    BACnetDeleteObjectRequest request;
    // The identifier carries application tag 12 (C4), not the context tag 0 (0C) of the list
    // requests. 02 00 00 01 shifted right by 22 bits gives type 8, and the low bits give instance
    // 1.
    ASSERT_EQ(DecodeHex(request, "C4 02 00 00 01"), 5);
    EXPECT_EQ(request.object_identifier.objectType, 8u);
    EXPECT_EQ(request.object_identifier.instance, 1u);
    BACnetDeleteObjectRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), "C4 02 00 00 01");
}

} // namespace
