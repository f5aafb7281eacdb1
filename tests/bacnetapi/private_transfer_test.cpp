// Private transfer and text message requests: worked examples, closing tags, the message class and priority,
// copies of the service parameters.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetPrivateTransfer.h"
#include "bacnetapi/BACnetTextMessage.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Runs fixed octet strings through the four request classes and checks how many octets a decode
// takes, what the object encodes afterwards and what its dump contains. The table hands each row
// to CheckServiceRow, while the tests after it decode one object, copy it with Assign and look at
// single members or the copy's encoding. Both routes share the hex constants here, so changing one
// changes the counts expected in several places. The unconfirmed text message keeps the priority
// it read apart from the one it sends, so decoding and encoding again need not give the same
// octets.
constexpr const char* kTransfer = "09 07 19 01";
// Vendor 7 and service number 1 come first, under context tags 0 and 1. The pair 2E and 2F opens
// and closes tag 2 around the parameters, here one Unsigned, 21 05. That makes eight octets
// instead of four.
constexpr const char* kTransferWithParameters = "09 07 19 01 2E 21 05 2F";
// Device 1, numeric class 3, urgent, the text abc in character set 0.
constexpr const char* kText = "0C 02 00 00 01 1E 09 03 1F 29 01 3C 00 61 62 63";
// The text message above with its class group 1E 09 03 1F left out, so 12 octets instead of 16. It
// serves as input and as the expected encoding once the class has been reset.
constexpr const char* kTextWithoutClass = "0C 02 00 00 01 29 01 3C 00 61 62 63";

// Holds no state: it gives the parameterized test its row type, and the instantiation below must
// name this same class for the rows to run.
class PrivateTransferRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(PrivateTransferRows, DecodeEncodeDump)
{
    CheckServiceRow(GetParam());
}

// A row selects the class it tests by naming one of these four constants, which lets the same
// octets run against both the confirmed and the unconfirmed form.
const auto Confirmed = Make<BACnetConfirmedPrivateTransferRequest>();
const auto Unconfirmed = Make<BACnetUnconfirmedPrivateTransferRequest>();
const auto ConfirmedText = Make<BACnetConfirmedTextMessageRequest>();
// Not interchangeable with the confirmed class: its dump uses other element names, and after
// decoding priority 1 it encodes 29 00, because the priority sent is a separate member.
const auto UnconfirmedText = Make<BACnetUnconfirmedTextMessage>();

// A row pairs octets with the count a decode must take, 0 where the input is refused. A closing
// tag after the members ends the decode without being taken: 09 07 19 01 2F gives 4. Opening tag
// 1E carries 6 in its low three bits, so a decoder that read them as a length would swallow 01 to
// 06 as the number; that row must fail. A priority in two octets is accepted while its value fits:
// 2A 00 01 is 1, but 2A 01 00 is 256 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Vectors, PrivateTransferRows,
    testing::Values(
        ServiceRow{"transfer_without_parameters",
                   Confirmed,
                   kTransfer,
                   4,
                   "",
                   {"<confirmed_private_transfer_request><vendor_id><primitive_uint>7</primitive_uint>",
                    "<service_parameters><abstract_syntax_type></abstract_syntax_type></service_parameters>"},
                   {},
                   false},
        ServiceRow{"transfer_with_parameters",
                   Confirmed,
                   kTransferWithParameters,
                   8,
                   "",
                   {"<service_parameters>", "<primitive_uint>5</primitive_uint>"},
                   {},
                   false},
        ServiceRow{"transfer_empty_parameters",
                   Confirmed,
                   "09 07 19 01 2E 2F",
                   6,
                   kTransfer,
                   {"<service_parameters"},
                   {},
                   false},
        ServiceRow{"transfer_closing_tag_ends", Confirmed, "09 07 19 01 2F", 4, "", {}, {}, false},
        ServiceRow{"transfer_closing_tag_first_fails", Confirmed, "2F", 0},
        ServiceRow{"transfer_tag_3_fails", Confirmed, "09 07 19 01 39 00", 0},
        ServiceRow{"transfer_parameters_without_opening_tag_fail", Confirmed, "09 07 19 01 29 05", 0},
        ServiceRow{"transfer_number_from_opening_tag_fails", Confirmed, "09 07 1E 01 02 03 04 05 06 1F", 0},
        ServiceRow{"transfer_application_tag_fails", Confirmed, "21 07", 0},
        ServiceRow{"unconfirmed_transfer",
                   Unconfirmed,
                   kTransferWithParameters,
                   8,
                   "",
                   {"<unconfirmed_private_transfer_request>"},
                   {},
                   false},
        ServiceRow{"unconfirmed_transfer_tag_3_fails", Unconfirmed, "09 07 39 00", 0},
        ServiceRow{"text_numeric_class",
                   ConfirmedText,
                   kText,
                   16,
                   "",
                   {"<confirmed_text_message_request><text_message_source_device>",
                    "<numeric><primitive_uint>3</primitive_uint></numeric>", "<message_priority>",
                    "<message_str>"},
                   {"<character>"},
                   false},
        ServiceRow{"text_character_class",
                   ConfirmedText,
                   "0C 02 00 00 01 1E 1B 00 78 79 1F 29 00 3C 00 61 62 63",
                   18,
                   "",
                   {"<character>"},
                   {"<numeric>"},
                   false},
        ServiceRow{"text_without_class",
                   ConfirmedText,
                   kTextWithoutClass,
                   12,
                   "",
                   {},
                   {"<numeric>", "<character>"},
                   false},
        ServiceRow{
            "text_closing_tag_ends", ConfirmedText, std::string(kText) + " 5F", 16, kText, {}, {}, false},
        ServiceRow{"text_class_inner_tag_2_fails", ConfirmedText,
                   "0C 02 00 00 01 1E 29 03 1F 29 01 3C 00 61 62 63", 0},
        ServiceRow{"text_class_not_closed_fails", ConfirmedText, "0C 02 00 00 01 1E 09 03 29 01", 0},
        ServiceRow{"text_class_without_opening_tag_fails", ConfirmedText, "0C 02 00 00 01 19 03", 0},
        ServiceRow{"text_tag_4_fails", ConfirmedText, "0C 02 00 00 01 49 00", 0},
        ServiceRow{"unconfirmed_text_numeric_class",
                   UnconfirmedText,
                   kText,
                   16,
                   "0C 02 00 00 01 1E 09 03 1F 29 00 3C 00 61 62 63",
                   {"<unconfirmed_text_message><textMessageSourceDevice>", "<messageText>",
                    "<messageClass>0x00</messageClass><messagePriority>0x01</messagePriority>"},
                   {},
                   false},
        ServiceRow{"unconfirmed_text_without_class",
                   UnconfirmedText,
                   kTextWithoutClass,
                   12,
                   "0C 02 00 00 01 29 00 3C 00 61 62 63",
                   {"<messageClass>0xFF</messageClass>"},
                   {},
                   false},
        ServiceRow{"unconfirmed_text_class_inner_tag_2_fails", UnconfirmedText,
                   "0C 02 00 00 01 1E 29 03 1F 29 01 3C 00 61 62 63", 0},
        // The priority is read from its own tag only: a tag 3 where the priority belongs is no priority.
        ServiceRow{"unconfirmed_text_priority_under_other_tag_fails", UnconfirmedText,
                   "0C 02 00 00 01 39 01 3C 00 61 62 63", 0},
        ServiceRow{"unconfirmed_text_priority_in_two_octets",
                   UnconfirmedText,
                   "0C 02 00 00 01 2A 00 01 3C 00 61 62 63",
                   13,
                   "0C 02 00 00 01 29 00 3C 00 61 62 63",
                   {"<messagePriority>0x01</messagePriority>"},
                   {},
                   false},
        ServiceRow{"unconfirmed_text_priority_too_large_fails", UnconfirmedText,
                   "0C 02 00 00 01 2A 01 00 3C 00 61 62 63", 0},
        ServiceRow{"unconfirmed_text_without_message_fails", UnconfirmedText, "0C 02 00 00 01 29 01", 0},
        ServiceRow{"unconfirmed_text_empty_fails", UnconfirmedText, "", 0}),
    ServiceRowName);

// The parameters are a list inside the request, so a copy of the plain numbers alone would encode
// to four octets instead of eight.
TEST(PrivateTransfer, CopiesCarryTheServiceParameters)
{
    BACnetConfirmedPrivateTransferRequest confirmed;
    ASSERT_EQ(DecodeHex(confirmed, kTransferWithParameters), 8);
    BACnetConfirmedPrivateTransferRequest confirmedCopy;
    EXPECT_TRUE(confirmedCopy.Assign(&confirmed));
    EXPECT_EQ(confirmedCopy.service_parameters.GetCount(), 1);
    EXPECT_EQ(EncodeHex(confirmedCopy), kTransferWithParameters);
    EXPECT_EQ(Xml(confirmedCopy, nullptr), Xml(confirmed, nullptr));
    // A null source is reported by the return value; the test says nothing about what the copy
    // holds afterwards.
    EXPECT_FALSE(confirmedCopy.Assign(nullptr));

    BACnetUnconfirmedPrivateTransferRequest unconfirmed;
    ASSERT_EQ(DecodeHex(unconfirmed, kTransferWithParameters), 8);
    BACnetUnconfirmedPrivateTransferRequest unconfirmedCopy;
    EXPECT_TRUE(unconfirmedCopy.Assign(&unconfirmed));
    EXPECT_EQ(EncodeHex(unconfirmedCopy), kTransferWithParameters);
}

TEST(TextMessage, ConfirmedMembersAndCopy)
{
    BACnetConfirmedTextMessageRequest request;
    ASSERT_EQ(DecodeHex(request, kText), 16);
    // The tag inside the class group makes the choice: 09 is context tag 0 and means numeric,
    // while 1B is context tag 1 and means character.
    EXPECT_EQ(request.message_class_choice, kTextMessageClassNumeric);
    EXPECT_EQ(request.numeric.value, 3u);
    EXPECT_EQ(request.message_priority.value, 1u);
    // The string is built from pointer and length, so no terminator is needed. The length is 3
    // although the tagged content has four octets, because the character set octet is not counted.
    EXPECT_EQ(std::string(request.message_str.text, request.message_str.length), "abc");
    EXPECT_EQ(request.text_message_source_device.instance, 1u);

    BACnetConfirmedTextMessageRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), kText);

    // Without a class member valid no class is written, and the count is exactly the octets written.
    copy.numeric.Reset();
    // The test leaves message_class_choice alone, so it is the validity of the class member and
    // not the choice that decides whether 1E 09 03 1F is written.
    EXPECT_EQ(EncodeHex(copy), kTextWithoutClass);
}

TEST(TextMessage, UnconfirmedReadsPriorityAndSendsItsOwn)
{
    BACnetUnconfirmedTextMessage message;
    ASSERT_EQ(DecodeHex(message, kText), 16);
    EXPECT_EQ(message.messageClass, kTextMessageClassNumeric);
    EXPECT_EQ(message.messagePriority, 1);
    EXPECT_FALSE(message.sendPriority.IsValid()) << "what was read is not what will be sent";
    // Without this the encoding would carry 29 00 and differ from the octets just read.
    message.sendPriority.Set(1);
    EXPECT_EQ(EncodeHex(message), kText);
    message.sendPriority.Set(0);
    message.numeric.Reset();
    EXPECT_EQ(EncodeHex(message), "0C 02 00 00 01 29 00 3C 00 61 62 63");

    // The same object is decoded again, so what the first message left must give way to the new
    // class and priority. In 1B 00 78 79 the length 3 covers the character set and two letters.
    ASSERT_EQ(DecodeHex(message, "0C 02 00 00 01 1E 1B 00 78 79 1F 29 00 3C 00 61 62 63"), 18);
    EXPECT_EQ(message.messageClass, kTextMessageClassCharacter);
    EXPECT_EQ(std::string(message.character.text, message.character.length), "xy");
    EXPECT_EQ(message.messagePriority, 0);
}

} // namespace
