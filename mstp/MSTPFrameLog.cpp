// The MS/TP frame log.
#include "mstp/MSTPFrameLog.h"

#include "settings/DebugLog.h"
#include "settings/Folders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>

#include <stdio_ext.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
// The stream's buffer: several frames of the largest size as text, so that a
// frame reaches the disk at its boundary, never in pieces before it.
constexpr std::size_t kBufferSize = 64 * 1024;
// The room a full folder must have again before frames are written to it:
// more than the last block's slack and the text of the largest frames.
constexpr std::uintmax_t kRoomToWriteAgain = 32 * 1024;
// See CMSTPFrameLog::SetFileLimit.
std::atomic<std::uintmax_t> g_fileLimit{0};
} // namespace

std::FILE* CMSTPFrameLog::OpenFile(const char* path, const char* mode)
{
    std::FILE* file = std::fopen(path, mode);
    if (file != nullptr)
        std::setvbuf(file, nullptr, _IOFBF, kBufferSize);
    return file;
}

bool CMSTPFrameLog::Open(const char* path)
{
    Close();
    m_error.clear();
    m_reopened = false;
    if (path == nullptr)
    {
        m_error = "no path given";
        return false;
    }
    bool append = true;
    if (m_runPath != path)
    {
        // The start of the run's log: the failure states start afresh.
        m_runPath = path;
        m_growing.SetPath(path);
        m_growing.SetLimit(g_fileLimit.load());
        m_noSpace = false;
        std::string reason;
        append = m_growing.StartRun(reason) == GrowingFile::Start::Append;
        if (!reason.empty())
            Note("MSTP: Frame log \"%s\" cannot be kept as \"%s\": %s; the frames are added to it", path,
                 m_growing.PreviousPath().c_str(), reason.c_str());
    }
    else
        m_reopened = true;
    m_file = OpenFile(path, append ? "a" : "w");
    if (m_file == nullptr)
    {
        m_error = std::strerror(errno);
        return false;
    }
    m_size = 0;
    if (append && std::fseek(m_file, 0, SEEK_END) == 0)
        m_size = static_cast<std::uintmax_t>(std::max(0L, std::ftell(m_file)));
    m_written = m_size;
    m_writeError = 0;
    m_pending = false;
    m_rolling = false;
    m_quit = false;
    m_roller = std::thread(&CMSTPFrameLog::RollerLoop, this);
    return true;
}

void CMSTPFrameLog::Mark(const std::string& text)
{
    if (m_file == nullptr)
        return;
    Count(std::fprintf(m_file, "\n-- %s\n", text.c_str()));
    FrameBoundary();
}

void CMSTPFrameLog::Close()
{
    StopRoller();
    if (m_file == nullptr)
        return;
    const bool closed = std::fclose(m_file) == 0;
    const int error = closed ? m_writeError : errno;
    m_file = nullptr;
    if (error != 0)
        WriteFailed(error);
}

void CMSTPFrameLog::WriteFailed(int error)
{
    if (m_growing.WriteFailed(std::strerror(error)))
        Note("MSTP: Frame log \"%s\" cannot be written: %s", m_growing.Path().c_str(), std::strerror(error));
}

void CMSTPFrameLog::Count(int written)
{
    m_pending = true;
    if (written >= 0)
        m_size += static_cast<std::uintmax_t>(written);
    else if (m_writeError == 0)
        m_writeError = errno != 0 ? errno : EIO;
}

void CMSTPFrameLog::Received(uint8_t octet)
{
    if (m_file != nullptr)
        Count(std::fprintf(m_file, "%02X ", octet));
}

void CMSTPFrameLog::Transmitted(const uint8_t* frame, size_t length)
{
    if (m_file == nullptr)
        return;
    Count(std::fprintf(m_file, "\nTX: "));
    for (size_t i = 0; i < length; ++i)
        Count(std::fprintf(m_file, "%02X ", frame[i]));
    Count(std::fprintf(m_file, "\nRX: "));
}

void CMSTPFrameLog::FrameBoundary()
{
    if (m_file == nullptr)
        return;
    if (m_pending)
        EndRecord();
    if (m_rolling)
        TakeNewFile();
    else if (m_growing.Due(m_size))
        AskToRoll();
}

namespace
{
std::mutex g_hookLock;
std::function<void()> g_rollHook; // guarded by g_hookLock
} // namespace

void CMSTPFrameLog::SetRollHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(g_hookLock);
    g_rollHook = std::move(hook);
}

void CMSTPFrameLog::SetFileLimit(std::uintmax_t octets)
{
    g_fileLimit = octets;
}

void CMSTPFrameLog::AskToRoll()
{
    std::unique_lock<std::mutex> lock(m_rollLock, std::try_to_lock);
    if (!lock.owns_lock())
        return; // asked again at the next boundary
    m_rollAsked = true;
    m_rollDone = false;
    m_rollSize = m_size;
    m_rolling = true;
    lock.unlock();
    m_rollWake.notify_one();
}

void CMSTPFrameLog::TakeNewFile()
{
    std::unique_lock<std::mutex> lock(m_rollLock, std::try_to_lock);
    if (!lock.owns_lock() || !m_rollDone)
        return;
    m_rolling = false;
    m_rollDone = false;
    if (!m_rollMoved)
        return; // not moved: the file takes the frames on
    // The frames up to here are in the moved file, flushed: the roller closes
    // it. A new file that could not be opened ends the log (noted).
    m_oldFile = m_file;
    m_file = std::exchange(m_newFile, nullptr);
    m_size = m_written = 0;
    lock.unlock();
    m_rollWake.notify_one();
}

void CMSTPFrameLog::RollerLoop()
{
    std::unique_lock<std::mutex> lock(m_rollLock);
    for (;;)
    {
        m_rollWake.wait(lock, [this] { return m_quit || m_rollAsked || m_oldFile != nullptr; });
        if (std::FILE* old = std::exchange(m_oldFile, nullptr))
        {
            lock.unlock();
            if (std::fclose(old) != 0)
                Note("MSTP: Frame log \"%s\" cannot be closed: %s", m_growing.PreviousPath().c_str(),
                     std::strerror(errno));
            lock.lock();
        }
        if (m_rollAsked)
        {
            m_rollAsked = false;
            const std::uintmax_t size = m_rollSize;
            lock.unlock();
            bool moved = false;
            std::FILE* opened = Roll(size, moved);
            lock.lock();
            m_newFile = opened;
            m_rollMoved = moved;
            m_rollDone = true;
        }
        else if (m_quit)
            return;
    }
}

std::FILE* CMSTPFrameLog::Roll(std::uintmax_t size, bool& moved)
{
    {
        const std::lock_guard<std::mutex> lock(g_hookLock);
        if (g_rollHook)
            g_rollHook();
    }
    std::string reason;
    // Moved while open: the node's frames go on into the previous file until it takes the new one.
    if (!m_growing.Roll(size, reason))
    {
        if (!reason.empty())
            Note("MSTP: Frame log \"%s\" cannot be kept as \"%s\": %s; the frames are added to it",
                 m_growing.Path().c_str(), m_growing.PreviousPath().c_str(), reason.c_str());
        return nullptr;
    }
    moved = true;
    Note("MSTP: Frame log \"%s\" passed %ju octets, kept as \"%s\"", m_growing.Path().c_str(),
         m_growing.Limit(), m_growing.PreviousPath().c_str());
    std::FILE* opened = OpenFile(m_growing.Path().c_str(), "w");
    if (opened == nullptr)
        Note("MSTP: Frame log \"%s\" cannot be opened: %s", m_growing.Path().c_str(), std::strerror(errno));
    return opened;
}

void CMSTPFrameLog::StopRoller()
{
    if (!m_roller.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_rollLock);
        m_quit = true;
    }
    m_rollWake.notify_one();
    // A roll asked is finished first, and its new file taken over.
    m_roller.join();
    if (m_rollDone && m_rollMoved)
    {
        if (m_file != nullptr)
            std::fclose(m_file);
        m_file = m_newFile;
        m_size = m_written = 0;
    }
    m_newFile = nullptr;
    m_rollDone = m_rollAsked = m_rolling = false;
}

bool CMSTPFrameLog::RoomAgain() const
{
    struct statvfs folder
    {
    };
    if (fstatvfs(fileno(m_file), &folder) != 0)
        return true; // unknown: the write tells
    return static_cast<std::uintmax_t>(folder.f_bavail) * folder.f_frsize >= kRoomToWriteAgain;
}

void CMSTPFrameLog::EndRecord()
{
    m_pending = false;
    // A full folder stays full for the log until it has room again: a frame
    // that would fit into what a cut-off frame left free is lost as well, so
    // that a spell is one spell, told once.
    if (m_writeError == 0 && m_noSpace && !RoomAgain())
        m_writeError = ENOSPC;
    else if (m_writeError == 0 && std::fflush(m_file) != 0)
        m_writeError = errno != 0 ? errno : EIO;
    if (m_writeError == ENOSPC || m_writeError == EDQUOT)
        m_noSpace = true;
    if (m_writeError == 0)
    {
        m_noSpace = false;
        m_written = m_size;
        if (const std::uintmax_t lost = m_growing.WriteWorked(); lost > 0)
            Note("MSTP: Frame log \"%s\" written again, %ju frame(s) lost since it could not be",
                 m_growing.Path().c_str(), lost);
        return;
    }
    // A full disk: the frame is lost whole, the log ends on the frame before
    // it, and the failure is told once until a frame is written again.
    WriteFailed(m_writeError);
    m_writeError = 0;
    __fpurge(m_file);
    std::clearerr(m_file);
    (void)!ftruncate(fileno(m_file), static_cast<off_t>(m_written));
    std::fseek(m_file, static_cast<long>(m_written), SEEK_SET);
    m_size = m_written;
}

void CMSTPFrameLog::Note(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DeferDebugLog(text);
}
