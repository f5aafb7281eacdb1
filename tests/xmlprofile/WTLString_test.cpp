// Tests of CWTLString (sharing, copy-on-write, editing, formatting) and CLinkedList.
#include "xmlprofile/LinkedList.h"
#include "xmlprofile/WTLString.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using testfiles::PrintTo;

// Passes the length explicitly instead of stopping at the terminator, so a comparison of the
// result checks GetLength along with the characters.
std::u16string Text(const CWTLString& s)
{
    return std::u16string(s, static_cast<std::size_t>(s.GetLength()));
}

// The casts compare addresses, not text: equal pointers show that no copy was made. Appending to b
// must move b to a block of its own while a and c go on sharing. Replacing in c then has to part c
// from a, although the length stays the same.
TEST(WTLString, CopiesShareOneBlockUntilOneChanges)
{
    CWTLString a(u"settings");
    CWTLString b(a);
    CWTLString c;
    c = b;
    EXPECT_EQ(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b));
    EXPECT_EQ(static_cast<const char16_t*>(a), static_cast<const char16_t*>(c));

    b += u'!';
    EXPECT_EQ(Text(a), u"settings");
    EXPECT_EQ(Text(b), u"settings!");
    EXPECT_EQ(static_cast<const char16_t*>(a), static_cast<const char16_t*>(c));

    c.Replace(u's', u'S');
    EXPECT_EQ(Text(a), u"settings");
    EXPECT_EQ(Text(c), u"SettingS");
}

TEST(WTLString, EmptyStringsShareTheStaticBlock)
{
    CWTLString a;
    CWTLString b(u"");
    CWTLString c(nullptr);
    // A pointer value this small follows the Windows habit of passing a resource number in place
    // of a text. It must give an empty string and never be read as an address.
    CWTLString resource(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(101)));
    EXPECT_EQ(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b));
    EXPECT_EQ(static_cast<const char16_t*>(a), static_cast<const char16_t*>(c));
    EXPECT_TRUE(resource.IsEmpty());
    EXPECT_EQ(a.GetAllocLength(), 0);
    a += u"";
    EXPECT_TRUE(a.IsEmpty());
}

// Find returns positions counted from the start of the text, not from the given start: 'c'
// searched from 3 is found at 5. A start at or past the end gives -1. Mid(4, 10) is cut to the two
// characters left, and Mid(-2, 2) moves the start to 0 but keeps the count of 2.
TEST(WTLString, FindAndMidClampToTheText)
{
    const CWTLString s(u"abcabc");
    EXPECT_EQ(s.Find(u'c'), 2);
    EXPECT_EQ(s.Find(u'c', 3), 5);
    EXPECT_EQ(s.Find(u"bc", 2), 4);
    EXPECT_EQ(s.Find(u"abc", 6), -1);
    EXPECT_EQ(s.Find(u"a", 7), -1);
    EXPECT_EQ(s.Find(u'x'), -1);
    EXPECT_EQ(Text(s.Mid(9)), u"");
    EXPECT_EQ(Text(s.Mid(4, 10)), u"bc");
    EXPECT_EQ(Text(s.Mid(-2, 2)), u"ab");
    EXPECT_EQ(Text(s.Left(20)), u"abcabc");
    EXPECT_EQ(Text(s.Left(-1)), u"");
}

TEST(WTLString, DeleteAndTrim)
{
    CWTLString s(u"0123456789");
    // Delete returns the new length. Only two characters follow position 8, so asking for five
    // leaves 8. A start of -3 is taken as 0 and removes "01", leaving 6; a start past the end
    // changes nothing.
    EXPECT_EQ(s.Delete(8, 5), 8);
    EXPECT_EQ(s.Delete(-3, 2), 6);
    EXPECT_EQ(Text(s), u"234567");
    EXPECT_EQ(s.Delete(10, 1), 6);

    CWTLString blanks(u" \t \r\n ");
    blanks.TrimRight();
    EXPECT_TRUE(blanks.IsEmpty());
    CWTLString both(u"\t key value \n");
    both.TrimLeft();
    both.TrimRight();
    EXPECT_EQ(Text(both), u"key value");
}

struct ReplaceCase
{
    const char* name;
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    const char16_t* expected;
    int count;
};

// A separate fixture is needed for the value-parameterised cases below.
class WTLStringReplace : public testing::TestWithParam<ReplaceCase>
{
};

TEST_P(WTLStringReplace, ReplacesLeftToRightWithoutRescanning)
{
    const ReplaceCase& c = GetParam();
    CWTLString s(c.text);
    // This copy makes the text shared before the replacement. Replace must therefore leave the
    // block alone and work on its own, which the last check confirms.
    const CWTLString before(s);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count);
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(Text(before), c.text); // a shared copy keeps its text
}

// In one_pass the "&" just written joins the following "amp;" to form a new match, which must not
// be replaced again. In overlap the first two letters of "aaa" are used up, so one "a" remains and
// the count is 1. An empty pattern matches nothing.
INSTANTIATE_TEST_SUITE_P(Cases, WTLStringReplace,
                         testing::Values(ReplaceCase{"one_pass", u"&amp;amp;", u"&amp;", u"&", u"&amp;", 1},
                                         ReplaceCase{"grow", u"a<b<c", u"<", u"&lt;", u"a&lt;b&lt;c", 2},
                                         ReplaceCase{"shrink", u"x&quot;y", u"&quot;", u"\"", u"x\"y", 1},
                                         ReplaceCase{"to_empty", u"aXbXc", u"X", u"", u"abc", 2},
                                         ReplaceCase{"whole", u"abc", u"abc", u"", u"", 1},
                                         ReplaceCase{"none", u"abc", u"z", u"y", u"abc", 0},
                                         ReplaceCase{"empty_pattern", u"abc", u"", u"y", u"abc", 0},
                                         ReplaceCase{"overlap", u"aaa", u"aa", u"b", u"ba", 1}),
                         testfiles::CaseName());

// Replacing a character by itself reports 0 although two dots are present; the second call counts
// both.
TEST(WTLString, ReplaceCharacterCountsAndLeavesEqualPairs)
{
    CWTLString s(u"a.b.c");
    EXPECT_EQ(s.Replace(u'.', u'.'), 0);
    EXPECT_EQ(s.Replace(u'.', u'/'), 2);
    EXPECT_EQ(Text(s), u"a/b/c");
}

TEST(WTLString, ConcatenationAndSelfAppend)
{
    CWTLString s(u"ab");
    s += s;
    EXPECT_EQ(Text(s), u"abab");
    // The source lies in the buffer that is being extended. If the append needs a larger block,
    // the old one has to stay until its text is copied. "abab" from position 2 adds "ab".
    s += static_cast<const char16_t*>(s) + 2; // a text inside the string itself
    EXPECT_EQ(Text(s), u"ababab");
    const CWTLString joined = CWTLString(u"key") + u"=value";
    EXPECT_EQ(Text(joined), u"key=value");
}

TEST(WTLString, CompareExactAndIgnoringCase)
{
    const CWTLString s(u"Quarrow");
    EXPECT_EQ(s.Compare(u"Quarrow"), 0);
    EXPECT_NE(s.Compare(u"quarrow"), 0);
    EXPECT_EQ(s.CompareNoCase(u"qUARROW"), 0);
    EXPECT_LT(s.Compare(u"Quarrox"), 0);
    EXPECT_GT(s.CompareNoCase(u"quarro"), 0);
}

// GetBuffer must give s its own block first, or writing through p would change shared as well. The
// 'd' at index 3 overwrites the terminator, so a new one is put at index 4 for ReleaseBuffer to
// find the length 4. With an argument, ReleaseBuffer sets that length instead of searching.
TEST(WTLString, BufferWritingFixesLengthOnRelease)
{
    CWTLString s(u"abc");
    const CWTLString shared(s);
    char16_t* p = s.GetBuffer(10);
    ASSERT_GE(s.GetAllocLength(), 10);
    p[3] = u'd';
    p[4] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(Text(s), u"abcd");
    EXPECT_EQ(Text(shared), u"abc");
    s.GetBuffer(0);
    s.ReleaseBuffer(2);
    EXPECT_EQ(Text(s), u"ab");
    CWTLString empty;
    empty.ReleaseBuffer(5); // the static block is never written
    EXPECT_TRUE(CWTLString().IsEmpty());
}

struct FormatCase
{
    const char* name;
    std::u16string expected;
    std::u16string actual;
};

// Passes its arguments on to FormatV unchecked, so their types must match the format exactly, for
// example a long long for %I64d.
CWTLString Formatted(const char16_t* format, ...)
{
    CWTLString s;
    va_list args;
    va_start(args, format);
    s.FormatV(format, args);
    va_end(args);
    return s;
}

// Here %s takes wide text and %S narrow text, read as UTF-8: the octets C3 A9 become one
// character. In %4.2s the precision first cuts "abc" to "ab", then the width pads it to four. %n
// prints and stores nothing but still uses up its argument, otherwise the %d after it would not
// print 5.
TEST(WTLString, FormatTranslatesTheWideConventions)
{
    int written = 7;
    const FormatCase cases[] = {
        {"decimal", u"port 47808", Text(Formatted(u"port %d", 47808))},
        {"negative", u"-5|  -5|-5  ", Text(Formatted(u"%d|%4d|%-4d", -5, -5, -5))},
        {"unsigned_hex", u"255 ff 0x00FF", Text(Formatted(u"%u %x 0x%04X", 255u, 255u, 255u))},
        {"wide_text", u"[Quarrow]", Text(Formatted(u"[%s]", u"Quarrow"))},
        {"narrow_text", u"[eth0 \u00e9]", Text(Formatted(u"[%S]", "eth0 \xC3\xA9"))},
        {"width_precision", u"  ab|cd  ", Text(Formatted(u"%4.2s|%-4S", u"abc", "cd"))},
        {"star_width", u"   7", Text(Formatted(u"%*d", 4, 7))},
        {"characters", u"xy", Text(Formatted(u"%c%C", u'x', 'y'))},
        {"long_long", u"-9000000000", Text(Formatted(u"%I64d", -9000000000LL))},
        {"percent", u"100%", Text(Formatted(u"%d%%", 100))},
        {"null_text", u"(null)", Text(Formatted(u"%s", static_cast<const char16_t*>(nullptr)))},
        {"n_is_refused", u"ab5", Text(Formatted(u"a%nb%d", &written, 5))},
        {"float", u"2.50", Text(Formatted(u"%.2f", 2.5))},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(written, 7);
    CWTLString s(u"old");
    EXPECT_FALSE(s.Format(nullptr));
}

// Counts its own destruction in a counter owned by the test, which must outlive the item. The
// tests declare the counter first for that reason.
struct Item
{
    explicit Item(int* deletions) : deletions(deletions) {}
    ~Item() { ++*deletions; }
    int* deletions;
};

TEST(LinkedList, RemovingEveryElementLeavesTheSentinel)
{
    int deletions = 0;
    CLinkedList<Item> list;
    EXPECT_TRUE(CLinkedList<Item>::IsEnd(list.GetFirst()));
    for (int i = 0; i < 3; ++i)
        list.AddTail(new Item(&deletions));
    int count = 0;
    for (auto* node = list.GetFirst(); !CLinkedList<Item>::IsEnd(node);
         node = CLinkedList<Item>::GetNext(node))
        ++count;
    EXPECT_EQ(count, 3);
    // RemoveAt deletes the element and returns the node that follows, so the loop has no step of
    // its own; asking the removed node for its successor would use freed memory.
    for (auto* node = list.GetFirst(); !CLinkedList<Item>::IsEnd(node);)
        node = list.RemoveAt(node);
    EXPECT_EQ(deletions, 3);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(CLinkedList<Item>::IsEnd(list.GetFirst()));
    EXPECT_EQ(list.GetFirst(), list.GetLast());
}

TEST(LinkedList, CopiesShareNodesAndTheLastFreesThem)
{
    int deletions = 0;
    auto* list = new CLinkedList<Item>;
    // The element lives on the stack, so a list that deleted its elements on destruction would
    // free memory it must not. The counter is checked before item itself goes out of scope and
    // raises it.
    Item item(&deletions);
    list->AddTail(&item);
    {
        const CLinkedList<Item> copy(*list);
        delete list; // the copy still holds the nodes
        EXPECT_EQ(CLinkedList<Item>::GetAt(copy.GetFirst()), &item);
    }
    EXPECT_EQ(deletions, 0); // the list never deletes elements it did not remove
}

} // namespace
