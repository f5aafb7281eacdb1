// BACnetRecipient and BACnetRecipientProcess: the recipients of event notifications, as the enrollment filter
// of GetEnrollmentSummary uses them.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetConstructedTypes.h"

namespace HCWBACnetAPI
{

// BACnetRecipient ::= CHOICE { device [0] BACnetObjectIdentifier, address [1] BACnetAddress }
// Written between opening and closing tags of its own encoding tag number; the member in use is the first
// valid one in that order.
class BACnetRecipient : public BACnetDataTypesBase
{
  public:
    BACnetRecipient() { BACnetRecipient::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetRecipient* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier device;
    BACnetAddress address;
};

// BACnetRecipientProcess ::= SEQUENCE { recipient [0] BACnetRecipient, processIdentifier [1] Unsigned32 }
// Written between opening and closing tags of its own encoding tag number.
class BACnetRecipientProcess : public BACnetDataTypesBase
{
  public:
    BACnetRecipientProcess() { BACnetRecipientProcess::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetRecipientProcess* source);
    int GetTypeName(char* buf, int len) const;

    BACnetRecipient recipient;
    BACnetPrimitiveUINT process_identifier;
};

} // namespace HCWBACnetAPI
