// Test helpers: a private temporary folder and whole-file reads and writes.
#pragma once

#include "tests/TestFolders.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace testfiles
{

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir
{
  public:
    TempDir() : m_path(testfolders::MakeTempFolder("quarrow-test-")) {}
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(std::string_view name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// UTF-16LE octets of an ASCII/UTF-8 text, optionally after the mark FF FE.
inline std::string Utf16le(std::u16string_view text, bool withMark = true)
{
    std::string bytes = withMark ? "\xFF\xFE" : "";
    for (const char16_t c : text)
    {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Parameterised cases carry a name: it names the test and stands for the
// case in failure output (bring PrintTo in with a using-declaration).
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct CaseName
{
    template <typename Info> std::string operator()(const Info& info) const { return info.param.name; }
};

} // namespace testfiles
