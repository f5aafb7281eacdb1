// Device control services: DeviceCommunicationControl, ReinitializeDevice and TimeSynchronization from
// known octets; the enable/disable choice, masked passwords and copies.
#include <gtest/gtest.h>

#include "bacnetapi/BACnetDeviceControlServices.h"
#include "notif_test_support.h"
#include "service_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Carries no state of its own; each row supplies the object and the octets it needs.
class DeviceControlRows : public testing::TestWithParam<ServiceRow>
{
};

TEST_P(DeviceControlRows, DecodesDumpsAndEncodes)
{
    CheckServiceRow(GetParam());
}

// The octet after tag 19 picks the member that is set: 00 enable, 01 disable, and both 02 and the
// unknown 07 disable_initiation. The Enable row forbids "<disable" without its closing bracket,
// which rules out both disable elements at once. In the password rows, 2C is tag 2 with four
// octets, a character set octet 00 and then abc; the dump must show eight asterisks for these
// three characters, so their number is not revealed.
INSTANTIATE_TEST_SUITE_P(
    DeviceControl, DeviceControlRows,
    testing::Values(ServiceRow{"DurationAndDisable",
                               Make<BACnetDeviceCommunicationControlRequest>(),
                               "09 3C 19 01",
                               4,
                               "",
                               {"<time_duration>", "<disable>"},
                               {"password", "<enable>", "disable_initiation"},
                               false},
                    ServiceRow{"Enable",
                               Make<BACnetDeviceCommunicationControlRequest>(),
                               "19 00",
                               2,
                               "",
                               {"<enable>"},
                               {"<disable"},
                               false},
                    ServiceRow{"DisableInitiation",
                               Make<BACnetDeviceCommunicationControlRequest>(),
                               "19 02",
                               2,
                               "",
                               {"<disable_initiation>"},
                               {},
                               false},
                    ServiceRow{"UnknownValueIsDisableInitiation",
                               Make<BACnetDeviceCommunicationControlRequest>(),
                               "19 07",
                               2,
                               "",
                               {"<disable_initiation>"},
                               {},
                               false},
                    ServiceRow{"WithPassword",
                               Make<BACnetDeviceCommunicationControlRequest>(),
                               "19 00 2C 00 61 62 63",
                               7,
                               "",
                               {"<password>", "********"},
                               {"abc"},
                               false},
                    ServiceRow{"CommunicationUnknownTag", Make<BACnetDeviceCommunicationControlRequest>(),
                               "39 01", 0},
                    ServiceRow{"CommunicationApplicationTag", Make<BACnetDeviceCommunicationControlRequest>(),
                               "21 01", 0},
                    ServiceRow{"Warmstart",
                               Make<BACnetReinitializeDeviceRequest>(),
                               "09 01",
                               2,
                               "",
                               {"<reinitialize_device_request>", "<reinitialized_state_of_device>"},
                               {"password"}},
                    ServiceRow{"WarmstartWithPassword",
                               Make<BACnetReinitializeDeviceRequest>(),
                               "09 01 1C 00 61 62 63",
                               7,
                               "",
                               {"<password>", "********"},
                               {"abc"},
                               false},
                    ServiceRow{"ReinitializeUnknownTag", Make<BACnetReinitializeDeviceRequest>(), "29 01", 0},
                    ServiceRow{"TimeSynchronization",
                               Make<BACnetTimeSynchronizationRequest>(),
                               "A4 7C 05 06 01 B4 0C 1E 00 00",
                               10,
                               "",
                               {"<time_synchronization>"}},
                    ServiceRow{"TimeSynchronizationWithoutTime", Make<BACnetTimeSynchronizationRequest>(),
                               "A4 7C 05 06 01", 0}),
    ServiceRowName);

// Follows one object from no choice to two choices, so the steps depend on their order.
TEST(DeviceCommunicationControl, ChoiceIsRequired)
{
    BACnetDeviceCommunicationControlRequest request;
    // A duration alone decodes, but without a choice the object can be neither encoded nor dumped.
    // A successful decode is therefore no proof that the request can be sent on.
    ASSERT_EQ(DecodeHex(request, "09 3C"), 2);
    EXPECT_EQ(EncodeHex(request), "");
    EXPECT_EQ(Xml(request, nullptr), "") << "no enable or disable: no dump";
    request.disable.Set(1);
    EXPECT_EQ(EncodeHex(request), "09 3C 19 01");
    // disable is still set from the step above. The encoder looks at enable first, so the octet
    // changes from 01 to 00; to switch a request to disable, enable must not be left valid.
    request.enable.Set(0);
    EXPECT_EQ(EncodeHex(request), "09 3C 19 00") << "the first valid choice counts";
}

TEST(DeviceCommunicationControl, CopiesEveryMember)
{
    BACnetDeviceCommunicationControlRequest request;
    // Duration, choice and password take 2 + 2 + 5 = 9 octets, so each member holds something for
    // the copy to lose.
    ASSERT_EQ(DecodeHex(request, "09 3C 19 01 2C 00 61 62 63"), 9);
    // The string is built from the stored length, which leaves the character set octet out: four
    // octets on the wire, three characters here.
    EXPECT_STREQ(std::string(request.password.text, request.password.length).c_str(), "abc");
    BACnetDeviceCommunicationControlRequest copy;
    ASSERT_TRUE(copy.Assign(&request));
    EXPECT_TRUE(copy.disable.IsValid());
    EXPECT_EQ(EncodeHex(copy), "09 3C 19 01 2C 00 61 62 63");
}

// The state is required and the password is not: a new object encodes to nothing, and setting the
// state alone is enough for 09 01.
TEST(ReinitializeDevice, StateIsRequired)
{
    BACnetReinitializeDeviceRequest request;
    EXPECT_EQ(EncodeHex(request), "");
    request.reinitialized_state_of_device.Set(1);
    EXPECT_EQ(EncodeHex(request), "09 01");
    BACnetReinitializeDeviceRequest copy;
    ASSERT_TRUE(copy.Assign(&request));
    EXPECT_EQ(EncodeHex(copy), "09 01");
}

// Application tags A4 and B4 introduce a date and a time of four octets each. The year is counted
// from 1900, so 124 is written as 7C, and 12:30 becomes 0C 1E.
TEST(TimeSynchronization, EncodesKnownVector)
{
    BACnetTimeSynchronizationRequest request;
    request.time_synchronization.date.Set(124, 5, 6, 1);
    request.time_synchronization.time.Set(12, 30, 0, 0);
    // The date and time are set directly on the inner values, so the test marks the pair that
    // holds them as valid itself before encoding.
    request.time_synchronization.SetValid(true);
    EXPECT_EQ(EncodeHex(request), "A4 7C 05 06 01 B4 0C 1E 00 00");
}

} // namespace
