// Tests of the event parameter types: time stamp, recipient and recipient process.
#include <gtest/gtest.h>

#include <string>

#include "bacnetapi/BACnetRecipient.h"
#include "bacnetapi/BACnetTimeStamp.h"
#include "constructed_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Runs time stamps, recipients and recipient processes through decoding, encoding and XML output.
// Table rows give known byte strings with their expected results, or byte strings that must be
// refused, and a shared support function checks each row. Two further tests build the objects
// member by member, to show which member is written when several are valid and which tag numbers
// enclose the result.
class EventParameterTypes : public testing::TestWithParam<ConstructedRow>
{
};

TEST_P(EventParameterTypes, KnownAnswer)
{
    CheckConstructedRow(GetParam());
}

// XML for the object identifier 02 00 00 05. The upper 10 bits hold the type and the lower 22 the
// instance, giving type 8 and instance 5.
const std::string kDevice5 =
    "<device><primitive_object_identifier object_type='8' instance_number='5'>Device (5)"
    "</primitive_object_identifier></device>";

// XML for 21 05 61 0A: network number 5 and a one-octet MAC address. The address element is
// doubled because the member's element encloses the type's own.
const std::string kAddress5 =
    "<address><address><network_number><primitive_uint>5</primitive_uint></network_number>"
    "<mac_address><primitive_oct_string>0A,</primitive_oct_string></mac_address>"
    "</address></address>";
// Also closes recipient_process, so it fits only at the end of a string that has opened that
// element.
const std::string kProcess7 =
    "<process_identifier><primitive_uint>7</primitive_uint></process_identifier></recipient_process>";
// The date octets 7C 03 0F 05 are year 124 counted from 1900, month 3, day 15 and weekday 5. The
// time octets 0D 2D 1E 19 are 13:45:30.25.
const std::string kDateTimeStamp =
    "<time_stamp><date_time><date_time><date><primitive_date>2024-03-15</primitive_date></date><time>"
    "<primitive_time>13:45:30.25</primitive_time></time></date_time></date_time></time_stamp>";

// The first octet selects the form of a time stamp: 0C is the time, 19 the sequence number and 2E
// opens the date and time. Tag 3 is refused, and so is a time of three octets. A recipient needs
// its enclosing pair 0E and 0F, and a recipient process needs 1E and 1F with the process
// identifier inside.
INSTANTIATE_TEST_SUITE_P(
    Rows, EventParameterTypes,
    testing::Values(
        Decodes(
            "TimeStampSequenceNumber", Blank<BACnetTimeStamp>(), "19 05", 2,
            "<time_stamp><sequence_number><primitive_uint>5</primitive_uint></sequence_number></time_stamp>"),
        Decodes("TimeStampTime", Blank<BACnetTimeStamp>(), "0C 0D 2D 1E 19", 5,
                "<time_stamp><time><primitive_time>13:45:30.25</primitive_time></time></time_stamp>"),
        Decodes("TimeStampDateTime", Blank<BACnetTimeStamp>(), "2E A4 7C 03 0F 05 B4 0D 2D 1E 19 2F", 12,
                kDateTimeStamp, "", -1, false),
        Decodes("TimeStampDateTimeUnclosed", Blank<BACnetTimeStamp>(), "2E A4 7C 03 0F 05 B4 0D 2D 1E 19", 11,
                kDateTimeStamp, "2E A4 7C 03 0F 05 B4 0D 2D 1E 19 2F", -1, false),
        Refuses("TimeStampChoice3", Blank<BACnetTimeStamp>(), "39 05"),
        Refuses("TimeStampOpeningTagAlone", Blank<BACnetTimeStamp>(), "2E"),
        Refuses("TimeStampBadTime", Blank<BACnetTimeStamp>(), "0B 0D 2D 1E"),
        Decodes("RecipientDevice", Blank<BACnetRecipient>(), "0E 0C 02 00 00 05 0F", 7,
                "<recipient>" + kDevice5 + "</recipient>", "", 0),
        Decodes("RecipientAddress", Blank<BACnetRecipient>(), "0E 1E 21 05 61 0A 1F 0F", 8,
                "<recipient>" + kAddress5 + "</recipient>", "", 0),
        Decodes("RecipientOfOtherChoice", Blank<BACnetRecipient>(), "0E 2F", 2, "", "-", 0),
        Refuses("RecipientWithoutOpeningTag", Blank<BACnetRecipient>(), "0C 02 00 00 05 0F"),
        Refuses("RecipientWithoutClosingTag", Blank<BACnetRecipient>(), "0E 0C 02 00 00 05 0C 02 00 00 05"),
        Decodes("RecipientProcess", Blank<BACnetRecipientProcess>(), "1E 0E 0C 02 00 00 05 0F 19 07 1F", 11,
                "<recipient_process><recipient><recipient>" + kDevice5 + "</recipient></recipient>" +
                    kProcess7,
                "", 1),
        Decodes("RecipientProcessByAddress", Blank<BACnetRecipientProcess>(),
                "1E 0E 1E 21 05 61 0A 1F 0F 19 07 1F", 12,
                "<recipient_process><recipient><recipient>" + kAddress5 + "</recipient></recipient>" +
                    kProcess7,
                "", 1),
        Refuses("RecipientProcessNotClosed", Blank<BACnetRecipientProcess>(),
                "1E 0E 0C 02 00 00 05 0F 19 07 29 01"),
        Refuses("RecipientProcessWithoutProcess", Blank<BACnetRecipientProcess>(),
                "1E 0E 0C 02 00 00 05 0F 1F")),
    ConstructedRowName);

// Members are made valid from the lowest precedence to the highest, so each encoding shows the
// newer one taking over: date_time gives way to sequence_number, and that to time.
TEST(EventParameterTypes, TimeStampWritesItsFirstValidMember)
{
    BACnetTimeStamp stamp;
    EXPECT_EQ(Encoded(stamp), "-");
    EXPECT_EQ(Xml(stamp, nullptr), "<time_stamp/>");
    stamp.SetValid(true);
    EXPECT_EQ(Xml(stamp, nullptr), ""); // valid, but without a member

    stamp.date_time.date.Set(124, 3, 15, 5);
    stamp.date_time.time.Set(13, 45, 30, 25);
    // Here the combined member is marked valid explicitly after its date and time are filled in.
    // The simple members below are written after Set alone.
    stamp.date_time.SetValid(true);
    EXPECT_EQ(Encoded(stamp), "2E A4 7C 03 0F 05 B4 0D 2D 1E 19 2F");
    stamp.sequence_number.Set(5);
    EXPECT_EQ(Encoded(stamp), "19 05");
    // The second argument adds an outer element of that name around the type's own element. A null
    // pointer leaves it out.
    EXPECT_EQ(Xml(stamp, "time_of_acknowledgment"),
              "<time_of_acknowledgment><time_stamp><sequence_number><primitive_uint>5</primitive_uint>"
              "</sequence_number></time_stamp></time_of_acknowledgment>");
    stamp.time.Set(1, 2, 3, 4);
    EXPECT_EQ(Encoded(stamp), "0C 01 02 03 04");

    BACnetTimeStamp copy;
    ASSERT_TRUE(copy.Assign(&stamp));
    EXPECT_EQ(Encoded(copy), "0C 01 02 03 04");
    // A null buffer gives 0 even with a length of 2.
    EXPECT_EQ(stamp.Decode(nullptr, 2), 0);
}

TEST(EventParameterTypes, RecipientUsesItsOwnTagNumber)
{
    BACnetRecipient recipient;
    recipient.SetValid(true);
    EXPECT_EQ(Encoded(recipient), "-"); // neither member valid
    EXPECT_EQ(Xml(recipient, nullptr), "");
    recipient.device.Set(8, 5);
    // The second argument is the tag number. Tag 3 puts 3E and 3F around the device identifier.
    recipient.SetTag(1, 3);
    EXPECT_EQ(Encoded(recipient), "3E 0C 02 00 00 05 3F");

    BACnetRecipientProcess process;
    // The source still has tag 3, but inside the process the recipient is written between 0E and
    // 0F.
    ASSERT_TRUE(process.recipient.Assign(&recipient));
    process.process_identifier.Set(7);
    process.SetTag(1, 1);
    EXPECT_EQ(Encoded(process), "1E 0E 0C 02 00 00 05 0F 19 07 1F");
    BACnetRecipientProcess copy;
    ASSERT_TRUE(copy.Assign(&process));
    EXPECT_EQ(Encoded(copy), "1E 0E 0C 02 00 00 05 0F 19 07 1F");

    // A process identifier alone isn't enough: without a recipient nothing is encoded, and the XML
    // is just an empty element with the given name.
    BACnetRecipientProcess noRecipient;
    noRecipient.process_identifier.Set(7);
    EXPECT_EQ(Encoded(noRecipient), "-");
    EXPECT_EQ(Xml(noRecipient, "enrollment_filter"), "<enrollment_filter/>");
}

} // namespace
