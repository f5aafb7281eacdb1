// Profile octets and their check: a profile replaces the tree only once the whole
// file has been read and found to be one.
#include "app/commands/ProfileText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr std::string_view kHeaderLine = "Generated with Quarrow";

// The next line of `rest` without its line end (LF, or CR LF); false at the end.
bool TakeLine(std::string_view& rest, std::string_view& line)
{
    if (rest.empty())
        return false;
    const size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

ProfileParse Refused(std::string reason)
{
    ProfileParse result;
    result.reason = std::move(reason);
    return result;
}

} // namespace

std::string ProfileBytes(const ui::TreeControl& tree)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    if (file == nullptr)
        return {};
    std::fputs(kProfileHeader, file);
    DumpTreeTextFrom(tree, file, tree.GetRootItem(), 0);
    std::fclose(file);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

ProfileParse ParseProfile(std::string_view bytes)
{
    if (bytes.find('\0') != std::string_view::npos)
        return Refused("The file holds binary data; it is not a profile.");
    std::string_view rest = bytes;
    std::string_view header;
    std::string_view empty;
    if (!TakeLine(rest, header) || header != kHeaderLine)
        return Refused(
            "The file does not start with the line \"Generated with Quarrow\"; it is not a profile.");
    if (!TakeLine(rest, empty) || !empty.empty())
        return Refused("The line after \"Generated with Quarrow\" is not empty; it is not a profile.");

    ProfileParse result;
    if (!rest.empty())
    {
        std::string copy(rest);
        std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
        if (file == nullptr)
            return Refused(std::string("The file could not be read: ") + std::strerror(errno));
        result.lines = ReadTreeTextLines(file);
        std::fclose(file);
    }
    int previous = -1;
    for (size_t i = 0; i < result.lines.size(); ++i)
    {
        // Every item hangs under the item one level above it: a line deeper than
        // that has no parent, so the file was cut or edited by hand.
        if (result.lines[i].depth > previous + 1)
            return Refused("Item " + std::to_string(i + 1) + " (\"" + result.lines[i].text.substr(0, 80) +
                           "\") is indented deeper than the item before it allows.");
        previous = result.lines[i].depth;
    }
    result.ok = true;
    return result;
}

ProfileParse ReadProfileFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return Refused(path + ": " + std::strerror(errno));
    std::string bytes;
    char chunk[65536];
    size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    {
        if (bytes.size() + n > kMaxProfileSize)
        {
            tooLarge = true;
            break;
        }
        bytes.append(chunk, n);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (tooLarge)
        return Refused(path + ": the file is too large for a profile.");
    if (failed)
        return Refused(path + ": " + std::strerror(error));
    return ParseProfile(bytes);
}
