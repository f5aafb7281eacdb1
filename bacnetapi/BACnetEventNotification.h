// Parameters of the confirmed and unconfirmed event notifications (ASHRAE 135 clauses 13.8, 13.9).
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetNotificationParameters.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetServiceMembers.h"
#include "bacnetapi/BACnetTimeStamp.h"

namespace HCWBACnetAPI
{

// ConfirmedEventNotification-Request ::= SEQUENCE {
//     processIdentifier [0] Unsigned32,        initiatingDeviceIdentifier [1] BACnetObjectIdentifier,
//     eventObjectIdentifier [2] BACnetObjectIdentifier, timeStamp [3] BACnetTimeStamp,
//     notificationClass [4] Unsigned,          priority [5] Unsigned8,
//     eventType [6] BACnetEventType,           messageText [7] CharacterString OPTIONAL,
//     notifyType [8] BACnetNotifyType,         ackRequired [9] BOOLEAN OPTIONAL,
//     fromState [10] BACnetEventState OPTIONAL, toState [11] BACnetEventState,
//     eventValues [12] BACnetNotificationParameters OPTIONAL }
// The unconfirmed notification carries the same parameters.
class BACnetEventNotificationBase : public BACnetDataTypesBase
{
  public:
    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Members in any order until the octets end or a closing tag; missing members are not reported.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    BACnetPrimitiveUINT process_identifier;
    BACnetPrimitiveObjectIdentifier initiating_device_identifier;
    BACnetPrimitiveObjectIdentifier event_object_identifier;
    BACnetTimeStamp time_stamp;
    BACnetPrimitiveUINT notification_class;
    BACnetPrimitiveUINT priority;
    BACnetEventType event_type;
    BACnetPrimitiveCharSTRING message_text;
    BACnetPrimitiveENUM notifyType;
    BACnetPrimitiveBOOL ackRequired;
    BACnetEventState fromState;
    BACnetEventState toState;
    BACnetNotificationParameters eventValues;

  protected:
    BACnetEventNotificationBase() = default;
    virtual const char* TypeName() const = 0;
    bool AssignMembers(const BACnetEventNotificationBase* source);

  private:
    std::array<ContextMemberRow, 13> Rows();
};

class BACnetConfirmedEventNotificationRequest : public BACnetEventNotificationBase
{
  public:
    BACnetConfirmedEventNotificationRequest() { BACnetConfirmedEventNotificationRequest::Reset(); }
    bool Assign(const BACnetConfirmedEventNotificationRequest* source) { return AssignMembers(source); }
    int GetTypeName(char* buf, int len) const { return WriteTypeName(buf, len, TypeName()); }

  protected:
    const char* TypeName() const override { return "confirmed_event_notification_request"; }
};

class BACnetUnconfirmedEventNotificationRequest : public BACnetEventNotificationBase
{
  public:
    BACnetUnconfirmedEventNotificationRequest() { BACnetUnconfirmedEventNotificationRequest::Reset(); }
    bool Assign(const BACnetUnconfirmedEventNotificationRequest* source) { return AssignMembers(source); }
    int GetTypeName(char* buf, int len) const { return WriteTypeName(buf, len, TypeName()); }

  protected:
    const char* TypeName() const override { return "unconfirmed_event_notification_request"; }
};

} // namespace HCWBACnetAPI
