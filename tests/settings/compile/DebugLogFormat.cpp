// Calls of the debug log that must compile, and (with WRONG_CALLS) calls that must not: the
// compiler checks every printf-style call against its format. Each wrong call is marked with
// "refused" at the end of its line.
#include "settings/DebugLog.h"

#include <string>

void Calls(int number, const char* text, const std::string& name, unsigned char octet)
{
    WriteDebugLog("100% of %d %s: a text alone is never read as a format");
    WriteDebugLog(text);
    WriteDebugLog("Err #%03d. %s", number, text);
    WriteDebugLog("station 0x%02X, name %s", octet, name.c_str());
#ifdef WRONG_CALLS
    WriteDebugLog("%s", 5);                 // refused
    WriteDebugLog("%d", name);              // refused
    WriteDebugLog("%d and %d", number);     // refused
    WriteDebugLog("%d", number, number);    // refused
    WriteDebugLog("%s", number + 0.5);      // refused
    WriteDebugLog("%s %d", text, "number"); // refused
#endif
}
