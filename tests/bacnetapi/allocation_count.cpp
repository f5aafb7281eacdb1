// Heap allocations of the common messages through the received-message entry point and the request
// encode: no more than the codec benchmark's budgets. A program of its own, since it links the counting
// operator new.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "bacnetapi/CBACnetRequestPDUs.h"
#include "tests/bench/CodecMessages.h"
#include "tests/bench/CountingNew.h"

using namespace HCWBACnetAPI;
namespace msg = codec_messages;

namespace
{

// The allocations work makes.
template <class Work> size_t AllocationsOf(Work&& work)
{
    // Only the difference between two readings counts, so whatever the caller allocates before or
    // after the call stays out of the figure. Releases do not lower it: SetUp expects 1 for a new
    // followed at once by its delete.
    const size_t before = counting_new::Allocations();
    work();
    return counting_new::Allocations() - before;
}

// Each test prepares its input outside the measured lambda, measures one operation, checks the
// result and then compares the count with its budget. The value checks matter as much as the
// budget, since a decode that gave up early would also allocate little.
class AllocationCount : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The counter must see a plain allocation, or none of the figures below mean anything.
        const size_t seen = AllocationsOf([] { delete new int(1); });
        // A counter that stays at 0 would let each budget check pass without measuring anything,
        // so the test is skipped instead. Skipping in SetUp keeps the test body from running.
        if (seen != 1)
            GTEST_SKIP() << "operator new is not counted in this build (" << seen << " for one allocation)";
    }
};

TEST_F(AllocationCount, IAmWithinBudget)
{
    // The octets and the message object are made before the measurement; the figure covers Decode
    // alone.
    const msg::Octets octets = msg::IAm();
    CBACnetAPIResponce message;
    const size_t count =
        AllocationsOf([&] { message.Decode(octets.data(), static_cast<uint16_t>(octets.size())); });
    CBACnetAPIResponce* received = &message;
    ASSERT_TRUE(received->IsValid());
    CBACnetUnconfirmedRequestPDU* pdu = received->GetPDUUnconfirmedRequest();
    ASSERT_NE(pdu, nullptr);
    // The PDU holds its service through a base pointer, so the cast also checks that the decoder
    // chose the I-Am class.
    auto* iAm = dynamic_cast<BACnetIAmRequest*>(pdu->service_request);
    ASSERT_NE(iAm, nullptr);
    EXPECT_EQ(iAm->i_am_device_identifier.instance, 1234u);
    EXPECT_EQ(iAm->max_apdu_length_accepted.value, 1476u);
    EXPECT_EQ(iAm->segmentation_supported.value, 3u);
    EXPECT_EQ(iAm->vendor_id.value, 260u);
    EXPECT_LE(count, msg::kIAmBudget);
}

// The ReadProperty-ACK alone and inside its BACnet/IP frame.
TEST_F(AllocationCount, ReadPropertyAckWithinBudget)
{
    const msg::Octets octets = msg::ReadPropertyAck();
    const msg::Octets frame = msg::ReadPropertyAckFrame();
    CBACnetAPIResponce received;
    uint16_t used = 0;
    const size_t count =
        AllocationsOf([&] { used = received.Decode(octets.data(), static_cast<uint16_t>(octets.size())); });
    ASSERT_EQ(used, octets.size());
    ASSERT_NE(received.GetPDUComplexAck(), nullptr);
    auto* ack = dynamic_cast<BACnetReadPropertyAck*>(received.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    ASSERT_NE(ack->propertyValue.GetPrimitiveREAL(0), nullptr);
    EXPECT_FLOAT_EQ(ack->propertyValue.GetPrimitiveREAL(0)->value, 21.5f);
    EXPECT_LE(count, msg::kReadPropertyAckBudget);

    // A fresh object, so that nothing left from the first decode can lower the second count.
    CBACnetAPIResponce fromFrame;
    const size_t frameCount = AllocationsOf(
        [&]
        {
            // The link layer object lives inside the lambda, so its own allocations count against
            // the frame budget.
            BACnetVirtualLinkLayer bvlc;
            // The return value is the number of link layer octets read. The message starts there,
            // and its length is what remains of bvlcLength.
            const uint16_t header = bvlc.Decode(frame.data(), static_cast<uint16_t>(frame.size()));
            used = fromFrame.Decode(frame.data() + header, static_cast<uint16_t>(bvlc.bvlcLength - header));
        });
    EXPECT_EQ(used, octets.size());
    EXPECT_TRUE(fromFrame.IsValid());
    EXPECT_LE(frameCount, msg::kReadPropertyAckFrameBudget);
}

TEST_F(AllocationCount, ReadPropertyMultipleAckWithinBudget)
{
    const msg::Octets octets = msg::ReadPropertyMultipleAck();
    CBACnetAPIResponce received;
    uint16_t used = 0;
    const size_t count =
        AllocationsOf([&] { used = received.Decode(octets.data(), static_cast<uint16_t>(octets.size())); });
    ASSERT_EQ(used, octets.size());
    ASSERT_NE(received.GetPDUComplexAck(), nullptr);
    // The decoder delivers a ReadPropertyMultiple acknowledgement as this class, despite its
    // different name.
    auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(received.GetPDUComplexAck()->service_ack);
    ASSERT_NE(ack, nullptr);
    ASSERT_EQ(ack->GetResultCount(), 1);
    const BACnetReadAccessResult& result = ack->listOfReadAccessResults[0];
    const std::vector<msg::PropertyResult> expected = msg::AnalogInputProperties();
    // The loop below indexes both lists with one counter, so the sizes must agree first.
    ASSERT_EQ(result.GetResultCount(), expected.size());
    // Every value came back, each as the type its application tag names.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const BACnetReadAccessResultStack& property = result.listOfResults[i];
        EXPECT_EQ(property.propertyIdentifier.value, expected[i].property) << i;
        EXPECT_EQ(property.propertyValue.GetCount(), 1) << i;
        // The upper four bits of the first octet are the application tag number: 44 shifted right
        // by 4 is 4, a Real.
        EXPECT_EQ(property.propertyValue.GetDataType(0), expected[i].value[0] >> 4) << i;
    }
    EXPECT_LE(count, msg::kReadPropertyMultipleAckBudget);
}

TEST_F(AllocationCount, ReadPropertyRequestEncodeWithinBudget)
{
    const msg::Octets expected = msg::ReadPropertyRequestAPDU();
    uint8_t buf[64] = {};
    uint16_t written = 0;
    const size_t count = AllocationsOf(
        [&]
        {
            // Created inside the lambda, so the request object itself is part of the budget, as is
            // anything the PDU allocates.
            auto* request = new BACnetReadPropertyRequest();
            // Object type 0, instance 1; the 85 below is the present-value property.
            const BACnetPrimitiveObjectIdentifier object(0, 1);
            request->Set(&object, 85);
            CBACnetConfirmedRequestPDU pdu;
            pdu.Set(1, 12, request);
            written = pdu.Encode(buf, sizeof buf);
        });
    // Must come before the comparison, which runs over the expected length only and would not
    // notice extra octets in buf.
    ASSERT_EQ(written, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buf));
    EXPECT_LE(count, msg::kReadPropertyRequestBudget);
}

} // namespace
