// Parameters of the virtual terminal services (ASHRAE 135 clauses 17.1, 17.2, 17.3): VT-Open, VT-Close and
// VT-Data requests.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveString.h"

namespace HCWBACnetAPI
{

// VT-Open-Request ::= SEQUENCE { vtClass BACnetVTClass, localVTSessionIdentifier Unsigned8 }
class BACnetVTOpenRequest : public BACnetDataTypesBase
{
  public:
    BACnetVTOpenRequest() { BACnetVTOpenRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Octets after the two members are left unread.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetVTOpenRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetVTClass vt_class;
    BACnetPrimitiveUINT local_vt_session_identifier;
};

// VT-Close-Request ::= SEQUENCE { listOfRemoteVTSessionIdentifiers SEQUENCE OF Unsigned8 }
class BACnetVTCloseRequest : public BACnetDataTypesBase
{
  public:
    // Session identifiers are eight-bit numbers, so a request names at most this many distinct ones.
    static constexpr uint16_t kMaxSessions = 256;

    BACnetVTCloseRequest() { BACnetVTCloseRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Every identifier of the octets given, at least one; more than kMaxSessions fail.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // The first session_count identifiers; no identifier, or a count above kMaxSessions, fails.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetVTCloseRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveUINT list_of_remote_vt_session_identifiers[kMaxSessions];
    // Entries of the list in use.
    uint16_t session_count = 0;
};

// VT-Data-Request ::= SEQUENCE { vtSessionIdentifier Unsigned8, vtNewData OCTET STRING,
//                                vtDataFlag Unsigned (0..1) }
class BACnetVTDataRequest : public BACnetDataTypesBase
{
  public:
    BACnetVTDataRequest() { BACnetVTDataRequest::Reset(); }

    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Octets after the three members are left unread.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetVTDataRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveUINT vt_session_identifier;
    BACnetPrimitiveOctSTRING vt_new_data;
    BACnetPrimitiveUINT vt_data_flag;
};

} // namespace HCWBACnetAPI
