// Fuzz target: the report maker's dump parser on any file, and every report written from what it read.
// The model must hold together (links and notes point at what exists), and the reports must stay in
// their folder, keep CR LF line ends, and hold plain ASCII pages.
#include "reportmaker/BACnetReport.h"
#include "reportmaker/ReportData.h"
#include "reportmaker/ReportRun.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// Trapping stops the process at the first broken rule in every build, where assert would vanish
// under NDEBUG.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Walks the tree depth first, so the recursion goes as deep as the parsed nodes are nested. A link
// is an index among the node's own children and a note an index into the whole data's list; -1
// passes for either. With 3 children a link may be -1 to 2.
void CheckNode(const reportMaker::CObject& node, const reportMaker::CData& data)
{
    Check(node.GetFYI() >= -1 && node.GetFYI() < data.FYICount());
    for (const reportMaker::Property& p : node.Properties())
    {
        Check(p.link >= -1 && p.link < node.ChildCount());
        Check(p.fyi >= -1 && p.fyi < data.FYICount());
    }
    for (const reportMaker::CObject& child : node.Children())
        CheckNode(child, data);
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        // Binary mode and whole blocks keep CR, LF and NUL octets as they are on disk. A file that
        // can't be opened comes back empty.
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// A documents folder of this process, in memory-backed storage where there is one.
const std::string& Folder()
{
    static const std::string folder = []
    {
        std::string pattern =
            (::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
            "/quarrow-fuzz-dump-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so everything after it builds on
        // the changed pattern.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::filesystem::create_directory(pattern + "/reports");
        return pattern + "/";
    }();
    // Registered once the folder string is built, so at exit this handler runs before that string
    // is destroyed. The error_code overload keeps a failed removal from throwing there.
    static const bool cleanup = std::atexit(
                                    []
                                    {
                                        std::error_code ignored;
                                        std::filesystem::remove_all(folder, ignored);
                                    }) == 0;
    (void)cleanup;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    reportMaker::CDataFile parsed("");
    parsed.LoadText(text);
    Check(parsed.GetCurrentFYI() >= -1 && parsed.GetCurrentFYI() < parsed.FYICount());
    for (const reportMaker::CObject* root : parsed.GetRoots())
        CheckNode(*root, parsed);

    // The reports of inputs of a readable size.
    if (size > 4096)
        return 0;
    const std::string& folder = Folder();
    if (std::FILE* dump = std::fopen((folder + "dump.txt").c_str(), "wb"))
    {
        std::fwrite(data, 1, size, dump);
        std::fclose(dump);
    }
    // Errors and report data are globals that outlive a call: both are emptied around the run so
    // that one input's results don't reach the next.
    reportMaker::theReportErrors.clear();
    reportMaker::WriteReports(folder, 0);
    reportMaker::theReportData.reset();
    for (const auto& entry : std::filesystem::directory_iterator(folder + "reports"))
    {
        Check(entry.is_regular_file());
        const std::string name = entry.path().filename().string();
        // These two stay in place between inputs and are exempt from the octet checks.
        if (name == "dump.txt" || name == "style.css")
            continue;
        const std::string bytes = ReadAll(entry.path());
        const bool page = entry.path().extension() == ".htm";
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            // Unsigned, so that octets from 0x80 up compare as 128 to 255 and pass in files that
            // aren't pages.
            const auto c = static_cast<unsigned char>(bytes[i]);
            // Both halves of the pair are checked: "\r\n" passes, a lone "\n" fails for want of a
            // CR before it, and "\r\r\n" fails at its first CR.
            if (c == '\n')
                Check(i > 0 && bytes[i - 1] == '\r');
            else if (c == '\r')
                Check(i + 1 < bytes.size() && bytes[i + 1] == '\n');
            else if (page)
                Check(c == '\t' || (c >= 0x20 && c < 0x7F));
            else
                Check(c == '\t' || c >= 0x20);
        }
        // Removed once checked, so the next input's walk meets its own reports.
        std::filesystem::remove(entry.path());
    }
    // One level up, a report written beside the reports folder instead of in it shows as an
    // unexpected name.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        Check(name == "reports" || name == "dump.txt" || name == "style.css");
    }
    return 0;
}
