// Parameters of the change-of-value services (ASHRAE 135 clauses 13.14, 13.15, 13.7, 13.8): SubscribeCOV,
// SubscribeCOVProperty and the confirmed and unconfirmed COV notifications.
#pragma once

#include <array>
#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/BACnetServiceMembers.h"
#include "bacnetapi/BACnetWriteProperty.h"

namespace HCWBACnetAPI
{

// SubscribeCOV-Request ::= SEQUENCE {
//     subscriberProcessIdentifier [0] Unsigned32,
//     monitoredObjectIdentifier   [1] BACnetObjectIdentifier,
//     issueConfirmedNotifications [2] BOOLEAN OPTIONAL,
//     lifetime                    [3] Unsigned OPTIONAL }
class BACnetSubscribeCOVRequest : public BACnetTableService<BACnetSubscribeCOVRequest>
{
  public:
    static constexpr const char* kTypeName = "subscribe_cov_request";
    static constexpr const char* kClassName = "BACnetSubscribeCOVRequest";
    static constexpr bool kClosingEnds = false;

    BACnetSubscribeCOVRequest() { BACnetSubscribeCOVRequest::Reset(); }

    bool Assign(const BACnetSubscribeCOVRequest* source);

    BACnetPrimitiveUINT subscriber_process_identifier;
    BACnetPrimitiveObjectIdentifier monitored_object_identifier;
    BACnetPrimitiveBOOL issue_confirmed_notifications;
    BACnetPrimitiveUINT lifetime;

    std::array<ContextMemberRow, 4> Rows();
};

// SubscribeCOVProperty-Request ::= SEQUENCE {
//     subscriberProcessIdentifier [0] Unsigned32,
//     monitoredObjectIdentifier   [1] BACnetObjectIdentifier,
//     issueConfirmedNotifications [2] BOOLEAN OPTIONAL,
//     lifetime                    [3] Unsigned OPTIONAL,
//     monitoredPropertyIdentifier [4] BACnetPropertyReference,
//     covIncrement                [5] REAL OPTIONAL }
class BACnetSubscribeCOVPropertyRequest : public BACnetTableService<BACnetSubscribeCOVPropertyRequest>
{
  public:
    static constexpr const char* kTypeName = "subscribe_cov_property_request";
    static constexpr const char* kClassName = "BACnetSubscribeCOVPropertyRequest";
    static constexpr bool kClosingEnds = false;

    BACnetSubscribeCOVPropertyRequest() { BACnetSubscribeCOVPropertyRequest::Reset(); }

    bool Assign(const BACnetSubscribeCOVPropertyRequest* source);

    BACnetPrimitiveUINT subscriber_process_identifier;
    BACnetPrimitiveObjectIdentifier monitored_object_identifier;
    BACnetPrimitiveBOOL issue_confirmed_notifications;
    BACnetPrimitiveUINT lifetime;
    BACnetPropertyReference monitored_property_identifier;
    BACnetPrimitiveREAL cov_increment;

    std::array<ContextMemberRow, 6> Rows();
};

// The members both COV notifications share:
//     subscriberProcessIdentifier [0] Unsigned32,
//     initiatingDeviceIdentifier  [1] BACnetObjectIdentifier,
//     monitoredObjectIdentifier   [2] BACnetObjectIdentifier,
//     timeRemaining               [3] Unsigned,
//     listOfValues                [4] SEQUENCE OF BACnetPropertyValue
class BACnetCOVNotificationBase : public BACnetDataTypesBase
{
  public:
    static constexpr int32_t kMaxValues = 10;

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;

    BACnetPrimitiveUINT subscriber_process_identifier;
    BACnetPrimitiveObjectIdentifier initiating_device_identifier;
    BACnetPrimitiveObjectIdentifier monitored_object_identifier;
    BACnetPrimitiveUINT time_remaining;
    BACnetPropertyValue list_of_values[kMaxValues];
    // The entries of list_of_values in use, first ones first.
    int32_t count = 0;

  protected:
    BACnetCOVNotificationBase() = default;
    virtual const char* TypeName() const = 0;
    bool AssignMembers(const BACnetCOVNotificationBase* source);
    // The loop over the members; the unconfirmed notification requires the list's closing tag and reads no
    // member once the list is full.
    bool DecodeMembers(DecodeCursor& at, bool unconfirmed);
    // Entries of the list behind its opening tag, up to its closing tag (not consumed) or a full list.
    bool DecodeValues(DecodeCursor& at);
    // validOnly: only the valid ones among the first count entries are written.
    uint16_t EncodeMembers(uint8_t* buf, uint16_t len, bool validOnly);
    std::array<ContextMemberRow, 4> Rows();
};

class BACnetConfirmedCOVNotificationRequest : public BACnetCOVNotificationBase
{
  public:
    BACnetConfirmedCOVNotificationRequest() { BACnetConfirmedCOVNotificationRequest::Reset(); }
    // The list of values is required and closed.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    bool Assign(const BACnetConfirmedCOVNotificationRequest* source) { return AssignMembers(source); }
    int GetTypeName(char* buf, int len) const;

  protected:
    const char* TypeName() const override { return "confirmed_cov_notification_request"; }
};

class BACnetUnconfirmedCOVNotificationRequest : public BACnetCOVNotificationBase
{
  public:
    BACnetUnconfirmedCOVNotificationRequest() { BACnetUnconfirmedCOVNotificationRequest::Reset(); }
    // A notification without a list of values decodes with count 0.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    bool Assign(const BACnetUnconfirmedCOVNotificationRequest* source) { return AssignMembers(source); }
    int GetTypeName(char* buf, int len) const;

  protected:
    const char* TypeName() const override { return "unconfirmed_cov_notification_request"; }
};

} // namespace HCWBACnetAPI
