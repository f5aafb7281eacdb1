// The dump parser: the tree's levels, the split of item lines, the FYI notes and their owners, lines
// that have no owner, deep nesting, both line ends and the end of the file.
#include "ReportTestSupport.h"

#include "reportmaker/DataManual.h"
#include "reportmaker/ReportData.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace reportMaker;

// The parsed model as indented lines: roots (R), networks (N), devices (D),
// properties (P, "->" its link, "!" its FYI), sub-nodes (S), FYI texts (F)
// and the current FYI (C).
void DescribeNode(const CObject& node, int depth, std::string& out)
{
    // The depth picks the letter: 0 gives R, 1 N, 2 D, and 3 or more S.
    static const char kinds[] = "RNDS";
    out += std::string(static_cast<size_t>(depth), ' ') + kinds[depth < 3 ? depth : 3] + node.Name();
    // A root is printed by name alone, since its whole line is the name; the levels below it have
    // a name and a value.
    if (depth > 0)
        out += "=" + node.Value();
    if (node.GetFYI() != -1)
        out += " !" + std::to_string(node.GetFYI());
    out += "\n";
    // Properties are printed before child nodes, so an expected model lists a device's P lines
    // together even where the dump has an object's own lines between them.
    for (const Property& p : node.Properties())
    {
        out += std::string(static_cast<size_t>(depth + 1), ' ') + "P" + p.name + "=" + p.value;
        if (p.link != -1)
            out += " ->" + std::to_string(p.link);
        if (p.fyi != -1)
            out += " !" + std::to_string(p.fyi);
        out += "\n";
    }
    // The depth stops at 3, which keeps the index into the letters in range; sub-nodes nested
    // deeper would be printed with the same indent.
    for (const CObject& child : node.Children())
        DescribeNode(child, depth < 3 ? depth + 1 : 3, out);
}

std::string Describe(const CData& data)
{
    std::string out;
    for (const CObject* root : data.GetRoots())
        DescribeNode(*root, 0, out);
    // Notes are printed in index order, so the first F line is the note that "!0" refers to, the
    // second is "!1", and so on.
    for (int i = 0; i < data.FYICount(); ++i)
        out += "F" + data.GetFYIText(i) + "\n";
    if (data.GetCurrentFYI() != -1)
        out += "C" + std::to_string(data.GetCurrentFYI()) + "\n";
    return out;
}

std::string Parse(const std::string& dump)
{
    // LoadText takes the dump directly, so the empty path is never opened by this helper.
    CDataFile data("");
    data.LoadText(dump);
    return Describe(data);
}

// This prefix ends with an open device, so a row can go straight on with lines of three TABs. The
// blank after the 7 belongs to the device's value and has to appear in the model too.
const std::string kRoot = "BACnet IP\n\tNetwork: 5\n\t\tdevice: 7 \n";
const std::string kRootModel = "RBACnet IP\n NNetwork=5\n  Ddevice=7 \n";

struct Row
{
    const char* name;
    std::string dump;
    std::string model;
};

// The number of leading TABs sets the level: none for a root or a top-level note, one for a
// network, two for a device, three for a device property and four for an object's property. A note
// one level below an item, before any other line there, belongs to that item.
TEST(DumpParser, RulesByDepth)
{
    // A property gets a link only if lines of its own follow: in the first row "analog_input: 1"
    // links to sub-node 0, while "analog_input: 2" has none. In the second row the name ends at
    // the first colon after it and a run of colons counts as one, so "a::b" gives a and b, ":x"
    // gives the name x with no value, and 10:15:00.00 stays whole. One blank after the colon is
    // dropped, unless it is the entire value.
    const Row rows[] = {
        {"header lines and a device as the tree writes it",
         "Generated with Quarrow\n\nBACnet IP\n\tNetwork: 0 - Local area network\n"
         "\t\tFYI #007 - Local network note\n\t\tdevice: 1234  (AHU-1)\n\t\t\tobject_type: device\n"
         "\t\t\tLast updated: Tue Dec 15 10:20:30 2026\n\t\t\tMAC (hex): 02-00-00-00-00-01\n"
         "\t\t\tanalog_input: 1  (Temp)\n\t\t\t\tobject_type: analog_input\n\t\t\t\tpresent_value: 21.5\n"
         "\t\t\tanalog_input: 2 \n",
         "RBACnet IP\n NNetwork=0 - Local area network !0\n  Ddevice=1234  (AHU-1)\n"
         "   Pobject_type=device\n   PLast updated=Tue Dec 15 10:20:30 2026\n   PMAC "
         "(hex)=02-00-00-00-00-01\n"
         "   Panalog_input=1  (Temp) ->0\n   Panalog_input=2 \n"
         "   Sanalog_input=1  (Temp)\n    Pobject_type=analog_input\n    Ppresent_value=21.5\n"
         "FFYI #007 - Local network note\n"},
        {"values: colons, blanks, empty",
         kRoot + "\t\t\tlocal_time: 10:15:00.00\n\t\t\tdescription: \n\t\t\tnote:\n\t\t\ta::b\n\t\t\t:x\n"
                 "\t\t\tplain text\n",
         kRootModel +
             "   Plocal_time=10:15:00.00\n   Pdescription= \n   Pnote=\n   Pa=b\n   Px=\n   Pplain text=\n"},
        {"roots: BACnet lines only, Generated lines never",
         "BACnet Ethernet\nsomething else\n  BACnet MSTP\nGenerated BACnet\n",
         "RBACnet Ethernet\nRBACnet MSTP\n"},
        {"two top-level notes: the second is current",
         "FYI #001 - first\nBACnet IP\n\tFYI #021 - root note\nFYI #006 - second\n",
         "RBACnet IP !1\nFFYI #001 - first\nFFYI #021 - root note\nFFYI #006 - second\nC2\n"},
        {"a device note belongs to the property line before it",
         kRoot + "\t\t\ta: 1\n\t\t\tb: 2\n\t\t\tc: 3\n\t\t\tFYI #009 - no multiple reads\n",
         kRootModel + "   Pa=1\n   Pb=2\n   Pc=3 !0\nFFYI #009 - no multiple reads\n"},
        {"a note between two object properties belongs to the first",
         kRoot + "\t\t\tanalog_value: 3 \n\t\t\t\tp: 1\n\t\t\t\tFYI #005 - note\n\t\t\t\tq: 2\n",
         kRootModel +
             "   Panalog_value=3  ->0\n   Sanalog_value=3 \n    Pp=1 !0\n    Pq=2\nFFYI #005 - note\n"},
        {"a note first under an object belongs to the object line",
         kRoot + "\t\t\tanalog_value: 3 \n\t\t\t\tFYI #005 - note\n\t\t\t\tp: 1\n",
         kRootModel + "   Panalog_value=3  ->0 !0\n   Sanalog_value=3 \n    Pp=1\nFFYI #005 - note\n"},
        {"a value that mentions a note makes a note line",
         kRoot + "\t\t\tx: 1\n\t\t\tdescription: see FYI #012\n",
         kRootModel + "   Px=1 !0\nFdescription: see FYI #012\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Parse(row.dump), row.model) << row.name;
}

// A line whose parent level is absent is dropped, not attached to the nearest node. A dropped note
// is not stored either, so these models have no F lines.
TEST(DumpParser, LinesWithoutOwnerAreSkipped)
{
    // After "Network: 6" the property must not fall back to device 7 of the network before it. In
    // the row of lines without a name, the empty lines and the colons alone leave the object's
    // group open, so q and r land in the same sub-node.
    const Row rows[] = {
        {"network before any data link", "\tNetwork: 1\n\tFYI #001 - x\nBACnet IP\n", "RBACnet IP\n"},
        {"device under a data link without network", "BACnet IP\n\t\tdevice: 1\n\t\tFYI #002 - x\n",
         "RBACnet IP\n"},
        {"property under a network without device",
         "BACnet IP\n\tNetwork: 1\n\t\t\tp: 1\n\t\t\tFYI #003 - x\n", "RBACnet IP\n NNetwork=1\n"},
        {"device note before its first property", kRoot + "\t\t\tFYI #009 - x\n\t\t\tp: 1\n",
         kRootModel + "   Pp=1\n"},
        {"object property under a device without properties", kRoot + "\t\t\t\tp: 1\n\t\t\t\tFYI #004 - x\n",
         kRootModel},
        {"lines without a name field",
         "BACnet IP\n\t\n\t:::\n\tNetwork: 1\n\t\t:\n\t\tdevice: 2\n\t\t\t\n"
         "\t\t\tp: 1\n\t\t\t\t::\n\t\t\t\tq: 2\n\t\t\t\t\n\t\t\t\tr: 3\n",
         "RBACnet IP\n NNetwork=1\n  Ddevice=2\n   Pp=1 ->0\n   Sp=1\n    Pq=2\n    Pr=3\n"},
        {"property under a second network without devices", kRoot + "\tNetwork: 6\n\t\t\tp: 1\n",
         kRootModel + " NNetwork=6\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Parse(row.dump), row.model) << row.name;
}

TEST(DumpParser, DeepNesting)
{
    // The line at depth 5 is skipped but still closes the open group. So b starts a second
    // sub-node, and the link of obj moves from 0 to 1, which leaves sub-node 0 in the model with
    // no property pointing to it. Links count within one device: object 3 under device 8 starts
    // again at 0.
    const Row rows[] = {
        {"depth 5 and more is skipped",
         kRoot + "\t\t\tp: 1\n\t\t\t\t\tdeep: 1\n" + std::string(1000, '\t') + "x\n",
         kRootModel + "   Pp=1\n"},
        {"a deep line splits an object's lines into two sub-nodes",
         kRoot + "\t\t\tobj: 1\n\t\t\t\ta: 1\n\t\t\t\t\tdeep\n\t\t\t\tb: 2\n",
         kRootModel + "   Pobj=1 ->1\n   Sobj=1\n    Pa=1\n   Sobj=1\n    Pb=2\n"},
        {"nothing but TABs", std::string(100000, '\t'), ""},
        {"object groups of several objects and devices",
         kRoot +
             "\t\t\to: 1\n\t\t\t\ta: 1\n\t\t\to: 2\n\t\t\t\tb: 2\n\t\tdevice: 8\n\t\t\to: 3\n\t\t\t\tc: 3\n",
         kRootModel + "   Po=1 ->0\n   Po=2 ->1\n   So=1\n    Pa=1\n   So=2\n    Pb=2\n"
                      "  Ddevice=8\n   Po=3 ->0\n   So=3\n    Pc=3\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Parse(row.dump), row.model) << row.name;
}

// An object's lines are gathered into a sub-node, so a group still open when the text ends has to
// be closed there, with or without a last line end. Otherwise the sub-node and its link would be
// lost.
TEST(DumpParser, EndOfFile)
{
    const Row rows[] = {
        {"empty file", "", ""},
        {"last line without line end", "BACnet IP", "RBACnet IP\n"},
        {"object lines up to the end without line end", kRoot + "\t\t\to: 1\n\t\t\t\ta: 1\n\t\t\t\tb: 2",
         kRootModel + "   Po=1 ->0\n   So=1\n    Pa=1\n    Pb=2\n"},
        {"object line last", kRoot + "\t\t\to: 1\n\t\t\t\ta: 1\n",
         kRootModel + "   Po=1 ->0\n   So=1\n    Pa=1\n"},
        {"a note last in an object group", kRoot + "\t\t\to: 1\n\t\t\t\ta: 1\n\t\t\t\tFYI #001 - x",
         kRootModel + "   Po=1 ->0\n   So=1\n    Pa=1 !0\nFFYI #001 - x\n"},
        {"a carriage return last", "BACnet IP\r", "RBACnet IP\n"},
        {"empty lines at the end", "BACnet IP\n\n\n\r\n", "RBACnet IP\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Parse(row.dump), row.model) << row.name;
}

TEST(DumpParser, CrLfAndLfReadAlike)
{
    const std::string lf =
        "Generated with Quarrow\n\nFYI #021 - note\nBACnet IP\n\tNetwork: 5\n\t\tdevice: 7 \n"
        "\t\t\tobject_type: device\n\t\t\tanalog_input: 1 \n\t\t\t\tpresent_value: 1.5\n"
        "\t\t\t\tFYI #004 - x\n\t\t\tdescription: \n";
    const std::string crlf = reportTest::WithCrLf(lf);
    // Guards the comparison below: had the conversion changed nothing, equal models would prove
    // nothing.
    ASSERT_NE(lf, crlf);
    const std::string model = Parse(lf);
    EXPECT_EQ(Parse(crlf), model);
    // Only the carriage return may be taken off the line end. Trimming white space in general
    // would also remove the single blank that is this property's value.
    EXPECT_NE(model.find("Pdescription= \n"), std::string::npos) << "a value of one blank survives CR LF";
    // The note has index 1 because the top-level note FYI #021 was stored first, as 0.
    EXPECT_NE(model.find("Ppresent_value=1.5 !1\n"), std::string::npos);

    // Mixed line ends, and a carriage return inside a line stays in its text.
    std::string mixed = crlf;
    // Turns just the line end before the device line into a bare line feed and leaves the others
    // as CR LF, so the parser has to decide line by line.
    mixed.replace(mixed.find("\r\n\t\tdevice"), 2, "\n");
    EXPECT_EQ(Parse(mixed), model);
    EXPECT_EQ(Parse(kRoot + "\t\t\tp: a\rb\r\n"), kRootModel + "   Pp=a\rb\n");

    // From files, as the report base reads them.
    reportTest::ReportFolder folder;
    // Both texts go through the same file name in turn, with a new CDataFile each time so that
    // nothing from the first load remains.
    for (const std::string* text : {&lf, &crlf})
    {
        folder.WriteDump(*text);
        CDataFile data(folder.base + "dump.txt");
        data.Load();
        EXPECT_EQ(Describe(data), model);
    }
}

// A file that cannot be opened leaves the model empty without an exception. Asking for a note by
// an index out of range, -1 included, gives an empty text, so a caller may pass on a "no note"
// index unchecked.
TEST(DumpParser, MissingFileGivesAnEmptySource)
{
    CDataFile data("/nonexistent-folder/dump.txt");
    data.Load();
    EXPECT_TRUE(data.GetRoots().empty());
    EXPECT_EQ(data.FYICount(), 0);
    EXPECT_EQ(data.GetCurrentFYI(), -1);
    EXPECT_EQ(data.GetFYIText(0), "");
    EXPECT_EQ(data.GetFYIText(-1), "");
}

TEST(DataModel, NodesAndSample)
{
    CObject node("device", "1", -1);
    EXPECT_EQ(node.GetChild(0), nullptr);
    EXPECT_EQ(node.GetChild(-1), nullptr);
    node.AddProperty("a", "1", -1);
    node.AddChild(CObject("obj", "2", 0));
    EXPECT_EQ(node.ChildCount(), 1);
    ASSERT_NE(node.GetChild(0), nullptr);
    EXPECT_EQ(node.GetChild(1), nullptr);
    CObject copy = node;
    // The change goes to the copy's child; if copies shared their children, the original's "obj"
    // would gain the property too.
    copy.LastChild()->AddProperty("b", "2", -1);
    EXPECT_TRUE(node.GetChild(0)->Properties().empty()) << "copies are deep";
    EXPECT_EQ(copy.GetChildren()[0].GetProperties().size(), 1u);

    CDataManual sample;
    sample.Load();
    const std::vector<CObject*> roots = sample.GetRoots();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(sample.GetCurrentFYI(), 0);
    EXPECT_EQ(sample.GetFYIText(0), "FYI #003 - Object index method is disabled.");
    const CObject& network = roots[0]->Children().at(0);
    EXPECT_EQ(network.GetIndex(), 0);
    const CObject& device = network.Children().at(0);
    EXPECT_EQ(device.Properties().size(), 33u);
    ASSERT_EQ(device.ChildCount(), 12);
    // Walks the linked properties in order and expects the links 0, 1, 2 and so on, each leading
    // to a child with the property's name and that same index. Ending at 12 shows that no child is
    // left without a property; the other 21 of the 33 properties are plain values.
    int link = 0;
    for (const Property& p : device.Properties())
        if (p.link != -1)
        {
            EXPECT_EQ(p.link, link);
            EXPECT_EQ(device.GetChild(link)->Name(), p.name);
            EXPECT_EQ(device.GetChild(link)->GetIndex(), link);
            ++link;
        }
    EXPECT_EQ(link, 12);
}

} // namespace
