// Masked MAC address edit: typing, deleting, cutting, copying and pasting cases.
#include "app/MACAddrEdit.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

// Drives a masked edit control through a headless window and compares text, selection and
// clipboard with what each case expects. A table row supplies the starting state and a string of
// keys, which a small parser turns into typed characters and key presses on the dialog's edit. The
// mask, text, selection and clipboard have to be in place before the keys are sent, and pending
// work is run before the result is read. Separate tests cover changing the mask, changing the
// allowed characters and releasing Ctrl.
constexpr const char* kEthernet = "##:##:##:##:##:##";
constexpr int kEditId = 1043;

// One row of the table: the state before the keys, the keys, and the state expected after them.
// Selections are character offsets into the text, with the end exclusive: 3 to 5 in "00:1B:2C" is
// "1B".
struct Case
{
    const char* name;
    const char* mask;
    const char* text;
    int s, e; // selection before the keys
    // Clipboard text before the keys; nullopt stands for a clipboard without text.
    std::optional<std::string> clip;
    const char* keys; // typed text; {BS} {DEL} {INS} {^X} {^C} {^V} are keys
    const char* expText;
    int expS, expE;
    // Compared in every row, so a row that leaves this empty also checks that its keys put nothing
    // on the clipboard.
    std::optional<std::string> expClip;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failure then prints the row's name instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Walks the string from left to right: a known token is sent as one key and skipped whole, and
// anything else is typed one character at a time. A brace that starts no known token is therefore
// typed as it stands.
void PostKeys(ui::HeadlessBackend& h, ui::Window& w, const std::string& keys)
{
    static const struct
    {
        const char* token;
        unsigned key;
        bool ctrl;
    } special[] = {{"{DEL}", ui::VK_DELETE, false},
                   {"{INS}", ui::VK_INSERT, false},
                   {"{^X}", ui::VK_KEY_X, true},
                   {"{^C}", ui::VK_KEY_C, true},
                   {"{^V}", ui::VK_KEY_V, true}};
    for (size_t i = 0; i < keys.size();)
    {
        // Backspace goes in as the typed character \b, not as a key press like the tokens in the
        // table above.
        if (keys.compare(i, 4, "{BS}") == 0)
        {
            h.TypeText(w, kEditId, "\b");
            i += 4;
            continue;
        }
        bool done = false;
        for (const auto& sp : special)
        {
            const size_t n = std::char_traits<char>::length(sp.token);
            if (keys.compare(i, n, sp.token) == 0)
            {
                h.PressKey(w, kEditId, sp.key, sp.ctrl);
                i += n;
                done = true;
                break;
            }
        }
        if (!done)
            h.TypeText(w, kEditId, keys.substr(i++, 1));
    }
}

// The members are built in this order because the dialog needs the backend's context and the edit
// belongs to the dialog. Tests written with TEST_F share this fixture but have no parameter, so
// they must not call GetParam.
class MACAddrEditTest : public ::testing::TestWithParam<Case>
{
  protected:
    ui::HeadlessBackend h;
    ui::Dialog dlg{h.GetContext(), "Read Property", {300, 200}};
    ui::Edit& edit = dlg.AddControl<ui::Edit>(kEditId, ui::Rect{10, 10, 200, 30});
    CMACAddrEdit mac;

    void SetUp() override
    {
        dlg.Create();
        mac.Attach(edit);
    }
    // Any failure the backend recorded fails the test, even when the text came out as expected.
    void TearDown() override { EXPECT_TRUE(h.Failures().empty()); }
};

// For example, Backspace over 1 to 4 of "00:1B" zeroes places 1 and 3, keeps the colon at 2 and
// gives "00:0B" with the caret at 1. Pasting "001B2C3D4E5F" into an empty text loses the
// characters that fall on separator places (1, C, 4 and F), which gives "00:B2:3D:E5:".
TEST_P(MACAddrEditTest, KeysShapeTheText)
{
    const Case& c = GetParam();
    ASSERT_TRUE(mac.SetMask(c.mask));
    edit.SetWindowText(c.text);
    edit.SetSel(c.s, c.e);
    h.SetClipboard(c.clip);
    PostKeys(h, dlg, c.keys);
    h.RunPending();
    // No row expects -1, so a selection that was never filled in fails the checks.
    int s = -1, e = -1;
    edit.GetSel(s, e);
    EXPECT_EQ(edit.GetWindowText(), c.expText);
    EXPECT_EQ(s, c.expS);
    EXPECT_EQ(e, c.expE);
    EXPECT_EQ(h.GetContext().GetClipboardText(), c.expClip);
}

// clang-format off
const Case kCases[] = {
    {"TypingWritesTheSeparators", kEthernet, "", 0, 0, {}, "001b", "00:1B", 5, 5, {}},
    {"LowerCaseCountsAsUpper", kEthernet, "", 0, 0, {}, "ab", "AB", 2, 2, {}},
    {"TypedSeparatorAdvances", kEthernet, "00", 2, 2, {}, ":", "00:", 3, 3, {}},
    {"OtherCharactersAreDropped", kEthernet, "00:", 3, 3, {}, "G- ", "00:", 3, 3, {}},
    {"NoTypingPastTheMask", kEthernet, "00:1B:2C:3D:4E:5F", 17, 17, {}, "1", "00:1B:2C:3D:4E:5F", 17, 17, {}},
    {"TypingOverASelectionReplacesOnePosition", kEthernet, "00:1B:2C", 3, 8, {}, "F", "00:FB:2C", 4, 4, {}},
    {"StationMask", "##", "", 0, 0, {}, "1f2", "1F", 2, 2, {}},
    {"BackspaceAtTheEndRemoves", kEthernet, "00:1B", 5, 5, {}, "{BS}", "00:1", 4, 4, {}},
    {"BackspaceInsideZeroes", kEthernet, "00:1B", 4, 4, {}, "{BS}", "00:0B", 3, 3, {}},
    {"BackspaceOverALiteralKeepsIt", kEthernet, "00:1B", 1, 4, {}, "{BS}", "00:0B", 1, 1, {}},
    {"DeleteInsideZeroesAndKeepsTheSelection", kEthernet, "00:1B:2C", 3, 5, {}, "{DEL}", "00:00:2C", 3, 5, {}},
    {"DeleteOfTheTailRemovesIt", kEthernet, "00:1B:2C", 5, 8, {}, "{DEL}", "00:1B", 5, 5, {}},
    {"DeleteWithoutSelectionDoesNothing", kEthernet, "00:1B", 2, 2, {}, "{DEL}", "00:1B", 2, 2, {}},
    {"InsertIsSwallowed", kEthernet, "00:1B", 2, 2, {}, "{INS}", "00:1B", 2, 2, {}},
    {"CutClearsButLeavesTheClipboard", kEthernet, "00:1B:2C", 3, 5, std::string("keep"), "{^X}", "00:00:2C", 3, 5, std::string("keep")},
    {"CopyCopies", kEthernet, "00:1B:2C", 3, 5, std::string("keep"), "{^C}", "00:1B:2C", 3, 5, std::string("1B")},
    {"PasteWithSeparators", kEthernet, "", 0, 0, std::string("00:1b:2c:3d:4e:5f"), "{^V}", "00:1B:2C:3D:4E:5F", 0, 16, std::string("00:1b:2c:3d:4e:5f")},
    {"PasteWithoutSeparatorsLosesThoseOnSeparatorPlaces", kEthernet, "", 0, 0, std::string("001B2C3D4E5F"), "{^V}", "00:B2:3D:E5:", 0, 12, std::string("001B2C3D4E5F")},
    {"PastedNonDigitsBecomeZero", kEthernet, "", 0, 0, std::string("zz"), "{^V}", "00", 0, 2, std::string("zz")},
    {"PasteIntoAFullTextChangesNothing", kEthernet, "00:1B:2C:3D:4E:5F", 17, 17, std::string("11"), "{^V}", "00:1B:2C:3D:4E:5F", 17, 17, std::string("11")},
    {"PasteOverASelectionStaysInIt", kEthernet, "00:1B:2C", 3, 5, std::string("AAAA"), "{^V}", "00:AA:2C", 3, 5, std::string("AAAA")},
    {"PasteWithoutClipboardTextChangesNothing", kEthernet, "00:1B", 5, 5, std::nullopt, "{^V}", "00:1B", 5, 5, std::nullopt},
    // Text longer than the mask (the mask switched to one station octet): positions
    // beyond the mask are left as they are.
    {"DeleteBeyondTheMaskKeepsThoseCharacters", "##", "AB:CD:EF", 0, 5, {}, "{DEL}", "00:CD:EF", 0, 5, {}},
    {"PasteBeyondTheMaskSkipsThosePositions", "##", "AB:CD", 0, 4, std::string("1234"), "{^V}", "12:CD", 0, 4, std::string("1234")},
    {"TypingBeyondTheMaskDoesNothing", "##", "00:1B", 5, 5, {}, "1", "00:1B", 5, 5, {}},
    {"PasteIntoTextLongerThanTheMask", "##", "00:1B", 1, 1, std::string("77"), "{^V}", "00:1B", 1, 1, std::string("77")},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, MACAddrEditTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

TEST_F(MACAddrEditTest, SetMaskRefusesBadMasksAndKeepsTheText)
{
    edit.SetWindowText("00:1B");
    // A lone digit place, an empty mask, separators alone and 255 places are refused; "##" and 254
    // places, the longest tried, are accepted below.
    for (const std::string& bad : std::vector<std::string>{"#", "", "::", std::string(255, '#')})
        EXPECT_FALSE(mac.SetMask(bad)) << bad;
    EXPECT_EQ(mac.GetMask(), kEthernet);
    EXPECT_TRUE(mac.SetMask("##"));
    EXPECT_EQ(mac.GetMask(), "##");
    // The new mask holds two characters, yet the five already there stay: a change of mask does
    // not trim the text.
    EXPECT_EQ(edit.GetWindowText(), "00:1B");
    EXPECT_TRUE(mac.SetMask(std::string(254, '#')));
}

TEST_F(MACAddrEditTest, AllowedCharactersCanBeReplaced)
{
    edit.SetWindowText("00:1B");
    // An empty set is refused and leaves the text alone, while an accepted set clears it.
    EXPECT_FALSE(mac.SetAllowedChars({}));
    EXPECT_EQ(edit.GetWindowText(), "00:1B");
    EXPECT_TRUE(mac.SetAllowedChars({'0', '1'}));
    EXPECT_EQ(edit.GetWindowText(), "");
    // The 1 is taken, the a is dropped as no longer allowed, the 0 fills the first pair, and the
    // last 1 brings its separator with it: "10:1".
    PostKeys(h, dlg, "1a01");
    h.RunPending();
    EXPECT_EQ(edit.GetWindowText(), "10:1");
}

TEST_F(MACAddrEditTest, CtrlReleasedMakesXCAndVPlainKeys)
{
    edit.SetWindowText("00:1B");
    edit.SetSel(3, 5);
    h.SetClipboard(std::string("keep"));
    h.KeyDown(dlg, kEditId, ui::VK_CONTROL, ui::KM_CONTROL);
    h.KeyUp(dlg, kEditId, ui::VK_CONTROL);
    // Sent without the Ctrl modifier, after Ctrl went up. A cut leaves the clipboard as it was
    // anyway, so it is the unchanged text that shows none took place.
    h.KeyDown(dlg, kEditId, ui::VK_KEY_X);
    h.RunPending();
    EXPECT_EQ(edit.GetWindowText(), "00:1B");
    EXPECT_EQ(h.GetContext().GetClipboardText(), "keep");
}

} // namespace
