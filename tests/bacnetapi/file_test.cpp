// AtomicReadFile and AtomicWriteFile requests: stream and record access, refused access methods, the limit
// of ten records, dumps.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetAtomicFile.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Decodes, encodes and dumps file read and write requests in both access forms, stream and record.
// The constants are complete requests that serve both as decoder input and as expected encoder
// output. Table rows cover accepted and refused byte strings, and the separate tests look at
// decoded members, copies, requests built by hand and the limit of ten records. Each request
// starts with the file identifier C4 02 80 00 01, object type 10 and instance 1, followed by the
// access part between an opening and a closing tag.
constexpr const char* kReadStream = "C4 02 80 00 01 0E 31 00 22 01 00 0F";
// Differs from the stream form only in its enclosing tag, 1E and 1F in place of 0E and 0F. The
// same octets then mean start record 0 and a record count of 256 (01 00).
constexpr const char* kReadRecord = "C4 02 80 00 01 1E 31 00 22 01 00 1F";
constexpr const char* kWriteStream = "C4 02 80 00 01 0E 31 00 62 41 42 0F";
// Start record 3 and a count of 2, then the records 41 and 42 43. The count has to match the
// records that follow.
constexpr const char* kWriteRecords = "C4 02 80 00 01 1E 31 03 21 02 61 41 62 42 43 1F";

class FileRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(FileRows, DecodeEncodeDump)
{
    CheckServiceRow(GetParam());
}

const auto Read = Make<BACnetAtomicReadFileRequest>();
const auto Write = Make<BACnetAtomicWriteFileRequest>();

// Refused rows expect a length of 0. In write_record_missing_fails the count says 2, but the
// closing tag 1F stands where the second record should begin.
INSTANTIATE_TEST_SUITE_P(
    Vectors, FileRows,
    testing::Values(
        ServiceRow{"read_stream",
                   Read,
                   kReadStream,
                   12,
                   "",
                   {"<atomic_read_file_request accessMethod='0'><fileIdentifier>", "<fileStartPosition>",
                    "<requestedOctetCount><primitive_uint>256<"},
                   {"Record"},
                   true},
        ServiceRow{"read_record",
                   Read,
                   kReadRecord,
                   12,
                   "",
                   {"<atomic_read_file_request accessMethod='1'>", "<fileStartRecord>",
                    "<requestedRecordCount><primitive_uint>256<"},
                   {"Octet"},
                   true},
        ServiceRow{"read_access_tag_2_fails", Read, "C4 02 80 00 01 2E 31 00 22 01 00 2F", 0},
        ServiceRow{"read_not_closed_fails", Read, "C4 02 80 00 01 0E 31 00 22 01 00", 0},
        // An application tag where the access method belongs is no request: the decode fails.
        ServiceRow{"read_application_tag_0_fails", Read, "C4 02 80 00 01 00", 0},
        ServiceRow{"read_application_tag_fails", Read, "C4 02 80 00 01 21 05", 0},
        ServiceRow{"read_closing_tag_for_opening_fails", Read, "C4 02 80 00 01 0F", 0},
        ServiceRow{"write_stream",
                   Write,
                   kWriteStream,
                   12,
                   "",
                   {"<atomic_write_file_request><file_identifier>", "<file_start_position>", "<file_data>"},
                   {"file_record_data"},
                   true},
        ServiceRow{"write_records",
                   Write,
                   kWriteRecords,
                   16,
                   "",
                   {"<file_start_record>", "<requested_record_count>", "<file_record_data><"},
                   {},
                   true},
        ServiceRow{"write_record_missing_fails", Write, "C4 02 80 00 01 1E 31 03 21 02 61 41 1F", 0},
        ServiceRow{"write_application_tag_1_fails", Write, "C4 02 80 00 01 11", 0}),
    ServiceRowName);

TEST(AtomicReadFile, MembersAndCopy)
{
    BACnetAtomicReadFileRequest request;
    ASSERT_EQ(DecodeHex(request, kReadStream), 12);
    EXPECT_EQ(request.accessMethod, kFileStreamAccess);
    EXPECT_EQ(request.fileStartPosition.value, 0);
    EXPECT_EQ(request.requestedOctetCount.value, 256u);
    EXPECT_EQ(request.fileIdentifier.objectType, 10u);
    EXPECT_EQ(request.fileIdentifier.instance, 1u);

    BACnetAtomicReadFileRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    // Encoding the copy back to the original octets shows that Assign carried over the access
    // method along with the members.
    EXPECT_EQ(EncodeHex(copy), kReadStream);

    ASSERT_EQ(DecodeHex(request, kReadRecord), 12);
    EXPECT_EQ(request.accessMethod, kFileRecordAccess);
    EXPECT_EQ(request.requestedRecordCount.value, 256u);

    // The request held a valid record-access read until now. A failed decode must leave it
    // invalid, so that the old contents aren't taken for a new request.
    EXPECT_EQ(DecodeHex(request, "C4 02 80 00 01 00"), 0);
    EXPECT_FALSE(request.IsValid());
    // With an access method that is neither stream nor record, encoding yields no octets at all,
    // not even the file identifier.
    copy.accessMethod = 2;
    EXPECT_EQ(EncodeHex(copy), "");
}

// A record-access write of count records, each the octet string 41.
std::string WriteRecords(int count)
{
    // The count is written as a single octet after 21, so it must not exceed 255. Ten becomes 21
    // 0A.
    std::string hex =
        "C4 02 80 00 01 1E 31 00 21 " + ToHex(std::vector<uint8_t>{static_cast<uint8_t>(count)});
    for (int i = 0; i < count; ++i)
        hex += " 61 41";
    return hex + " 1F";
}

TEST(AtomicWriteFile, RecordsUpToTen)
{
    BACnetAtomicWriteFileRequest request;
    ASSERT_EQ(DecodeHex(request, kWriteRecords), 16);
    EXPECT_EQ(request.file_record_data_count, 2);
    // The second record is 62 42 43, whose length is 2. The first has length 1, so this also shows
    // that records keep their own lengths.
    EXPECT_EQ(request.file_record_data[1].length, 2);

    const std::string ten = WriteRecords(10);
    // Ten records make 31 octets: 5 for the file identifier, 2 enclosing tags, 2 each for start
    // and count, and 20 for the records.
    ASSERT_EQ(DecodeHex(request, ten), Hex(ten).size());
    EXPECT_EQ(request.file_record_data_count, 10);
    EXPECT_EQ(EncodeHex(request), ToHex(Hex(ten)));
    BACnetAtomicWriteFileRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), ToHex(Hex(ten)));

    // Eleven records are well formed and match their count, so only the limit makes this decode
    // fail.
    EXPECT_EQ(DecodeHex(request, WriteRecords(11)), 0);
    EXPECT_FALSE(request.IsValid());
}

TEST(AtomicWriteFile, EncodesStreamAndDumpsTenRecords)
{
    BACnetAtomicWriteFileRequest request;
    request.file_identifier.Set(10, 1);
    request.access_method = kFileStreamAccess;
    request.file_start_position.Set(0);
    const uint8_t data[] = {0x41, 0x42};
    request.file_data.Set(data, 2);
    EXPECT_EQ(EncodeHex(request), kWriteStream);

    ASSERT_EQ(DecodeHex(request, kWriteRecords), 16);
    const std::string xml = Xml(request, nullptr);
    size_t records = 0;
    // The search text has no closing bracket, so it finds both filled and empty elements. End tags
    // don't match because of their slash, and at + 1 moves past the last hit.
    for (size_t at = xml.find("<file_record_data"); at != std::string::npos;
         at = xml.find("<file_record_data", at + 1))
        ++records;
    // The dump writes ten record elements whatever the count. This request has two records, so
    // unused places appear as empty elements.
    EXPECT_EQ(records, 10u) << xml;
    EXPECT_NE(xml.find("<file_record_data/>"), std::string::npos);
}

} // namespace
