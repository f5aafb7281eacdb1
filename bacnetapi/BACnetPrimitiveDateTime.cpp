// Date and Time values: set with limits, four-octet wire form, text form.
#include "bacnetapi/BACnetPrimitiveDateTime.h"

#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

namespace
{

// Keeps a date or a time as four octets and converts it to and from wire and text form. Set
// enforces limits and makes the value valid, while Decode stores the four octets as received, so
// the "unspecified" octet 255 can arrive from the wire in any field. Encode packs the fields with
// the first one highest and writes them big-endian, which gives the same order in which Decode
// fills them. ToString writes text only for a valid value.
uint32_t Pack(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d;
}

// The lambda holds its own copy of packed, so it stays usable after this function returns. It must
// write exactly the 4 octets announced to EncodeValue, because EncodeTagged rejects any other
// length.
auto FourOctets(uint32_t packed)
{
    return [packed](OctetSink& out) { out.PutBigEndian(packed, 4); };
}

// Filled by position: the texts must keep the member order of DecodeTexts, or a failure is traced
// with the wrong message.
constexpr BACnetPrimitiveBase::DecodeTexts kDateDecode = {
    "BACnetPrimitiveDATE::Decode - Invalid prameters",
    "BACnetPrimitiveDATE::Decode - Could not extract BACnet Tag",
    "BACnetPrimitiveDATE::Decode - Length is not 4",
    "BACnetPrimitiveDATE::Decode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kDateEncode = {
    "BACnetPrimitiveDATE::Encode - Invalid prameters",
    "BACnetPrimitiveDATE::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveDATE::Encode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::DecodeTexts kTimeDecode = {
    "BACnetPrimitiveTIME::Decode - Invalid prameters",
    "BACnetPrimitiveTIME::Decode - Could not extract BACnet Tag",
    "BACnetPrimitiveTIME::Decode - Length is not 4",
    "BACnetPrimitiveTIME::Decode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kTimeEncode = {
    "BACnetPrimitiveTIME::Encode - Invalid prameters",
    "BACnetPrimitiveTIME::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveTIME::Encode - Not enugh BYTES left in buffer",
};

// One field of a date or time as text: the octet 255 means "unspecified" on the
// wire and shows as "*"; any other octet shows as value in decimal, at least
// `width` digits.
struct FieldText
{
    // The octet is passed apart from the value because the year is shown with 1900 added: an octet
    // of 255 must give "*", not 2155.
    FieldText(uint8_t octet, int value, int width)
    {
        if (octet == 255)
            FormatText(text, sizeof text, "*");
        else
            FormatText(text, sizeof text, "%0*d", width, value);
    }
    // The longest text is a four-digit year, at most 2154, plus the terminator.
    char text[8];
};

} // namespace

// Date

BACnetPrimitiveDATE::BACnetPrimitiveDATE(uint8_t newYear, uint8_t newMonth, uint8_t newDay,
                                         uint8_t newWeekday)
{
    // Sets the application type and zeros first, so when Set refuses the arguments the object is a
    // cleared, not valid date.
    BACnetPrimitiveDATE::Reset();
    Set(newYear, newMonth, newDay, newWeekday);
}

void BACnetPrimitiveDATE::Reset()
{
    // The order matters: Set marks the object valid, the base's Reset takes that back but also
    // sets the application type to 0, so the date type has to be set last.
    Set(0, 0, 0, 0);
    BACnetPrimitiveBase::Reset();
    SetApplicationType(kAppTagDate);
}

bool BACnetPrimitiveDATE::Set(uint8_t newYear, uint8_t newMonth, uint8_t newDay, uint8_t newWeekday)
{
    // On refusal the old date and its valid state remain. 0 is accepted in each field, and the
    // year has no limit, but 255 is refused for month, day and weekday.
    if (newMonth > 12 || newDay > 31 || newWeekday > 7)
        return false;
    year = newYear;
    month = newMonth;
    day = newDay;
    weekday = newWeekday;
    valid = true;
    return true;
}

bool BACnetPrimitiveDATE::Assign(const BACnetPrimitiveDATE* source)
{
    return AssignFrom(*this, source);
}

uint16_t BACnetPrimitiveDATE::Decode(const uint8_t* data, uint16_t len)
{
    // The pointers are listed in wire order. The limits of Set do not apply here, so a month of
    // 255 is kept.
    return DecodeFourOctets(data, len, kDateDecode, {&year, &month, &day, &weekday});
}

uint16_t BACnetPrimitiveDATE::Encode(uint8_t* buf, uint16_t len)
{
    // Year 124, month 5, day 31 and weekday 5 pack to 0x7C051F05; with a one-octet application tag
    // header the result is 5 octets.
    return EncodeValue(buf, len, kDateEncode, 4, FourOctets(Pack(year, month, day, weekday)));
}

int BACnetPrimitiveDATE::ToString(char* buf, int len)
{
    if (!valid)
        return 0;
    // 124, 5, 31 becomes "2024-05-31", and with month 255 "2024-*-31". The weekday is not shown.
    // The FieldText temporaries live until the call ends, so their text pointers are good for its
    // duration.
    return FormatText(buf, len, "%s-%s-%s", FieldText(year, year + 1900, 4).text,
                      FieldText(month, month, 2).text, FieldText(day, day, 2).text);
}

// Time

BACnetPrimitiveTIME::BACnetPrimitiveTIME(uint8_t newHour, uint8_t newMinute, uint8_t newSecond,
                                         uint8_t newHundredths)
{
    BACnetPrimitiveTIME::Reset();
    Set(newHour, newMinute, newSecond, newHundredths);
}

void BACnetPrimitiveTIME::Reset()
{
    // Same order as for the date: Set would leave the object valid and the base's Reset would
    // leave type 0.
    Set(0, 0, 0, 0);
    BACnetPrimitiveBase::Reset();
    SetApplicationType(kAppTagTime);
}

bool BACnetPrimitiveTIME::Set(uint8_t newHour, uint8_t newMinute, uint8_t newSecond, uint8_t newHundredths)
{
    // Hour 24 passes, 25 does not. Hundredths are taken unchecked, so 255 can be set there but not
    // in the other fields.
    if (newHour > 24 || newMinute > 59 || newSecond > 59)
        return false;
    hour = newHour;
    minute = newMinute;
    second = newSecond;
    hundredths = newHundredths;
    valid = true;
    return true;
}

bool BACnetPrimitiveTIME::Assign(const BACnetPrimitiveTIME* source)
{
    return AssignFrom(*this, source);
}

uint16_t BACnetPrimitiveTIME::Decode(const uint8_t* data, uint16_t len)
{
    // Hour comes first on the wire, hundredths last, matching the order Encode packs them.
    return DecodeFourOctets(data, len, kTimeDecode, {&hour, &minute, &second, &hundredths});
}

uint16_t BACnetPrimitiveTIME::Encode(uint8_t* buf, uint16_t len)
{
    // EncodeValue does not test valid and sets it on success, so a time that was never set has to
    // be turned away here.
    if (!valid || len <= 5)
        return Fail(kTimeEncode.invalidParameters);
    return EncodeValue(buf, len, kTimeEncode, 4, FourOctets(Pack(hour, minute, second, hundredths)));
}

int BACnetPrimitiveTIME::ToString(char* buf, int len)
{
    if (!valid)
        return 0;
    // 13, 5, 9, 7 becomes "13:05:09.07"; with hundredths 255 it ends in ".*".
    return FormatText(buf, len, "%s:%s:%s.%s", FieldText(hour, hour, 2).text,
                      FieldText(minute, minute, 2).text, FieldText(second, second, 2).text,
                      FieldText(hundredths, hundredths, 2).text);
}

} // namespace HCWBACnetAPI
