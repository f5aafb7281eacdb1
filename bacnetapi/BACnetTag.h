// Tag header of the BACnet application layer (tag number, class, length/value/type) and the tag routines.
#pragma once

#include <cstdint>

#include "bacnetapi/ByteReader.h"
#include "bacnetapi/CBACnetBase.h"
#include "bacnetapi/OctetSink.h"

namespace HCWBACnetAPI
{

// One tag header as read from or written to the wire. The APDU classes use it to pack
// their fixed header octets as well (type in tagNumber, bit 3 in tagClass, bits 2-0 in the L/V/T).
class BACnetTag : public CBACnetBase
{
  public:
    BACnetTag() { Clear(); }
    BACnetTag(uint8_t number, int cls, uint16_t lvt);
    ~BACnetTag() { valid = false; }

    // Tag number 0, context class, L/V/T 0, not valid.
    void Clear();
    // Refuses a tag number above 15 (nothing stored).
    bool Set(uint8_t number, int cls, uint16_t lvt);

    bool IsOpeningTag() const { return tagClass == 1 && lengthValueType == 6 && !extendedLength; }
    bool IsClosingTag() const { return tagClass == 1 && lengthValueType == 7 && !extendedLength; }

    // Header octets consumed (tag octets plus extended-length octets), 0 on failure.
    uint16_t Decode(const uint8_t* data, uint16_t len);
    // Writes the L/V/T in value mode; 0 when the tag is not valid or does not fit.
    uint16_t Encode(uint8_t* buf, uint16_t len);

    uint8_t tagNumber = 0;
    uint16_t lengthValueType = 0;
    int32_t tagClass = 1;

  private:
    // The length came in the extended form, so an L/V/T of 6 or 7 is a length, not a paired tag.
    bool extendedLength = false;
};

// Reads octet 0 of a tag header (and octet 1 for an extended tag number) from at most len octets.
// Each output may be null. Returns the tag octets (1 or 2), 0 when data is null or the octets run out.
uint8_t DecodeTagOctet(const uint8_t* data, uint32_t len, uint8_t* tagNumber, int* contextSpecific,
                       uint8_t* lengthValueType);

// Writes a complete tag header; isLength selects length mode (0..4 inline) or value mode (0..7 inline).
// Returns the octets written, 0 when they do not fit or buf is null.
uint8_t EncodeTagHeader(uint8_t* buf, uint16_t len, uint8_t tagNumber, bool contextSpecific,
                        uint32_t lengthValueType, bool isLength);

// For a header (at data, len octets) whose L/V/T bits are 5: the extended length after the tag octets,
// with ok 1 and extraOctets 1, 3 or 5. ok is 0 when the octets run out or a four-octet length exceeds
// 65535. Other L/V/T bits are returned as they are with extraOctets 0. Returns 0 and writes nothing
// when an output is null.
uint16_t DecodeExtendedLength(const uint8_t* data, uint32_t len, int* ok, uint16_t* extraOctets);

// out = data[0] * 256 + data[1], result 2; 0 (out untouched) for a null pointer or len below 2.
int DecodeUInt16(uint16_t* out, const uint8_t* data, uint32_t len);

// Bit number bit (0..31) of value is 1. Keeps no state; safe on any thread.
bool IsBitSet(uint32_t value, uint8_t bit);
// The octet with bit number bit (0..7) set or cleared.
uint8_t SetBit(uint8_t octet, uint8_t bit, bool on);

// A tag header read through a bounded reader.
struct TagHeader
{
    uint8_t tagNumber = 0;
    bool contextSpecific = false;
    uint32_t lengthValueType = 0;
    bool extendedLength = false;
};

// Reads the tag octets and any extended length; false (reader position unspecified) on failure.
bool ReadTagHeader(ByteReader& in, TagHeader& out);
// Writes a tag header to the sink (see EncodeTagHeader).
void WriteTagHeader(OctetSink& out, uint8_t tagNumber, bool contextSpecific, uint32_t lengthValueType,
                    bool isLength);

} // namespace HCWBACnetAPI
