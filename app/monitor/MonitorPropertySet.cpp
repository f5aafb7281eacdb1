// The column file of the monitor list: a comment line, then the chosen property
// identifiers (0 to 4194303) as "%d," on one line. Lines of files edited on either
// platform read the same: carriage returns and blank tokens are skipped.
#include "app/monitor/MonitorPropertySet.h"

#include "bacnetapi/BACnetPropertyIds.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "xmlprofile/FileBytes.h"

#include <cstdio>
#include <cstdlib>

namespace
{

const char* const kColumnFileName = "monitorListSettings.txt";
const char* const kCommentLine = "# List of properties that appear on Quarrow's monitor list";
// The file is a line or two; anything far larger is not a column file.
constexpr std::size_t kMaxColumnFile = 256 * 1024;

} // namespace

std::string MonitorColumnFilePath()
{
    std::string folder;
    if (!GetDocumentsFolder(folder))
        return kColumnFileName;
    return folder + kColumnFileName;
}

void MonitorPropertySet::TrimLeft(std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos)
        text.erase(0, first);
}

void MonitorPropertySet::Split(const std::string& text, std::vector<std::string>& list,
                               const char* delimiters)
{
    size_t at = 0;
    while (at < text.size())
    {
        const size_t start = text.find_first_not_of(delimiters, at);
        if (start == std::string::npos)
            break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos)
            end = text.size();
        list.push_back(text.substr(start, end - start));
        at = end;
    }
    for (std::string& entry : list)
        TrimLeft(entry);
}

bool MonitorPropertySet::IsCommentLine(const std::string& text)
{
    std::string trimmed = text;
    TrimLeft(trimmed);
    return !trimmed.empty() && trimmed[0] == '#';
}

void MonitorPropertySet::Parse(const std::string& text)
{
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // A line ended CR LF reads as the same line ended LF.
        std::erase(line, '\r');
        if (IsCommentLine(line))
            continue;
        std::vector<std::string> tokens;
        Split(line, tokens, ",");
        for (const std::string& token : tokens)
        {
            // A blank token names nothing (a trailing blank, a line of blanks).
            if (token.find_first_not_of(" \t") == std::string::npos)
                continue;
            // The whole number: no part of a proprietary identifier may be taken for a
            // standard one (65613 is not object_name). One that no property can have
            // is left out.
            const long long value = std::strtoll(token.c_str(), nullptr, 10);
            if (value < 0 || value > static_cast<long long>(HCWBACnetAPI::kMaxPropertyIdentifier))
            {
                WriteDebugLog("Monitor list columns: \"%s\" is no property identifier (0 to %u), left out",
                              token.c_str(), HCWBACnetAPI::kMaxPropertyIdentifier);
                continue;
            }
            Set(static_cast<uint32_t>(value), true);
        }
    }
}

bool MonitorPropertySet::Load(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string bytes;
    char chunk[4096];
    size_t n;
    while (bytes.size() < kMaxColumnFile && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, n);
    const bool read = !std::ferror(file);
    std::fclose(file);
    if (!read)
        return false;
    Parse(bytes);
    return true;
}

std::vector<uint32_t> MonitorPropertySet::Selected() const
{
    std::vector<uint32_t> ids;
    for (const auto& [id, flag] : m_flags)
        if (flag)
            ids.push_back(id);
    return ids;
}

std::string MonitorPropertySet::Text() const
{
    std::string text = kCommentLine;
    text += "\r\n";
    for (const uint32_t id : Selected())
        text += std::to_string(id) + ",";
    return text;
}

bool MonitorPropertySet::Save(const std::string& path) const
{
    return wtl::WriteFileAtomically(path, Text());
}
