// The MS/TP frame log.
#include "mstp/MSTPFrameLog.h"

#include "settings/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>

#include <stdio_ext.h>
#include <unistd.h>

bool CMSTPFrameLog::Open(const char* path)
{
    Close();
    m_error.clear();
    if (path == nullptr)
    {
        m_error = "no path given";
        return false;
    }
    m_growing.SetPath(path);
    std::string reason;
    const bool append = m_growing.StartRun(reason) == GrowingFile::Start::Append;
    if (!reason.empty())
        Note("MSTP: Frame log \"%s\" cannot be kept as \"%s\": %s; the frames are added to it", path,
             m_growing.PreviousPath().c_str(), reason.c_str());
    m_file = std::fopen(path, append ? "a" : "w");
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
         GrowingFileLimit(), m_growing.PreviousPath().c_str());
    std::FILE* opened = std::fopen(m_growing.Path().c_str(), "w");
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

void CMSTPFrameLog::EndRecord()
{
    m_pending = false;
    if (m_writeError == 0 && std::fflush(m_file) != 0)
        m_writeError = errno != 0 ? errno : EIO;
    if (m_writeError == 0)
    {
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

std::vector<std::string> CMSTPFrameLog::TakeNotes()
{
    std::vector<std::string> notes;
    const std::lock_guard<std::mutex> lock(m_notesLock);
    notes.swap(m_notes);
    return notes;
}

void CMSTPFrameLog::Note(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::lock_guard<std::mutex> lock(m_notesLock);
    m_notes.emplace_back(text);
}
