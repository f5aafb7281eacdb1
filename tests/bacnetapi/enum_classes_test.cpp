// Enumerated value classes: type names, XML dumps with value names, property identifiers,
// and the operations on plain Enumerated values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bacnetapi/BACnetEnumerated.h"

namespace HCWBACnetAPI
{
namespace
{

// Returns the XML text, or an empty string when ToXML gives 0. The buffer starts uninitialised, so
// the length check relies on ToXML having terminated its text. A null element name leaves out the
// outer element.
std::string Dump(CBACnetEnumeratedBase& value, const char* elementName)
{
    char buf[512];
    const int n = value.ToXML(buf, sizeof buf, elementName);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(EnumClassesTest, EveryClassWritesItsTypeName)
{
    BACnetEventState eventState;
    BACnetEventType eventType;
    BACnetLifeSafetyMode lifeSafetyMode;
    BACnetLifeSafetyOperation lifeSafetyOperation;
    BACnetLifeSafetyState lifeSafetyState;
    BACnetObjectType objectType;
    BACnetStatusFlags statusFlags;
    BACnetVTClass vtClass;
    BACnetPropertyIdentifier propertyIdentifier;
    BACnetAbortReason abortReason;
    BACnetConfirmedServiceChoice confirmedServiceChoice;
    BACnetDaysOfWeek daysOfWeek;
    BACnetDeviceStatus deviceStatus;
    BACnetEngineeringUnits engineeringUnits;
    BACnetErrorChoice errorChoice;
    BACnetErrorCode errorCode;
    BACnetEventTransitionBits eventTransitionBits;
    BACnetLimitEnable limitEnable;
    BACnetLogStatus logStatus;
    BACnetMaintenance maintenance;
    BACnetObjectTypesSupported objectTypesSupported;
    BACnetPDUType pduType;
    BACnetProgramError programError;
    BACnetRejectReason rejectReason;
    BACnetReliability reliability;
    BACnetResultFlags resultFlags;
    BACnetSegmentation segmentation;
    BACnetServiceAckChoice serviceAckChoice;
    BACnetServicesSupported servicesSupported;
    BACnetSilencedState silencedState;
    BACnetUnconfirmedServiceChoice unconfirmedServiceChoice;
    // The objects are reached through base pointers, so the same call must give each class its own
    // name. The pointers refer to the locals above, which outlive the loop. Names do not always
    // follow the class: BACnetPDUType writes "pdu".
    const std::pair<const CBACnetEnumeratedBase*, const char*> cases[] = {
        {&eventState, "event_state"},
        {&eventType, "event_type"},
        {&lifeSafetyMode, "life_safety_mode"},
        {&lifeSafetyOperation, "life_safety_operation"},
        {&lifeSafetyState, "life_safety_state"},
        {&objectType, "object_type"},
        {&statusFlags, "status_flags"},
        {&vtClass, "vt_class"},
        {&propertyIdentifier, "property_identifier"},
        {&abortReason, "abort_reason"},
        {&confirmedServiceChoice, "confirmed_service_choice"},
        {&daysOfWeek, "days_of_week"},
        {&deviceStatus, "device_status"},
        {&engineeringUnits, "engineering_units"},
        {&errorChoice, "error_choice"},
        {&errorCode, "error_code"},
        {&eventTransitionBits, "event_transition_bits"},
        {&limitEnable, "limit_enable"},
        {&logStatus, "log_status"},
        {&maintenance, "maintenance"},
        {&objectTypesSupported, "object_types_supported"},
        {&pduType, "pdu"},
        {&programError, "program_error"},
        {&rejectReason, "reject_reason"},
        {&reliability, "reliability"},
        {&resultFlags, "result_flags"},
        {&segmentation, "segmentation"},
        {&serviceAckChoice, "service_ack_choice"},
        {&servicesSupported, "services_supported"},
        {&silencedState, "silenced_state"},
        {&unconfirmedServiceChoice, "unconfirmed_service_choice"},
    };
    for (const auto& [object, expected] : cases)
    {
        char buf[100];
        EXPECT_EQ(object->GetTypeName(buf, sizeof buf), static_cast<int>(std::strlen(expected)));
        EXPECT_STREQ(buf, expected);
    }
}

TEST(EnumClassesTest, NewObjectIsResetEnumerated)
{
    BACnetEventType value;
    EXPECT_FALSE(value.IsValid());
    EXPECT_EQ(value.value, 0u);
    // A new object is already set up for encoding: application class 0 and tag number 9, the
    // enumerated type. Only the valid flag and a value are missing.
    EXPECT_EQ(value.GetApplicationType(), 9);
    EXPECT_EQ(value.tagClass, 0);
    EXPECT_EQ(value.tagNumber, 9);
}

TEST(EnumClassesTest, DumpOfValueCarriesNumberAndName)
{
    BACnetEventType eventType;
    // An object without a valid value gives one empty element, under the member name if there is
    // one and otherwise under the type name.
    EXPECT_EQ(Dump(eventType, "event_type_member"), "<event_type_member/>");
    // Set also makes the object valid. The member name then wraps the type element, and the name
    // element repeats the number, because this class does not look up a text.
    eventType.Set(1);
    EXPECT_EQ(Dump(eventType, "event_type_member"),
              "<event_type_member><event_type><primitive_enum>1</primitive_enum><name>1</name></event_type>"
              "</event_type_member>");

    BACnetEventState eventState;
    eventState.Set(2);
    EXPECT_EQ(Dump(eventState, nullptr),
              "<event_state><primitive_enum>2</primitive_enum><name>2</name></event_state>");

    BACnetEventState invalid;
    EXPECT_EQ(Dump(invalid, nullptr), "<event_state/>");
}

TEST(EnumClassesTest, PropertyIdentifierDumpsItsName)
{
    // Constructing with a value makes the object valid at once. Unlike the event classes above,
    // this one puts the looked-up text into the name element.
    BACnetPropertyIdentifier present(85);
    EXPECT_EQ(Dump(present, "property"), "<property><property_identifier><primitive_enum>85</primitive_enum>"
                                         "<name>present_value</name></property_identifier></property>");
    // Identifier 18 has no row. The dump still succeeds and keeps the number; only the name stays
    // empty.
    BACnetPropertyIdentifier withoutRow(18);
    EXPECT_EQ(Dump(withoutRow, nullptr), "<property_identifier><primitive_enum>18</primitive_enum>"
                                         "<name></name></property_identifier>");
}

TEST(EnumClassesTest, DumpThatDoesNotFitGivesZeroAndStaysInBuffer)
{
    BACnetPropertyIdentifier present(85);
    const std::string full = Dump(present, "property");
    ASSERT_FALSE(full.empty());
    // Lengths up to the full text size must fail, as the terminator needs one more; size + 1 is
    // the first that works, as checked after the loop.
    for (size_t len = 1; len <= full.size(); ++len)
    {
        // A fresh buffer for each length has 8 guard characters behind the limit, so a write past
        // the stated length shows up.
        std::vector<char> buf(len + 8, '#');
        EXPECT_EQ(present.ToXML(buf.data(), static_cast<uint32_t>(len), "property"), 0) << len;
        EXPECT_EQ(std::string(buf.data() + len, 8), "########") << len;
    }
    char buf[200];
    EXPECT_EQ(present.ToXML(buf, static_cast<uint32_t>(full.size() + 1), "property"),
              static_cast<int>(full.size()));
    EXPECT_EQ(present.ToXML(nullptr, 100, "property"), 0);
}

TEST(EnumClassesTest, PropertyIdentifierResetKeepsValueButInvalidates)
{
    BACnetPropertyIdentifier property;
    EXPECT_FALSE(property.IsValid());
    EXPECT_EQ(property.value, 0u);
    EXPECT_EQ(property.tagClass, 0);
    // The tag number starts at 0 here, not at 9 as for the event type above.
    EXPECT_EQ(property.tagNumber, 0);
    property.Set(85);
    char buf[32];
    EXPECT_EQ(property.ToString(buf, sizeof buf), 13);
    EXPECT_STREQ(buf, "present_value");
    EXPECT_EQ(property.GetValueName(buf, sizeof buf), 13);
    // Reset clears only the valid flag and leaves 85 in place, so code must ask IsValid and not
    // take a nonzero value as a sign of data. The name conversion does so and gives 0. Reset of a
    // plain enumerated value, tested further down, sets the value to 0 too.
    property.Reset();
    EXPECT_EQ(property.value, 85u);
    EXPECT_FALSE(property.IsValid());
    EXPECT_EQ(property.ToString(buf, sizeof buf), 0);
    EXPECT_EQ(property.GetValueName(nullptr, 10), 0);
}

TEST(EnumClassesTest, PropertyIdentifierNamesLow16BitsOfValue)
{
    // 0x10000 + 17 is 65553. The name lookup works on 16 bits and sees 17, so values that differ
    // only above bit 15 share one name.
    BACnetPropertyIdentifier property(0x10000u + 17);
    char buf[32];
    EXPECT_EQ(property.ToString(buf, sizeof buf), 18);
    EXPECT_STREQ(buf, "notification_class");
}

TEST(EnumClassesTest, EncodesAndDecodesAsEnumerated)
{
    BACnetObjectType objectType;
    objectType.Set(8);
    uint8_t buf[8] = {};
    ASSERT_EQ(objectType.Encode(buf, sizeof buf), 2);
    // 0x91 is tag number 9 in the upper four bits, class bit 0 for an application tag, and length
    // 1.
    EXPECT_EQ(buf[0], 0x91);
    EXPECT_EQ(buf[1], 0x08);

    BACnetPropertyIdentifier property;
    // 0x19 is tag number 1 with the class bit 0x08 set and length 1; 0x55 is 85. Decode takes the
    // value from a context tag as readily as from an application tag.
    const uint8_t context[] = {0x19, 0x55}; // context tag 1, present-value
    ASSERT_EQ(property.Decode(context, sizeof context), 2);
    EXPECT_EQ(property.value, 85u);
    EXPECT_TRUE(property.IsValid());
    // Encode writes the tag the object holds. With class 1 and number 1 it gives back the same two
    // octets that were decoded.
    property.SetTag(1, 1);
    ASSERT_EQ(property.Encode(buf, sizeof buf), 2);
    EXPECT_EQ(buf[0], 0x19);
    EXPECT_EQ(buf[1], 0x55);
}

TEST(EnumClassesTest, PlainEnumeratedOperations)
{
    // BACnetNotifyType and BACnetPropertyStates are used here only through static functions on a
    // plain enumerated value. That value does not remember which of them filled it, so one can
    // copy and encode what the other decoded.
    BACnetPrimitiveENUM notifyType;
    const uint8_t octets[] = {0x91, 0x01};
    EXPECT_EQ(BACnetNotifyType::Decode(notifyType, octets, sizeof octets), 2);
    EXPECT_EQ(notifyType.value, 1u);

    BACnetPrimitiveENUM copy;
    EXPECT_TRUE(BACnetPropertyStates::Assign(copy, &notifyType));
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.value, 1u);
    // A null source is refused with false.
    EXPECT_FALSE(BACnetPropertyStates::Assign(copy, nullptr));

    uint8_t out[4] = {};
    EXPECT_EQ(BACnetPropertyStates::Encode(copy, out, sizeof out), 2);
    EXPECT_EQ(out[1], 0x01);
    BACnetNotifyType::Reset(copy);
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(copy.value, 0u);
}

TEST(EnumClassesTest, PlainEnumeratedLengthBeyondSixteenBitsIsClampedNotWrapped)
{
    // 65537 cut to its low 16 bits would be 1 octet, too short for the value.
    std::vector<uint8_t> big(65537, 0);
    // Only the first two octets matter: 0x91 and the value 2. The rest is there to make the length
    // 65537, and the result must be the 2 octets used.
    big[0] = 0x91;
    big[1] = 0x02;
    BACnetPrimitiveENUM value;
    EXPECT_EQ(BACnetNotifyType::Decode(value, big.data(), static_cast<uint32_t>(big.size())), 2);
    EXPECT_EQ(value.value, 2u);
    // 65536 is the matching case for Encode: its low 16 bits are 0, which would look like a buffer
    // without room.
    std::vector<uint8_t> out(65536, 0);
    EXPECT_EQ(BACnetNotifyType::Encode(value, out.data(), static_cast<uint32_t>(out.size())), 2);
}

} // namespace
} // namespace HCWBACnetAPI
