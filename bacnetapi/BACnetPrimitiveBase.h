// Base of the thirteen primitive value classes: application type, text form and the shared XML dump.
#pragma once

#include <climits>
#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetXMLWriter.h"
#include "bacnetapi/ByteReader.h"
#include "bacnetapi/OctetSink.h"

namespace HCWBACnetAPI
{

// Application tag numbers of the primitive types.
enum BACnetApplicationTag : uint8_t
{
    kAppTagNull = 0,
    kAppTagBoolean = 1,
    kAppTagUnsigned = 2,
    kAppTagSigned = 3,
    kAppTagReal = 4,
    kAppTagDouble = 5,
    kAppTagOctetString = 6,
    kAppTagCharacterString = 7,
    kAppTagBitString = 8,
    kAppTagEnumerated = 9,
    kAppTagDate = 10,
    kAppTagTime = 11,
    kAppTagObjectIdentifier = 12,
    kAppTagAbstractSyntax = 16,
};

// The XML type name of an application tag ("Not an ASHRAE defined value" for other numbers),
// formatted like the XML writers (-1 when it does not fit, 0 for a null buffer or len 0).
int BACnetApplicationTagToXMLTypeName(uint8_t tag, char* buf, int len);

class BACnetPrimitiveBase : public BACnetDataTypesBase
{
  public:
    BACnetPrimitiveBase() { BACnetPrimitiveBase::Reset(); }
    BACnetPrimitiveBase(const BACnetPrimitiveBase&) = default;
    BACnetPrimitiveBase& operator=(const BACnetPrimitiveBase&) = default;

    // Slot 0: not valid, application type 0.
    void Reset() override
    {
        valid = false;
        SetApplicationType(0);
    }
    // Slot 2: the shared dump: element name, type element, ToString text.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Slot 5: display text into buf of len characters; -1 when it does not fit, 0 on failure.
    virtual int ToString(char* buf, int len) = 0;

    uint8_t GetApplicationType() const { return applicationType; }
    // Stores the type and makes the encoding tag (application, type).
    void SetApplicationType(uint8_t type)
    {
        applicationType = type;
        SetTag(0, type);
    }

    bool Assign(const BACnetPrimitiveBase* source)
    {
        if (!BACnetDataTypesBase::Assign(source))
            return false;
        applicationType = source->applicationType;
        return true;
    }

    // The XML type name of the object's application type.
    int GetTypeName(char* buf, int len) const;

    uint8_t applicationType = 0;

    // Trace texts of a decoder's failures, in the order of its checks.
    struct DecodeTexts
    {
        const char* invalidParameters;
        const char* badTag;
        const char* outOfRange;
        const char* tooShort;
    };
    // Trace texts of an encoder's failures.
    struct EncodeTexts
    {
        const char* invalidParameters;
        const char* badTag;
        const char* noSpace;
    };

  protected:
    // Settles the encoding tag before an Encode: application class takes the application type.
    // False when the tag number cannot be written (above 15).
    bool PrepareEncodingTag();
    bool IsContextTagged() const { return tagClass == 1; }

    // Writes the tag header (length mode, content length contentOctets) and the content, in one pass.
    // Octets written, 0 when buf is null, the whole does not fit or write wrote another length.
    template <class WriteContent>
    uint16_t EncodeTagged(uint8_t* buf, uint16_t len, size_t contentOctets, WriteContent&& write)
    {
        if (buf == nullptr || len == 0)
            return 0;
        OctetSink out(buf, len);
        WriteTagHeader(out, tagNumber, IsContextTagged(), static_cast<uint32_t>(contentOctets), true);
        const size_t header = out.Size();
        write(out);
        if (out.Overflow() || out.Size() != header + contentOctets)
            return 0;
        return static_cast<uint16_t>(out.Size());
    }

    // Reads the tag header at data and cuts a reader over exactly the content it announces.
    // consumed = header + content octets. False for null data, or when the header or the content runs
    // past len.
    static bool ReadTagged(const uint8_t* data, uint16_t len, TagHeader& header, ByteReader& content,
                           uint16_t& consumed);

    // Decodes a tag header whose content is minOctets..maxOctets octets within len (at least minLen)
    // into raw (big-endian) and octets. Returns header + content octets, 0 on failure (traced).
    static uint16_t DecodeNumberContent(const uint8_t* data, uint16_t len, uint16_t minLen, size_t minOctets,
                                        size_t maxOctets, const DecodeTexts& texts, uint64_t& raw,
                                        size_t& octets);

    // The common encode of a primitive: settles the encoding tag, writes header and the contentOctets of
    // content (from write) and marks the object valid. Octets written, 0 on failure (traced).
    template <class WriteContent>
    uint16_t EncodeValue(uint8_t* buf, uint16_t len, const EncodeTexts& texts, size_t contentOctets,
                         WriteContent&& write)
    {
        if (buf == nullptr || len == 0)
            return Fail(texts.invalidParameters);
        if (!PrepareEncodingTag())
            return Fail(texts.badTag);
        const uint16_t written = EncodeTagged(buf, len, contentOctets, write);
        if (written == 0)
            return Fail(texts.noSpace);
        valid = true;
        return written;
    }

    // Decode (after the virtual Reset) of a value of exactly four content octets, stored as received
    // into fields; the object becomes valid. Header + 4, or 0 on failure.
    uint16_t DecodeFourOctets(const uint8_t* data, uint16_t len, const DecodeTexts& texts,
                              uint8_t* const (&fields)[4]);

    // Hands text to the trace hook and gives the failure result.
    static uint16_t Fail(const char* text)
    {
        BACnetTrace(text);
        return 0;
    }
};

// The XML dump of a value: the empty element "<elementName/>" (or "<typeName/>") when not valid;
// otherwise elementName opened (nothing when null), typeOpening, the text body writes into the space
// left, typeName closed and elementName closed. A body or opening of 0 characters, or a piece that does
// not fit, fails the dump (0).
template <class Body>
int WriteValueXML(char* buf, uint32_t len, const char* elementName, const char* typeName, bool isValid,
                  const char* typeOpening, Body&& body)
{
    if (buf == nullptr || len == 0)
        return 0;
    const int cap = len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
    if (!isValid)
    {
        const int n = WriteXMLEmptyElement(buf, cap, elementName, typeName);
        return n < 0 ? 0 : n;
    }
    XMLDumpBuilder xml(buf, cap);
    xml.Open(elementName);
    if (xml.Ok())
        xml.AddRequired(FormatText(xml.Cursor(), xml.Left(), "%s", typeOpening));
    if (xml.Ok())
        xml.AddRequired(body(xml.Cursor(), xml.Left()));
    xml.Close(typeName);
    xml.Close(elementName);
    return xml.Result();
}

} // namespace HCWBACnetAPI
