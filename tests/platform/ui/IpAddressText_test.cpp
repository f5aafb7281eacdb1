// The IP address field's text typed key by key: typing over a selection, moving on
// between fields, and the field's own limits.
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/IpAddressText.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cctype>

namespace
{

// Feeds key strings to the typing model of an address field and compares the text, the caret and
// the number of refused keys at the end. A row gives the start text and selection; its keys then
// go in one at a time, so a later key acts on the state the earlier ones left. Two plain tests
// follow, one for converting between text and four octets, one for the dialog control that takes
// partly typed text.
struct TypingCase
{
    const char* name;
    const char* start;
    int anchor; // -1: the whole text selected, as when the field takes the focus
    int caret;
    const char* keys; // '\b' Backspace, '\x7f' Delete
    const char* expected;
    int expectedCaret;
    int refused; // keys the field refused (the operator hears each)
};

const TypingCase kTyping[] = {
    {"typed over the whole pre-filled address", "255.255.255.255", -1, 0, "127.0.91.5", "127.0.91.5", 10, 0},
    {"a third digit moves on, a dot after it stays", "...", 0, 0, "192.168.1.20", "192.168.1.20", 12, 0},
    {"a dot after a third digit only closes its field", "1.2.3.4", 0, 1, "127.0.95.3", "127.0.95.3", 10, 0},
    {"a dot in an empty field is refused", "...", 0, 0, "..7", "7...", 1, 2},
    {"a dot in the last field is refused", "1.2.3.4", 7, 7, ".", "1.2.3.4", 7, 1},
    {"a blank moves on like a dot", "...", 0, 0, "10 1 2 3", "10.1.2.3", 8, 0},
    {"a number over 255 is refused", "...", 0, 0, "300", "30...", 2, 1},
    {"a refused digit keeps the selection it would replace", "1.2.3.205", 7, 8, "7", "1.2.3.205", 8, 1},
    {"a digit inside a full field is refused", "255.255.255.255", 1, 1, "1", "255.255.255.255", 1, 1},
    {"a full field passes the digit on", "123.2.3.4", 3, 3, "5", "123.5.3.4", 5, 0},
    {"other characters are refused", "...", 0, 0, "1a-/2", "12...", 2, 3},
    {"backspace crosses a dot to the field before", "10.20.30.40", 3, 3, "\b\b5", "15.20.30.40", 2, 0},
    {"a selection loses its digits but keeps its dots", "10.20.30.40", 1, 7, "\x7f", "1..0.40", 1, 0},
    {"delete stops at a dot", "10.20.30.40", 2, 2, "\x7f\x7f", "10.20.30.40", 2, 0},
    {"the last field takes no fourth digit", "1.2.3.255", 9, 9, "7", "1.2.3.255", 9, 1},
};

class IpAddressTyping : public ::testing::TestWithParam<TypingCase>
{
};

TEST_P(IpAddressTyping, GivesTheAddressTyped)
{
    const TypingCase& c = GetParam();
    ui::IpAddressText field(c.start);
    if (c.anchor < 0)
        field.SelectAll();
    else
        field.Select(c.anchor, c.caret);
    int refused = 0;
    for (const char* k = c.keys; *k; ++k)
    {
        // Only Type feeds the refusal count; Backspace and Delete add nothing to it, even where
        // they change no text.
        if (*k == '\b')
            field.Backspace();
        else if (*k == '\x7f')
            field.Delete();
        else
            refused += field.Type(static_cast<unsigned char>(*k)) ? 0 : 1;
    }
    EXPECT_EQ(field.Text(), c.expected);
    EXPECT_EQ(field.Caret(), c.expectedCaret);
    EXPECT_EQ(refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(Keys, IpAddressTyping, ::testing::ValuesIn(kTyping),
                         [](const auto& info)
                         {
                             // GoogleTest wants parameter names that are unique and free of blanks
                             // and punctuation, so two rows must still differ after the
                             // replacement by underscores.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(IpAddressText, ParsesBlankFieldsAndCountsTheFilledOnes)
{
    std::array<uint8_t, 4> o{};
    int filled = -1;
    ASSERT_TRUE(ui::IpAddressText::Parse("127.0..", o, filled));
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(o, (std::array<uint8_t, 4>{127, 0, 0, 0}));
    // In order: too few fields, too many, a value over 255, four digits, a letter and a sign.
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "256...", "1234...", "a...", "1.2.3.-4"})
        EXPECT_FALSE(ui::IpAddressText::Parse(bad, o, filled)) << bad;
    EXPECT_EQ(ui::IpAddressText::Format({127, 0, 91, 5}, 4), "127.0.91.5");
    EXPECT_EQ(ui::IpAddressText::Format({}, 0), "...");
}

TEST(IpAddressText, TheFieldModelTakesWhatIsTypedSoFar)
{
    ui::HeadlessBackend h;
    ui::Dialog dlg{h.GetContext(), "Who Is", {200, 100}};
    auto& ip = dlg.AddControl<ui::IpAddressField>(1041, ui::Rect{});
    ip.SetAddress({255, 255, 255, 255});
    std::array<uint8_t, 4> o{};
    ip.TakeTypedText("127.0..");
    EXPECT_EQ(ip.GetAddress(o), 2);
    EXPECT_EQ(o, (std::array<uint8_t, 4>{127, 0, 0, 0}));
    // A letter in the third field must not raise the count: 127 and 0 remain the two filled
    // fields.
    ip.TakeTypedText("127.0.x.");
    EXPECT_EQ(ip.GetAddress(o), 2);
    ip.TakeTypedText("...");
    EXPECT_TRUE(ip.IsBlank());
}

} // namespace
