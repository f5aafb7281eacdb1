// Tests of the constructed types: address, date-time, device-object-property reference and error.
#include <gtest/gtest.h>

#include <string>

#include "bacnetapi/BACnetConstructedTypes.h"
#include "constructed_test_support.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// Checks decoding, encoding and XML dumps of address, date-time, property reference and error
// values. The rows made with Decodes and Refuses go through one shared check, each with a blank
// object of its type; the later tests build objects from their members and copy them. Reading and
// writing are not symmetric: an address is decoded with its enclosing tags but encoded without
// them, and a reference counts its closing tag as read but does not write it. Rows whose output
// differs from the input in this way give the encoded octets separately.
class ConstructedTypes : public testing::TestWithParam<ConstructedRow>
{
};

TEST_P(ConstructedTypes, KnownAnswer)
{
    CheckConstructedRow(GetParam());
}

// Left without its closing tag so that a row can add the optional members before it closes the
// element.
const std::string kReferenceXml =
    "<device_object_property_reference><object_identifier><primitive_object_identifier object_type='0' "
    "instance_number='1'>Analog_input (1)</primitive_object_identifier></object_identifier>"
    "<property_identifier><property_identifier><primitive_enum>85</primitive_enum>"
    "<name>present_value</name></property_identifier></property_identifier>";

// In Address, 1E opens, 21 05 is network 5, 61 0A a one-octet MAC and 1F closes: 6 octets read, 4
// written back. The tag numbers need not match, as 0E closed by 2F shows. In DateTime, 7C is 124
// years after 1900, so 2024, and 0D 2D 1E 19 is 13:45:30.25. DateTimeWithoutTime has B3, a length
// of 3 where a time needs 4. A reference takes context tags 0 to 3, so 49 and 21 are refused, and
// it may end with the data instead of a closing tag.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConstructedTypes,
    testing::Values(
        Decodes("Error", Blank<BACnetError>(), "91 02 91 20", 4,
                "<error><error_class><primitive_enum>2</primitive_enum></error_class>"
                "<error_code><primitive_enum>32</primitive_enum></error_code></error>"),
        Decodes("ErrorTwoOctetCode", Blank<BACnetError>(), "91 05 92 01 2C", 5,
                "<error><error_class><primitive_enum>5</primitive_enum></error_class>"
                "<error_code><primitive_enum>300</primitive_enum></error_code></error>"),
        Refuses("ErrorCodeMissing", Blank<BACnetError>(), "91 02"),
        Decodes("Address", Blank<BACnetAddress>(), "1E 21 05 61 0A 1F", 6,
                "<address><network_number><primitive_uint>5</primitive_uint></network_number>"
                "<mac_address><primitive_oct_string>0A,</primitive_oct_string></mac_address></address>",
                "21 05 61 0A"),
        Decodes("AddressClosedByAnyNumber", Blank<BACnetAddress>(), "0E 22 07 D0 65 06 C0 A8 00 01 BA C0 2F",
                13,
                "<address><network_number><primitive_uint>2000</primitive_uint></network_number><mac_address>"
                "<primitive_oct_string>C0,A8,00,01,BA,C0,</primitive_oct_string></mac_address></address>",
                "22 07 D0 65 06 C0 A8 00 01 BA C0"),
        Decodes("AddressBroadcastMac", Blank<BACnetAddress>(), "1E 21 00 60 1F", 5,
                "<address><network_number><primitive_uint>0</primitive_uint></network_number>"
                "<mac_address><primitive_oct_string>NULL</primitive_oct_string></mac_address></address>",
                "21 00 60"),
        Refuses("AddressWithoutOpeningTag", Blank<BACnetAddress>(), "21 05 61 0A 1F"),
        Refuses("AddressWithoutClosingTag", Blank<BACnetAddress>(), "1E 21 05 61 0A 21"),
        Decodes("DateTime", Blank<BACnetDateTime>(), "A4 7C 03 0F 05 B4 0D 2D 1E 19", 10,
                "<date_time><date><primitive_date>2024-03-15</primitive_date></date>"
                "<time><primitive_time>13:45:30.25</primitive_time></time></date_time>"),
        Decodes("DateTimeUnspecified", Blank<BACnetDateTime>(), "A4 FF FF FF FF B4 FF FF FF FF", 10,
                "<date_time><date><primitive_date>*-*-*</primitive_date></date>"
                "<time><primitive_time>*:*:*.*</primitive_time></time></date_time>"),
        Refuses("DateTimeWithoutTime", Blank<BACnetDateTime>(), "A4 7C 03 0F 05 B3 0D 2D 1E"),
        Decodes("Reference", Blank<BACnetDeviceObjectPropertyReference>(), "0C 00 00 00 01 19 55 0F", 8,
                kReferenceXml + "</device_object_property_reference>", "0C 00 00 00 01 19 55", -1, false),
        Decodes("ReferenceWithIndexAndDevice", Blank<BACnetDeviceObjectPropertyReference>(),
                "0C 00 00 00 01 19 55 29 03 3C 02 00 00 05 0F", 15,
                kReferenceXml +
                    "<property_array_index><primitive_uint>3</primitive_uint></property_array_index>"
                    "<device_identifier><primitive_object_identifier object_type='8' instance_number='5'>"
                    "Device (5)</primitive_object_identifier></device_identifier>"
                    "</device_object_property_reference>",
                "0C 00 00 00 01 19 55 29 03 3C 02 00 00 05", -1, false),
        Decodes("ReferenceEndsWithTheData", Blank<BACnetDeviceObjectPropertyReference>(),
                "0C 00 00 00 01 19 55", 7, kReferenceXml + "</device_object_property_reference>", "", -1,
                false),
        Refuses("ReferenceTag4", Blank<BACnetDeviceObjectPropertyReference>(), "0C 00 00 00 01 49 01 0F"),
        Refuses("ReferenceApplicationTag", Blank<BACnetDeviceObjectPropertyReference>(),
                "0C 00 00 00 01 21 01 0F"),
        Refuses("ReferenceMemberRunsPastEnd", Blank<BACnetDeviceObjectPropertyReference>(), "0C 00 00 00")),
    ConstructedRowName);

TEST(ConstructedTypes, ErrorFromClassAndCode)
{
    BACnetError error(2, 32);
    EXPECT_TRUE(error.IsValid());
    EXPECT_EQ(Encoded(error), "91 02 91 20");
    EXPECT_EQ(error.error_code.value, 32u);

    BACnetError invalid;
    // Without a name the dump falls back to the type's own element name, and an object that is not
    // valid gives an empty element.
    EXPECT_EQ(Xml(invalid, nullptr), "<error/>");
    EXPECT_EQ(Xml(invalid, "access_error"), "<access_error/>");
    EXPECT_EQ(invalid.Decode(nullptr, 4), 0);
    // There is a real octet behind the pointer, so the zero length alone makes the decode fail.
    const uint8_t octet = 0x91;
    EXPECT_EQ(error.Decode(&octet, 0), 0); // a zero length reaches the members and fails there
    // The failed decode also took away the validity the constructor had given, unlike an address,
    // which survives a zero length.
    EXPECT_FALSE(error.IsValid());
}

TEST(ConstructedTypes, AddressFromNetworkAndMac)
{
    BACnetAddress address;
    const uint8_t mac = 0x0A;
    ASSERT_TRUE(address.Set(BACnetPrimitiveUINT(5), BACnetPrimitiveOctSTRING(&mac, 1)));
    EXPECT_TRUE(address.IsValid());
    // Feeding these octets back to Decode would fail, because it insists on an opening tag;
    // whoever needs the enclosed form has to write the tags around this output.
    EXPECT_EQ(Encoded(address), "21 05 61 0A");

    BACnetAddress copy;
    ASSERT_TRUE(copy.Assign(&address));
    EXPECT_EQ(Xml(copy, "address"), Xml(address, "address"));
    EXPECT_FALSE(copy.Assign(nullptr));

    // Null data and zero lengths leave the object untouched.
    EXPECT_EQ(address.Decode(nullptr, 6), 0);
    EXPECT_EQ(address.Decode(&mac, 0), 0);
    EXPECT_TRUE(address.IsValid());

    BACnetAddress noNetwork; // the network number is not valid: it does not encode
    EXPECT_EQ(Encoded(noNetwork), "-");
    // The address is valid at this point, so the null buffer is the only reason for the 0.
    EXPECT_EQ(address.Encode(nullptr, 10), 0);
}

TEST(ConstructedTypes, ReferenceBuiltByItsOwner)
{
    BACnetDeviceObjectPropertyReference reference;
    EXPECT_EQ(Encoded(reference), "-"); // no object identifier yet
    reference.object_identifier.Set(0, 1);
    reference.property_identifier.Set(85);
    // Encoding works as soon as the two required members are set; the reference itself has not
    // been marked valid yet.
    EXPECT_EQ(Encoded(reference), "0C 00 00 00 01 19 55");
    // Index 0 is a real value and must go out as 29 00. An absent index is one that is not valid,
    // not one that is zero.
    reference.property_array_index.Set(0);
    EXPECT_EQ(Encoded(reference), "0C 00 00 00 01 19 55 29 00");
    // Set by hand because no decode has done it; the dump of an invalid object is an empty element
    // and would hide the index.
    reference.SetValid(true);
    EXPECT_NE(Xml(reference, nullptr).find("<property_array_index>"), std::string::npos);

    BACnetDeviceObjectPropertyReference copy;
    ASSERT_TRUE(copy.Assign(&reference));
    EXPECT_EQ(Encoded(copy), "0C 00 00 00 01 19 55 29 00");
    reference.Reset();
    // Reset clears the optional index as well, so a reused object cannot carry an old index into
    // its next encoding.
    EXPECT_FALSE(reference.property_array_index.IsValid());
    EXPECT_EQ(Xml(reference, nullptr), "<device_object_property_reference/>");
}

TEST(ConstructedTypes, DateTimeCopies)
{
    BACnetDateTime stamp;
    // The year counts from 1900, so 124 is 2024, and the last argument is the day of the week, 5
    // for Friday.
    stamp.date.Set(124, 3, 15, 5);
    // The fourth value is hundredths of a second, 25 or 0x19 on the wire.
    stamp.time.Set(13, 45, 30, 25);
    EXPECT_EQ(Encoded(stamp), "A4 7C 03 0F 05 B4 0D 2D 1E 19");
    BACnetDateTime copy;
    ASSERT_TRUE(copy.Assign(&stamp));
    EXPECT_EQ(Encoded(copy), "A4 7C 03 0F 05 B4 0D 2D 1E 19");
    char name[100];
    // The result is the length of the name without its terminator.
    EXPECT_EQ(copy.GetTypeName(name, sizeof name), 9);
    EXPECT_STREQ(name, "date_time");
}

} // namespace
