// Flat request wrapper: its own device answers received requests; requests from plain numbers.
#include <gtest/gtest.h>
#include <string>

#include "bacnetapi/HCWBACnetApiWraper.h"
#include "tests/bacnetapi/CodecTestSupport.h"

using namespace HCWBACnetAPI;
using QuarrowTest::Hex;
using QuarrowTest::Octets;
using QuarrowTest::ToHex;

// Drives the wrapper from both sides: as a device that decodes a received message and answers it,
// and as a client that builds requests from plain numbers. Decode keeps the message and
// HandleRequest writes the answer to it, so the two are called in that order; ToXML in between
// must not disturb what is kept. Building functions return the number of octets written, with 0
// for a refusal. The last test joins both sides by letting one wrapper answer its own request.
TEST(Wrapper, ItsDeviceAnswersAWhoIs)
{
    HCWBACnetApiWraper wrapper;
    const Octets whoIs = Hex("01 00 10 08");
    uint8_t id = 0;
    EXPECT_TRUE(wrapper.Decode(whoIs.data(), static_cast<uint16_t>(whoIs.size()), &id));
    EXPECT_EQ(id, 255);
    uint8_t buf[64];
    const uint16_t n = wrapper.HandleRequest(buf, sizeof buf);
    CBACnetAPIResponce answer;
    ASSERT_EQ(answer.Decode(buf, n), n);
    ASSERT_NE(answer.GetPDUUnconfirmedRequest(), nullptr);
    auto* iAm = dynamic_cast<BACnetIAmRequest*>(answer.GetPDUUnconfirmedRequest()->service_request);
    ASSERT_NE(iAm, nullptr);
    EXPECT_EQ(iAm->i_am_device_identifier.instance, 102u);
    EXPECT_EQ(iAm->vendor_id.value, static_cast<uint32_t>(QUARROW_VENDOR_ID));
}

TEST(Wrapper, ReadPropertyReportsTheInvokeIdItCarries)
{
    HCWBACnetApiWraper wrapper;
    EXPECT_EQ(wrapper.GetLastInvokeID(), -1);
    uint8_t buf[64];
    uint8_t id = 77;
    // 13 octets: 2 of network header, 4 of APDU header, 5 for the object identifier and 2 for the
    // property. The ID starts as 77 to prove that it is overwritten.
    EXPECT_EQ(wrapper.ReadProperty(buf, sizeof buf, 0, nullptr, 0, 0, 1, 85, false, 0, &id), 13);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(wrapper.GetLastInvokeID(), 0);
    // An object type has 10 bits, so 1024 is one too many. The refusal uses up no invoke ID: the
    // next request carries 01.
    EXPECT_EQ(wrapper.ReadProperty(buf, sizeof buf, 0, nullptr, 0, 1024, 1, 85, false, 0, &id), 0);
    EXPECT_EQ(ToHex(buf, wrapper.ReadPropertyMultiple(buf, sizeof buf, 0, nullptr, 0, 8, 1234, 8)),
              "01 04 00 05 01 0E 0C 02 00 04 D2 1E 09 08 1F");
    // The range 0 to 4194303 covers every instance, so the limits are left out.
    EXPECT_EQ(ToHex(buf, wrapper.WhoIs(buf, sizeof buf, 0, 4194303, 0)), "01 00 10 08");
}

TEST(Wrapper, WritePropertyWithoutStationAddressGoesToTheLocalNetwork)
{
    HCWBACnetApiWraper wrapper;
    uint8_t buf[64];
    // A null value is refused and, as the 00 in the next request shows, takes no invoke ID.
    EXPECT_EQ(wrapper.WriteProperty(buf, sizeof buf, 0, nullptr, 3, 2, 2, 85, nullptr, 8), 0);
    BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(72.5f), kAppTagReal);
    EXPECT_EQ(ToHex(buf, wrapper.WriteProperty(buf, sizeof buf, 0, nullptr, 3, 2, 2, 85, &value, 8)),
              "01 04 00 05 00 0F 0C 00 80 00 02 19 55 3E 44 42 91 00 00 3F 49 08");
}

TEST(Wrapper, UndecodableOctetsAreNotAnswered)
{
    HCWBACnetApiWraper wrapper;
    // The first octet is the protocol version, which has to be 1.
    const Octets junk = Hex("02 FF");
    uint8_t id = 0;
    EXPECT_FALSE(wrapper.Decode(junk.data(), static_cast<uint16_t>(junk.size()), &id));
    EXPECT_EQ(id, 255);
    uint8_t buf[64];
    EXPECT_EQ(wrapper.HandleRequest(buf, sizeof buf), 0);
}

TEST(Wrapper, ToXMLLeavesTheLastMessageAlone)
{
    HCWBACnetApiWraper wrapper;
    const Octets whoIs = Hex("01 00 10 08"), simpleAck = Hex("01 00 20 05 0F");
    ASSERT_TRUE(wrapper.Decode(whoIs.data(), static_cast<uint16_t>(whoIs.size()), nullptr));
    char xml[4096];
    const int n = wrapper.ToXML(simpleAck.data(), static_cast<uint16_t>(simpleAck.size()), xml, sizeof xml);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(xml, static_cast<size_t>(n)).find("simple_ack_pdu"), std::string::npos);
    uint8_t buf[64];
    EXPECT_GT(wrapper.HandleRequest(buf, sizeof buf), 0); // still the Who-Is
}

TEST(Wrapper, LocalPropertiesFollowTheObjectRules)
{
    HCWBACnetApiWraper wrapper;
    EXPECT_FALSE(wrapper.SetLocalProperty(77, nullptr));
    // A valid value does not help here: the property itself cannot be set.
    EXPECT_FALSE(wrapper.SetLocalProperty(
        76, new BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(1), kAppTagUnsigned)));
    EXPECT_TRUE(wrapper.SetLocalProperty(
        58, new BACnetAbstractSyntaxType(new BACnetPrimitiveCharSTRING("Roof", 4), kAppTagCharacterString)));
    uint8_t buf[128];
    uint8_t id = 0;
    const uint16_t n = wrapper.ReadProperty(buf, sizeof buf, 0, nullptr, 0, 8, 102, 58, false, 0, &id);
    ASSERT_TRUE(wrapper.Decode(buf, n, nullptr));
    uint8_t answer[128];
    const uint16_t m = wrapper.HandleRequest(answer, sizeof answer);
    // 75 is a character string with its length in the next octet: 5, for the character set octet
    // 00 and the four letters of Roof.
    EXPECT_NE(ToHex(answer, m).find("75 05 00 52 6F 6F 66"), std::string::npos);
}
