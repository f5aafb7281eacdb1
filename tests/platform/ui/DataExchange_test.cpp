// Dialog data exchange: number edits refuse what is not an unsigned number, IP address
// fields an address typed in part; other controls round-trip.
#include "platform/ui/DataExchange.h"
#include "platform/ui/HeadlessBackend.h"

#include <gtest/gtest.h>

namespace
{

// Checks the functions that carry values between a dialog's controls and variables. Their bool
// argument gives the direction: true reads the control into the variable, false writes the
// variable to the control. A refused read has to return false, show its prompt and leave the
// variable as it was. The tests script a prompt just before a read that should be refused, and
// TearDown then reports both prompts nobody expected and expected ones that did not come. The
// dialog is never created here; the exchange works on the control models alone.
class DataExchangeTest : public ::testing::Test
{
  protected:
    ui::HeadlessBackend h;
    ui::Dialog dlg{h.GetContext(), "Who Is", {300, 200}};
    // Must follow dlg, whose control it refers to.
    ui::Edit& number = dlg.AddControl<ui::Edit>(1008, ui::Rect{});

    void TearDown() override
    {
        EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
        EXPECT_TRUE(h.ScriptDone());
    }
};

TEST_F(DataExchangeTest, UnsignedNumbers)
{
    // The limits are those of 32 bits: 4294967295 is accepted and one more is refused. Spaces
    // around a number are ignored, but a space inside, a sign, a hex prefix or no digits at all
    // are refused.
    const struct
    {
        const char* text;
        bool ok;
        uint32_t value;
    } rows[] = {{"42", true, 42},  {" 7 ", true, 7},   {"4294967295", true, 4294967295u},
                {"", false, 0},    {"-1", false, 0},   {"4294967296", false, 0},
                {"12a", false, 0}, {"0x10", false, 0}, {"1 2", false, 0}};
    for (const auto& row : rows)
    {
        // 99 occurs in no row, so finding it afterwards shows that a refused text wrote nothing.
        uint32_t value = 99;
        number.SetWindowText(row.text);
        if (!row.ok)
            h.ExpectMessageBox(ui::kUnsignedPrompt, ui::IDOK);
        EXPECT_EQ(ui::DDX_Unsigned(dlg, true, 1008, value), row.ok) << row.text;
        EXPECT_EQ(value, row.ok ? row.value : 99u) << row.text;
    }
    uint32_t out = 4194303;
    EXPECT_TRUE(ui::DDX_Unsigned(dlg, false, 1008, out));
    EXPECT_EQ(number.GetWindowText(), "4194303");
}

TEST_F(DataExchangeTest, AnAddressTypedInPartIsRefusedWhileTheOperatorCanFinishIt)
{
    auto& field = dlg.AddControl<ui::IpAddressField>(1041, ui::Rect{});
    const struct
    {
        const char* typed;
        bool enabled;
        bool ok;
        std::array<uint8_t, 4> value;
    } rows[] = {{"127.0.94.5", true, true, {127, 0, 94, 5}}, {"...", true, true, {0, 0, 0, 0}},
                {"127.0.94.", true, false, {9, 9, 9, 9}},    {"127..94.5", true, false, {9, 9, 9, 9}},
                {".0..", true, false, {9, 9, 9, 9}},         {"127.0.94.", false, true, {127, 0, 94, 0}}};
    for (const auto& row : rows)
    {
        // Unlike SetFromText, this takes an address with parts missing, which the test needs to
        // set up.
        field.TakeTypedText(row.typed);
        field.EnableWindow(row.enabled);
        std::array<uint8_t, 4> value{9, 9, 9, 9};
        if (!row.ok)
            h.ExpectMessageBox(ui::kIpAddressPrompt, ui::IDOK);
        EXPECT_EQ(ui::DDX_IPAddress(dlg, true, 1041, value), row.ok) << row.typed;
        EXPECT_EQ(value, row.value) << row.typed;
    }
}

TEST_F(DataExchangeTest, ControlsRoundTripAndMissingOnesFail)
{
    dlg.AddControl<ui::CheckBox>(1088, ui::Rect{}, "Broadcast");
    dlg.AddControl<ui::RadioGroup>(1006,
                                   std::vector<ui::RadioGroup::Option>{{1006, "a", {}}, {1007, "b", {}}});
    auto& combo = dlg.AddControl<ui::ComboBox>(1040, ui::Rect{});
    // The combo needs two rows before index 1 can be selected in it.
    combo.AddString("BACnet IP");
    combo.AddString("BACnet MSTP");
    dlg.AddControl<ui::IpAddressField>(1041, ui::Rect{});

    int check = 1, radio = 1, index = 1;
    std::array<uint8_t, 4> ip{255, 255, 255, 255};
    std::string text = "12";
    EXPECT_TRUE(ui::DDX_Check(dlg, false, 1088, check));
    EXPECT_TRUE(ui::DDX_Radio(dlg, false, 1006, radio));
    EXPECT_TRUE(ui::DDX_CBIndex(dlg, false, 1040, index));
    EXPECT_TRUE(ui::DDX_IPAddress(dlg, false, 1041, ip));
    EXPECT_TRUE(ui::DDX_Text(dlg, false, 1008, text));
    // The variables are spoiled between writing and reading, so the values checked below can only
    // have come from the controls.
    check = radio = index = -5;
    ip = {};
    text.clear();
    EXPECT_TRUE(ui::DDX_Check(dlg, true, 1088, check));
    EXPECT_TRUE(ui::DDX_Radio(dlg, true, 1006, radio));
    EXPECT_TRUE(ui::DDX_CBIndex(dlg, true, 1040, index));
    EXPECT_TRUE(ui::DDX_IPAddress(dlg, true, 1041, ip));
    EXPECT_TRUE(ui::DDX_Text(dlg, true, 1008, text));
    EXPECT_EQ(check, 1);
    EXPECT_EQ(radio, 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ip, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(text, "12");

    EXPECT_TRUE(dlg.UpdateData(true));
    // The id exists but the control has the wrong type. This and the unknown id below just return
    // false: a prompt would be recorded as a failure and caught in TearDown.
    EXPECT_FALSE(ui::DDX_Check(dlg, true, 1008, check)); // an edit is no check box
    EXPECT_FALSE(ui::DDX_Text(dlg, true, 4242, text));
}

} // namespace
