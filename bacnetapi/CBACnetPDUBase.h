// Base of the eight application-layer PDU classes, and the header-octet and XML helpers they share.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetInlineRoom.h"
#include "bacnetapi/BACnetXMLWriter.h"
#include "bacnetapi/ByteReader.h"
#include "bacnetapi/CBACnetBase.h"
#include "bacnetapi/OctetSink.h"

namespace HCWBACnetAPI
{

// APDU types: bits 7-4 of the first APDU octet.
enum BACnetPDUTypeCode : uint8_t
{
    kPDUConfirmedRequest = 0,
    kPDUUnconfirmedRequest = 1,
    kPDUSimpleAck = 2,
    kPDUComplexAck = 3,
    kPDUSegmentAck = 4,
    kPDUError = 5,
    kPDUReject = 6,
    kPDUAbort = 7,
};

class CBACnetPDUBase : public CBACnetBase
{
  public:
    CBACnetPDUBase() = default;
    // PDUs own heap objects: they are neither copied nor moved.
    CBACnetPDUBase(const CBACnetPDUBase&) = delete;
    CBACnetPDUBase& operator=(const CBACnetPDUBase&) = delete;
    virtual ~CBACnetPDUBase() { valid = false; }

    // Octets consumed, 0 on failure (the PDU is then cleared).
    virtual uint16_t Decode(const uint8_t* data, uint16_t len) = 0;
    // Octets written, 0 on failure; never writes at or beyond len.
    virtual uint16_t Encode(uint8_t* buf, uint16_t len) = 0;
    // Characters written, 0 on failure.
    virtual int ToXML(char* buf, int len, const char* elementName) = 0;

    void SetPDUType(uint8_t type) { pduType = type; }
    uint8_t GetPDUType() const { return pduType; }

    uint8_t pduType = 0;
};

// A new, cleared PDU of the class that an APDU type names; null for types 8 and above.
CBACnetPDUBase* CreateBACnetPDU(uint8_t type);

// Room for one PDU of any of the eight classes (each with its service object's room).
constexpr size_t kBACnetPDURoomSize = 320;
using BACnetPDURoom = BACnetInlineRoom<CBACnetPDUBase, kBACnetPDURoomSize>;
// As CreateBACnetPDU, the PDU made in room (room.Release ends it).
CBACnetPDUBase* CreateBACnetPDU(uint8_t type, BACnetPDURoom& room);

// The first APDU octet read as a tag header: type in the tag number, bit 3 in the class bit, bits 2-0
// in the L/V/T. An L/V/T of 5 announces an extended length, whose octets are read (and bounded) as well.
struct PDUFirstOctet
{
    uint8_t type = 0;
    bool bit3 = false;
    uint16_t lvt = 0;
};

// False when the octets run out or the extended length cannot be read.
bool ReadPDUFirstOctet(ByteReader& in, PDUFirstOctet& out);
// Writes the first octet (value mode, extended forms for large values); false for a type above 15.
bool WritePDUFirstOctet(OctetSink& out, uint8_t type, bool bit3, uint32_t lvt);
// The octets an encoding wrote, or 0 when any of them did not fit.
uint16_t EncodedSize(const OctetSink& out);
// Reads the first octet and then one octet into each field; the octets consumed, 0 when they run out.
// An extended length announced by the first octet moves the fields on, inside the given octets.
uint16_t ReadFixedPDU(const uint8_t* data, uint16_t len, PDUFirstOctet& first,
                      std::initializer_list<uint8_t*> fields);
// The decode of a PDU made of fixed octets: fewer than minLen octets are refused with the PDU untouched;
// otherwise the PDU is cleared, the first octet and the fields are read, and the PDU takes the type read
// and becomes valid. The octets read, 0 (the PDU cleared) when they run out.
template <class PDU>
uint16_t DecodeFixedPDU(PDU& pdu, const uint8_t* data, uint16_t len, uint16_t minLen, PDUFirstOctet& first,
                        std::initializer_list<uint8_t*> fields)
{
    if (data == nullptr || len < minLen)
        return 0;
    pdu.Clear();
    const uint16_t used = ReadFixedPDU(data, len, first, fields);
    if (used == 0)
    {
        pdu.Clear();
        return 0;
    }
    pdu.pduType = first.type;
    pdu.valid = true;
    return used;
}
// Writes the first octet and the fields; the octets written, 0 when they do not fit or the type is above 15.
uint16_t WriteFixedPDU(uint8_t* buf, uint16_t len, uint8_t type, uint32_t lvt,
                       std::initializer_list<uint8_t> fields);
// Writes body (when not null) behind the header octets the sink wrote into buf; the octets of both,
// 0 when the header did not fit or the body fails to encode into the room that is left.
uint16_t EncodeHeaderAndBody(uint8_t* buf, uint16_t len, const OctetSink& header, BACnetDataTypesBase* body);
// Writes the name into buf (at most len - 1 characters and a zero); the characters written.
int WritePDUTypeName(char* buf, int len, const char* name);

// The XML dump shared by every PDU: 0 for a null buffer or a type name that cannot be had; the empty
// element (element name, else type name) when the PDU is not valid; otherwise the element name opens,
// body(out, typeName) writes the PDU element and its content, and the element name closes. Any piece
// that does not fit makes the result 0.
template <class PDU, class Body>
int WritePDUXML(const PDU& pdu, char* buf, int len, const char* elementName, Body&& body)
{
    char typeName[100];
    if (buf == nullptr || len <= 0 || pdu.GetTypeName(typeName, sizeof typeName) <= 0)
        return 0;
    if (!pdu.IsValid())
    {
        const int n = WriteXMLEmptyElement(buf, len, elementName, typeName);
        return n > 0 && n < len ? n : 0;
    }
    XMLDumpBuilder out(buf, len);
    out.Open(elementName);
    if (out.Ok())
        body(out, typeName);
    out.Close(elementName);
    return out.Result();
}

} // namespace HCWBACnetAPI
