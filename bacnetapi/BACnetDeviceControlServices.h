// Parameters of the device management services (ASHRAE 135 clauses 16.1, 16.4, 16.7):
// DeviceCommunicationControl, ReinitializeDevice and TimeSynchronization.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "bacnetapi/BACnetConstructedTypes.h"
#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetServiceMembers.h"

namespace HCWBACnetAPI
{

// DeviceCommunicationControl-Request ::= SEQUENCE {
//     timeDuration  [0] Unsigned16 OPTIONAL,
//     enable-disable [1] ENUMERATED { enable (0), disable (1), disable-initiation (2) },
//     password      [2] CharacterString (SIZE (1..20)) OPTIONAL }
// The choice is held by whichever of enable, disable, disable_initiation is valid (the first counts).
class BACnetDeviceCommunicationControlRequest : public BACnetDataTypesBase
{
  public:
    BACnetDeviceCommunicationControlRequest() { BACnetDeviceCommunicationControlRequest::Reset(); }

    void Reset() override;
    // The password is dumped masked.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // Fails when none of the three choice members is valid.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetDeviceCommunicationControlRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveUINT time_duration;
    BACnetPrimitiveCharSTRING password;
    BACnetPrimitiveENUM enable;
    BACnetPrimitiveENUM disable;
    BACnetPrimitiveENUM disable_initiation;

  private:
    std::array<BACnetPrimitiveENUM*, 3> Choice() { return {&enable, &disable, &disable_initiation}; }
    std::array<const BACnetPrimitiveENUM*, 3> Choice() const
    {
        return {&enable, &disable, &disable_initiation};
    }
    ContextMemberRow DurationRow() { return {0, &time_duration, "time_duration", true}; }
    ContextMemberRow PasswordRow() { return {2, &password, "password", true, MemberForm::Tagged, true}; }
};

// ReinitializeDevice-Request ::= SEQUENCE {
//     reinitializedStateOfDevice [0] ENUMERATED { coldstart (0), warmstart (1), ... },
//     password                   [1] CharacterString (SIZE (1..20)) OPTIONAL }
class BACnetReinitializeDeviceRequest : public BACnetTableService<BACnetReinitializeDeviceRequest>
{
  public:
    static constexpr const char* kTypeName = "reinitialize_device_request";
    static constexpr const char* kClassName = "BACnetReinitializeDeviceRequest";

    BACnetReinitializeDeviceRequest() { BACnetReinitializeDeviceRequest::Reset(); }

    // Fails when the state is not valid; the password is dumped masked.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    bool Assign(const BACnetReinitializeDeviceRequest* source);

    BACnetPrimitiveENUM reinitialized_state_of_device;
    BACnetPrimitiveCharSTRING password;

    std::array<ContextMemberRow, 2> Rows();
};

// TimeSynchronization-Request ::= SEQUENCE { time BACnetDateTime }
class BACnetTimeSynchronizationRequest : public BACnetDataTypesBase
{
  public:
    BACnetTimeSynchronizationRequest() { BACnetTimeSynchronizationRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetTimeSynchronizationRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetDateTime time_synchronization;
};

} // namespace HCWBACnetAPI
