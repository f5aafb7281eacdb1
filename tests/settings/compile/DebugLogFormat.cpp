// Calls of the debug log that must compile, and (one per CASE_n) calls that must not: the
// compiler checks every printf-style call against its format.
#include "settings/DebugLog.h"

#include <string>

void Calls(int number, const char* text, const std::string& name, unsigned char octet)
{
    WriteDebugLog("100% of %d %s: a text alone is never read as a format");
    WriteDebugLog(text);
    WriteDebugLog("Err #%03d. %s", number, text);
    WriteDebugLog("station 0x%02X, name %s", octet, name.c_str());
#if CASE == 1
    WriteDebugLog("%s", 5);
#elif CASE == 2
    WriteDebugLog("%d", name);
#elif CASE == 3
    WriteDebugLog("%d and %d", number);
#elif CASE == 4
    WriteDebugLog("%d", number, number);
#elif CASE == 5
    WriteDebugLog("%s", number + 0.5);
#endif
}
