// Enumerated value classes: the XML dump with the value's name, property identifiers,
// and the operations on plain Enumerated values.
#include "bacnetapi/BACnetEnumerated.h"

#include <cstdint>

#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

int CBACnetEnumeratedBase::GetValueName(char* buf, int len)
{
    if (buf == nullptr || len == 0)
        return 0;
    return ToString(buf, len);
}

int CBACnetEnumeratedBase::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    char typeName[100];
    char enumTypeName[100];
    if (GetTypeName(typeName, sizeof typeName) <= 0 ||
        BACnetApplicationTagToXMLTypeName(kAppTagEnumerated, enumTypeName, sizeof enumTypeName) <= 0)
        return 0;
    char opening[104];
    if (FormatText(opening, sizeof opening, "<%s>", typeName) <= 0)
        return 0;
    // Inside the type element: the value as a plain Enumerated, then its name.
    return WriteValueXML(buf, len, elementName, typeName, valid, opening,
                         [this](char* out, int left)
                         {
                             XMLDumpBuilder xml(out, left);
                             // The primitive dump writes nothing only when it does not fit.
                             BACnetPrimitiveENUM number(value);
                             xml.AddRequired(
                                 number.ToXML(xml.Cursor(), static_cast<uint32_t>(xml.Left()), nullptr));
                             xml.Open("name");
                             // A value without a name (a property identifier without a row) leaves "name"
                             // empty.
                             if (xml.Ok())
                                 xml.Add(GetValueName(xml.Cursor(), xml.Left()));
                             xml.Close("name");
                             return xml.Ok() ? xml.Result() : -1;
                         });
}

int BACnetPropertyIdentifier::ToString(char* buf, int len)
{
    if (!valid || buf == nullptr || len <= 0)
        return 0;
    return BACnetPropertyIdentifierToString(static_cast<uint16_t>(value & 0xFFFF), buf,
                                            static_cast<uint32_t>(len));
}

namespace
{

uint16_t ClampLength(uint32_t len)
{
    return len > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(len);
}

} // namespace

uint16_t BACnetPlainEnumeratedOperations::Decode(BACnetPrimitiveENUM& value, const uint8_t* data,
                                                 uint32_t len)
{
    return value.Decode(data, ClampLength(len));
}

uint16_t BACnetPlainEnumeratedOperations::Encode(BACnetPrimitiveENUM& value, uint8_t* buf, uint32_t len)
{
    return value.Encode(buf, ClampLength(len));
}

} // namespace HCWBACnetAPI
