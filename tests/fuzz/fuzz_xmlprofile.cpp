// Fuzz target: the XML parser on any text, and the profile store and settings loader on any file.
#include "settings/AppSettings.h"
#include "xmlprofile/FileBytes.h"
#include "xmlprofile/XmlParser.h"
#include "xmlprofile/XmlProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

std::string ReadBack(const std::string& path)
{
    std::string bytes;
    wtl::ReadFileBytes(path, bytes);
    return bytes;
}

void WriteFile(const std::string& path, const uint8_t* data, std::size_t size)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

// Walks every element and reads the attributes the profile store reads.
void Walk(CXmlParser& parser, CXmlElement* element, int depth)
{
    if (depth > 64)
        return;
    element->GetAttribute(u"name");
    element->GetAttribute(u"value");
    element->GetAttribute(u"readonly");
    for (CXmlElement* child = parser.GetFirstChild(element); child != nullptr;
         child = parser.GetNextChild(element))
        Walk(parser, child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int encoding = data[0] % 3;
    ++data;
    --size;

    // The parser on the decoded text.
    const std::u16string text =
        wtl::DecodeFileText(std::string_view(reinterpret_cast<const char*>(data), size), encoding);
    CXmlParser parser;
    parser.Parse(text.c_str());
    Walk(parser, parser.GetRoot(), 0);
    parser.FindFirstChild(parser.GetRoot(), u"section");
    parser.FindNextChild(parser.GetRoot());
    parser.GetXML(encoding != 1);

    // The profile store on the file: once saved, the file loads and saves unchanged.
    // Files go to memory-backed storage where there is one: saving flushes to disk.
    static const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "";
    const std::string stem = folder + "quarrow-fuzz-" + std::to_string(::getpid());
    const std::string in = stem + "-in.xml";
    const std::string first = stem + "-first.xml";
    const std::string second = stem + "-second.xml";
    WriteFile(in, data, size);
    const std::u16string wideIn(in.begin(), in.end());
    const std::u16string wideFirst(first.begin(), first.end());
    const std::u16string wideSecond(second.begin(), second.end());
    CXmlProfile profile;
    profile.Load(wideIn.c_str(), encoding);
    if (profile.Save(wideFirst.c_str(), encoding) == 1)
    {
        CXmlProfile reloaded;
        reloaded.Load(wideFirst.c_str(), encoding);
        if (reloaded.Save(wideSecond.c_str(), encoding) != 1 || ReadBack(first) != ReadBack(second))
            __builtin_trap();
    }

    // The settings loader on the same file.
    AppSettings settings;
    settings.LoadSettings(in.c_str());
    settings.SaveSettings();

    std::remove(in.c_str());
    std::remove(first.c_str());
    std::remove(second.c_str());
    return 0;
}
