// Base of the primitive values: application-tag type names, the shared XML dump, tagged encode and decode.
#include "bacnetapi/BACnetPrimitiveBase.h"

namespace HCWBACnetAPI
{

namespace
{

// Gives the primitive values their XML dump and the tag handling their encoders and decoders
// share. For a dump, ToXML finds the type name by application type and lets the derived class's
// ToString write the text between the tags. For decoding, DecodeFourOctets resets the object, has
// DecodeNumberContent check the header and read the content, and only then fills the fields and
// sets valid. PrepareEncodingTag must run before a header is written. The decoders report failure
// as 0 octets.
struct TypeNameRow
{
    uint8_t tag;
    const char* name;
};

// Searched by tag value, not by position, so the gap between 12 and 16 does no harm and the order
// of rows is free.
constexpr TypeNameRow kTypeNames[] = {
    {kAppTagNull, "primitive_null"},
    {kAppTagBoolean, "primitive_bool"},
    {kAppTagUnsigned, "primitive_uint"},
    {kAppTagSigned, "primitive_int"},
    {kAppTagReal, "primitive_real"},
    {kAppTagDouble, "primitive_double"},
    {kAppTagOctetString, "primitive_oct_string"},
    {kAppTagCharacterString, "primitive_char_string"},
    {kAppTagBitString, "primitive_bit_string"},
    {kAppTagEnumerated, "primitive_enum"},
    {kAppTagDate, "primitive_date"},
    {kAppTagTime, "primitive_time"},
    {kAppTagObjectIdentifier, "primitive_object_identifier"},
    {kAppTagAbstractSyntax, "primitive_abstract_syntax_type"},
};

} // namespace

int BACnetApplicationTagToXMLTypeName(uint8_t tag, char* buf, int len)
{
    // Stays in place when no row matches, for instance for tag 13.
    const char* name = "Not an ASHRAE defined value";
    for (const TypeNameRow& row : kTypeNames)
    {
        if (row.tag == tag)
        {
            name = row.name;
            break;
        }
    }
    return FormatText(buf, len, "%s", name);
}

int BACnetPrimitiveBase::GetTypeName(char* buf, int len) const
{
    // By the application type, so a value written under a context tag keeps its own type name.
    return BACnetApplicationTagToXMLTypeName(applicationType, buf, len);
}

int BACnetPrimitiveBase::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    char typeName[100];
    if (GetTypeName(typeName, sizeof typeName) <= 0)
        return 0;
    // Four characters larger than typeName, which leaves room for the two angle brackets.
    char opening[104];
    if (FormatText(opening, sizeof opening, "<%s>", typeName) <= 0)
        return 0;
    // The callback runs only for a valid object; otherwise WriteValueXML writes an empty element
    // and ToString is not called.
    return WriteValueXML(buf, len, elementName, typeName, valid, opening,
                         [this](char* out, int left) { return ToString(out, left); });
}

bool BACnetPrimitiveBase::PrepareEncodingTag()
{
    // A context tag keeps the number it was given. An application tag is rebuilt from the
    // application type, so an earlier tag number cannot reach the wire.
    if (!IsContextTagged())
        SetTag(tagClass, applicationType);
    // Application type 16, the abstract syntax type, is refused here.
    return tagNumber <= 15;
}

bool BACnetPrimitiveBase::ReadTagged(const uint8_t* data, uint16_t len, TagHeader& header,
                                     ByteReader& content, uint16_t& consumed)
{
    ByteReader in(data, len);
    // The header must be read first because it supplies the content length. Sub then moves past
    // the content, so Consumed covers both: a one-octet header with four content octets gives 5.
    // On failure consumed is left unset.
    if (!ReadTagHeader(in, header) || !in.Sub(header.lengthValueType, content))
        return false;
    consumed = static_cast<uint16_t>(in.Consumed());
    return true;
}

uint16_t BACnetPrimitiveBase::DecodeNumberContent(const uint8_t* data, uint16_t len, uint16_t minLen,
                                                  size_t minOctets, size_t maxOctets,
                                                  const DecodeTexts& texts, uint64_t& raw, size_t& octets)
{
    if (data == nullptr || len < minLen)
        return Fail(texts.invalidParameters);
    ByteReader in(data, len);
    TagHeader header;
    if (!ReadTagHeader(in, header))
        return Fail(texts.badTag);
    // Checked before reading because raw holds at most eight octets; maxOctets must not exceed 8.
    if (header.lengthValueType < minOctets || header.lengthValueType > maxOctets)
        return Fail(texts.outOfRange);
    octets = header.lengthValueType;
    if (!in.GetBigEndian(raw, octets))
        return Fail(texts.tooShort);
    return static_cast<uint16_t>(in.Consumed());
}

uint16_t BACnetPrimitiveBase::DecodeFourOctets(const uint8_t* data, uint16_t len, const DecodeTexts& texts,
                                               uint8_t* const (&fields)[4])
{
    // The virtual call runs the derived class's Reset, so a failed decode leaves a cleared, not
    // valid object instead of the old value.
    Reset();
    uint64_t raw = 0;
    size_t octets = 0;
    // Five is the shortest possible input: one header octet plus four of content.
    const uint16_t used = DecodeNumberContent(data, len, 5, 4, 4, texts, raw, octets);
    if (used == 0)
        return 0;
    // The first octet received sits highest in raw: 0x7C051F05 is split into 0x7C, 0x05, 0x1F and
    // 0x05.
    for (unsigned i = 0; i < 4; ++i)
        *fields[i] = static_cast<uint8_t>(raw >> (8 * (3 - i)));
    valid = true;
    return used;
}

} // namespace HCWBACnetAPI
