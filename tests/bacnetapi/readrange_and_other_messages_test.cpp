// Whole messages carrying the list, object, private-transfer, text-message, authentication, virtual-terminal,
// ReadRange and file services: the service tables create each class, the message takes every octet, and its
// dump shows the service.
#include <gtest/gtest.h>

#include <vector>

#include "bacnetapi/CBACnetAPIResponce.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Decodes complete messages, network header included, so the choice of the service class from the
// header is tested along with the class itself. Each row gives the octets, whether they must be
// accepted and a piece of the expected dump. Confirmed puts the header in front of confirmed
// requests, while rows for acknowledgements and unconfirmed services spell out their whole header.
// The test decodes first and asks for the dump only when the row expects success.
struct MessageRow
{
    // Also becomes the test's name, so it may hold only letters, digits and underscores and must
    // be unique in the table.
    std::string name;
    std::string hex;
    // Sets the expected octet count and validity together; when false, the dump fragment is not
    // looked at.
    bool decodes;
    std::string xml; // a fragment of the message's dump
};

// googletest finds this by argument lookup in the row's own namespace and prints the name in place
// of the raw bytes of the struct.
void PrintTo(const MessageRow& row, std::ostream* os)
{
    *os << row.name;
}

class ServiceMessages : public testing::TestWithParam<MessageRow>
{
};

TEST_P(ServiceMessages, DecodeAndDump)
{
    const MessageRow& row = GetParam();
    CBACnetAPIResponce message;
    const uint16_t consumed = DecodeHex(message, row.hex);
    // An accepted message must be taken to its last octet, so trailing octets left unread fail the
    // row. The DeleteObject row, for example, must give 11: six of header and choice, five of
    // object identifier.
    EXPECT_EQ(consumed, row.decodes ? Hex(row.hex).size() : 0u);
    EXPECT_EQ(message.IsValid(), row.decodes);
    if (!row.decodes)
        return;
    std::vector<char> buf(16384);
    const int n = message.ToXML(buf.data(), static_cast<int>(buf.size()), nullptr);
    // Has to stop the test here, because a negative count cast to size_t below would become a huge
    // length.
    ASSERT_GT(n, 0);
    const std::string xml(buf.data(), static_cast<size_t>(n));
    EXPECT_NE(xml.find(row.xml), std::string::npos) << xml;
}

// Network header, then a confirmed request with invoke id 1 and the service choice.
std::string Confirmed(const std::string& choice, const std::string& service)
{
    // Both arguments are hex text, with the choice as two digits. The 05 in the header says that
    // the requester accepts answers of up to 1476 octets.
    return "01 00 00 05 01 " + choice + " " + service;
}

// The fragments are picked to prove more than the service name where that matters.
// VTCloseTwoSessions looks for the second session, 4, directly before the list's end, so a decoder
// that stops after one fails. Authenticate expects at least eight asterisks for a password of
// three characters, so neither text nor length shows.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceMessages,
    testing::Values(
        MessageRow{"ReadRangeRequest", Confirmed("1A", "0C 02 00 00 01 19 55 3E 21 01 31 0A 3F"), true,
                   "<read_range_request><object_identifier>"},
        MessageRow{"ReadRangeAck", "01 00 30 01 1A 0C 02 00 00 01 19 55 3A 05 C0 49 02 5E 21 07 21 08 5F",
                   true, "<read_range_ack><object_identifier>"},
        MessageRow{"ReadRangeAckWithoutOctets", "01 00 30 01 1A", false, ""},
        MessageRow{"AtomicReadFile", Confirmed("06", "C4 02 80 00 01 0E 31 00 22 01 00 0F"), true,
                   "<atomic_read_file_request accessMethod='0'>"},
        MessageRow{"AtomicReadFileWithoutAccessMethod", Confirmed("06", "C4 02 80 00 01 00"), false, ""},
        MessageRow{"AtomicWriteFile", Confirmed("07", "C4 02 80 00 01 0E 31 00 62 41 42 0F"), true,
                   "<atomic_write_file_request>"},
        MessageRow{"AddListElement", Confirmed("08", "0C 00 00 00 05 19 4C 3E 21 07 3F"), true,
                   "<add_list_element_request>"},
        MessageRow{"RemoveListElement", Confirmed("09", "0C 00 00 00 05 19 4C 3E 21 07 3F"), true,
                   "<remove_list_element_request>"},
        MessageRow{"CreateObject", Confirmed("0A", "0E 09 08 0F"), true,
                   "<create_object_request><object_type>"},
        MessageRow{"CreateObjectEmptySpecifier", Confirmed("0A", "0E 0F"), true,
                   "<create_object_request></create_object_request>"},
        MessageRow{"DeleteObject", Confirmed("0B", "C4 02 00 00 01"), true, "<delete_object_request>"},
        MessageRow{"ConfirmedPrivateTransfer", Confirmed("12", "09 07 19 01 2E 21 05 2F"), true,
                   "<confirmed_private_transfer_request>"},
        MessageRow{"ConfirmedTextMessage", Confirmed("13", "0C 02 00 00 01 1E 09 03 1F 29 01 3C 00 61 62 63"),
                   true, "<confirmed_text_message_request>"},
        MessageRow{"VTOpen", Confirmed("15", "91 00 21 05"), true, "<vt_open_request>"},
        MessageRow{"VTCloseTwoSessions", Confirmed("16", "21 03 21 04"), true,
                   "<primitive_uint>4</primitive_uint></list_of_remote_vt_session_identifiers>"},
        MessageRow{"VTData", Confirmed("17", "21 05 62 41 42 21 01"), true, "<vt_data_request>"},
        MessageRow{"Authenticate", Confirmed("18", "09 01 19 05 3C 00 70 77 31"), true,
                   "********</primitive_char_string></operator_password>"},
        MessageRow{"RequestKey",
                   Confirmed("19", "C4 02 00 00 01 21 05 62 0A 0B C4 02 00 00 02 22 01 00 61 07"), true,
                   "<request_key_request>"},
        MessageRow{"UnconfirmedPrivateTransfer", "01 00 10 04 09 07 19 01", true,
                   "<unconfirmed_private_transfer_request>"},
        MessageRow{"UnconfirmedTextMessage", "01 00 10 05 0C 02 00 00 01 29 00 3C 00 61 62 63", true,
                   "<messageClass>0xFF</messageClass>"}),
    [](const testing::TestParamInfo<MessageRow>& info) { return info.param.name; });

} // namespace
