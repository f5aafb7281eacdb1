// BACnetTimeStamp: the time stamp of the event and alarm services, a time, a sequence number or a date-time.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetConstructedTypes.h"

namespace HCWBACnetAPI
{

// BACnetTimeStamp ::= CHOICE { time [0] Time, sequence-number [1] Unsigned16, dateTime [2] BACnetDateTime }
// The member in use is the first valid one in that order. The owner reads and writes the enclosing tags.
class BACnetTimeStamp : public BACnetDataTypesBase
{
  public:
    BACnetTimeStamp() { BACnetTimeStamp::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // From the choice tag on; a closing tag 2 after the date-time is optional.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetTimeStamp* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveTIME time;
    BACnetPrimitiveUINT sequence_number;
    BACnetDateTime date_time;
};

} // namespace HCWBACnetAPI
