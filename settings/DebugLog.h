// The debug log "Debuglog.txt": time-stamped entries, memory dumps and file copies, safe from any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Places the log in the folder as "Debuglog.txt", creating the folder with every
// missing parent; until then the log is "Debuglog.txt" in the current directory.
// The path is set either way; false when the folder could not be created (the
// system's reason goes to standard error).
bool SetDebugLogFolder(const std::string& folder);
std::string GetDebugLogPath();
// Empties the log (nothing when it cannot be opened).
void ClearDebugLog();
// The start of a run: the log an earlier run left behind is kept as
// "Debuglog.1.txt" (the older kept logs moved one number on, Folders.h), its
// last entry ended with a line end, and a new log starts whose first line
// names it. A log that cannot
// be moved takes the new run's entries after an entry that says why.
void StartNewDebugLog();

// Appends one entry: a new line, "[MM/DD/YY HH:MM:SS] " and the text. A text
// without arguments is written as it is, never read as a format. A log past
// the growing-file limit (Folders.h) is kept as "Debuglog.1.txt", its last
// entry ended with a line end, and a new one starts whose first line names it
// (GrowingFile.h: a log that cannot be moved takes the entries on). An entry
// the log cannot take (a full disk) is lost whole; the first loss is told on
// standard error and on screen (TellFileFailure), and the next entry the log
// takes follows a note of how many were lost, from when to when.
void WriteDebugLog(const char* text);

// printf-style form, chosen when arguments follow the format. The compiler
// checks every call's arguments against its format. (A template only so that a
// call with the text alone picks the plain form above: a function that is not a
// template wins the tie.)
void WriteDebugLogV(const char* format, va_list args);
template <typename = void> __attribute__((format(printf, 1, 2))) void WriteDebugLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteDebugLogV(format, args);
    va_end(args);
}

// Appends the entry "Dumping memory, Size=[count]" and the octets as rows of
// eight "%02X " values, each row headed by its offset "%03d | ".
void DumpMemoryToDebugLog(const uint8_t* octets, int count);

// The most DumpFileToLog copies of a file; the rest is left out with a note.
constexpr std::size_t kDumpFileLimit = 1024 * 1024;

// Appends the entry "Dumpping file "path" " and the file's octets at even
// positions, carriage returns left out (the text of a UTF-16LE file), of at
// most its first kDumpFileLimit octets.
void DumpFileToLog(const std::string& path);

// An entry of a frame that cannot be read, bounded against a flood of them
// (RepeatLimit.h): true when the caller is to write it whole, naming its sender
// (the first few entries of the sender in each minute, whatever their kinds),
// false when it is only counted by its kind, the entry's text; the log writes
// the count every ten seconds as the kind's text and "1,240 more frames of this
// kind from 127.0.73.9". Counts due are written first.
bool DebugLogTakesRepeat(const std::string& kind, const std::string& sender);
// Writes the counts whose ten seconds have passed (a periodic tick), or every
// count (`all`, the end of a run).
void FlushDebugLogRepeats(bool all = false);

// An entry of a thread that must never wait on the log's file (the MS/TP
// node): kept with its time, and written ahead of the next entry of any thread,
// or by FlushDeferredDebugLog, so that the log's entries stand in time order.
// At most a few hundred wait; more are counted and the count is noted.
void DeferDebugLog(std::string text);
void FlushDeferredDebugLog();

// The clock of the time stamps; null restores the system clock (tests).
using DebugLogClock = std::time_t (*)();
void SetDebugLogClock(DebugLogClock clock);
