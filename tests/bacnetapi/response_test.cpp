// Received message: decode of whole messages, the getters on success and failure, description and XML.
#include <gtest/gtest.h>

#include "ApduTestSupport.h"
#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/CBACnetAPIResponce.h"

using namespace QuarrowTest;
using namespace HCWBACnetAPI;

namespace
{

// One row pairs a message with the state expected after decoding it. Refused rows leave the
// description empty as a filler, because the test compares it only after a successful decode.
struct MessageRow
{
    // Also becomes the name of the generated test, so it must be unique in the table and consist
    // of letters, digits and underscores.
    std::string name;
    std::string hex;
    uint16_t consumed; // 0: refused
    // The upper four bits of the first APDU octet: 71 gives 7, F0 gives 15. It is expected from
    // refused messages too. When no APDU is reached, as in HeaderOnly, it is 0, which is also the
    // value of a confirmed request.
    int pduType;
    // Expected as -1 for types 0 and 1 and for the refused rows. A confirmed request is no
    // exception: ReadPropertyRequest carries 07 in its invoke octet, yet the getter is to give -1.
    int invokeId;
    std::string description;
    // Can be false although octets were consumed: a bare header and the network layer messages are
    // accepted without an APDU.
    bool hasPDU;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in reports instead of the
// bytes of the row, so it has to stay in the namespace of MessageRow.
void PrintTo(const MessageRow& row, std::ostream* os)
{
    *os << row.name;
}

class MessageDecode : public testing::TestWithParam<MessageRow>
{
};

TEST_P(MessageDecode, DecodesIntoHeaderAndPDU)
{
    const MessageRow& row = GetParam();
    const Octets octets = Hex(row.hex);
    auto exact = ExactCopy(octets, octets.size());
    CBACnetAPIResponce message;
    // The full length is offered, so a smaller result means the decoder stopped by itself:
    // IAmRouterToNetworkWithMore offers 7 octets and 5 are consumed, up to the first network
    // number.
    EXPECT_EQ(message.Decode(exact.get(), static_cast<uint16_t>(octets.size())), row.consumed);
    EXPECT_EQ(message.IsValid(), row.consumed > 0);
    EXPECT_EQ(message.GetPDUType(), row.pduType);
    EXPECT_EQ(message.GetInvokeID(), row.invokeId);
    EXPECT_EQ(message.GetPDU() != nullptr, row.hasPDU);
    if (row.consumed > 0)
    {
        EXPECT_NE(message.GetNPDU(), nullptr);
        EXPECT_EQ(message.GetDescription(), row.description);
    }
}

// SimpleAckBehindRoutedHeader shows how the count adds up: 01 24 are version and control, 00 05
// the destination network, 01 0A the address with its length, FF the hop count. That makes 7
// octets, and the acknowledgement 20 07 0F brings the total to 10. Control 04 marks messages that
// expect a reply, control 80 marks network layer messages.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageDecode,
    testing::Values(
        MessageRow{"WhoIsWithoutRange", "01 00 10 08", 4, 1, -1, "BACnet_Unconfirmed_Request_PDU", true},
        MessageRow{"IAm", "01 00 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 03 E7", 17, 1, -1,
                   "BACnet_Unconfirmed_Request_PDU", true},
        MessageRow{"IAmCutShort", "01 00 10 00 C4 02 00 04", 0, 1, -1, "", false},
        MessageRow{"SimpleAckWriteProperty", "01 00 20 07 0F", 5, 2, 7, "BACnet_SimpleACK_PDU", true},
        MessageRow{"SimpleAckBehindRoutedHeader", "01 24 00 05 01 0A FF 20 07 0F", 10, 2, 7,
                   "BACnet_SimpleACK_PDU", true},
        MessageRow{"ReadPropertyAck", "01 00 30 07 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F", 19, 3, 7,
                   "BACnet_ComplexACK_PDU", true},
        MessageRow{"ReadPropertyRequest", "01 04 00 05 07 0C 0C 00 00 00 01 19 55", 13, 0, -1,
                   "BACnet_Confirmed_Request_PDU", true},
        MessageRow{"ReadPropertyMultipleRequest", "01 04 00 05 07 0E 0C 02 00 04 D2 1E 09 08 1F", 15, 0, -1,
                   "BACnet_Confirmed_Request_PDU", true},
        MessageRow{"ReadPropertyMultipleAck",
                   "01 00 30 07 0E 0C 00 00 00 01 1E 29 55 4E 44 41 AC 00 00 4F 1F", 21, 3, 7,
                   "BACnet_ComplexACK_PDU", true},
        MessageRow{"WritePropertyRequest",
                   "01 04 00 05 07 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 08", 22, 0, -1,
                   "BACnet_Confirmed_Request_PDU", true},
        MessageRow{"SegmentAck", "01 00 43 09 02 04", 6, 4, 9, "BACnet_SegmentACK_PDU", true},
        MessageRow{"Error", "01 00 50 07 0C 91 02 91 20", 9, 5, 7,
                   "ErrorPDU->error_choice[12], error_class[2], error_code[32]", true},
        MessageRow{"Reject", "01 00 60 03 09", 5, 6, 3, "BACnet_Reject_PDU->reject_reason = [9]", true},
        MessageRow{"Abort", "01 00 71 07 04", 5, 7, 7, "BACnet_Abort_PDU", true},
        MessageRow{"GetAlarmSummaryRequest", "01 04 00 05 07 03", 6, 0, -1, "BACnet_Confirmed_Request_PDU",
                   true},
        MessageRow{"HeaderOnly", "01 00", 2, 0, -1, "BACnet_Confirmed_Request_PDU", false},
        MessageRow{"IAmRouterToNetwork", "01 80 01 00 0A", 5, 0, -1, "BACnet_Confirmed_Request_PDU", false},
        MessageRow{"IAmRouterToNetworkWithMore", "01 80 01 00 0A 00 0B", 5, 0, -1,
                   "BACnet_Confirmed_Request_PDU", false},
        MessageRow{"ProprietaryNetworkMessage", "01 80 80 01 04 AA BB", 7, 0, -1,
                   "BACnet_Confirmed_Request_PDU", false},
        MessageRow{"ApduType8", "01 00 80 00", 0, 8, -1, "", false},
        MessageRow{"ApduType15", "01 00 F0 05", 0, 15, -1, "", false},
        MessageRow{"BadVersion", "02 00 10 08", 0, 0, -1, "", false},
        MessageRow{"ComplexAckCutAfterChoice", "01 00 30 07 0C", 0, 3, -1, "", false},
        MessageRow{"SimpleAckExtendedLengthPastTheEnd", "01 00 25 01 07", 0, 2, -1, "", false},
        MessageRow{"AbortCut", "01 00 71 07", 0, 7, -1, "", false},
        MessageRow{"Empty", "", 0, 0, -1, "", false}),
    [](const testing::TestParamInfo<MessageRow>& info) { return info.param.name; });

TEST(MessageGetters, OnlyTheGetterOfTheTypeAnswers)
{
    const Octets octets = Hex("01 00 20 07 0F");
    CBACnetAPIResponce message;
    ASSERT_EQ(message.Decode(octets.data(), 5), 5);
    // Fatal on failure, because the next line dereferences the pointer.
    ASSERT_NE(message.GetPDUSimpleAck(), nullptr);
    EXPECT_EQ(message.GetPDUSimpleAck()->service_ack_choice, 15);
    EXPECT_EQ(message.GetPDUConfirmedRequest(), nullptr);
    EXPECT_EQ(message.GetPDUUnconfirmedRequest(), nullptr);
    EXPECT_EQ(message.GetPDUComplexAck(), nullptr);
    EXPECT_EQ(message.GetPDUSegmentAck(), nullptr);
    EXPECT_EQ(message.GetPDUError(), nullptr);
    EXPECT_EQ(message.GetPDUReject(), nullptr);
    EXPECT_EQ(message.GetPDUAbort(), nullptr);

    // A failed decode leaves the header readable but no PDU.
    const Octets cut = Hex("01 00 71 07");
    // The same object is decoded again without Clear, so the acknowledgement of the first decode
    // must not survive the failure.
    EXPECT_EQ(message.Decode(cut.data(), 4), 0);
    EXPECT_NE(message.GetNPDU(), nullptr);
    EXPECT_EQ(message.GetPDUAbort(), nullptr);
    // The type was read from octet 71 before the missing reason octet made the decode fail.
    EXPECT_EQ(message.GetPDUType(), 7);

    // Unlike a failed decode, Clear drops the header as well. Type 0 afterwards does not mean a
    // confirmed request, so test GetPDU for null first.
    message.Clear();
    EXPECT_EQ(message.GetNPDU(), nullptr);
    EXPECT_EQ(message.GetPDUType(), 0);
    EXPECT_EQ(message.Decode(nullptr, 4), 0);
}

TEST(MessageGetters, IAmCarriesItsParameters)
{
    const Octets octets = Hex("01 00 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 03 E7");
    CBACnetAPIResponce message;
    // 2 octets of header, 2 of APDU type and service choice, 13 of parameters: 17 in all.
    ASSERT_EQ(message.Decode(octets.data(), static_cast<uint16_t>(octets.size())), octets.size());
    CBACnetUnconfirmedRequestPDU* pdu = message.GetPDUUnconfirmedRequest();
    ASSERT_NE(pdu, nullptr);
    EXPECT_EQ(pdu->service_choice, 0);
    // service_request is a pointer to a base type. The cast succeeds only if the decoder created
    // the object that belongs to service choice 0.
    EXPECT_NE(dynamic_cast<BACnetIAmRequest*>(pdu->service_request), nullptr);
}

TEST(MessageXml, DocumentAroundThePDU)
{
    const Octets octets = Hex("01 00 20 07 0F");
    CBACnetAPIResponce message;
    ASSERT_EQ(message.Decode(octets.data(), 5), 5);
    char buf[2048];
    const int n = message.ToXML(buf, sizeof buf, nullptr);
    // Building the string from n characters shows that the result counts the text without a
    // terminating null. The guard keeps a negative n from turning into a huge size.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n > 0 ? n : 0)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><bacnet_message>"
              "<simple_ack_pdu original_invoke_id='07' service_ack_choice='0F' /></bacnet_message>");
    // A buffer too small for the whole document gives 0.
    EXPECT_EQ(message.ToXML(buf, n, nullptr), 0);

    // A name adds an outer element around bacnet_message, placed after the XML declaration.
    const int named = message.ToXML(buf, sizeof buf, "message");
    const std::string text(buf, static_cast<size_t>(named > 0 ? named : 0));
    EXPECT_NE(text.find("?><message><bacnet_message>"), std::string::npos);
    // 27 is the length of both closing tags, 17 and 10 characters.
    EXPECT_EQ(text.substr(text.size() - 27), "</bacnet_message></message>");

    CBACnetAPIResponce empty;
    // Without a decoded message the output is a lone empty element of 15 characters, with no
    // declaration before it.
    EXPECT_EQ(empty.ToXML(buf, sizeof buf, nullptr), 15);
    EXPECT_EQ(std::string(buf), "<api_responce/>");
    EXPECT_EQ(empty.ToXML(nullptr, 100, nullptr), 0);
}

TEST(MessageDescription, OneBufferSharedByEveryMessage)
{
    const Octets reject = Hex("01 00 60 03 09");
    const Octets abort = Hex("01 00 71 07 04");
    CBACnetAPIResponce first, second;
    first.Decode(reject.data(), 5);
    second.Decode(abort.data(), 5);
    // The text must be checked before second is asked, since that call writes over it. Code that
    // needs a description for longer has to copy it.
    const char* text = first.GetDescription();
    EXPECT_STREQ(text, "BACnet_Reject_PDU->reject_reason = [9]");
    // Compares addresses, not text: both messages hand out the same buffer.
    EXPECT_EQ(second.GetDescription(), text);
    EXPECT_STREQ(text, "BACnet_Abort_PDU");
}

} // namespace
