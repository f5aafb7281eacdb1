// The life of a file that grows while the program runs.
#include "settings/GrowingFile.h"

#include "settings/Folders.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace
{
std::mutex g_failuresLock;
std::vector<FileFailure> g_failures; // guarded by g_failuresLock
constexpr std::size_t kWaitingFailures = 16;
} // namespace

void TellFileFailure(const std::string& path, const std::string& reason)
{
    const std::lock_guard<std::mutex> lock(g_failuresLock);
    if (g_failures.size() < kWaitingFailures)
        g_failures.push_back({path, reason});
}

std::vector<FileFailure> TakeFileFailures()
{
    std::vector<FileFailure> taken;
    const std::lock_guard<std::mutex> lock(g_failuresLock);
    taken.swap(g_failures);
    return taken;
}

void GrowingFile::SetPath(std::string path)
{
    m_path = std::move(path);
    m_retryFrom = 0;
    m_moveFailureTold = false;
    m_writeFailureTold = false;
    m_lost = 0;
}

std::string GrowingFile::PreviousPath() const
{
    return PreviousFilePath(m_path);
}

GrowingFile::Start GrowingFile::StartRun(std::string& tell)
{
    // Only a regular file with content is worth keeping: an empty one would
    // replace an older previous file that holds something, and a named pipe
    // or a device in the file's place is where the operator wants the output.
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_path, error) || std::filesystem::file_size(m_path, error) == 0 ||
        error)
        return Start::Fresh;
    if (Move(tell))
        return Start::Kept;
    return Start::Append;
}

std::uintmax_t GrowingFile::Limit() const
{
    return m_limit != 0 ? m_limit : GrowingFileLimit();
}

bool GrowingFile::Due(std::uintmax_t size) const
{
    return size > Limit() && size >= m_retryFrom;
}

bool GrowingFile::Roll(std::uintmax_t size, std::string& tell)
{
    if (Move(tell))
    {
        m_retryFrom = 0;
        return true;
    }
    m_retryFrom = size + Limit();
    return false;
}

bool GrowingFile::Move(std::string& tell)
{
    std::string reason;
    if (KeepAsPreviousFile(m_path, reason))
    {
        m_moveFailureTold = false;
        return true;
    }
    if (!m_moveFailureTold)
        tell = reason;
    m_moveFailureTold = true;
    return false;
}

bool GrowingFile::WriteFailed(const std::string& reason)
{
    ++m_lost;
    const bool tell = !m_writeFailureTold;
    m_writeFailureTold = true;
    if (tell)
        TellFileFailure(m_path, reason);
    return tell;
}

std::uintmax_t GrowingFile::WriteWorked()
{
    m_writeFailureTold = false;
    return std::exchange(m_lost, 0);
}
