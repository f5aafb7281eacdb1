// Texts from the network that try to break the reports: markup, quotes, "&", paths, control
// characters, very long names and octets that are not UTF-8. Every page and the XML file must parse,
// show the text literally, keep every file inside the reports folder and link to files that exist.
#include "PageCheck.h"
#include "ReportTestSupport.h"

#include "reportmaker/ReportRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using namespace reportMaker;
using reportTest::ReportFolder;

struct Hostile
{
    const char* name;
    std::string text;
    // What a page shows of the text as a value (all of it, colons included;
    // characters no page can hold shown as U+FFFD).
    std::string shown;
};

const std::string kLong = std::string(5000, 'N');
const std::string kReplacement = "\xEF\xBF\xBD";

const Hostile kRows[] = {
    {"script tag", "<script>alert(1)</script>", "<script>alert(1)</script>"},
    {"markup and quotes", "a & b \"c\" 'd' </i></div><h1>", "a & b \"c\" 'd' </i></div><h1>"},
    {"entities", "&amp; &lt; &#x3C; &nbsp", "&amp; &lt; &#x3C; &nbsp"},
    {"parent path", "../x", "../x"},
    {"deep parent path", "../../../../tmp/evil", "../../../../tmp/evil"},
    {"dots only", "..", ".."},
    {"absolute path", "/etc/passwd", "/etc/passwd"},
    {"backslashes", "..\\..\\win", "..\\..\\win"},
    {"link scheme", "javascript:alert(1)", "javascript:alert(1)"},
    {"percent", "%2e%2e%2f%00", "%2e%2e%2f%00"},
    {"control characters", std::string("ctl\x01\x02\x1B[31m\x7Fz", 12),
     "ctl" + kReplacement + kReplacement + kReplacement + "[31m" + kReplacement + "z"},
    {"not UTF-8", "\xFF\xFE\xE9t\xE9\x80",
     kReplacement + kReplacement + kReplacement + "t" + kReplacement + kReplacement},
    {"UTF-8 letters", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
     "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"very long name", kLong, kLong},
    {"comment and CDATA ends", "--> ]]> <!--", "--> ]]> <!--"},
};

// A dump that carries the text in every place a device text can take: the
// object name of a device and an object, a network number, a property name
// and value, an object's property, FYI notes, a root and a device name.
std::string HostileDump(const std::string& h)
{
    return "Generated with Quarrow\r\n\r\nFYI #021 - " + h + "\r\nBACnet IP " + h + "\r\n\tNetwork: " + h +
           "\r\n\t\tFYI #007 - " + h + "\r\n\t\tdevice: 1  (" + h + ")\r\n\t\t\tobject_name: " + h +
           "\r\n\t\t\t" + h + ": " + h + "\r\n\t\t\tanalog_input: 2  (" + h +
           ")\r\n\t\t\t\tdescription: " + h + "\r\n\t\t\t\tFYI #004 - " + h + "\r\n\t\t\tFYI #009 - " + h +
           "\r\n\t\t" + h + ": " + h + "\r\n\t\t\tp: 1\r\n";
}

TEST(HostileNames, ReportsShowThemLiterallyAndStayInTheirFolder)
{
    for (const Hostile& row : kRows)
    {
        SCOPED_TRACE(row.name);
        ReportFolder folder;
        folder.WriteDump(HostileDump(row.text));
        const ReportRunResult result = WriteReports(folder.base);
        EXPECT_TRUE(result.Ok()) << (result.failedFiles.empty() ? "" : result.failedFiles[0]);

        // Nothing but the dump, the style sheet and the reports folder; no
        // folder inside it, every name bounded.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.base))
        {
            const std::string relative = entry.path().string().substr(folder.base.size());
            EXPECT_TRUE(relative == "dump.txt" || relative == "style.css" || relative == "reports" ||
                        (relative.rfind("reports/", 0) == 0 && entry.is_regular_file() &&
                         relative.find('/', 8) == std::string::npos))
                << relative;
            EXPECT_LE(entry.path().filename().string().size(), 255u);
        }
        // The two device pages, and the list links to both.
        size_t pages = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.base + "reports"))
            pages += entry.path().extension() == ".htm" ? 1 : 0;
        EXPECT_EQ(pages, 5u + 2u);

        const auto texts = reportTest::CheckPages(folder.base + "reports");
        for (const char* page :
             {"opentree.htm", "device_list.htm", "static_devicelist.htm", "static_pointslist.htm"})
        {
            ASSERT_TRUE(texts.count(page)) << page;
            EXPECT_TRUE(reportTest::AnyTextHas(texts.at(page), row.shown)) << page;
        }
        EXPECT_TRUE(reportTest::AnyTextHas(texts.at("opentree.htm"), "(" + row.shown))
            << "the device's object name";
        EXPECT_TRUE(reportTest::AnyTextHas(texts.at("opentree.htm"), "FYI #004 - " + row.shown));
        for (const auto& entry : std::filesystem::directory_iterator(folder.base + "reports"))
        {
            const std::string bytes = reportTest::ReadFile(entry.path().string());
            if (entry.path().extension() == ".htm")
            {
                EXPECT_EQ(bytes.find("<script"), std::string::npos) << entry.path();
                for (const char c : bytes)
                {
                    ASSERT_TRUE(c == '\r' || c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F))
                        << entry.path() << ": pages are plain ASCII";
                }
            }
        }

        const std::string xmlBytes = folder.Report("BACnet.xml");
        reportTest::ExpectCrLfOnly("BACnet.xml", xmlBytes);
        const reportTest::ParsedFile xml = reportTest::ParseXml(xmlBytes);
        ASSERT_EQ(xml.error, "");
        const TiXmlElement* root = xml.doc->RootElement()->FirstChildElement("FYI")->NextSiblingElement();
        ASSERT_NE(root, nullptr);
        const TiXmlElement* network = root->FirstChildElement();
        ASSERT_NE(network, nullptr);
        EXPECT_EQ(std::string(network->Attribute("id")), row.shown);
        const TiXmlElement* device = network->FirstChildElement("device");
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(std::string(device->Attribute("id")).rfind("1  (" + row.shown, 0), 0u);
        const TiXmlElement* name = device->FirstChildElement("property");
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->Attribute("name"), "object_name");
        EXPECT_EQ(std::string(name->GetText() ? name->GetText() : ""), row.shown);
        EXPECT_TRUE(reportTest::AnyTextHas(reportTest::AllTexts(xml.doc.get()), "FYI #004 - " + row.shown));
    }
}

} // namespace
