// Tests of CXmlProfile: the file layout byte for byte, loading rules, key operations and safe saving.
#include "xmlprofile/XmlProfile.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using testfiles::PrintTo;

using testfiles::ReadAll;
using testfiles::Utf16le;
using testfiles::WriteAll;

std::u16string Text(const CWTLString& s)
{
    return std::u16string(s, static_cast<std::size_t>(s.GetLength()));
}

// Widens char by char, which gives the right text for ASCII paths only.
std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

// A profile file as the store writes it: UTF-16LE after FF FE, CR LF, TABs,
// a read-only section and key, escaped and non-ASCII texts.
const std::u16string kProfileText =
    u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
    u"<profile>\r\n"
    u"\t<section name=\"Quarrow\">\r\n"
    u"\t\t<key name=\"bacnet_port\" value=\"47808\"/>\r\n"
    u"\t\t<key name=\"csSelectedDeviceName\" value=\"caf\u00e9 \U0001F600\"/>\r\n"
    u"\t\t<key name=\"a&amp;b\" value=\"&lt;&quot;x&quot;&gt;\"/>\r\n"
    u"\t\t<key name=\"locked\" value=\"1\" readonly=\"1\"/>\r\n"
    u"\t</section>\r\n"
    u"\t<section name=\"Other\" readonly=\"1\">\r\n"
    u"\t\t<key name=\"k\" value=\"v\"/>\r\n"
    u"\t</section>\r\n"
    u"</profile>\r\n";

// The test framework builds a new fixture for every test, so each starts with its own directory
// and an empty profile.
class XmlProfileFile : public testing::Test
{
  protected:
    // Returns a temporary: its c_str() may be passed straight into a call, as the tests do, but
    // must not be kept beyond that statement.
    std::u16string PathOf(const char* name) const { return Wide(dir.File(name)); }
    std::string Bytes(const char* name) const { return ReadAll(dir.File(name)); }
    void Write(const char* name, std::string_view bytes) const { WriteAll(dir.File(name), bytes); }

    testfiles::TempDir dir;
    CXmlProfile profile;
};

// The round trip can be exact because the text has the layout Save produces, with no key that has
// an empty name or value, which loading would drop. Encoding 0 detects UTF-16 on Load and writes
// UTF-16 on Save.
TEST_F(XmlProfileFile, LoadThenSaveKeepsTheFileByteForByte)
{
    Write("in.xml", Utf16le(kProfileText));
    ASSERT_TRUE(profile.Load(PathOf("in.xml").c_str(), 0));
    EXPECT_FALSE(profile.IsModified());
    ASSERT_EQ(profile.Save(PathOf("out.xml").c_str(), 0), 1);
    EXPECT_EQ(Bytes("out.xml"), Bytes("in.xml"));
}

TEST_F(XmlProfileFile, LoadReadsUnescapedValuesAndFlags)
{
    Write("in.xml", Utf16le(kProfileText));
    ASSERT_TRUE(profile.Load(PathOf("in.xml").c_str(), 0));
    // Section and key names are found without regard to case, while the value comes back exactly
    // as stored, including the surrogate pair beyond the 16-bit range.
    EXPECT_EQ(Text(profile.GetProfileString(u"quarrow", u"CSSELECTEDDEVICENAME", u"")),
              u"caf\u00e9 \U0001F600");
    EXPECT_EQ(Text(profile.GetProfileString(u"Quarrow", u"a&b", u"")), u"<\"x\">");
    EXPECT_EQ(profile.GetProfileInt(u"Quarrow", u"bacnet_port", 0), 47808);
    EXPECT_EQ(Text(profile.GetProfileString(u"Quarrow", u"missing", u"dflt")), u"dflt");
    // A null key with a null default must still give an empty text and not fail.
    EXPECT_EQ(Text(profile.GetProfileString(u"Quarrow", nullptr, nullptr)), u"");
    EXPECT_TRUE(CXmlProfile::GetKeyReadOnly(profile.FindKey(u"Quarrow", u"locked")));
    EXPECT_TRUE(CXmlProfile::GetSectionReadOnly(profile.FindSection(u"other")));
    EXPECT_EQ(profile.GetSectionCount(), 2);
    EXPECT_EQ(profile.GetKeyCount(u"Quarrow"), 4);
    EXPECT_TRUE(profile.Validate());

    // Read-only keys and sections refuse every change.
    EXPECT_FALSE(profile.WriteProfileString(u"Quarrow", u"locked", u"0"));
    // The read-only flag of a section covers its existing keys and also the adding of new ones,
    // although k itself carries no flag.
    EXPECT_FALSE(profile.WriteProfileString(u"Other", u"k", u"w"));
    EXPECT_FALSE(profile.WriteProfileString(u"Other", u"new", u"w"));
    // A refused write must not mark the profile as modified, or Close(true) would rewrite a file
    // nobody changed.
    EXPECT_FALSE(profile.IsModified());
}

TEST_F(XmlProfileFile, SavesTheLayoutInBothEncodings)
{
    profile.WriteProfileString(u"Quarrow", u"b", u"x&y");
    profile.WriteProfileString(u"Quarrow", u"", u"unnamed keys are not written");
    // Written and then deleted, the key leaves its section without keys, and such a section does
    // not appear in the file.
    profile.WriteProfileString(u"Empty", u"gone", u"1");
    profile.WriteProfileString(u"Empty", u"gone", nullptr);
    // The key joins the section written before as Quarrow, which keeps its first spelling and gets
    // b before a, in the order of writing.
    profile.WriteProfileString(u"quarrow", u"a", u""); // same section, another case
    ASSERT_EQ(profile.Save(PathOf("u16.xml").c_str(), 2), 1);
    ASSERT_EQ(profile.Save(PathOf("ansi.xml").c_str(), 1), 1);
    const std::u16string body = u"<profile>\r\n"
                                u"\t<section name=\"Quarrow\">\r\n"
                                u"\t\t<key name=\"b\" value=\"x&amp;y\"/>\r\n"
                                u"\t\t<key name=\"a\" value=\"\"/>\r\n"
                                u"\t</section>\r\n"
                                u"</profile>\r\n";
    EXPECT_EQ(Bytes("u16.xml"), Utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + body));
    // The body is pure ASCII, so narrowing it unit by unit gives the same octets as UTF-8.
    EXPECT_EQ(Bytes("ansi.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + std::string(body.begin(), body.end()));

    // The key with an empty value is gone after the next load.
    ASSERT_TRUE(profile.Load(PathOf("ansi.xml").c_str(), 0));
    EXPECT_FALSE(profile.KeyExists(u"Quarrow", u"a"));
    EXPECT_EQ(Text(profile.GetProfileString(u"Quarrow", u"b", u"")), u"x&y");
    // Still 0, the value passed to Load, although the file just read is UTF-8 and the last Save
    // used 1.
    EXPECT_EQ(profile.GetEncoding(), 0);
}

// Each text serves as key name and as value, so both attributes go through escaping and back. The
// fourth text already looks escaped: it survives only if its ampersand is escaped again on writing
// and unescaped once on reading.
TEST_F(XmlProfileFile, EscapedTextsComeBackUnchanged)
{
    const char16_t* const texts[] = {u"&", u"<tag>", u"\"quoted\"", u"&amp;lt;", u"a > b & c < d \"e\""};
    for (const char16_t* text : texts)
        profile.WriteProfileString(u"S", text, text);
    ASSERT_EQ(profile.Save(PathOf("p.xml").c_str(), 0), 1);
    CXmlProfile loaded;
    ASSERT_TRUE(loaded.Load(PathOf("p.xml").c_str(), 0));
    // No text equals the default, so a lost key cannot pass as a match.
    for (const char16_t* text : texts)
        EXPECT_EQ(Text(loaded.GetProfileString(u"S", text, u"-")), text);
}

struct LoadCase
{
    const char* name;
    std::string bytes;
    int encoding;
    // What Load returns. False does not mean that nothing was loaded: a repeated section gives
    // false but keeps the sections before it.
    bool result;
    const char16_t* sections; // "name:key=value,...;" for every section, in order
};

// Flattens a profile into one text, so a single comparison covers names, values and order.
// GetSectionNames and GetSectionKeys return a count and hand over an array that the unique_ptr
// frees; the keys are then looked up by the section name just read.
std::u16string Describe(const CXmlProfile& profile)
{
    std::u16string out;
    std::unique_ptr<SSection[]> sections;
    const int count = profile.GetSectionNames(&sections);
    for (int i = 0; i < count; ++i)
    {
        out += Text(sections[static_cast<std::size_t>(i)].name) + u":";
        std::unique_ptr<SKey[]> keys;
        const int n = profile.GetSectionKeys(sections[static_cast<std::size_t>(i)].name, &keys);
        for (int k = 0; k < n; ++k)
            out += (k ? u"," : u"") + Text(keys[static_cast<std::size_t>(k)].name) + u"=" +
                   Text(keys[static_cast<std::size_t>(k)].value);
        out += u";";
    }
    return out;
}

// Builds the octets of a UTF-16 file, mark and declaration included, around the given elements.
std::string Doc(std::u16string_view body)
{
    return Utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + std::u16string(body));
}

class XmlProfileLoad : public testing::TestWithParam<LoadCase>
{
};

TEST_P(XmlProfileLoad, LoadsWhatItCan)
{
    testfiles::TempDir dir;
    WriteAll(dir.File("in.xml"), GetParam().bytes);
    CXmlProfile profile;
    // The Stale section is there to be discarded: no row expects it, so Load must empty the
    // profile first, on failure as well.
    profile.WriteProfileString(u"Stale", u"k", u"v");
    EXPECT_EQ(profile.Load(Wide(dir.File("in.xml")).c_str(), GetParam().encoding), GetParam().result);
    EXPECT_EQ(Describe(profile), GetParam().sections);
    EXPECT_FALSE(profile.IsModified());
}

// A section repeated in another case ends loading, so Later is not read. In
// dropped_keys_and_elements e has no value, KEY and Section differ in case from the element names
// looked for, A repeats a and loses to the earlier key, and the last section has no name; one key
// remains. A section left without keys is not entered, so a second one of that name is no repeat.
// Without its mark, utf16_read_as_ansi has a NUL as second octet: the text is not empty, hence
// true, but holds no profile. A NUL in first place leaves no text, hence false.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlProfileLoad,
    testing::Values(
        LoadCase{"repeated_section_stops_loading",
                 Doc(u"<profile><section name=\"Quarrow\"><key name=\"a\" value=\"1\"/></section>"
                     u"<section name=\"quarrow\"><key name=\"b\" value=\"2\"/></section>"
                     u"<section name=\"Later\"><key name=\"c\" value=\"3\"/></section></profile>"),
                 0, false, u"Quarrow:a=1;"},
        LoadCase{"root_of_another_case",
                 Doc(u"<Profile><section name=\"Q\"><key name=\"a\" value=\"1\"/></section>"
                     u"</Profile>"),
                 0, true, u""},
        LoadCase{
            "dropped_keys_and_elements",
            Doc(u"<profile><section name=\"Q\"><key name=\"\" value=\"1\"/><key name=\"e\" value=\"\"/>"
                u"<key name=\"a\" value=\"1\"/><KEY name=\"b\" value=\"2\"/><key name=\"A\" value=\"3\"/>"
                u"</section><Section name=\"R\"><key name=\"x\" value=\"1\"/></Section>"
                u"<section><key name=\"y\" value=\"1\"/></section></profile>"),
            0, true, u"Q:a=1;"},
        LoadCase{"section_without_kept_keys_is_no_repeat",
                 Doc(u"<profile><section name=\"Q\"><key name=\"e\" value=\"\"/></section>"
                     u"<section name=\"Q\"><key name=\"a\" value=\"1\"/></section></profile>"),
                 0, true, u"Q:a=1;"},
        LoadCase{"ansi_file",
                 "<profile><section name=\"Q\"><key name=\"a\" value=\"\xC3\xA9\"/></section></profile>", 0,
                 true, u"Q:a=\u00e9;"},
        LoadCase{"ansi_forced_loses_the_mark",
                 "\xFF\xFE<profile><section name=\"Q\"><key name=\"a\" value=\"1\"/></section></profile>", 1,
                 true, u"Q:a=1;"},
        LoadCase{"utf16_read_as_ansi", Doc(u"<profile><section name=\"Q\"></section></profile>").substr(2), 1,
                 true, u""},
        LoadCase{"truncated",
                 Doc(u"<profile><section name=\"Q\"><key name=\"a\" value=\"1\"/><key name=\"b\" val"), 0,
                 true, u"Q:a=1;"},
        LoadCase{"nul_first", std::string("\0<profile>", 10), 0, false, u""},
        LoadCase{"garbage", std::string("\x01<<>>\"\"=&&;\xFF<profile\0rest", 23), 0, true, u""},
        LoadCase{"empty_file", "", 0, false, u""}),
    testfiles::CaseName());

TEST_F(XmlProfileFile, MissingFileGivesAnEmptyProfile)
{
    profile.WriteProfileString(u"S", u"k", u"v");
    EXPECT_FALSE(profile.Load(PathOf("none.xml").c_str(), 0));
    EXPECT_EQ(profile.GetSectionCount(), 0);
    EXPECT_FALSE(profile.IsModified());
    EXPECT_EQ(profile.GetEncoding(), 0);
}

// A null value means two things here: it deletes an existing key and returns false, but creates an
// absent key with an empty value and returns true. So false does not by itself mean that nothing
// happened.
TEST_F(XmlProfileFile, WriteProfileStringNullArguments)
{
    EXPECT_TRUE(profile.WriteProfileString(u"S", u"k", u"v"));
    EXPECT_FALSE(profile.WriteProfileString(u"S", u"k", nullptr)); // deletes the key
    EXPECT_FALSE(profile.KeyExists(u"S", u"k"));
    EXPECT_TRUE(profile.WriteProfileString(u"S", u"new", nullptr)); // creates it empty
    EXPECT_EQ(Text(profile.GetProfileString(u"S", u"new", u"-")), u"");
    // A null key deletes the whole section, found regardless of case, and the value v is ignored.
    EXPECT_FALSE(profile.WriteProfileString(u"s", nullptr, u"v")); // deletes the section
    EXPECT_FALSE(profile.SectionExists(u"S"));
    // Without a section name there is nowhere to put the key, so an empty or null one is refused.
    EXPECT_FALSE(profile.WriteProfileString(u"", u"k", u"v"));
    EXPECT_FALSE(profile.WriteProfileString(nullptr, u"k", u"v"));
}

TEST_F(XmlProfileFile, SectionWithAllKeysDeletedWritesNothing)
{
    profile.WriteProfileString(u"S", u"a", u"1");
    profile.WriteProfileString(u"S", u"a", nullptr);
    ASSERT_EQ(profile.Save(PathOf("p.xml").c_str(), 0), 1);
    EXPECT_EQ(Bytes("p.xml"),
              Utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<profile>\r\n</profile>\r\n"));
}

TEST_F(XmlProfileFile, FailedSaveLeavesTheTargetAndReportsZero)
{
    profile.WriteProfileString(u"S", u"a", u"1");
    EXPECT_EQ(profile.Save(u"", 0), 0);
    EXPECT_EQ(profile.Save(PathOf("missing/p.xml").c_str(), 0), 0);
    std::filesystem::create_directory(dir.File("busy.xml")); // cannot be replaced by a file
    EXPECT_EQ(profile.Save(PathOf("busy.xml").c_str(), 0), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("busy.xml")));
    // A failed Save keeps the modified mark, so the changes still count as unsaved and can be
    // saved elsewhere.
    EXPECT_TRUE(profile.IsModified());
    // One entry is expected, the directory busy.xml: the failed saves may neither leave a
    // temporary file nor create the folder called missing.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1); // no temporary file left behind
}

TEST_F(XmlProfileFile, SaveReplacesTheFileAndKeepsItsPermissions)
{
    Write("p.xml", "old");
    // Mode 0640 lets the owner read and write and the group read. A file put in place of the old
    // one would have default permissions unless Save carries these over.
    std::filesystem::permissions(dir.File("p.xml"), std::filesystem::perms(0640));
    profile.WriteProfileString(u"S", u"a", u"1");
    ASSERT_EQ(profile.Save(PathOf("p.xml").c_str(), 0), 1);
    EXPECT_NE(Bytes("p.xml"), "old");
    EXPECT_EQ(std::filesystem::status(dir.File("p.xml")).permissions(), std::filesystem::perms(0640));
}

TEST_F(XmlProfileFile, CloseSavesOnlyAModifiedProfileToItsFile)
{
    Write("in.xml", Utf16le(kProfileText));
    ASSERT_TRUE(profile.Load(PathOf("in.xml").c_str(), 0));
    // The outside change makes a write visible: had Close(true) saved the unmodified profile, this
    // text would be gone.
    Write("in.xml", "changed outside");
    profile.Close(true);
    EXPECT_EQ(Bytes("in.xml"), "changed outside");
    profile.WriteProfileString(u"Quarrow", u"bacnet_port", u"47809");
    // Close(false) writes nothing but also keeps the change, the modified mark and the file path,
    // because the Close(true) after it still saves port 47809 to in.xml.
    profile.Close(false);
    EXPECT_EQ(Bytes("in.xml"), "changed outside");
    profile.Close(true);
    CXmlProfile reread;
    ASSERT_TRUE(reread.Load(PathOf("in.xml").c_str(), 0));
    EXPECT_EQ(reread.GetProfileInt(u"Quarrow", u"bacnet_port", 0), 47809);
}

TEST(XmlProfile, NumbersAndOctetStrings)
{
    CXmlProfile profile;
    EXPECT_TRUE(profile.WriteProfileInt(u"S", u"n", -42));
    EXPECT_EQ(Text(profile.GetProfileString(u"S", u"n", u"")), u"-42");
    EXPECT_EQ(profile.GetProfileInt(u"S", u"n", 0), -42);
    EXPECT_EQ(profile.GetProfileInt(u"S", u"missing", 7), 7);
    EXPECT_FALSE(profile.WriteProfileInt(nullptr, u"n", 1));

    const uint8_t octets[] = {0x00, 0x1F, 0xA5};
    ASSERT_TRUE(profile.WriteProfileBinary(u"S", u"b", octets, 3));
    // Each octet becomes two letters from A for 0 to P for 15, the low half first: 0x1F gives P
    // for 15 and B for 1, and 0xA5 gives F for 5 and K for 10.
    EXPECT_EQ(Text(profile.GetProfileString(u"S", u"b", u"")), u"AAPBFK");
    // Seven letters make three pairs, and the Z left over is dropped instead of making the read
    // fail.
    profile.WriteProfileString(u"S", u"b", u"AAPBFKZ"); // a last odd character is ignored
    std::unique_ptr<uint8_t[]> data;
    uint32_t bytes = 0;
    ASSERT_TRUE(profile.GetProfileBinary(u"S", u"b", &data, &bytes));
    ASSERT_EQ(bytes, 3u);
    EXPECT_EQ(std::vector<uint8_t>(data.get(), data.get() + 3), std::vector<uint8_t>(octets, octets + 3));
    // On failure both outputs are reset, so the array and the length from the read before do not
    // linger.
    EXPECT_FALSE(profile.GetProfileBinary(u"S", u"missing", &data, &bytes));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(bytes, 0u);
    // A length of zero is refused, even with a valid pointer.
    EXPECT_FALSE(profile.WriteProfileBinary(u"S", u"b", octets, 0));
}

TEST_F(XmlProfileFile, IniExportAndImport)
{
    profile.WriteProfileString(u"One", u"a", u"1");
    profile.WriteProfileString(u"One", u"skipped", u"");
    profile.WriteProfileString(u"Two", u"b", u"x=y");
    ASSERT_EQ(profile.ExportIni(PathOf("p.ini").c_str(), 1), 1);
    // The key with the empty value is left out, and the blank line stands between sections but not
    // after the last one. On import b=x=y splits at the first equals sign, so the value is x=y.
    EXPECT_EQ(Bytes("p.ini"), "[One]\r\na=1\r\n\r\n[Two]\r\nb=x=y\r\n");
    CXmlProfile imported;
    ASSERT_TRUE(imported.ImportIni(PathOf("p.ini").c_str(), 0));
    EXPECT_EQ(Describe(imported), u"One:a=1;Two:b=x=y;");
    EXPECT_EQ(CXmlProfile::GetFileSize(PathOf("p.ini").c_str()), Bytes("p.ini").size());
    // Zero stands for a missing file too, so the result alone does not tell it from an empty one.
    EXPECT_EQ(CXmlProfile::GetFileSize(PathOf("none.ini").c_str()), 0u);
}

} // namespace
