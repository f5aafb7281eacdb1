// The texts the error list shows for received Error, Reject and Abort answers.
#pragma once

#include <cstdint>
#include <string>

// "Error:NAME - description" of an error code; null for a code without a text
// (33, and every code above 50).
const char* ErrorCodeText(uint32_t code);
// The head of the reason, a line break and the reason's description.
std::string RejectReasonText(uint32_t reason);
std::string AbortReasonText(uint32_t reason);
