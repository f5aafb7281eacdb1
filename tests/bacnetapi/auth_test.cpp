// Authenticate and RequestKey requests: worked examples, member order, the masked password, addresses
// without enclosing tags.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetAuthenticate.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Decodes hand-written octets of two security requests, encodes them again and checks their XML
// dumps. The table rows go through one shared check, each with a factory, an input and the octet
// count to expect, where 0 means the decode fails. Two separate tests then look at decoded members
// directly: one that the password is masked in dumps but kept on the wire, the other that device
// addresses stand without enclosing tags. The octet strings serve both the rows and those tests,
// so changing one also changes the counts 4, 16 or 20.
constexpr const char* kAuthenticate = "09 01 19 05";
// Random number 1, invoke id 5, operator "ops", password "pw1", enciphered session requested.
constexpr const char* kAuthenticateAll = "09 01 19 05 2C 00 6F 70 73 3C 00 70 77 31 49 01";
// Device 1 at network 5, MAC 0A 0B; device 2 at network 256, MAC 07.
constexpr const char* kRequestKey = "C4 02 00 00 01 21 05 62 0A 0B C4 02 00 00 02 22 01 00 61 07";

class AuthenticateRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(AuthenticateRows, DecodeEncodeDump)
{
    CheckServiceRow(GetParam());
}

const auto Authenticate = Make<BACnetAuthenticateRequest>();
const auto RequestKey = Make<BACnetRequestKeyRequest>();

// In any_order tag 1 comes before tag 0, and encoding puts them back in ascending order. The
// closing tag 5F ends the request but is not counted, so 4 octets are consumed. In the opening-tag
// row the low three bits of 2E are 6; taken as a length they would cover 00 61 62 63 64 65 and
// give the name abcde, so the decoder has to tell a tag type from a length. The enclosed address
// row puts 0E and 0F around the first address, which this request does not accept.
INSTANTIATE_TEST_SUITE_P(
    Vectors, AuthenticateRows,
    testing::Values(
        ServiceRow{"authenticate_known",
                   Authenticate,
                   kAuthenticate,
                   4,
                   "",
                   {"<authenticate_request><pseudo_random_number><primitive_uint>1</primitive_uint>",
                    "<expected_invoke_id><primitive_uint>5</primitive_uint>"},
                   {"operator_name", "operator_password", "start_snciphered_session"},
                   false},
        ServiceRow{"authenticate_any_order", Authenticate, "19 05 09 01", 4, kAuthenticate, {}, {}, false},
        ServiceRow{"authenticate_all_members",
                   Authenticate,
                   kAuthenticateAll,
                   16,
                   "",
                   {"<operator_name>", "<operator_password><primitive_char_string",
                    "********</primitive_char_string></operator_password>", "<start_snciphered_session>"},
                   {"pw1"},
                   false},
        ServiceRow{"authenticate_closing_tag_ends", Authenticate, "09 01 19 05 5F", 4, "", {}, {}, false},
        ServiceRow{"authenticate_tag_5_fails", Authenticate, "09 01 59 00", 0},
        ServiceRow{"authenticate_application_tag_fails", Authenticate, "21 01", 0},
        // An opening tag is no character string: its octets are not read as one.
        ServiceRow{"authenticate_name_from_opening_tag_fails", Authenticate, "09 01 2E 00 61 62 63 64 65 2F",
                   0},
        ServiceRow{"request_key_known",
                   RequestKey,
                   kRequestKey,
                   20,
                   "",
                   {"<request_key_request><requesting_device_identifier>",
                    "<requesting_device_address><address>", "<remote_device_identifier>",
                    "<remote_device_address><address>"},
                   {},
                   true},
        ServiceRow{"request_key_leaves_the_rest",
                   RequestKey,
                   std::string(kRequestKey) + " 21 00",
                   20,
                   kRequestKey,
                   {},
                   {},
                   false},
        ServiceRow{"request_key_enclosed_address_fails", RequestKey, "C4 02 00 00 01 0E 21 05 62 0A 0B 0F",
                   0}),
    ServiceRowName);

TEST(Authenticate, PasswordNeverReachesADump)
{
    BACnetAuthenticateRequest request;
    ASSERT_EQ(DecodeHex(request, kAuthenticateAll), 16);
    // The decoded member holds the real text, so the mask can only come from the dump. The length
    // 3 leaves out the character set octet that the wire counts in its 4.
    ASSERT_EQ(std::string(request.operator_password.text, request.operator_password.length), "pw1");
    // The cast gives both list entries one type; a bare nullptr beside a string literal would not
    // compile here.
    for (const char* name : {static_cast<const char*>(nullptr), "service"})
    {
        const std::string xml = Xml(request, name);
        const size_t at = xml.find("<operator_password>");
        ASSERT_NE(at, std::string::npos) << xml;
        // Searching from the password element onward keeps a mask elsewhere in the dump from
        // satisfying the check.
        EXPECT_NE(xml.find(kBACnetPasswordMask, at), std::string::npos) << xml;
        EXPECT_EQ(xml.find("pw1"), std::string::npos) << xml;
    }
    // A copy masks the same way, and the wire still carries the password.
    BACnetAuthenticateRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(Xml(copy, nullptr), Xml(request, nullptr));
    EXPECT_EQ(EncodeHex(copy), kAuthenticateAll);
}

TEST(RequestKey, AddressesAreBareValues)
{
    BACnetRequestKeyRequest request;
    ASSERT_EQ(DecodeHex(request, kRequestKey), 20);
    EXPECT_TRUE(request.requesting_device_address.IsValid());
    EXPECT_EQ(request.requesting_device_address.network_number.value, 5u);
    EXPECT_EQ(request.requesting_device_address.mac_address.length, 2);
    EXPECT_EQ(request.remote_device_identifier.instance, 2u);
    // 22 01 00 carries two value octets, the high one first: 1 * 256 + 0 = 256.
    EXPECT_EQ(request.remote_device_address.network_number.value, 256u);

    BACnetRequestKeyRequest copy;
    EXPECT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), kRequestKey);
}

} // namespace
