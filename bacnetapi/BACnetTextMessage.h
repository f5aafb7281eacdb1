// Parameters of the text message services (ASHRAE 135 clauses 16.5, 16.6): the confirmed text message
// request and the unconfirmed text message.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"

namespace HCWBACnetAPI
{

// Which message class a text message carries.
constexpr int32_t kTextMessageClassNumeric = 0;
constexpr int32_t kTextMessageClassCharacter = 1;
constexpr int32_t kTextMessageNoClass = 0xFF;

// ConfirmedTextMessage-Request ::= SEQUENCE {
//     textMessageSourceDevice [0] BACnetObjectIdentifier,
//     messageClass [1] CHOICE { numeric [0] Unsigned, character [1] CharacterString } OPTIONAL,
//     messagePriority [2] ENUMERATED { normal (0), urgent (1) },
//     message [3] CharacterString }
class BACnetConfirmedTextMessageRequest : public BACnetDataTypesBase
{
  public:
    BACnetConfirmedTextMessageRequest() { BACnetConfirmedTextMessageRequest::Reset(); }

    // Keeps message_class_choice.
    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Context tags 0..3 in any order; a closing tag at this level ends the request in front of it.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Every member but message_class_choice.
    bool Assign(const BACnetConfirmedTextMessageRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier text_message_source_device;
    int32_t message_class_choice = kTextMessageNoClass;
    BACnetPrimitiveUINT numeric;
    BACnetPrimitiveCharSTRING character;
    BACnetPrimitiveCharSTRING message_str;
    BACnetPrimitiveENUM message_priority;
};

// UnconfirmedTextMessage-Request: the same sequence, its members in a fixed order. Decode fills
// messagePriority; Encode writes sendPriority.
class BACnetUnconfirmedTextMessage : public BACnetDataTypesBase
{
  public:
    BACnetUnconfirmedTextMessage() { BACnetUnconfirmedTextMessage::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    int GetTypeName(char* buf, int len) const;

    int32_t messageClass = kTextMessageNoClass;
    uint8_t messagePriority = 0;
    BACnetPrimitiveENUM sendPriority;
    BACnetPrimitiveCharSTRING messageText;
    BACnetPrimitiveObjectIdentifier textMessageSourceDevice;
    BACnetPrimitiveUINT numeric;
    BACnetPrimitiveCharSTRING character;
};

} // namespace HCWBACnetAPI
