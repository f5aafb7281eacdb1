// Tests of CXmlParser and CXmlElement: the lenient grammar, attribute reads, writing and file reading.
#include "xmlprofile/XmlParser.h"

#include "xmlprofile/FileBytes.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testfiles::PrintTo;

// Copies by length instead of up to a terminator, so a comparison covers every code unit the
// string reports, an embedded NUL included.
std::u16string Text(const CWTLString& s)
{
    return std::u16string(s, static_cast<std::size_t>(s.GetLength()));
}

// The tree in a compact form: name{attributes}=value(children...).
std::u16string Describe(CXmlParser& parser, CXmlElement* element)
{
    // GetNextChild takes the parent and not the previous child, so the position in the list is
    // kept outside this function. The recursion walks the children of child between two steps of
    // the loop, which works only while that leaves the position within element alone.
    std::u16string out = Text(element->m_strName);
    if (!element->m_strAttributes.IsEmpty())
        out += u"{" + Text(element->m_strAttributes) + u"}";
    if (!element->m_strValue.IsEmpty())
        out += u"=" + Text(element->m_strValue);
    if (CXmlElement* child = parser.GetFirstChild(element))
    {
        out += u"(";
        // The flag is cleared after the next child has been fetched, so the comma goes before
        // every child but the first. A child without name, attributes and value adds nothing,
        // which is how empty_end_tag comes to read r().
        for (bool first = true; child != nullptr; child = parser.GetNextChild(element), first = false)
            out += (first ? u"" : u",") + Describe(parser, child);
        out += u")";
    }
    return out;
}

struct GrammarCase
{
    const char* name;
    const char16_t* text;
    const char16_t* tree;
};

class XmlGrammar : public testing::TestWithParam<GrammarCase>
{
};

// Parse must return true for every row, even no_tags and unterminated: malformed input shows in
// the tree and not in the result. Without a tag the root still exists but has no name, so Describe
// gives an empty text.
TEST_P(XmlGrammar, BuildsTheTree)
{
    CXmlParser parser;
    EXPECT_TRUE(parser.Parse(GetParam().text));
    EXPECT_EQ(Describe(parser, parser.GetRoot()), GetParam().tree);
}

// Text is stored at the next tag and replaces the earlier value: in value_set_at_each_tag y
// overwrites x, and in text_before_second_tag the empty text before b overwrites lead. An end tag
// closes the innermost element whatever its name but does not climb above the root, so d and s
// become children of r. In gt_in_attribute the quoted bracket ends the tag, k stays open and the
// rest lands in an unnamed child. A blank after a comment leaves the following element nameless,
// with its whole tag text as attributes.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlGrammar,
    testing::Values(GrammarCase{"value_set_at_each_tag", u"<a>x<b/>y</a>", u"a=y(b)"},
                    GrammarCase{"text_before_root", u"lead<a>", u"a=lead"},
                    GrammarCase{"text_before_second_tag", u"lead<a><b/>", u"a(b)"},
                    GrammarCase{"declaration_skipped",
                                u"<?xml version=\"1.0\"?>\r\n<profile>\r\n</profile>\r\n", u"profile"},
                    GrammarCase{"comment_then_blank", u"<r><!-- note --> <key name=\"a\"/></r>",
                                u"r({key name=\"a\"})"},
                    GrammarCase{"comment_no_blank", u"<r><!-- note --><key/></r>", u"r(key)"},
                    GrammarCase{"end_tags_unmatched", u"<r><a></b><c/></r></r><d/>", u"r(a,c,d)"},
                    GrammarCase{"second_top_level", u"<r/><s/>", u"r(s)"},
                    GrammarCase{"gt_in_attribute", u"<r><k v=\"a>b\"/></r>", u"r(k{v=\"a}(=b\"/))"},
                    GrammarCase{"lt_in_tag_dropped", u"<r><k v=\"a<b\"/></r>", u"r(k{v=\"ab\"})"},
                    GrammarCase{"tab_and_newline_split", u"<r><key\tname=\"a\"/><key\r\nname=\"b\"/></r>",
                                u"r(key{name=\"a\"},key{name=\"b\"})"},
                    GrammarCase{"empty_end_tag", u"<r></>x", u"r()"},
                    GrammarCase{"no_tags", u"only text", u""},
                    GrammarCase{"unterminated", u"<r><a name=\"x", u"r"}),
    testfiles::CaseName());

struct AttributeCase
{
    const char* name;
    const char16_t* attributes;
    const char16_t* wanted;
    const char16_t* value;
};

class XmlAttribute : public testing::TestWithParam<AttributeCase>
{
};

// The element is filled by hand, without a parser, so the rows test only how GetAttribute scans
// the raw attribute text.
TEST_P(XmlAttribute, IsFoundByExactNameAndUnescaped)
{
    CXmlElement element;
    element.m_strAttributes = GetParam().attributes;
    EXPECT_EQ(Text(element.GetAttribute(GetParam().wanted)), GetParam().value);
}

// A missing attribute and an empty one both read as an empty text, as suffix_only and value_at_end
// show. Entities are replaced in a single pass: in one_pass the ampersand that comes out of the
// first entity is not joined with the following lt; to make a second one.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlAttribute,
    testing::Values(AttributeCase{"plain", u"name=\"a\" value=\"b\"", u"value", u"b"},
                    AttributeCase{"not_a_suffix", u"filename=\"f.txt\" name=\"n\"", u"name", u"n"},
                    AttributeCase{"suffix_only", u"filename=\"f.txt\"", u"name", u""},
                    AttributeCase{"not_inside_a_value", u"name=\"x value=y\" value=\"z\"", u"value", u"z"},
                    AttributeCase{"case_matters", u"Name=\"a\"", u"name", u""},
                    AttributeCase{"entities", u"value=\"&lt;&amp;&gt;&quot;\"", u"value", u"<&>\""},
                    AttributeCase{"one_pass", u"value=\"&amp;lt;\"", u"value", u"&lt;"},
                    AttributeCase{"unknown_entity_kept", u"value=\"&apos;\"", u"value", u"&apos;"},
                    AttributeCase{"no_closing_quote", u"value=\"open", u"value", u"open"},
                    AttributeCase{"empty_value", u"value=\"\" name=\"n\"", u"name", u"n"},
                    AttributeCase{"value_at_end", u"name=", u"name", u""},
                    AttributeCase{"word_without_equals", u"checked name=\"n\"", u"name", u"n"},
                    AttributeCase{"empty_name", u"=\"x\"", u"", u""}),
    testfiles::CaseName());

TEST(XmlParser, FindsChildrenByNameIgnoringCase)
{
    CXmlParser parser;
    parser.Parse(u"<r><Key n=\"1\"/><other/><KEY n=\"2\"/></r>");
    CXmlElement* root = parser.GetRoot();
    CXmlElement* first = parser.FindFirstChild(root, u"key");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(first->GetAttribute(u"n")), u"1");
    // FindNextChild gets no name: it goes on with the one given to FindFirstChild for this parent,
    // so the element other between the two keys is skipped.
    CXmlElement* second = parser.FindNextChild(root);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Text(second->GetAttribute(u"n")), u"2");
    EXPECT_EQ(parser.FindNextChild(root), nullptr);
    EXPECT_EQ(parser.FindFirstChild(root, u"none"), nullptr);
    EXPECT_EQ(parser.GetFirstChild(nullptr), nullptr);
    EXPECT_EQ(parser.GetNextChild(nullptr), nullptr);
}

TEST(XmlParser, WritesTheTreeAsIndentedText)
{
    CXmlParser parser;
    parser.Parse(u"<profile/>");
    // The blanks around the name must be trimmed by AddElement, since the expected text below has
    // the bare name.
    CXmlElement* section = parser.AddElement(parser.GetRoot(), u" section ", u"name=\"Q\"", u"");
    parser.AddElement(section, u"key", u"name=\"a\"", u"");
    parser.AddElement(section, u"note", u"", u"a<b&c");
    EXPECT_EQ(Text(parser.GetXML(true)), u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                         u"<profile>\r\n"
                                         u"\t<section name=\"Q\">\r\n"
                                         u"\t\t<key name=\"a\"/>\r\n"
                                         u"\t\t<note>a&lt;b&amp;c</note>\r\n"
                                         u"\t</section>\r\n"
                                         u"</profile>\r\n");
    // The declaration with its CR LF is 40 code units long, so substr cuts out exactly the first
    // line. The flag changes the encoding named there; the returned string has the same type
    // either way.
    EXPECT_EQ(Text(parser.GetXML(false)).substr(0, 40), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    CWTLString out;
    CXmlElement unnamed;
    // An element without a name, like a null one, is refused before anything is appended to out.
    EXPECT_FALSE(parser.WriteElement(&unnamed, out));
    EXPECT_FALSE(parser.WriteElement(nullptr, out));
    EXPECT_TRUE(out.IsEmpty());
}

// Creating, freeing and writing a tree must not use up the stack at these depths. The second Parse
// replaces the first tree and so has to free 100000 nested elements.
TEST(XmlParser, DeepNestingNeitherOverflowsNorLeaks)
{
    std::u16string deep;
    for (int i = 0; i < 100000; ++i)
        deep += u"<a>";
    CXmlParser parser;
    parser.Parse(deep.c_str());
    parser.Parse(u"<r/>"); // frees the deep tree
    EXPECT_EQ(Text(parser.GetRoot()->m_strName), u"r");

    std::u16string nested;
    for (int i = 0; i < 3000; ++i)
        nested += u"<a>";
    parser.Parse(nested.c_str());
    const CWTLString xml = parser.GetXML(true);
    EXPECT_EQ(Text(xml).substr(static_cast<std::size_t>(xml.GetLength()) - 6), u"</a>\r\n");
    const std::u16string text = Text(xml);
    const std::size_t leaf = text.find(u"<a/>");
    ASSERT_NE(leaf, std::u16string::npos);
    // The first of the 3000 elements is the root at indent 0, so the innermost one stands behind
    // 2999 TABs. Together with the line feed before them that makes the 3000 code units checked.
    EXPECT_EQ(text.substr(leaf - 3000, 3000), u"\n" + std::u16string(2999, u'\t'));
}

struct FileCase
{
    const char* name;
    std::string bytes;
    // 0 detects the encoding from the content, 1 reads single octets as ANSI or UTF-8 text and 2
    // forces UTF-16.
    int encoding;
    bool parsed;
    const char16_t* tree;
};

class XmlParseFile : public testing::TestWithParam<FileCase>
{
};

TEST_P(XmlParseFile, ReadsUnderTheEncoding)
{
    testfiles::TempDir dir;
    const std::string path = dir.File("in.xml");
    testfiles::WriteAll(path, GetParam().bytes);
    const std::u16string widePath(path.begin(), path.end());
    CXmlParser parser;
    // The earlier tree must be gone even when reading fails: the failing rows expect an empty
    // description, not old.
    parser.Parse(u"<old/>");
    EXPECT_EQ(parser.ParseFile(widePath.c_str(), GetParam().encoding), GetParam().parsed);
    EXPECT_EQ(Describe(parser, parser.GetRoot()), GetParam().tree);
}

// In utf16_odd_length the lone last octet is dropped, which leaves the end tag unfinished, yet x
// is kept because text is stored where the next tag opens. In ansi_invalid_octets each bad octet
// becomes one U+FFFD. The UTF-16 text of utf16_nul_ends_text is 9 units long and stops at the
// fifth. Files whose text is empty, be it by length, by a bare mark or by a leading NUL, make
// ParseFile return false.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlParseFile,
    testing::Values(FileCase{"utf16_auto", testfiles::Utf16le(u"<r><k/></r>"), 0, true, u"r(k)"},
                    FileCase{"utf16_forced_without_mark", testfiles::Utf16le(u"<r/>", false), 2, true, u"r"},
                    FileCase{"ansi_auto", "<r>\xC3\xA9</r>", 0, true, u"r=\u00e9"},
                    FileCase{"ansi_invalid_octets", "<r>\xFF\x80</r>", 1, true, u"r=\uFFFD\uFFFD"},
                    FileCase{"ansi_with_mark", std::string("\xFF\xFE<r/>"), 1, true, u"r"},
                    FileCase{"utf16_odd_length", testfiles::Utf16le(u"<r>x</r") + "\x3E", 0, true, u"r=x"},
                    FileCase{"utf16_nul_ends_text", testfiles::Utf16le(std::u16string(u"<r/>\0<s/>", 9)), 0,
                             true, u"r"},
                    FileCase{"empty", "", 0, false, u""}, FileCase{"mark_only", "\xFF\xFE", 0, false, u""},
                    FileCase{"nul_only", std::string(4, '\0'), 0, false, u""}),
    testfiles::CaseName());

TEST(XmlParser, MissingFileFailsWithAnEmptyTree)
{
    CXmlParser parser;
    parser.Parse(u"<old/>");
    EXPECT_FALSE(parser.ParseFile(u"/nonexistent/quarrow/none.xml", 0));
    EXPECT_FALSE(parser.ParseFile(nullptr, 0));
    EXPECT_TRUE(parser.GetRoot()->m_strName.IsEmpty());
}

TEST(XmlParser, FilesOverTheSizeLimitAreRefused)
{
    testfiles::TempDir dir;
    const std::string path = dir.File("big.xml");
    const std::u16string widePath(path.begin(), path.end());
    std::string bytes = "<r/>";
    // The padding blanks bring the file to exactly the limit, which is still accepted; one more
    // octet is refused.
    bytes.resize(wtl::kMaxFileSize, ' ');
    testfiles::WriteAll(path, bytes);
    CXmlParser parser;
    EXPECT_TRUE(parser.ParseFile(widePath.c_str(), 1));
    testfiles::WriteAll(path, bytes + " ");
    EXPECT_FALSE(parser.ParseFile(widePath.c_str(), 1));
}

TEST(XmlParser, SaveFileReportsFailureAndWritesUtf16)
{
    testfiles::TempDir dir;
    CXmlParser parser;
    parser.Parse(u"<r/>");
    const std::string path = dir.File("out.xml");
    const std::u16string widePath(path.begin(), path.end());
    // For writing, 0 means UTF-16 with the mark, while for reading it means detection. The UTF-8
    // file written with 1 gets no mark.
    ASSERT_TRUE(parser.SaveFile(widePath.c_str(), 0));
    EXPECT_EQ(testfiles::ReadAll(path),
              testfiles::Utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r/>\r\n"));
    ASSERT_TRUE(parser.SaveFile(widePath.c_str(), 1));
    EXPECT_EQ(testfiles::ReadAll(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r/>\r\n");
    EXPECT_FALSE(parser.SaveFile(u"/nonexistent/quarrow/out.xml", 0));
}

} // namespace
