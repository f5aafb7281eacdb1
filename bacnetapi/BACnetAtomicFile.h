// Parameters of the atomic file services (ASHRAE 135 clauses 14.1, 14.2): the AtomicReadFile and
// AtomicWriteFile requests, in stream or record access.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"

namespace HCWBACnetAPI
{

// Values of the access method.
constexpr int32_t kFileStreamAccess = 0;
constexpr int32_t kFileRecordAccess = 1;

// AtomicReadFile-Request ::= SEQUENCE {
//     fileIdentifier BACnetObjectIdentifier,
//     accessMethod CHOICE {
//         streamAccess [0] SEQUENCE { fileStartPosition INTEGER, requestedOctetCount Unsigned },
//         recordAccess [1] SEQUENCE { fileStartRecord INTEGER, requestedRecordCount Unsigned } } }
class BACnetAtomicReadFileRequest : public BACnetDataTypesBase
{
  public:
    BACnetAtomicReadFileRequest() { BACnetAtomicReadFileRequest::Reset(); }

    // Keeps the access method.
    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Anything but an access method opened by context tag 0 or 1 and closed again fails.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // An access method other than 0 or 1 fails.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetAtomicReadFileRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier fileIdentifier;
    int32_t accessMethod = kFileStreamAccess;
    BACnetPrimitiveINT fileStartPosition;
    BACnetPrimitiveUINT requestedOctetCount;
    BACnetPrimitiveINT fileStartRecord;
    BACnetPrimitiveUINT requestedRecordCount;
};

// AtomicWriteFile-Request ::= SEQUENCE {
//     fileIdentifier BACnetObjectIdentifier,
//     accessMethod CHOICE {
//         streamAccess [0] SEQUENCE { fileStartPosition INTEGER, fileData OCTET STRING },
//         recordAccess [1] SEQUENCE { fileStartRecord INTEGER, recordCount Unsigned,
//                                     fileRecordData SEQUENCE OF OCTET STRING } } }
class BACnetAtomicWriteFileRequest : public BACnetDataTypesBase
{
  public:
    static constexpr uint16_t kMaxRecords = 10;

    BACnetAtomicWriteFileRequest() { BACnetAtomicWriteFileRequest::Reset(); }

    // Keeps the access method.
    void Reset() override;
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // As the read request; a record count above ten fails.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // In record access the first file_record_data_count records are written.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;

    bool Assign(const BACnetAtomicWriteFileRequest* source);
    int GetTypeName(char* buf, int len) const;

    BACnetPrimitiveObjectIdentifier file_identifier;
    int32_t access_method = kFileStreamAccess;
    BACnetPrimitiveINT file_start_position;
    BACnetPrimitiveOctSTRING file_data;
    BACnetPrimitiveINT file_start_record;
    BACnetPrimitiveUINT requested_record_count;
    BACnetPrimitiveOctSTRING file_record_data[kMaxRecords];
    uint16_t file_record_data_count = 0;
};

} // namespace HCWBACnetAPI
