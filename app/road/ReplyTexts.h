// The texts the error list shows for received Error, Reject and Abort answers.
#pragma once

#include <cstdint>
#include <string>

namespace HCWBACnetAPI
{
class BACnetAbstractSyntaxType;
}

// "Error:NAME - description" of an error code; null for a code without a text
// (33, and every code above 50).
const char* ErrorCodeText(uint32_t code);
// The head of the reason, a line break and the reason's description.
std::string RejectReasonText(uint32_t reason);
std::string AbortReasonText(uint32_t reason);

// A property value as the tree and the monitor list show it (enumerations by their
// names); empty when it has no text.
std::string PropertyValueText(HCWBACnetAPI::BACnetAbstractSyntaxType* value, uint16_t property);
// The value of a stored ReadProperty answer (an NPDU), as above; empty when the
// octets are no ReadProperty acknowledgement with a value.
std::string ReadPropertyReplyText(const uint8_t* npdu, uint16_t length);
