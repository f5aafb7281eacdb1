// VT-Open, VT-Close and VT-Data requests: worked examples, every session identifier of VT-Close kept.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetVTServices.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Checks the VT requests in two ways. The table rows pair hex input with the number of octets
// decoding should take, where 0 marks input that must be refused, and the parameterized test hands
// each row to one shared check. The plain tests then cover what needs several steps: the fixed
// capacity of the VT-Close list, and copies made with Assign that have to encode to the same
// octets as their source.
class VTRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(VTRows, DecodeEncodeDump)
{
    CheckServiceRow(GetParam());
}

const auto Open = Make<BACnetVTOpenRequest>();
const auto Close = Make<BACnetVTCloseRequest>();
const auto Data = Make<BACnetVTDataRequest>();

// The counts follow from the tags: in 21 05 62 41 42 21 01 the three values take 2, 3 and 2
// octets, so 7 are expected. In 21 03 22 04 the second tag announces two octets but only one is
// left, and the whole request fails, not just its last identifier.
INSTANTIATE_TEST_SUITE_P(
    Vectors, VTRows,
    testing::Values(
        ServiceRow{"open_known",
                   Open,
                   "91 00 21 05",
                   4,
                   "",
                   {"<vt_open_request><vt_class>", "<local_vt_session_identifier><primitive_uint>5<"},
                   {},
                   true},
        ServiceRow{"open_leaves_the_rest", Open, "91 00 21 05 21 06", 4, "91 00 21 05", {}, {}, false},
        ServiceRow{"open_closing_tag_fails", Open, "91 00 1F", 0},
        ServiceRow{
            "close_keeps_every_identifier",
            Close,
            "21 03 21 04",
            4,
            "",
            {"<vt_close_request><list_of_remote_vt_session_identifiers><primitive_uint>3</primitive_uint>"
             "</list_of_remote_vt_session_identifiers><list_of_remote_vt_session_identifiers>"
             "<primitive_uint>4</primitive_uint>"},
            {},
            false},
        ServiceRow{"close_one_identifier", Close, "21 03", 2, "", {}, {}, false},
        ServiceRow{
            "close_list_ends_at_another_tag", Close, "21 03 21 04 91 00", 4, "21 03 21 04", {}, {}, false},
        ServiceRow{"close_empty_fails", Close, "", 0},
        ServiceRow{"close_broken_identifier_fails", Close, "21 03 22 04", 0},
        ServiceRow{"data_known",
                   Data,
                   "21 05 62 41 42 21 01",
                   7,
                   "",
                   {"<vt_session_identifier>", "<vt_new_data>", "<vt_data_flag>"},
                   {},
                   true},
        ServiceRow{"data_without_flag_fails", Data, "21 05 62 41 42", 0}),
    ServiceRowName);

TEST(VTClose, IdentifiersUpToTheListCapacity)
{
    BACnetVTCloseRequest request;
    ASSERT_EQ(DecodeHex(request, "21 03 21 04"), 4);
    ASSERT_EQ(request.session_count, 2);
    EXPECT_EQ(request.list_of_remote_vt_session_identifiers[0].value, 3u);
    EXPECT_EQ(request.list_of_remote_vt_session_identifiers[1].value, 4u);

    std::string full;
    // Each identifier is a tag and one value octet. The index runs from 0 to 255, so the cast
    // loses nothing. The request still holds two identifiers from above, which decoding must
    // replace and not extend.
    for (uint16_t i = 0; i < BACnetVTCloseRequest::kMaxSessions; ++i)
        full += "21 " + ToHex(std::vector<uint8_t>{static_cast<uint8_t>(i)}) + " ";
    ASSERT_EQ(DecodeHex(request, full), 2 * BACnetVTCloseRequest::kMaxSessions);
    EXPECT_EQ(request.session_count, BACnetVTCloseRequest::kMaxSessions);
    EXPECT_EQ(request.list_of_remote_vt_session_identifiers[255].value, 255u);
    BACnetVTCloseRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy, 1024), EncodeHex(request, 1024));
    // 256 identifiers of 2 octets make 512 octets, printed as two digits each with a space between
    // neighbours.
    EXPECT_EQ(EncodeHex(copy, 1024).size(), 3 * 512 - 1);

    EXPECT_EQ(DecodeHex(request, full + "21 00"), 0) << "a full list is refused, never overrun";
    EXPECT_FALSE(request.IsValid());
    // The count is a plain public field and can be set past the capacity, so encoding and Assign
    // both have to refuse it.
    copy.session_count = BACnetVTCloseRequest::kMaxSessions + 1;
    EXPECT_EQ(EncodeHex(copy), "");
    EXPECT_FALSE(request.Assign(&copy));
}

TEST(VTOpen, CopyTakesClassAndSession)
{
    BACnetVTOpenRequest request;
    ASSERT_EQ(DecodeHex(request, "91 01 21 05"), 4);
    BACnetVTOpenRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(copy.vt_class.value, 1u);
    EXPECT_EQ(copy.local_vt_session_identifier.value, 5u);
    EXPECT_EQ(EncodeHex(copy), "91 01 21 05");

    BACnetVTDataRequest data;
    ASSERT_EQ(DecodeHex(data, "21 05 62 41 42 21 01"), 7);
    EXPECT_EQ(data.vt_new_data.length, 2);
    BACnetVTDataRequest dataCopy;
    EXPECT_TRUE(dataCopy.Assign(&data));
    EXPECT_EQ(EncodeHex(dataCopy), "21 05 62 41 42 21 01");
}

} // namespace
