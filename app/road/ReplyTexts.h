// The texts the error list shows for received Error, Reject and Abort answers.
#pragma once

#include <cstdint>
#include <string>

namespace HCWBACnetAPI
{
class BACnetAbstractSyntaxType;
}
class BACnetTreeObject;

// "Error:NAME - description" of an error code; null for a code without a text
// (33, and every code above 50).
const char* ErrorCodeText(uint32_t code);
// The head of the reason, a line break and the reason's description.
std::string RejectReasonText(uint32_t reason);
std::string AbortReasonText(uint32_t reason);

// A property value as the tree and the monitor list show it (enumerations by their
// names). A text too long for the usual room is written again into room for the
// longest (every bit of a bit string named) and kept as far as it was written; an
// empty value gives an empty text. False for a value that gives no text.
bool PropertyValueText(HCWBACnetAPI::BACnetAbstractSyntaxType* value, uint32_t property, std::string& text);
// The value of a stored ReadProperty answer (an NPDU), as above (an empty character
// string gives an empty text); false when the octets are no ReadProperty
// acknowledgement with a value that gives a text.
bool ReadPropertyReplyText(const uint8_t* npdu, uint16_t length, std::string& text);
// "Error (class, code)" of a stored Error answer (an NPDU), as the tree shows a
// property's access error; false when the octets are no Error answer.
bool ErrorReplyText(const uint8_t* npdu, uint16_t length, std::string& text);

// "CALL() TYPE:INSTANCE, property_identifier=[PROPERTY (NUMBER)]" of a request's
// status line; numbers stand where the names are unknown.
std::string RequestStatusText(const char* call, const BACnetTreeObject& object);
