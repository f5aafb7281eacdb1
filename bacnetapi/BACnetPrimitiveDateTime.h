// Date and Time primitive values (ASHRAE 135 clause 20.2.12-20.2.13): four octets each, stored as received.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetPrimitiveBase.h"

namespace HCWBACnetAPI
{

class BACnetPrimitiveDATE : public BACnetPrimitiveBase
{
  public:
    BACnetPrimitiveDATE() { BACnetPrimitiveDATE::Reset(); }
    // year counts from 1900; weekday 1 = Monday .. 7 = Sunday.
    BACnetPrimitiveDATE(uint8_t newYear, uint8_t newMonth, uint8_t newDay, uint8_t newWeekday);
    BACnetPrimitiveDATE(const BACnetPrimitiveDATE&) = default;
    BACnetPrimitiveDATE& operator=(const BACnetPrimitiveDATE&) = default;

    void Reset() override;
    // Any four octets are accepted (255 = unspecified).
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // A date that is not valid is written with its current fields.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // "%04d-%02d-%02d", an unspecified field (255) as "*"; the weekday is not shown.
    int ToString(char* buf, int len) override;

    // Refuses month above 12, day above 31, weekday above 7 (nothing changed).
    bool Set(uint8_t newYear, uint8_t newMonth, uint8_t newDay, uint8_t newWeekday);
    bool Assign(const BACnetPrimitiveDATE* source);

    uint8_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t weekday = 0;
};

class BACnetPrimitiveTIME : public BACnetPrimitiveBase
{
  public:
    BACnetPrimitiveTIME() { BACnetPrimitiveTIME::Reset(); }
    BACnetPrimitiveTIME(uint8_t newHour, uint8_t newMinute, uint8_t newSecond, uint8_t newHundredths);
    BACnetPrimitiveTIME(const BACnetPrimitiveTIME&) = default;
    BACnetPrimitiveTIME& operator=(const BACnetPrimitiveTIME&) = default;

    void Reset() override;
    // Any four octets are accepted (255 = unspecified).
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // Refuses a time that is not valid, and a buffer of 5 octets or less.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // "%02d:%02d:%02d.%02d", an unspecified field (255) as "*".
    int ToString(char* buf, int len) override;

    // Refuses hour above 24, minute or second above 59 (nothing changed).
    bool Set(uint8_t newHour, uint8_t newMinute, uint8_t newSecond, uint8_t newHundredths);
    bool Assign(const BACnetPrimitiveTIME* source);

    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};

} // namespace HCWBACnetAPI
