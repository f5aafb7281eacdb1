// The XML dump of a value whose members may all be absent, so its type element may stay empty.
#pragma once

#include <climits>
#include <cstdint>

#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

// elementName (nothing when null) around the type element around what members(XMLDumpBuilder&) adds,
// written whether or not the members add anything. 0 for a null buffer or when a piece does not fit.
template <class Members>
int WriteElementXML(char* buf, uint32_t len, const char* elementName, const char* typeName, Members&& members)
{
    if (buf == nullptr || len == 0)
        return 0;
    XMLDumpBuilder xml(buf, len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len));
    xml.Open(elementName);
    xml.Open(typeName);
    if (xml.Ok())
        members(xml);
    xml.Close(typeName);
    xml.Close(elementName);
    return xml.Result();
}

// The empty element of elementName (or of typeName when it is null); 0 when it does not fit.
inline int WriteNotValidXML(char* buf, uint32_t len, const char* elementName, const char* typeName)
{
    if (buf == nullptr || len == 0)
        return 0;
    const int n = WriteXMLEmptyElement(buf, len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len),
                                       elementName, typeName);
    return n < 0 ? 0 : n;
}

} // namespace HCWBACnetAPI
