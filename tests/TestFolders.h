// Folders of a test's own: a fresh folder under the system's temporary folder,
// removed with everything in it at the end, and HOME and the documents folder
// pointed into such a folder for the time of a test, then put back.
#pragma once

#include "settings/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace testfolders
{

// A new folder under the system's temporary folder whose name begins with
// `prefix`; empty when it could not be made.
inline std::string MakeTempFolder(std::string_view prefix)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// A folder made for one test and removed with everything in it.
class TempFolder
{
  public:
    explicit TempFolder(std::string_view prefix = "quarrow-test-") : m_path(MakeTempFolder(prefix)) {}
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

// The value of an environment variable; none when it is not set.
inline std::optional<std::string> Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Sets the variable to a value from Env, or unsets it where Env found none.
inline void RestoreEnv(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// HOME and XDG_DOCUMENTS_DIR for the time of a test: Enter points them at the
// test's folders, Leave puts back what they were; each time the program's
// folders are found afresh.
class HomeEnvironment
{
  public:
    void Enter(const std::string& home, const std::string& documents)
    {
        m_home = Env("HOME");
        m_documents = Env("XDG_DOCUMENTS_DIR");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
        ResetFolderCaches();
    }
    void Leave()
    {
        RestoreEnv("HOME", m_home);
        RestoreEnv("XDG_DOCUMENTS_DIR", m_documents);
        ResetFolderCaches();
    }

  private:
    std::optional<std::string> m_home, m_documents;
};

} // namespace testfolders
