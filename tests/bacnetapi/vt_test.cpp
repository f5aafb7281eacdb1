// VT-Open, VT-Close and VT-Data requests: worked examples, every session identifier of VT-Close kept.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetVTServices.h"
#include "service_vector_rows.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

class VTRows : public testing::TestWithParam<VectorRow>
{
};

TEST_P(VTRows, DecodeEncodeDump)
{
    CheckVectorRow(GetParam());
}

const auto Open = MakeService<BACnetVTOpenRequest>();
const auto Close = MakeService<BACnetVTCloseRequest>();
const auto Data = MakeService<BACnetVTDataRequest>();

INSTANTIATE_TEST_SUITE_P(
    Vectors, VTRows,
    testing::Values(
        VectorRow{"open_known", Open, "91 00 21 05", 4, "=",
                   {"<service><vt_open_request><vt_class>", "<local_vt_session_identifier><primitive_uint>5<"},
                   {},
                   true},
        VectorRow{"open_leaves_the_rest", Open, "91 00 21 05 21 06", 4, "91 00 21 05"},
        VectorRow{"open_closing_tag_fails", Open, "91 00 1F", 0},
        VectorRow{"close_keeps_every_identifier", Close, "21 03 21 04", 4, "=",
                   {"<vt_close_request><list_of_remote_vt_session_identifiers><primitive_uint>3</primitive_uint>"
                    "</list_of_remote_vt_session_identifiers><list_of_remote_vt_session_identifiers>"
                    "<primitive_uint>4</primitive_uint>"}},
        VectorRow{"close_one_identifier", Close, "21 03", 2},
        VectorRow{"close_list_ends_at_another_tag", Close, "21 03 21 04 91 00", 4, "21 03 21 04"},
        VectorRow{"close_empty_fails", Close, "", 0},
        VectorRow{"close_broken_identifier_fails", Close, "21 03 22 04", 0},
        VectorRow{"data_known", Data, "21 05 62 41 42 21 01", 7, "=",
                   {"<vt_session_identifier>", "<vt_new_data>", "<vt_data_flag>"}, {}, true},
        VectorRow{"data_without_flag_fails", Data, "21 05 62 41 42", 0}),
    VectorRowName);

TEST(VTClose, IdentifiersUpToTheListCapacity)
{
    BACnetVTCloseRequest request;
    ASSERT_EQ(DecodeHex(request, "21 03 21 04"), 4);
    ASSERT_EQ(request.session_count, 2);
    EXPECT_EQ(request.list_of_remote_vt_session_identifiers[0].value, 3u);
    EXPECT_EQ(request.list_of_remote_vt_session_identifiers[1].value, 4u);

    std::string full;
    for (uint16_t i = 0; i < BACnetVTCloseRequest::kMaxSessions; ++i)
        full += "21 " + ToHex(std::vector<uint8_t>{static_cast<uint8_t>(i)}) + " ";
    ASSERT_EQ(DecodeHex(request, full), 2 * BACnetVTCloseRequest::kMaxSessions);
    EXPECT_EQ(request.session_count, BACnetVTCloseRequest::kMaxSessions);
    EXPECT_EQ(request.list_of_remote_vt_session_identifiers[255].value, 255u);
    BACnetVTCloseRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy, 1024), EncodeHex(request, 1024));
    EXPECT_EQ(EncodeHex(copy, 1024).size(), 3 * 512 - 1);

    EXPECT_EQ(DecodeHex(request, full + "21 00"), 0) << "a full list is refused, never overrun";
    EXPECT_FALSE(request.IsValid());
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
