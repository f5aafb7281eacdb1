// Parameters of the alarm and life-safety services (ASHRAE 135 clauses 13.5, 13.10, 13.12, 13.13):
// AcknowledgeAlarm, the GetAlarmSummary acknowledgement, GetEventInformation and LifeSafetyOperation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetServiceMembers.h"
#include "bacnetapi/BACnetTimeStamp.h"

namespace HCWBACnetAPI
{

// AcknowledgeAlarm-Request ::= SEQUENCE {
//     acknowledgingProcessIdentifier [0] Unsigned32, eventObjectIdentifier [1] BACnetObjectIdentifier,
//     eventStateAcknowledged [2] BACnetEventState,   timeStamp [3] BACnetTimeStamp,
//     acknowledgmentSource [4] CharacterString,      timeOfAcknowledgment [5] BACnetTimeStamp }
class BACnetAcknowledgeAlarmRequest : public BACnetTableService<BACnetAcknowledgeAlarmRequest>
{
  public:
    static constexpr const char* kTypeName = "acknowledge_alarm_request";
    static constexpr const char* kClassName = "BACnetAcknowledgeAlarmRequest";

    BACnetAcknowledgeAlarmRequest() { BACnetAcknowledgeAlarmRequest::Reset(); }

    bool Assign(const BACnetAcknowledgeAlarmRequest* source);

    BACnetPrimitiveUINT acknowledging_process_identifier;
    BACnetPrimitiveObjectIdentifier event_object_identifier;
    BACnetEventState event_state_acknowledged;
    BACnetTimeStamp time_stamp;
    BACnetPrimitiveCharSTRING acknowledgment_source;
    BACnetTimeStamp time_of_acknowledgment;

    std::array<ContextMemberRow, 6> Rows();
};

// One alarm summary: SEQUENCE { objectIdentifier, alarmState BACnetEventState,
// acknowledgedTransitions BACnetEventTransitionBits }, application tagged.
struct BACnetGetAlarmSummaryAckStack
{
    bool Assign(const BACnetGetAlarmSummaryAckStack& source);
    bool IsBegun() const;
    void AddXML(XMLDumpBuilder& xml);

    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPrimitiveENUM alarm_state;
    BACnetPrimitiveBitSTRING acknowledged_transitions;
};

// GetAlarmSummary-ACK ::= SEQUENCE OF alarm summaries. Every summary of the message is kept in
// list_of_alarm_summaries; the three members hold the last one. An acknowledgement without octets is a
// valid, empty list.
class BACnetGetAlarmSummaryAck : public BACnetDataTypesBase
{
  public:
    BACnetGetAlarmSummaryAck() { BACnetGetAlarmSummaryAck::Reset(); }

    void Reset() override;
    // Each summary's three members in turn (one summary dumps as the three members).
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // An object identifier begins the next summary once the one under construction has one.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The list; when it is empty, the three members as one summary.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetGetAlarmSummaryAck* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier object_identifier;
    BACnetPrimitiveENUM alarm_state;
    BACnetPrimitiveBitSTRING acknowledged_transitions;
    std::vector<BACnetGetAlarmSummaryAckStack> list_of_alarm_summaries;
};

// GetEventInformation-Request ::= SEQUENCE { lastReceivedObjectIdentifier [0] BACnetObjectIdentifier OPTIONAL
// }
class BACnetGetEventInformationRequest : public BACnetDataTypesBase
{
  public:
    BACnetGetEventInformationRequest() { BACnetGetEventInformationRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // 0 when the identifier is not valid (nothing to write).
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetGetEventInformationRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier last_received_object_identifier;
};

// One event summary: SEQUENCE {
//     objectIdentifier [0], eventState [1], acknowledgedTransitions [2],
//     eventTimeStamps [3] SEQUENCE SIZE (3) OF BACnetTimeStamp, notifyType [4],
//     eventEnable [5], eventPriorities [6] SEQUENCE SIZE (3) OF Unsigned }
struct BACnetGetEventInformationAckStack
{
    BACnetGetEventInformationAckStack();
    bool Assign(const BACnetGetEventInformationAckStack& source);
    int ToXML(char* buf, int len, const char* elementName);
    // The rows of the tagged members.
    std::array<ContextMemberRow, 5> Rows();

    BACnetPrimitiveObjectIdentifier objectIdentifier;
    BACnetPrimitiveENUM eventState;
    BACnetPrimitiveBitSTRING acknowledgedTransitions;
    BACnetTimeStamp eventTimeStamps[3];
    BACnetPrimitiveENUM notifyType;
    BACnetPrimitiveBitSTRING eventEnable;
    BACnetPrimitiveUINT eventPriorities[3];
};

// GetEventInformation-ACK ::= SEQUENCE {
//     listOfEventSummaries [0] SEQUENCE OF event summaries, moreEvents [1] BOOLEAN }
class BACnetGetEventInformationAck : public BACnetDataTypesBase
{
  public:
    BACnetGetEventInformationAck() { BACnetGetEventInformationAck::Reset(); }

    void Reset() override;
    // Written whether valid or not.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    // Copies the list and the flag as well.
    bool Assign(const BACnetGetEventInformationAck* source);
    int GetTypeName(char* buf, int len) const;

    std::vector<BACnetGetEventInformationAckStack> list_of_event_summaries;
    BACnetPrimitiveBOOL more_events;

  private:
    bool DecodeSummaries(DecodeCursor& at);
};

// LifeSafetyOperation-Request ::= SEQUENCE {
//     requestingProcessIdentifier [0] Unsigned32, requestingSource [1] CharacterString,
//     request [2] BACnetLifeSafetyOperation,      objectIdentifier [3] BACnetObjectIdentifier OPTIONAL }
class BACnetLifeSafetyOperationRequest : public BACnetTableService<BACnetLifeSafetyOperationRequest>
{
  public:
    static constexpr const char* kTypeName = "life_safety_operation_request";
    static constexpr const char* kClassName = "BACnetLifeSafetyOperationRequest";

    BACnetLifeSafetyOperationRequest() { BACnetLifeSafetyOperationRequest::Reset(); }

    bool Assign(const BACnetLifeSafetyOperationRequest* source);

    BACnetPrimitiveUINT requesting_process_identifier;
    BACnetPrimitiveCharSTRING requesting_source;
    BACnetLifeSafetyOperation request;
    BACnetPrimitiveObjectIdentifier object_identifier;

    std::array<ContextMemberRow, 4> Rows();
};

} // namespace HCWBACnetAPI
