// The debug log "Debuglog.txt": time-stamped entries, memory dumps and file copies, safe from any thread.
#include "settings/DebugLog.h"

#include "settings/Folders.h"
#include "settings/GrowingFile.h"
#include "settings/RepeatLimit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// One lock for the whole log: every entry and dump is composed and written
// whole under it, whichever thread writes.
std::mutex g_logLock;
std::string g_logPath;              // guarded by g_logLock
bool g_openFailureReported = false; // guarded by g_logLock
GrowingFile g_file;                 // guarded by g_logLock: the moves and writes of the log at g_logPath
// The entries lost since the log last took one (a full disk), guarded by g_logLock:
// how many, the times of the first and the last, and why.
int g_lostEntries = 0;
std::time_t g_lostFrom = 0;
std::time_t g_lostTo = 0;
std::string g_lostReason;
std::atomic<DebugLogClock> g_clock{nullptr};
RepeatLimit g_repeats; // guarded by g_logLock: the entries of unreadable frames counted, not written
// Entries of threads that never wait on the log's file (DeferDebugLog), with
// their times, guarded by g_deferLock, which is held for an append or a swap
// only; how many were dropped past the bound.
std::mutex g_deferLock;
std::vector<std::pair<std::time_t, std::string>> g_deferred;
std::size_t g_deferDropped = 0;
constexpr std::size_t kDeferredLimit = 256;

const char kLogName[] = "Debuglog.txt";

std::string PathLocked()
{
    return g_logPath.empty() ? std::string(kLogName) : g_logPath;
}

std::string FormatV(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

std::time_t Now()
{
    const DebugLogClock clock = g_clock.load();
    return clock != nullptr ? clock() : std::time(nullptr);
}

// "MM/DD/YY HH:MM:SS" in local time. Entries come many to a second: the text is
// worked out once for each second a thread writes in.
std::string Stamp(std::time_t time)
{
    thread_local std::time_t last = static_cast<std::time_t>(-1);
    thread_local std::string lastStamp;
    if (time == last)
        return lastStamp;
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&time, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local);
    last = time;
    lastStamp = stamp;
    return lastStamp;
}

// "\n[MM/DD/YY HH:MM:SS] " and the text.
std::string Entry(const std::string& text, std::time_t now = Now())
{
    return "\n[" + Stamp(now) + "] " + text;
}

// The text with each line feed stored as CR LF, as the log always was.
std::string WithCRLF(const std::string& text)
{
    std::string stored;
    stored.reserve(text.size() + text.size() / 16);
    for (const char c : text)
    {
        if (c == '\n')
            stored += '\r';
        stored += c;
    }
    return stored;
}

// The text a note stands on when it is the first line of a new log: an
// entry without the line end in front of it.
std::string FirstLine(const std::string& text)
{
    return WithCRLF(Entry(text).substr(1));
}

// Writes the text to the open log; false with errno set when it could not
// be written whole.
bool Put(std::FILE* file, const std::string& stored)
{
    return std::fwrite(stored.data(), 1, stored.size(), file) == stored.size();
}

// A write that failed: reported on standard error, once until a write works
// again (the log itself may be what cannot take it).
void WriteFailedLocked(const std::string& path, int error)
{
    if (g_file.WriteFailed(std::strerror(error)))
        std::fprintf(stderr, "Debug log: cannot write \"%s\": %s\n", path.c_str(), std::strerror(error));
}

// An entry that the log could not take: counted for the note that marks the gap.
void LostLocked(std::time_t now, int error)
{
    if (g_lostEntries++ == 0)
    {
        g_lostFrom = now;
        g_lostReason = std::strerror(error);
    }
    g_lostTo = now;
}

// The note that marks the gap of lost entries, ahead of the first entry the
// log takes again; empty when nothing was lost.
std::string GapLocked(const std::string& path, std::time_t now)
{
    if (g_lostEntries == 0)
        return {};
    return WithCRLF(Entry("Debug log: " + std::to_string(g_lostEntries) + " entries lost from " +
                              Stamp(g_lostFrom) + " to " + Stamp(g_lostTo) + ", \"" + path +
                              "\" could not be written: " + g_lostReason,
                          now));
}

// The size of the open log when it is a regular file, else -1.
off_t RegularSize(std::FILE* file)
{
    struct stat info
    {
    };
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}

// Closes the log and tells a write that failed, on the way or at the close.
void CloseLocked(std::FILE* file, const std::string& path, bool written)
{
    int error = errno;
    if (std::fclose(file) != 0 && written)
    {
        written = false;
        error = errno;
    }
    if (written)
        g_file.WriteWorked();
    else
        WriteFailedLocked(path, error);
}

// A move that failed: told on standard error and as an entry of the log that
// stays, once until a move works again.
std::string MoveFailedLocked(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "Debug log: cannot keep \"%s\" as \"%s\": %s\n", path.c_str(),
                 PreviousFilePath(path).c_str(), reason.c_str());
    return WithCRLF(Entry("Debug log: \"" + path + "\" cannot be kept as \"" + PreviousFilePath(path) +
                          "\": " + reason + "; its entries go on here"));
}

// Ends the last line of a log that a run left behind (its entries start with a
// line end, so the last one has none yet).
void EndLastLine(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb+");
    if (file == nullptr)
        return;
    if (std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n' && std::fseek(file, 0, SEEK_END) == 0)
        std::fputs("\r\n", file);
    std::fclose(file);
}

const char kPreviousRunNote[] = "Debug log: the previous run's entries are in ";
const char kEarlierNote[] = "Debug log: the earlier entries are in ";

// After the kept logs moved one number on: the first line of each names the
// log kept before it, which moved on too, so its number is raised with it
// (the names differ in that digit alone; the oldest then names a number past
// the kept ones, a log no longer kept). Without that a kept log would name
// itself, its own first line repeated where it stands.
void RenumberKeptNotes(const std::string& path)
{
    for (int generation = 1; generation <= kKeptFiles; ++generation)
    {
        std::FILE* file = std::fopen(KeptFilePath(path, generation).c_str(), "rb+");
        if (file == nullptr)
            continue;
        const std::string named = "\"" + KeptFilePath(path, generation) + "\"";
        std::string head(named.size() + 128, '\0');
        head.resize(std::fread(head.data(), 1, head.size(), file));
        const std::size_t lineEnd = std::min(head.find('\r'), head.size());
        const std::size_t at = head.rfind(named, lineEnd);
        const std::string renamed = "\"" + KeptFilePath(path, generation + 1) + "\"";
        const bool note = at != std::string::npos && at + named.size() == lineEnd &&
                          (head.compare(0, at, "[" + head.substr(1, 17) + "] " + kPreviousRunNote) == 0 ||
                           head.compare(0, at, "[" + head.substr(1, 17) + "] " + kEarlierNote) == 0);
        if (note && renamed.size() == named.size() && std::fseek(file, static_cast<long>(at), SEEK_SET) == 0)
            std::fwrite(renamed.data(), 1, renamed.size(), file);
        std::fclose(file);
    }
}

// Starts a new log whose first line is the note.
void StartWithNoteLocked(const std::string& path, const std::string& note)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return; // the next entry reports it
    CloseLocked(file, path, Put(file, FirstLine(note)));
}

// Appends the text, stamped at `now`, to the log in CR LF lines. A log past
// the growing-file limit is kept as its newest kept file, its last entry
// ended with a line end, and the new one starts with a note that says where
// the earlier entries are; one that cannot be moved takes the entries on. A
// log that cannot be opened or written loses the text, and the log ends on
// the entry before it; the first such loss is reported on standard error and
// on screen with the system's reason, once until the log takes an entry
// again, and the first entry it takes then follows a note of the gap.
void AppendLocked(const std::string& text, std::time_t now)
{
    const std::string path = PathLocked();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
    {
        const int error = errno;
        if (!g_openFailureReported)
        {
            std::fprintf(stderr, "Debug log: cannot open \"%s\": %s\n", path.c_str(), std::strerror(error));
            TellFileFailure(path, std::strerror(error));
            g_openFailureReported = true;
        }
        LostLocked(now, error);
        return;
    }
    g_openFailureReported = false;
    if (g_file.Path() != path)
        g_file.SetPath(path);
    const off_t before = RegularSize(file);
    bool written = Put(file, GapLocked(path, now) + WithCRLF(text)) && std::fflush(file) == 0;
    if (!written)
    {
        const int error = errno;
        std::fclose(file);
        // What went of the entry is cut off again.
        if (before >= 0)
            (void)!truncate(path.c_str(), before);
        WriteFailedLocked(path, error);
        LostLocked(now, error);
        return;
    }
    g_lostEntries = 0;
    const long size = written ? std::ftell(file) : -1;
    bool moved = false;
    if (size > 0 && g_file.Due(static_cast<std::uintmax_t>(size)))
    {
        std::string reason;
        // Moved while open: the line end still goes into the previous file.
        moved = g_file.Roll(static_cast<std::uintmax_t>(size), reason);
        if (moved && text.back() != '\n')
            written = Put(file, "\r\n");
        else if (!reason.empty())
            written = Put(file, MoveFailedLocked(path, reason));
    }
    CloseLocked(file, path, written);
    if (moved)
    {
        RenumberKeptNotes(path);
        StartWithNoteLocked(path, kEarlierNote + ("\"" + PreviousFilePath(path) + "\""));
    }
}

// Writes the deferred entries, each stamped with its own time: they happened
// before whatever is written after them.
void DeferredLocked()
{
    std::vector<std::pair<std::time_t, std::string>> deferred;
    std::size_t dropped = 0;
    {
        const std::lock_guard<std::mutex> lock(g_deferLock);
        deferred.swap(g_deferred);
        dropped = std::exchange(g_deferDropped, 0);
    }
    for (const auto& [time, text] : deferred)
        AppendLocked(Entry(text, time), time);
    if (dropped > 0)
    {
        const std::time_t time = deferred.empty() ? Now() : deferred.back().first;
        AppendLocked(Entry("Debug log: " + std::to_string(dropped) +
                               " entries of other threads dropped, more came "
                               "than the log took",
                           time),
                     time);
    }
}

// Writes the counts of repeated entries that are due (RepeatLimit), after the deferred entries.
void RepeatsDueLocked(std::time_t now, bool all = false)
{
    DeferredLocked();
    for (const std::string& line : g_repeats.Due(now, all))
        AppendLocked(Entry(line, now), now);
}

// Writes one entry and what follows it (a dump) whole, stamped under the lock
// so that the entries of all threads stand in time order; the deferred entries
// and the counts due go first.
void AppendEntry(const std::string& text, const std::string& tail = {})
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    const std::time_t now = Now();
    RepeatsDueLocked(now);
    AppendLocked(Entry(text, now) + tail, now);
}

} // namespace

bool SetDebugLogFolder(const std::string& folder)
{
    std::string reason;
    const bool created = CreateFolder(folder, reason);
    if (!created)
        std::fprintf(stderr, "Debug log: cannot create the folder \"%s\": %s\n", folder.c_str(),
                     reason.c_str());
    const std::lock_guard<std::mutex> lock(g_logLock);
    g_logPath = (std::filesystem::path(folder) / kLogName).string();
    g_lostEntries = 0;
    g_repeats.Clear();
    g_openFailureReported = !created; // the reason is given already
    return created;
}

std::string GetDebugLogPath()
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    return PathLocked();
}

void ClearDebugLog()
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    g_file.SetPath(PathLocked());
    g_repeats.Clear();
    if (std::FILE* file = std::fopen(PathLocked().c_str(), "wb"))
        std::fclose(file);
}

void StartNewDebugLog()
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    const std::string path = PathLocked();
    g_file.SetPath(path);
    std::string reason;
    switch (g_file.StartRun(reason))
    {
    case GrowingFile::Start::Fresh:
        if (std::FILE* file = std::fopen(path.c_str(), "wb"))
            std::fclose(file);
        break;
    case GrowingFile::Start::Kept:
        EndLastLine(g_file.PreviousPath());
        RenumberKeptNotes(path);
        StartWithNoteLocked(path, kPreviousRunNote + ("\"" + g_file.PreviousPath() + "\""));
        break;
    case GrowingFile::Start::Append:
        if (!reason.empty())
            if (std::FILE* file = std::fopen(path.c_str(), "ab"))
                CloseLocked(file, path, Put(file, MoveFailedLocked(path, reason)));
        break;
    }
}

void WriteDebugLog(const char* text)
{
    AppendEntry(text != nullptr ? text : "");
}

void WriteDebugLogV(const char* format, va_list args)
{
    if (format == nullptr)
        return;
    AppendEntry(FormatV(format, args));
}

void DumpMemoryToDebugLog(const uint8_t* octets, int count)
{
    if (octets == nullptr || count < 0)
        count = 0;
    std::string dump = "\nHEX:\n" + std::string(40, '-') + "\n" + Format("%03d | ", 0);
    for (int i = 0; i < count; ++i)
    {
        dump += Format("%02X ", octets[i]);
        if ((i + 1) % 8 == 0)
            dump += Format("\n%03d | ", i + 1);
    }
    dump += "\n\n";
    AppendEntry(Format("Dumping memory, Size=[%d]", count), dump);
}

void DumpFileToLog(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string text;
    char block[1024];
    std::size_t read = 0;
    std::size_t n;
    while (read < kDumpFileLimit && (n = std::fread(block, 1, sizeof block, file)) > 0)
    {
        // Blocks keep their even positions: the limit is a multiple of the block size.
        n = std::min(n, kDumpFileLimit - read);
        read += n;
        for (std::size_t i = 0; i < n; i += 2)
            if (block[i] != '\r')
                text += block[i];
    }
    const bool cut = read >= kDumpFileLimit && std::fgetc(file) != EOF;
    std::fclose(file);
    if (cut)
        text += Format("\n(only the first %zu octets are copied)\n", kDumpFileLimit);
    AppendEntry("Dumpping file \"" + path + "\" \n", text);
}

bool DebugLogTakesRepeat(const std::string& kind, const std::string& sender)
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    const std::time_t now = Now();
    RepeatsDueLocked(now);
    const bool whole = g_repeats.Take(kind, sender, now);
    // A new sender may have taken the place of a quiet one: its counts go before this entry.
    RepeatsDueLocked(now);
    return whole;
}

void DeferDebugLog(std::string text)
{
    const std::time_t now = Now();
    const std::lock_guard<std::mutex> lock(g_deferLock);
    if (g_deferred.size() < kDeferredLimit)
        g_deferred.emplace_back(now, std::move(text));
    else
        ++g_deferDropped;
}

void FlushDeferredDebugLog()
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    DeferredLocked();
}

void FlushDebugLogRepeats(bool all)
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    RepeatsDueLocked(Now(), all);
}

void SetDebugLogClock(DebugLogClock clock)
{
    g_clock.store(clock);
}
