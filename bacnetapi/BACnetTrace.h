// Diagnostic hook of the stack: every failure path hands it a fixed text naming class, operation and reason.
#pragma once

namespace HCWBACnetAPI
{

// Returns the text unchanged and records nothing; a debugger breakpoint here shows why a call failed.
const char* BACnetTrace(const char* text);

} // namespace HCWBACnetAPI
