// Parameters of the GetEnrollmentSummary service (ASHRAE 135 clause 13.11): the request with its filters
// and the acknowledgement listing the enrollments.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetRecipient.h"
#include "bacnetapi/BACnetServiceMembers.h"

namespace HCWBACnetAPI
{

// GetEnrollmentSummary-Request ::= SEQUENCE {
//     acknowledgmentFilter    [0] ENUMERATED { all (0), acked (1), not-acked (2) },
//     enrollmentFilter        [1] BACnetRecipientProcess OPTIONAL,
//     eventStateFilter        [2] ENUMERATED { offnormal (0), fault (1), normal (2), all (3), active (4) }
//     OPTIONAL, eventTypeFilter         [3] BACnetEventType OPTIONAL, priorityFilter          [4] SEQUENCE {
//     minPriority [0] Unsigned8, maxPriority [1] Unsigned8 } OPTIONAL, notificationClassFilter [5] Unsigned
//     OPTIONAL }
// Each enumerated filter is held as one member per value; the first valid member of a group is the value.
class BACnetGetEnrollmentSummaryRequest : public BACnetDataTypesBase
{
  public:
    BACnetGetEnrollmentSummaryRequest() { BACnetGetEnrollmentSummaryRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // A filter value that names no member fails; a priority filter holding only a minimum ends the request.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The priority filter is written only when both bounds are valid.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetGetEnrollmentSummaryRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetEventType event_type_filter;
    BACnetPrimitiveENUM all_a;
    BACnetPrimitiveENUM acked;
    BACnetPrimitiveENUM not_acked;
    BACnetRecipientProcess enrollment_filter;
    BACnetPrimitiveENUM offnormal;
    BACnetPrimitiveENUM fault;
    BACnetPrimitiveENUM normal;
    BACnetPrimitiveENUM all_b;
    BACnetPrimitiveENUM active;
    BACnetPrimitiveUINT min_priority;
    BACnetPrimitiveUINT max_priority;
    BACnetPrimitiveUINT notification_classFilter;

  private:
    std::array<BACnetPrimitiveENUM*, 3> AcknowledgmentFilter() { return {&all_a, &acked, &not_acked}; }
    std::array<BACnetPrimitiveENUM*, 5> EventStateFilter()
    {
        return {&offnormal, &fault, &normal, &all_b, &active};
    }
    std::array<const BACnetPrimitiveENUM*, 3> AcknowledgmentFilter() const
    {
        return {&all_a, &acked, &not_acked};
    }
    std::array<const BACnetPrimitiveENUM*, 5> EventStateFilter() const
    {
        return {&offnormal, &fault, &normal, &all_b, &active};
    }
    bool DecodePriorityFilter(DecodeCursor& at);
};

// One enrollment of the acknowledgement: SEQUENCE { objectIdentifier, eventType BACnetEventType,
// eventState BACnetEventState, priority Unsigned8, notificationClass Unsigned OPTIONAL }, application tagged.
struct BACnetGetEnrollmentSummaryAckStack
{
    BACnetGetEnrollmentSummaryAckStack();
    bool Assign(const BACnetGetEnrollmentSummaryAckStack& source);
    int ToXML(char* buf, int len, const char* elementName);

    BACnetPrimitiveObjectIdentifier objectIdentifier;
    BACnetPrimitiveENUM eventType;
    BACnetPrimitiveENUM eventState;
    BACnetPrimitiveUINT priority;
    BACnetPrimitiveUINT notificationClass;
};

// GetEnrollmentSummary-ACK ::= SEQUENCE OF enrollments. An acknowledgement without octets is a valid,
// empty list.
class BACnetGetEnrollmentSummaryAck : public BACnetDataTypesBase
{
  public:
    BACnetGetEnrollmentSummaryAck() { BACnetGetEnrollmentSummaryAck::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Copies the list as well.
    bool Assign(const BACnetGetEnrollmentSummaryAck* source);
    int GetTypeName(char* buf, int len) const;

    std::vector<BACnetGetEnrollmentSummaryAckStack> list_of_enrollment_summaries;
};

} // namespace HCWBACnetAPI
