// The debug log "Debuglog.txt": time-stamped entries, memory dumps and file copies, safe from any thread.
#include "settings/DebugLog.h"

#include "settings/Folders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace
{

// One lock for the whole log: every entry and dump is composed and written
// whole under it, whichever thread writes.
std::mutex g_logLock;
std::string g_logPath;              // guarded by g_logLock
bool g_openFailureReported = false; // guarded by g_logLock
bool g_moveFailureReported = false; // guarded by g_logLock
std::atomic<DebugLogClock> g_clock{nullptr};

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

// "\n[MM/DD/YY HH:MM:SS] " and the text.
std::string Entry(const std::string& text)
{
    const DebugLogClock clock = g_clock.load();
    const std::time_t now = clock != nullptr ? clock() : std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local);
    return "\n[" + std::string(stamp) + "] " + text;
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

// Keeps the log as its previous file and starts the new one with an entry
// that says where the earlier entries are. A log that cannot be moved is
// reported on standard error, once until a move works again.
void StartAnewLocked(const std::string& path)
{
    std::string reason;
    if (!KeepAsPreviousFile(path, reason))
    {
        if (!g_moveFailureReported)
            std::fprintf(stderr, "Debug log: cannot keep \"%s\" as \"%s\": %s\n", path.c_str(),
                         PreviousFilePath(path).c_str(), reason.c_str());
        g_moveFailureReported = true;
        return;
    }
    g_moveFailureReported = false;
    if (std::FILE* file = std::fopen(path.c_str(), "ab"))
    {
        const std::string note =
            Entry("Debug log: the earlier entries are in \"" + PreviousFilePath(path) + "\"");
        const std::string stored = WithCRLF(note);
        std::fwrite(stored.data(), 1, stored.size(), file);
        std::fclose(file);
    }
}

// Appends the text to the log in CR LF lines and starts the log anew once it
// passed the growing-file limit. A log that cannot be opened loses the text;
// the first such loss is reported on standard error with the system's reason,
// once until the log opens again or moves.
void AppendLocked(const std::string& text)
{
    const std::string path = PathLocked();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
    {
        if (!g_openFailureReported)
        {
            std::fprintf(stderr, "Debug log: cannot open \"%s\": %s\n", path.c_str(), std::strerror(errno));
            g_openFailureReported = true;
        }
        return;
    }
    g_openFailureReported = false;
    const std::string stored = WithCRLF(text);
    std::fwrite(stored.data(), 1, stored.size(), file);
    const long size = std::ftell(file);
    std::fclose(file);
    if (size > 0 && static_cast<std::uintmax_t>(size) > GrowingFileLimit())
        StartAnewLocked(path);
}

// Writes one entry and what follows it (a dump) whole, stamped under the lock
// so that the entries of all threads stand in time order.
void AppendEntry(const std::string& text, const std::string& tail = {})
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    AppendLocked(Entry(text) + tail);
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
    if (std::FILE* file = std::fopen(PathLocked().c_str(), "wb"))
        std::fclose(file);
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

void SetDebugLogClock(DebugLogClock clock)
{
    g_clock.store(clock);
}
