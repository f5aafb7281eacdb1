// The program's folders: the install (current) folder and the documents folder that holds its files.
#include "settings/Folders.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace
{

std::string WithSeparator(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::optional<std::string> ComposeInstallFolder()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error || current.empty())
        return std::nullopt;
    return WithSeparator(current.string());
}

std::optional<std::string> ComposeProductFolder()
{
    const std::optional<std::string> documents = GetSpecialFolder(kSpecialFolderDocuments);
    if (!documents)
        return std::nullopt;
    return WithSeparator(*documents) + "Quarrow/";
}

// A folder path found once per run.
struct FolderCache
{
    std::optional<std::string> (*compose)();
    bool set = false;
    std::string path;
};

std::mutex g_cacheLock;
FolderCache g_installCache{ComposeInstallFolder, false, {}};
FolderCache g_settingsCache{ComposeProductFolder, false, {}};
FolderCache g_documentsCache{ComposeProductFolder, false, {}};

// Fills the cache when unset (unless the path would not fit a given buffer)
// and copies the cached path out.
bool FromCache(FolderCache& cache, char* buffer, std::size_t size, std::string* folder)
{
    const std::lock_guard<std::mutex> lock(g_cacheLock);
    if (!cache.set)
    {
        const std::optional<std::string> path = cache.compose();
        if (!path || (buffer != nullptr && path->size() + 1 > size))
            return false;
        cache.path = *path;
        cache.set = true;
    }
    if (folder != nullptr)
    {
        *folder = cache.path;
        return true;
    }
    if (buffer == nullptr || cache.path.size() + 1 > size)
        return false;
    std::memcpy(buffer, cache.path.c_str(), cache.path.size() + 1);
    return true;
}

// The documents folder the desktop's user-dirs.dirs names (in $XDG_CONFIG_HOME,
// else ~/.config), read as the desktop's own tools read it: lines
// XDG_DOCUMENTS_DIR="$HOME/..." or XDG_DOCUMENTS_DIR="/...", the last one wins.
// Nothing when the file is absent or names no absolute folder.
std::optional<std::string> DesktopDocumentsFolder(const std::string& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string config = configHome != nullptr && configHome[0] == '/'
                                   ? WithSeparator(configHome)
                                   : WithSeparator(home) + ".config/";
    std::ifstream file(config + "user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::optional<std::string> found;
    std::string line;
    while (std::getline(file, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() > 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        found = value;
    }
    if (!found || found->empty() || found->front() != '/')
        return std::nullopt;
    return found;
}

} // namespace

std::optional<std::string> GetSpecialFolder(int folderId)
{
    if (folderId != kSpecialFolderDocuments)
        return std::nullopt;
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    if (documents != nullptr && documents[0] == '/')
        return std::string(documents);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == 0)
        return std::nullopt;
    if (std::optional<std::string> desktop = DesktopDocumentsFolder(home))
        return desktop;
    return WithSeparator(home) + "Documents";
}

bool GetInstallFolder(char* buffer, uint16_t size)
{
    return FromCache(g_installCache, buffer, size, nullptr);
}

bool GetSettingsFolder(char* buffer, uint16_t size)
{
    return FromCache(g_settingsCache, buffer, size, nullptr);
}

bool GetDocumentsFolder(char* buffer, uint16_t size)
{
    return FromCache(g_documentsCache, buffer, size, nullptr);
}

bool GetInstallFolder(std::string& folder)
{
    return FromCache(g_installCache, nullptr, 0, &folder);
}

bool GetSettingsFolder(std::string& folder)
{
    return FromCache(g_settingsCache, nullptr, 0, &folder);
}

bool GetDocumentsFolder(std::string& folder)
{
    return FromCache(g_documentsCache, nullptr, 0, &folder);
}

bool CreateFolder(const std::string& path, std::string& reason)
{
    if (path.empty())
    {
        reason = "no folder given";
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(path, error);
    std::error_code statError;
    if (std::filesystem::is_directory(path, statError))
        return true;
    // create_directories reports nothing when the path names an existing file.
    reason = error ? error.message() : std::string("a file of that name is in the way");
    return false;
}

bool CheckFolderWritable(const std::string& path, std::string& reason)
{
    if (!CreateFolder(path, reason))
        return false;
    // A file made and removed again: the folder's permissions alone would not tell
    // a full disk or a read-only mount.
    std::string probe = path + (path.ends_with('/') ? "" : "/") + ".write-test-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    const bool written = write(fd, "x", 1) == 1;
    const int error = errno;
    close(fd);
    unlink(probe.c_str());
    if (!written)
        reason = std::strerror(error != 0 ? error : ENOSPC);
    return written;
}

namespace
{
std::atomic<std::uintmax_t> g_growingFileLimit{kGrowingFileLimit};
}

std::uintmax_t GrowingFileLimit()
{
    return g_growingFileLimit.load();
}

void SetGrowingFileLimit(std::uintmax_t octets)
{
    g_growingFileLimit.store(octets);
}

std::string KeptFilePath(const std::string& path, int generation)
{
    std::filesystem::path kept(path);
    const std::string extension = kept.extension().string();
    kept.replace_extension("." + std::to_string(generation) + extension);
    return kept.string();
}

std::string PreviousFilePath(const std::string& path)
{
    return KeptFilePath(path, 1);
}

bool KeepAsPreviousFile(const std::string& path, std::string& reason)
{
    // Oldest first, so that no rename replaces a file that is still kept;
    // the oldest kept file is replaced by the one before it.
    for (int generation = kKeptFiles; generation > 1; --generation)
    {
        const std::string newer = KeptFilePath(path, generation - 1);
        const std::string older = KeptFilePath(path, generation);
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(newer, error)))
            std::filesystem::rename(newer, older, error);
        else
            error.clear(); // nothing kept at this number yet
        if (error)
        {
            reason = "\"" + newer + "\" cannot be moved to \"" + older + "\": " + error.message();
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(path, PreviousFilePath(path), error);
    if (error)
        reason = error.message();
    return !error;
}

void ResetFolderCaches()
{
    const std::lock_guard<std::mutex> lock(g_cacheLock);
    for (FolderCache* cache : {&g_installCache, &g_settingsCache, &g_documentsCache})
    {
        cache->set = false;
        cache->path.clear();
    }
}
