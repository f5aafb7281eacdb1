// Enumerated value classes: the XML dump with the value's name, property identifiers,
// and the operations on plain Enumerated values.
#include "bacnetapi/BACnetEnumerated.h"

#include <climits>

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
    const int cap = len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
    if (!valid)
    {
        const int n = WriteXMLEmptyElement(buf, cap, elementName, typeName);
        return n < 0 ? 0 : n;
    }
    XMLDumpBuilder xml(buf, cap);
    xml.Open(elementName);
    xml.Open(typeName);
    if (xml.Ok())
    {
        // The value as a plain Enumerated; its dump writes nothing only when it does not fit.
        BACnetPrimitiveENUM number(value);
        xml.AddRequired(number.ToXML(xml.Cursor(), static_cast<uint32_t>(xml.Left()), nullptr));
    }
    xml.Open("name");
    // A value without a name (a property identifier without a row) leaves "name" empty.
    if (xml.Ok())
        xml.Add(GetValueName(xml.Cursor(), xml.Left()));
    xml.Close("name");
    xml.Close(typeName);
    xml.Close(elementName);
    return xml.Result();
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
