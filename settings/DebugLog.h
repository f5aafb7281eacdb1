// The debug log "Debuglog.txt": time-stamped entries, memory dumps and file copies, safe from any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <type_traits>

// Places the log in the folder (created when missing, failure ignored) as
// "Debuglog.txt"; until then the log is "Debuglog.txt" in the current directory.
bool SetDebugLogFolder(const std::string& folder);
std::string GetDebugLogPath();
// Empties the log (nothing when it cannot be opened).
void ClearDebugLog();

// Appends one entry: a new line, "[MM/DD/YY HH:MM:SS] " and the text. A text
// without arguments is written as it is, never read as a format.
void WriteDebugLog(const char* text);

// printf-style form, chosen when arguments follow the format.
void WriteDebugLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <typename... Args>
requires(sizeof...(Args) > 0) void WriteDebugLog(const char* format, Args... args)
{
    static_assert(((std::is_arithmetic_v<Args> || std::is_enum_v<Args> || std::is_pointer_v<Args>)&&...),
                  "debug log arguments must be numbers or pointers (use c_str() for strings)");
    WriteDebugLogFormat(format, args...);
}

// Appends the entry "Dumping memory, Size=[count]" and the octets as rows of
// eight "%02X " values, each row headed by its offset "%03d | ".
void DumpMemoryToDebugLog(const uint8_t* octets, int count);

// Appends the entry "Dumpping file "path" " and the file's octets at even
// positions, carriage returns left out (the text of a UTF-16LE file).
void DumpFileToLog(const std::string& path);

// The clock of the time stamps; null restores the system clock (tests).
using DebugLogClock = std::time_t (*)();
void SetDebugLogClock(DebugLogClock clock);
