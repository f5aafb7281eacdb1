// The one text every dump of the stack shows in place of a password, so no password reaches a dump.
#pragma once

#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

constexpr const char* kBACnetPasswordMask = "********";

// "<elementName>" + the mask + "</elementName>" added to a dump; nothing of the password is written.
inline void AddMaskedPasswordXML(XMLDumpBuilder& xml, const char* elementName)
{
    if (xml.Ok())
        xml.AddRequired(FormatText(xml.Cursor(), xml.Left(), "<%s>%s</%s>", elementName, kBACnetPasswordMask,
                                   elementName));
}

} // namespace HCWBACnetAPI
