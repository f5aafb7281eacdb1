// The report writers against exact expected files: the built-in sample (expected files written from
// the rules of each page), a small dump, an empty dump, no data source, and failing files.
#include "PageCheck.h"
#include "ReportTestSupport.h"

#include "reportmaker/DataManual.h"
#include "reportmaker/ReportRun.h"
#include "reportmaker/ReportStyleSheet.h"
#include "reportmaker/ReportsHtml.h"
#include "reportmaker/ReportsXML.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace
{

using namespace reportMaker;
using reportTest::ReadFile;
using reportTest::ReportFolder;
using reportTest::WithCrLf;

// The path is absolute, so the expected files are found whatever the current directory is. They
// are stored with LF, because the comparison adds the CR itself.
const std::string kGolden = std::string(QUARROW_SOURCE_DIR) + "/tests/reportmaker/golden/sample/";

// The page frame of a run of the report command at 9:05 on 3 July 2024.
std::string Header(const std::string& red)
{
    // The version is 2.01aB although ReportFolder resets it to 2.00aB, so the run has to set it
    // itself. The date has no leading zeros: FixedClock's 9:05 reads "9:5". The red notes or
    // errors come last, directly before the page's own body.
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html>\n<head>\n<title>Quarrow</title>\n"
           "<link rel=\"StyleSheet\" href=\"style.css\" type=\"text/css\" />\n</head>\n<body>\n"
           "<h1>Quarrow</h1><p>This report was created with <a href=\"https://quarrow.example/\">Quarrow "
           "2.01aB</a><br />\n\n"
           "<div class=\"report_notes\"><b>Created with:</b><i>Quarrow 2.01aB</i></div>\n"
           "<div class=\"report_notes\"><b>Last Updated:</b><i>7/3/2024 9:5</i></div>\n</p>\n" +
           red;
}
const std::string kFooter = "<div class=\"footer\">&nbsp;</div>\n</body>\n</html>";

// All parts are put together with LF and converted once at the end; a part that already held CR LF
// would get a second CR.
std::string Page(const std::string& red, const std::string& body)
{
    return WithCrLf(Header(red) + body + kFooter);
}

// A set makes the result independent of the order in which the directory is listed. Subfolders are
// not entered, but their own names are included.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ReportWriters, SampleMatchesExpectedFiles)
{
    ReportFolder folder;
    // Mode 2 takes the built-in sample, so this test writes no dump.
    const ReportRunResult result = WriteReports(folder.base, 2);
    EXPECT_TRUE(result.Ok());

    const std::set<std::string> expected = {"index.htm",
                                            "opentree.htm",
                                            "device_list.htm",
                                            "BACnetIPNetwork99Device11.htm",
                                            "static_devicelist.htm",
                                            "static_pointslist.htm",
                                            "BACnet.xml"};
    for (const std::string& name : expected)
    {
        // ReadFile returns an empty text for a file it cannot open. Without this check a missing
        // expected file would match a missing report.
        const std::string golden = ReadFile(kGolden + name);
        ASSERT_FALSE(golden.empty()) << name;
        EXPECT_EQ(folder.Report(name), WithCrLf(golden)) << name;
    }
    std::set<std::string> all = expected;
    all.insert({"dump.txt", "style.css"});
    // Comparing the whole set catches files left over or written under a wrong name, not just
    // missing ones.
    EXPECT_EQ(FilesIn(folder.base + "reports"), all);
    // The run also leaves a one-rule sheet in the documents folder itself; it is separate from the
    // "reports/style.css" the pages link to.
    EXPECT_EQ(ReadFile(folder.base + "style.css"), "h1 { background-color: #EEEEFF; padding: 5px;  }\r\n");
    reportTest::CheckPages(folder.base + "reports");
}

// The pages' style sheet: the current directory's "style.css" where there is
// one, else the sheet that comes with the program, which styles every class
// the pages use.
TEST(ReportWriters, PagesGetTheCurrentDirectorysStyleSheetElseTheProgramsOwn)
{
    for (const bool ownSheet : {false, true})
    {
        SCOPED_TRACE(ownSheet ? "style.css in the current directory" : "none in the current directory");
        ReportFolder folder;
        // The current directory belongs to the whole process. It is put back straight after the
        // run, before ReportFolder deletes the folder it points into and before other tests depend
        // on it.
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::create_directory(folder.base + "cwd");
        // A fresh, empty directory makes sure that no "style.css" from the place the tests were
        // started in is picked up.
        std::filesystem::current_path(folder.base + "cwd");
        // The temporary stream closes at the end of this statement, so the sheet is complete on
        // disk before the run reads it.
        if (ownSheet)
            std::ofstream("style.css") << "p { color: green; }\n";
        WriteReports(folder.base, 2);
        std::filesystem::current_path(before);

        const std::string sheet = folder.Report("style.css");
        if (ownSheet)
        {
            // The line end is still a bare LF: the user's sheet is copied as it is, without the CR
            // LF conversion of the report texts.
            EXPECT_EQ(sheet, "p { color: green; }\n");
            continue;
        }
        EXPECT_EQ(sheet, kReportStyleSheet);
        std::set<std::string> classes;
        // Either kind of quote is accepted, because the flat report writes class attributes with
        // single quotes and the device pages with double ones.
        const std::regex attribute("class=[\"']([^\"']*)[\"']");
        for (const auto& entry : std::filesystem::directory_iterator(folder.base + "reports"))
        {
            const std::string page = ReadFile(entry.path().string());
            // The matches point into the page's text, so that string has to live as long as the
            // iterator.
            for (std::sregex_iterator it(page.begin(), page.end(), attribute), end; it != end; ++it)
            {
                // An attribute may hold several classes: "parameter sub-property" counts as two
                // names, each needing its own style.
                std::istringstream names((*it)[1].str());
                for (std::string name; names >> name;)
                    classes.insert(name);
            }
        }
        // A lower bound keeps the check below from passing idly when no class was found at all.
        EXPECT_GE(classes.size(), 6u) << "the sample pages use the report classes";
        // The blank after the name keeps a longer class from counting: ".networkID" is no match
        // for a class "network". In return the sheet must write a blank after each class name.
        for (const std::string& name : classes)
            EXPECT_NE(sheet.find("." + name + " "), std::string::npos) << "no style for class " << name;
    }
}

// Parses the sample's XML and walks it from the root down, so it checks nesting and unescaped
// values where the expected-file test compares plain text. The asserts guard pointers that the
// next lines follow.
TEST(ReportWriters, SampleXmlReadsBackElementByElement)
{
    ReportFolder folder;
    WriteReports(folder.base, 2);
    // The element pointers below belong to the parsed document, so this object must stay in scope
    // for the whole test.
    const reportTest::ParsedFile xml = reportTest::ParseXml(folder.Report("BACnet.xml"));
    ASSERT_EQ(xml.error, "");
    const TiXmlElement* node = xml.doc->RootElement();
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->Value(), "node");
    const TiXmlElement* fyi = node->FirstChildElement();
    ASSERT_NE(fyi, nullptr);
    EXPECT_STREQ(fyi->Value(), "FYI");
    EXPECT_STREQ(fyi->GetText(), "FYI #003 - Object index method is disabled.");
    const TiXmlElement* root = fyi->NextSiblingElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "BACnetIP");
    EXPECT_EQ(root->NextSiblingElement(), nullptr) << "one FYI line and one root";
    const TiXmlElement* network = root->FirstChildElement("Network");
    ASSERT_NE(network, nullptr);
    EXPECT_STREQ(network->Attribute("id"), "99");
    const TiXmlElement* device = network->FirstChildElement("Device");
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->Attribute("id"), "11");

    // Each child becomes a pair of "element name" and text, such as "property object_type" and
    // "device". An element without text has a null GetText and is stored as empty. Every child
    // must carry a name attribute; a note inside the sample's device would be an FYI element
    // without one.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const TiXmlElement* e = device->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
        rows.emplace_back(std::string(e->Value()) + " " + e->Attribute("name"),
                          e->GetText() ? e->GetText() : "");
    // 33 properties and 12 subproperties. The subproperties are siblings that follow their
    // property, not children of it, so one flat walk meets them all. The fixed indexes below rely
    // on this count and order.
    ASSERT_EQ(rows.size(), 33u + 12u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"property object_type", "device"}));
    EXPECT_EQ(rows[7].second, kSampleVendorIdentifier);
    EXPECT_EQ(rows[13].first, "property protocol_services_supported");
    // Long lists are checked at both ends only. The blank after the last comma of row 13 is part
    // of its value, while row 14 ends at the comma.
    EXPECT_EQ(rows[13].second.substr(0, 24), "acknowledgeAlarm (0), co");
    EXPECT_TRUE(rows[13].second.ends_with("lifeSafetyOperation (0), subscribeCOVProperty (0), "));
    EXPECT_TRUE(rows[14].second.ends_with("multi_state_value (1), trend_log (0),"));
    EXPECT_EQ(rows[15], (std::pair<std::string, std::string>{"property analog_input", "1"}));
    EXPECT_EQ(rows[16], (std::pair<std::string, std::string>{"subproperty object_type", "analog_input"}));
    EXPECT_EQ(rows[17], (std::pair<std::string, std::string>{"property analog_input: ", "2"}));
    EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"property database_revision", "2716020752"}));
    // Searching backwards from position 0 matches only at the start, so this counts the rows
    // beginning with "subproperty". It confirms the split of 33 and 12, which the total alone
    // would not.
    int subs = 0;
    for (const auto& row : rows)
        subs += row.first.rfind("subproperty", 0) == 0 ? 1 : 0;
    EXPECT_EQ(subs, 12);
}

// A small dump with every kind of note and a blank value.
const std::string kSmallDump =
    "Generated with Quarrow\n\nFYI #021 - Top note\nBACnet IP\n\tNetwork: 5\n"
    "\t\tFYI #007 - Net note\n\t\tdevice: 1234  (AHU-1)\n\t\t\tobject_type: device\n"
    "\t\t\tdescription: \n\t\t\tanalog_input: 1  (Temp)\n\t\t\t\tpresent_value: 21.5\n"
    "\t\t\t\tFYI #004 - Sub note\n\t\t\tFYI #009 - Prop note\n";

// Follows one dump through every report. Where a note appears depends on its indentation: the one
// without tabs goes into the red block of each page, those below the device go into its property
// block, and the one below the network shows up in the XML only.
TEST(ReportWriters, SmallDumpExactPages)
{
    ReportFolder folder;
    // The dump is stored with CR LF, so the exact pages also show that the CR is no part of a
    // value; otherwise a replacement character would appear in them.
    folder.WriteDump(WithCrLf(kSmallDump));
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    const std::string red = "<font color=\"red\">FYI #021 - Top note</font>\n";
    // The three list pages share this nesting down to the network and differ in the device lines
    // between the two halves.
    const std::string lists = "<ul>\n  <li>BACnet IP\n    <ul>\n      <li>Network 5\n        <ul>\n";
    const std::string listsEnd = "        </ul>\n      </li>\n    </ul>\n  </li>\n</ul>\n";
    // The property block; the flat report quotes its class attributes with ', the device page with ".
    const auto styled = [](const std::string& q)
    {
        // Only the property lines follow the quote passed in; the note lines use double quotes on
        // both pages. The blank description becomes a visible blank, and entries one level below a
        // property are indented by four of them.
        return "<div class=" + q + "parameter" + q + "><b>object_type:</b><i>device</i></div>\n" +
               "<div class=" + q + "parameter" + q + "><b>description:</b><i>&nbsp</i></div>\n" +
               "<div class=" + q + "parameter" + q + "><b>analog_input:</b><i>1  (Temp)</i></div>\n" +
               "<div class=" + q + "parameter sub-property" + q +
               "><b>&nbsp;&nbsp;&nbsp;&nbsp;present_value:</b><i>21.5</i></div>\n" +
               "<div class=\"parameter fyi\">&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"red\">FYI #004 - Sub "
               "note</font>"
               "</div>\n" +
               "<div class=\"parameter fyi\"><font color=\"red\">FYI #009 - Prop note</font></div>\n";
    };

    // The anchor name drops the blank of "BACnet IP", while headings and link texts keep it. Link
    // and anchor have to agree for the jump to work.
    EXPECT_EQ(
        folder.Report("opentree.htm"),
        Page(red,
             "<br /><a href=\"index.htm\">[Index]</a>&nbsp;\n<a href=\"#BACnetIP\">[BACnet IP]</a>&nbsp;\n"
             "<br />\n<div class='networkType' title='Network Type: BACnet IP'>\n"
             "<h1><a name=\"BACnetIP\">Network BACnet IP</a></h1>\n"
             "<div class='networkID tab' title='Network Type: BACnet IP, Network: 5'>\n"
             "<h2>Network #5</h2>\n<h1>device 1234  (AHU-1)</h1>\n" +
                 styled("'") + "</div>\n</div>\n"));
    // The file name joins network type, "Network", its number, the device key and the device
    // value, and keeps both blanks of "1234  (AHU-1)". The link to it needs the encoded form,
    // where those blanks and the brackets read "%20%20%28AHU-1%29".
    const std::string page = "BACnetIPNetwork5device1234  (AHU-1).htm";
    EXPECT_EQ(
        folder.Report("device_list.htm"),
        Page(red,
             "<br /><a href=\"index.htm\">[Index]</a><br />\n" + lists +
                 "          <li><a href=\"BACnetIPNetwork5device1234%20%20%28AHU-1%29.htm\">device 1234  "
                 "(AHU-1)</a></li>\n" +
                 listsEnd));
    EXPECT_EQ(folder.Report(page),
              Page(red, "<br /><a href=\"index.htm\">[Index]</a><a href=\"device_list.htm\">[Up]</a><br />\n"
                        "<h1>device 1234  (AHU-1)</h1>\n" +
                            styled("\"")));
    // The static list has the same nesting as the device list, but plain text in place of links.
    EXPECT_EQ(folder.Report("static_devicelist.htm"),
              Page(red, "<br /><a href=\"index.htm\">[Index]</a><br />\n" + lists +
                            "          <li>device 1234  (AHU-1)</li>\n" + listsEnd));
    // Of the device's properties only analog_input is listed as a point; object_type and
    // description are left out. Unlike on the other list pages, no line break follows the
    // navigation here.
    EXPECT_EQ(
        folder.Report("static_pointslist.htm"),
        Page(red, "<br /><a href=\"index.htm\">[Index]</a><br />" + lists +
                      "          <li>device 1234  (AHU-1)\n            <ul>\n"
                      "              <li>analog_input 1  (Temp)</li>\n            </ul>\n          </li>\n" +
                      listsEnd));
    // The element is BACnetIP and not BACnet_IP, so blanks are removed before XmlName could turn
    // them into underscores. The blank description stays a single space here instead of becoming
    // an HTML entity. The closing tags of device, network and root share one line.
    EXPECT_EQ(folder.Report("BACnet.xml"),
              WithCrLf("<node>\n<FYI>FYI #021 - Top note</FYI>\n  <BACnetIP>\n    <Network id=\"5\">\n"
                       "    <FYI>FYI #007 - Net note</FYI>\n      <device id=\"1234  (AHU-1)\">\n"
                       "        <property name=\"object_type\">device</property>\n"
                       "        <property name=\"description\"> </property>\n"
                       "        <property name=\"analog_input\">1  (Temp)</property>\n"
                       "             <subproperty name=\"present_value\">21.5</subproperty>\n"
                       "             <FYI>FYI #004 - Sub note</FYI>\n"
                       "        <FYI>FYI #009 - Prop note</FYI>\n"
                       "      </device>    </Network>  </BACnetIP>\n</node>\n"));
    // The dump goes along unchanged.
    EXPECT_EQ(folder.Report("dump.txt"), WithCrLf(kSmallDump));
    reportTest::CheckPages(folder.base + "reports");
}

TEST(ReportWriters, XmlExampleAndRepeatedNote)
{
    ReportFolder folder;
    folder.WriteDump("BACnet IP\n\tNetwork: 5\n\t\tdevice: 1234\n\t\t\tobject_name: AHU-1\n");
    // The writer is used on its own, without WriteReports; it finds the dump through the base
    // folder that ReportFolder has set.
    CReportsXML xml;
    EXPECT_TRUE(xml.Generate());
    EXPECT_EQ(folder.Report("BACnet.xml"),
              WithCrLf("<node>\n  <BACnetIP>\n    <Network id=\"5\">\n      <device id=\"1234\">\n"
                       "        <property name=\"object_name\">AHU-1</property>\n"
                       "      </device>    </Network>  </BACnetIP>\n</node>\n"));

    // A current note is written before every root.
    folder.WriteDump("FYI #001 - x\nBACnet IP\nBACnet Ethernet\nBACnet MSTP\n");
    // The dump has changed since the first Generate, and the new writer must show the new content.
    // Its three roots have no networks, yet each still gets its opening and closing tag.
    CReportsXML three;
    EXPECT_TRUE(three.Generate());
    EXPECT_EQ(folder.Report("BACnet.xml"),
              WithCrLf("<node>\n<FYI>FYI #001 - x</FYI>\n  <BACnetIP>\n  </BACnetIP>\n"
                       "<FYI>FYI #001 - x</FYI>\n  <BACnetEthernet>\n  </BACnetEthernet>\n"
                       "<FYI>FYI #001 - x</FYI>\n  <BACnetMSTP>\n  </BACnetMSTP>\n</node>\n"));
}

// A dump without any network type is no failure: every report is still written, with its frame and
// navigation but without list elements.
TEST(ReportWriters, EmptyTreeGivesFramesAndNavigation)
{
    ReportFolder folder;
    folder.WriteDump("Generated with Quarrow\r\n\r\n");
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    EXPECT_EQ(folder.Report("opentree.htm"),
              Page("", "<br /><a href=\"index.htm\">[Index]</a>&nbsp;\n<br />\n"));
    for (const char* name : {"device_list.htm", "static_devicelist.htm"})
        EXPECT_EQ(folder.Report(name), Page("", "<br /><a href=\"index.htm\">[Index]</a><br />\n")) << name;
    // The points list writes no line break after its navigation, so without a tree the footer
    // follows on the same line.
    EXPECT_EQ(folder.Report("static_pointslist.htm"),
              Page("", "<br /><a href=\"index.htm\">[Index]</a><br />"));
    EXPECT_EQ(folder.Report("BACnet.xml"), "<node>\r\n</node>\r\n");
    // The index does not depend on the tree, so its links are there even for an empty dump.
    const std::string index = folder.Report("index.htm");
    EXPECT_NE(index.find("<li><a href='dump.txt'>BACnet Data</a> - Text version of data</li>"),
              std::string::npos);
    EXPECT_NE(index.find("<h3></h3>\r\n<ul>\r\n  <li><a href='opentree.htm'>Flat report</a>"),
              std::string::npos);

    // No dump at all reads as an empty one, and leaves an empty copy.
    std::filesystem::remove(folder.base + "dump.txt");
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    EXPECT_EQ(folder.Report("BACnet.xml"), "<node>\r\n</node>\r\n");
    EXPECT_EQ(folder.Report("dump.txt"), "");
}

// Mode 5 has no data source. Each of the six reports adds the same message to the shared error
// text and shows what has gathered so far, so the counts reveal the order of writing: one in the
// index, two in the flat report, six in the XML, which comes last.
TEST(ReportWriters, NoDataSourceShowsTheErrorsOnly)
{
    ReportFolder folder;
    const ReportRunResult result = WriteReports(folder.base, 5);
    // The XML report has no data to write: that run failed.
    ASSERT_EQ(result.failedFiles.size(), 1u);
    EXPECT_EQ(result.failedFiles[0], folder.base + "reports/BACnet.xml");
    const std::string error = "There was a problem no data to use! ";
    EXPECT_EQ(folder.Report("index.htm"), Page("<font color=\"red\">" + error + "</font>\n", ""));
    EXPECT_EQ(folder.Report("opentree.htm"), Page("<font color=\"red\">" + error + error + "</font>\n", ""));
    std::string six;
    for (int i = 0; i < 6; ++i)
        six += error;
    EXPECT_EQ(folder.Report("BACnet.xml"), WithCrLf("<node>\n<ERROR>" + six + "</ERROR>\n</node>\n"));
    EXPECT_EQ(theReportErrors, six) << "errors are only appended";
    // The next run starts without them.
    folder.WriteDump("BACnet IP\n\tNetwork: 5\n\t\tdevice: 7\n");
    // Same folder, default mode: the run has to clear the shared error text itself, as nothing in
    // the test resets it in between.
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    EXPECT_EQ(theReportErrors, "");
    EXPECT_EQ(folder.Report("index.htm").find(error), std::string::npos);
}

// The parsed data is kept in shared state, so a run that reused it would show an older dump. Each
// step here would expose that in a different way.
TEST(ReportWriters, EveryRunReadsTheDumpAgain)
{
    ReportFolder folder;
    folder.WriteDump("BACnet IP\n\tNetwork: 5\n\t\tdevice: 7\n");
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    EXPECT_NE(folder.Report("static_devicelist.htm").find("<li>device 7</li>"), std::string::npos);
    // The same dump once more, then a changed one of the same size.
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    EXPECT_NE(folder.Report("static_devicelist.htm").find("<li>device 7</li>"), std::string::npos);
    // Only one digit changes, so the size gives no hint that the file is different.
    folder.WriteDump("BACnet IP\n\tNetwork: 5\n\t\tdevice: 8\n");
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    EXPECT_NE(folder.Report("static_devicelist.htm").find("<li>device 8</li>"), std::string::npos);
    EXPECT_NE(folder.Report("BACnet.xml").find("<device id=\"8\">"), std::string::npos);
    // The sample in between, then the dump again.
    WriteReports(folder.base, 2);
    // The dump is the same as before the sample run; what must not remain is the sample's data or
    // its mode.
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    EXPECT_NE(folder.Report("BACnet.xml").find("<device id=\"8\">"), std::string::npos);
}

// Both devices lead to the same file name. The list keeps a line for each, and the page holds the
// device written last.
TEST(ReportWriters, SamePageNameForTwinDevices)
{
    ReportFolder folder;
    folder.WriteDump(
        "BACnet IP\n\tNetwork: 5\n\t\tdevice: 7\n\t\t\tp: first\n\t\tdevice: 7\n\t\t\tp: second\n");
    EXPECT_TRUE(WriteReports(folder.base).Ok());
    const std::string list = folder.Report("device_list.htm");
    const std::string line = "          <li><a href=\"BACnetIPNetwork5device7.htm\">device 7</a></li>\r\n";
    // The first and the last match lie exactly one line apart, which is true only for two adjacent
    // copies. With a single copy both searches would return the same position.
    EXPECT_EQ(list.find(line), list.rfind(line) - line.size());
    EXPECT_NE(folder.Report("BACnetIPNetwork5device7.htm").find("<i>second</i>"), std::string::npos);
}

TEST(ReportWriters, FailingFilesAreReported)
{
    ReportFolder folder;
    folder.WriteDump("BACnet IP\n\tNetwork: 5\n\t\tdevice: 1\n\t\t\tp: 1\n\t\tdevice: 2\n\t\t\tp: 2\n"
                     "\t\tdevice: 3\n\t\t\tp: 3\n");
    // The second device's page cannot be created: the list ends after its line.
    const std::string blocked = folder.base + "reports/BACnetIPNetwork5device2.htm";
    // A directory under the page's name makes opening it for writing fail with EISDIR. Unlike
    // removed write permission, this also works when the tests run as root.
    std::filesystem::create_directory(blocked);
    // GoogleTest allows one capture at a time, so each must be fetched before the next one starts.
    testing::internal::CaptureStdout();
    const ReportRunResult result = WriteReports(folder.base);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Just the blocked page is listed. The device list that stopped because of it is not reported
    // as a failed file of its own.
    EXPECT_EQ(result.failedFiles, std::vector<std::string>{blocked});
    EXPECT_EQ(result.failedReasons, std::vector<std::string>{std::strerror(EISDIR)});
    EXPECT_EQ(printed, "Failed on " + blocked + "\n");
    const std::string list = folder.Report("device_list.htm");
    // The line for device 2 is written before its page is opened, so it is the last thing in the
    // file: no closing list tags, no footer, and no page for device 3.
    EXPECT_TRUE(list.ends_with("<li><a href=\"BACnetIPNetwork5device2.htm\">device 2</a></li>\r\n")) << list;
    EXPECT_FALSE(std::filesystem::exists(folder.base + "reports/BACnetIPNetwork5device3.htm"));

    // Without the reports folder nothing can be written, and every report says so.
    std::filesystem::remove_all(folder.base + "reports");
    testing::internal::CaptureStdout();
    const ReportRunResult none = WriteReports(folder.base);
    const std::string lines = testing::internal::GetCapturedStdout();
    // One entry for each of the six reports. Device pages add none, because the device list fails
    // before any is reached, and the copies of the dump and the style sheet are not counted.
    EXPECT_EQ(none.failedFiles.size(), 6u);
    EXPECT_EQ(none.failedReasons, std::vector<std::string>(6, std::strerror(ENOENT)));
    EXPECT_NE(lines.find("Failed on " + folder.base + "reports/index.htm\n"), std::string::npos);
    EXPECT_NE(lines.find("Failed on " + folder.base + "reports/BACnet.xml\n"), std::string::npos);
}

TEST(ReportWriters, WriteErrorsAreFailures)
{
    // On Linux this device can be opened, but every write to it fails as if the disk were full;
    // other systems may not have it.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to make a write fail";
    ReportFolder folder;
    reportMaker::ReportStream out;
    ASSERT_TRUE(out.Open("/dev/full"));
    // Output is buffered, so a failed write need not show at once. Close has to flush what is left
    // and report any error met since Open; the test asks nowhere else.
    out << std::string(1 << 20, 'x') << "\n";
    EXPECT_FALSE(out.Close());
    // The counterpart on a normal file: Close succeeds, the stream itself turns LF into CR LF, and
    // no line end is added after the last text.
    ReportStream good;
    ASSERT_TRUE(good.Open(folder.base + "x.txt"));
    good << "a\nb";
    EXPECT_TRUE(good.Close());
    EXPECT_EQ(ReadFile(folder.base + "x.txt"), "a\r\nb");
}

} // namespace
