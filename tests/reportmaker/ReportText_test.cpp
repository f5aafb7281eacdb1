// Text routines of the report maker: the parser's field helpers and the escaping of data texts.
#include "reportmaker/ReportText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace reportMaker;

// SplitFields cuts at every delimiter, drops empty fields and trims blanks in front of each field.
// A value holding colons therefore arrives in pieces: "local_time: 10:15:00.00" gives "10", "15"
// and "00.00" after the name, and SecondField would return just "10".
TEST(ReportText, FieldHelpers)
{
    const struct
    {
        std::string text;
        std::vector<std::string> fields;
    } rows[] = {
        {"Network: 1 - Local area network", {"Network", "1 - Local area network"}},
        {"local_time: 10:15:00.00", {"local_time", "10", "15", "00.00"}},
        {"a::b", {"a", "b"}},
        {":x", {"x"}},
        {"name: ", {"name", " "}},
        {"name:\t ", {"name", "\t "}},
        {"name:", {"name"}},
        {"::", {}},
        {"", {}},
        {"\t  lead: \tvalue  ", {"lead", "value  "}},
    };
    for (const auto& row : rows)
    {
        // The list starts with one entry, so the comparison also shows that SplitFields appends
        // and leaves clearing to its caller.
        std::vector<std::string> fields{"kept"};
        SplitFields(row.text, fields, ":");
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), row.fields.begin(), row.fields.end());
        EXPECT_EQ(fields, expected) << row.text;
    }
    // A line without a value yields an empty text, so callers need no size check of their own.
    EXPECT_EQ(SecondField({"a"}), "");
    EXPECT_EQ(SecondField({"a", "b", "c"}), "b");

    // Trimming stops short of emptying a text: one made of blanks alone stays as it is. That is
    // why the row "name: " above still has a second field, which keeps a blank value apart from a
    // missing one.
    std::string text = " \t x y ";
    TrimLeading(text);
    EXPECT_EQ(text, "x y ");
    text = " \t ";
    TrimLeading(text);
    EXPECT_EQ(text, " \t ");
    text = " B A\tC ";
    RemoveBlanks(text);
    EXPECT_EQ(text, "BA\tC");

    // Counting ends at the first character that is no tab, so a space in front hides the tabs
    // behind it and gives 0.
    EXPECT_EQ(CountLeadingTabs(""), 0);
    EXPECT_EQ(CountLeadingTabs("\t\t\tx\t"), 3);
    EXPECT_EQ(CountLeadingTabs(std::string(12, '\t')), 12);
    EXPECT_EQ(CountLeadingTabs(" \tx"), 0);
    EXPECT_TRUE(ContainsText("description: see FYI #009", "FYI #"));
    EXPECT_FALSE(ContainsText("FYI 9", "FYI #"));
    EXPECT_EQ(IntToText(-42), "-42");
}

// Both escapers replace control characters other than tab, CR and LF included, and octets that are
// not UTF-8. They differ in the result: HtmlText writes everything beyond ASCII as a numeric
// reference, XmlText keeps the UTF-8 octets. A malformed sequence gives one replacement per octet,
// so the cut "\xE2\x82" becomes two.
TEST(ReportText, EscapingTable)
{
    const struct
    {
        // The row with a NUL passes its length, 8, because construction from a plain literal would
        // stop at the NUL and test just "nul".
        std::string text;
        std::string html;
        // One expected text is split into two literals after \xBD: the "be" of "bel" are hex
        // digits and would otherwise be read as part of the escape.
        std::string xml;
    } rows[] = {
        {"AHU-1", "AHU-1", "AHU-1"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
         "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;", "a &amp; b &quot;c&quot; &apos;d&apos;"},
        {"&nbsp;", "&amp;nbsp;", "&amp;nbsp;"},
        {"tab\there", "tab\there", "tab\there"},
        {std::string("nul\0bel\a", 8), "nul&#xFFFD;bel&#xFFFD;",
         "nul\xEF\xBF\xBD"
         "bel\xEF\xBF\xBD"},
        {"cr\rlf\n", "cr&#xFFFD;lf&#xFFFD;", "cr\xEF\xBF\xBDlf\xEF\xBF\xBD"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf&#xE9; &#x20AC;", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "&#x1F600;", "\xF0\x9F\x98\x80"},
        // Not UTF-8: a Latin-1 octet, a lone continuation, an overlong slash, a surrogate, a cut sequence.
        {"\xE9t\xE9", "&#xFFFD;t&#xFFFD;", "\xEF\xBF\xBDt\xEF\xBF\xBD"},
        {"\x80", "&#xFFFD;", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "&#xFFFD;&#xFFFD;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "&#xFFFD;&#xFFFD;&#xFFFD;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"x\xE2\x82", "x&#xFFFD;&#xFFFD;", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        // C1 control and a non-character XML refuses.
        {"\xC2\x85\xEF\xBF\xBF", "&#xFFFD;&#xFFFD;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(HtmlText(row.text), row.html) << row.text;
        EXPECT_EQ(XmlText(row.text), row.xml) << row.text;
    }
    // Exactly one space is treated as a blank value and made visible; two spaces pass unchanged,
    // and other texts are escaped as in HtmlText.
    EXPECT_EQ(HtmlValue(" "), "&nbsp");
    EXPECT_EQ(HtmlValue("  "), "  ");
    EXPECT_EQ(HtmlValue("<"), "&lt;");
}

// Each character that may not stand in a name becomes one underscore, so the two octets of
// "\xC3\xA9" give a single one. A character allowed later but not at the start, as in "1st" or
// "-x", is kept behind an added underscore. The colon is replaced too, since XML reads it as a
// namespace separator.
TEST(ReportText, XmlNames)
{
    const struct
    {
        const char* text;
        const char* name;
    } rows[] = {
        {"BACnetIP", "BACnetIP"},
        {"Network", "Network"},
        {"device", "device"},
        {"my device", "my_device"},
        {"a<b>", "a_b_"},
        {"1st", "_1st"},
        {"", "_"},
        {"-x", "_-x"},
        {"ns:tag", "ns_tag"},
        {"x\"/>", "x___"},
        {"caf\xC3\xA9", "caf_"},
        {"\xFF", "_"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(XmlName(row.text), row.name) << row.text;
}

// A single dot inside a name stays, as in "v1.2", but leading, trailing and repeated dots become
// underscores, as do slashes and backslashes. So "../../" turns into six underscores and the name
// cannot leave the reports folder.
TEST(ReportText, SafeFileStemsAndLinks)
{
    const struct
    {
        std::string text;
        std::string stem;
    } rows[] = {
        {"BACnetIPNetwork1 - Local area networkdevice1234  (AHU-1)",
         "BACnetIPNetwork1 - Local area networkdevice1234  (AHU-1)"},
        {"BACnetIPNetwork../../etc/x", "BACnetIPNetwork______etc_x"},
        {"a\\b", "a_b"},
        {"..", "__"},
        {".hidden", "_hidden"},
        {"end.", "end_"},
        {"v1.2", "v1.2"},
        {"a...b", "a___b"},
        {std::string("ctl\x01\x1F\x7Fz", 7), "ctl___z"},
        {"\xE9t\xE9", "_t_"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"", "_"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SafeFileStem(row.text), row.stem) << row.text;

    // Long names are cut at a character boundary and keep a hash of the whole
    // name, so two long names that share their start stay two files.
    const auto longName = [](char last)
    {
        std::string name(5000, 'A');
        name += last;
        return name;
    };
    const std::string longA = longName('1');
    const std::string longB = longName('2');
    // With one octet per character the cut can fall exactly on the limit; the three-octet
    // characters below may have to end a little before it, hence the weaker comparison there.
    EXPECT_EQ(SafeFileStem(longA).size(), kMaxFileStem);
    EXPECT_NE(SafeFileStem(longA), SafeFileStem(longB));
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "\xE2\x82\xAC";
    const std::string cut = SafeFileStem(wide);
    EXPECT_LE(cut.size(), kMaxFileStem);
    // HtmlText writes FFFD for an incomplete sequence, so its absence shows that the cut left
    // whole characters.
    EXPECT_EQ(HtmlText(cut).find("FFFD"), std::string::npos) << "cut inside a character";

    // Letters, digits and "-", "_", "." and "~" stay; every other octet becomes "%" and two
    // upper-case hex digits. Colon and slash are encoded as well, so a device name in a link
    // cannot be read as a scheme or a path.
    EXPECT_EQ(PercentEncode("index.htm"), "index.htm");
    EXPECT_EQ(PercentEncode("a b(c)/d?e#f%g'\"<"), "a%20b%28c%29%2Fd%3Fe%23f%25g%27%22%3C");
    EXPECT_EQ(PercentEncode("javascript:alert(1)"), "javascript%3Aalert%281%29");
    EXPECT_EQ(PercentEncode("\xC3\xA9~_-."), "%C3%A9~_-.");
}

} // namespace
