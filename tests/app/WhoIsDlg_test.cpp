// Who-Is dialog: filled from its request, the broadcast and "All" options, range messages, Send and Cancel.
#include "app/dialogs/WhoIsDlg.h"
#include "platform/ui/HeadlessBackend.h"
#include "tests/app/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using Ip = std::array<uint8_t, 4>;

// The dialog is a fixture member, so one object serves each Run call inside a test and keeps its
// request between them. Google Test builds a new fixture for each TEST_F, so nothing carries over
// from one test to the next.
class WhoIsDlgTest : public dialogtest::DialogTest
{
  protected:
    CWhoIsDlg dlg{h.GetContext()};

    // This one-argument Run hides the base class's Run, so the call has to be qualified. The
    // result is the code the dialog ended with, which the tests compare with IDOK or IDCANCEL.
    int Run(const std::function<void(ui::Dialog&)>& op) { return DialogTest::Run(dlg, op); }
    static Ip Address(ui::Dialog& d)
    {
        // Zeroed first, because GetAddress hands the octets back through its argument and the
        // result must be defined in any case.
        Ip ip{};
        d.GetItem<ui::IpAddressField>(CWhoIsDlg::IDC_IP_ADDRESS)->GetAddress(ip);
        return ip;
    }
};

struct FillCase
{
    const char* name;
    WhoIsRequest in;
    // 1 for a ticked box, 0 for an unticked one. The same number also gives the expected state of
    // the fields beside the box: they are enabled exactly when it is 0.
    int networkBroadcast, allInstances;
};

TEST_F(WhoIsDlgTest, FillsFromTheRequestAndSendReturnsItUnchanged)
{
    // Network 0 ticks the network broadcast, and the range 0 to kMaxInstance ticks All. The last
    // row has low 0 but high 200, so All has to stay unticked: both ends of the range count, not
    // the low one alone.
    const FillCase cases[] = {
        {"all devices, local network", {0, 0, kMaxInstance, {1, 2, 3, 4}}, 1, 1},
        {"network 5, range 100-200", {5, 100, 200, {1, 2, 3, 4}}, 0, 0},
        {"low 0 only", {7, 0, 200, {}}, 0, 0},
    };
    for (const FillCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same dialog object runs once for each row, so it must load its controls from the
        // request at every opening and not show what the row before left.
        dlg.request = c.in;
        const int result = Run(
            [&](ui::Dialog& d)
            {
                EXPECT_EQ(Text(d, CWhoIsDlg::IDC_APDU_TYPE), "Unconfirmed Request (1)");
                EXPECT_EQ(Text(d, CWhoIsDlg::IDC_SERVICE_CHOICE), "who_Is (8)");
                EXPECT_EQ(Check(d, CWhoIsDlg::IDC_IP_BROADCAST), 1);
                EXPECT_EQ(Check(d, CWhoIsDlg::IDC_NETWORK_BROADCAST), c.networkBroadcast);
                EXPECT_EQ(Check(d, CWhoIsDlg::IDC_ALL_INSTANCES), c.allInstances);
                EXPECT_FALSE(Enabled(d, CWhoIsDlg::IDC_IP_ADDRESS));
                EXPECT_EQ(Address(d), kNoIpAddress);
                EXPECT_EQ(Enabled(d, CWhoIsDlg::IDC_NETWORK), c.networkBroadcast == 0);
                EXPECT_EQ(Enabled(d, CWhoIsDlg::IDC_LOW_INSTANCE), c.allInstances == 0);
                EXPECT_EQ(Enabled(d, CWhoIsDlg::IDC_HIGH_INSTANCE), c.allInstances == 0);
                // Disabled fields show their numbers too. In the first row the three texts are
                // "0", "0" and "4194303".
                EXPECT_EQ(Text(d, CWhoIsDlg::IDC_NETWORK), std::to_string(c.in.network));
                EXPECT_EQ(Text(d, CWhoIsDlg::IDC_LOW_INSTANCE), std::to_string(c.in.lowInstance));
                EXPECT_EQ(Text(d, CWhoIsDlg::IDC_HIGH_INSTANCE), std::to_string(c.in.highInstance));
                h.Click(d, ui::IDOK);
            });
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(dlg.request.network, c.in.network);
        EXPECT_EQ(dlg.request.lowInstance, c.in.lowInstance);
        EXPECT_EQ(dlg.request.highInstance, c.in.highInstance);
        EXPECT_EQ(dlg.request.ipAddress, kNoIpAddress);
    }
}

TEST_F(WhoIsDlgTest, OptionsEnableTheirFieldsAndResetThemWhenTickedAgain)
{
    dlg.request = {0, 0, kMaxInstance, {}};
    const int result = Run(
        [&](ui::Dialog& d)
        {
            // IP: unticked, the field is enabled and still holds the broadcast address.
            h.Click(d, CWhoIsDlg::IDC_IP_BROADCAST);
            // The click has to be processed before the checks below read the state of the
            // controls.
            h.RunPending();
            EXPECT_TRUE(Enabled(d, CWhoIsDlg::IDC_IP_ADDRESS));
            EXPECT_EQ(Address(d), kNoIpAddress);
            d.GetItem<ui::IpAddressField>(CWhoIsDlg::IDC_IP_ADDRESS)->SetFromText("192.168.1.20");

            // All: unticked keeps 0 and 4194303; ticked again resets what was typed.
            h.Click(d, CWhoIsDlg::IDC_ALL_INSTANCES);
            h.RunPending();
            EXPECT_TRUE(Enabled(d, CWhoIsDlg::IDC_LOW_INSTANCE));
            EXPECT_EQ(Text(d, CWhoIsDlg::IDC_LOW_INSTANCE), "0");
            EXPECT_EQ(Text(d, CWhoIsDlg::IDC_HIGH_INSTANCE), "4194303");
            // 12 and 34 are there to be lost: ticking All again must put 0 and 4194303 back, and
            // the request must hold those after Send.
            SetText(d, CWhoIsDlg::IDC_LOW_INSTANCE, "12");
            SetText(d, CWhoIsDlg::IDC_HIGH_INSTANCE, "34");
            h.Click(d, CWhoIsDlg::IDC_ALL_INSTANCES);
            h.RunPending();
            EXPECT_FALSE(Enabled(d, CWhoIsDlg::IDC_LOW_INSTANCE));
            EXPECT_EQ(Text(d, CWhoIsDlg::IDC_LOW_INSTANCE), "0");
            EXPECT_EQ(Text(d, CWhoIsDlg::IDC_HIGH_INSTANCE), "4194303");

            // Network: unticked, a typed network is sent; ticked again it is 0.
            h.Click(d, CWhoIsDlg::IDC_NETWORK_BROADCAST);
            h.RunPending();
            EXPECT_TRUE(Enabled(d, CWhoIsDlg::IDC_NETWORK));
            SetText(d, CWhoIsDlg::IDC_NETWORK, "9");
            h.Click(d, ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    // The parentheses are needed: without them the preprocessor would take the commas inside the
    // braces as separators of macro arguments.
    EXPECT_EQ(dlg.request.ipAddress, (Ip{192, 168, 1, 20}));
    EXPECT_EQ(dlg.request.network, 9u);
    EXPECT_EQ(dlg.request.lowInstance, 0u);
    EXPECT_EQ(dlg.request.highInstance, kMaxInstance);
}

TEST_F(WhoIsDlgTest, AnEmptyOrZeroAddressWithBroadcastUntickedIsRefusedUntilOneIsTyped)
{
    dlg.request = {0, 0, kMaxInstance, {}};
    const int result = Run(
        [&](ui::Dialog& d)
        {
            h.Click(d, CWhoIsDlg::IDC_IP_BROADCAST);
            h.RunPending();
            d.GetItem<ui::IpAddressField>(CWhoIsDlg::IDC_IP_ADDRESS)->ClearAddress();
            // The expected box is registered before the click that raises it, together with the
            // answer it gets.
            h.ExpectMessageBox(kMsgEnterIpAddress, ui::IDOK);
            h.Click(d, ui::IDOK);
            h.RunPending();
            // 0.0.0.0 is no address either.
            d.GetItem<ui::IpAddressField>(CWhoIsDlg::IDC_IP_ADDRESS)->SetFromText("0.0.0.0");
            h.ExpectMessageBox(kMsgEnterIpAddress, ui::IDOK);
            h.Click(d, ui::IDOK);
            h.RunPending();
            // Two refusals have passed by now, and the dialog must still be open to take the
            // address typed next.
            EXPECT_FALSE(d.EndRequested());
            d.GetItem<ui::IpAddressField>(CWhoIsDlg::IDC_IP_ADDRESS)->SetFromText("127.0.0.7");
            h.Click(d, ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.request.ipAddress, (Ip{127, 0, 0, 7}));
}

struct RangeCase
{
    const char* name;
    const char* network;
    const char* low;
    const char* high;
    const char* message; // the one box of the first Send
    // The edit at fault, and below it the text that edit must show after the box: the highest
    // number allowed.
    int editId;
    const char* shown;
};

TEST_F(WhoIsDlgTest, NumbersOutOfRangeAreReportedOneAtATimeAndClamped)
{
    // The last row has two numbers one above their limits, 65536 and 4194304. Only the network may
    // be reported, which fixes the order of the checks.
    const RangeCase cases[] = {
        {"network", "70000", "1", "2", "Invalid NPDU network address.\nPlease enter a number between 0-65535",
         CWhoIsDlg::IDC_NETWORK, "65535"},
        {"low", "1", "5000000", "2",
         "Invalid NPDU low device instance.\nPlease enter a number between 0-4194303",
         CWhoIsDlg::IDC_LOW_INSTANCE, "4194303"},
        {"high", "1", "2", "4194304",
         "Invalid NPDU high device instance.\nPlease enter a number between 0-4194303",
         CWhoIsDlg::IDC_HIGH_INSTANCE, "4194303"},
        {"network before low", "65536", "4194304", "2",
         "Invalid NPDU network address.\nPlease enter a number between 0-65535", CWhoIsDlg::IDC_NETWORK,
         "65535"},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        dlg.request = {5, 10, 20, {}};
        // A copy from before the dialog runs. The clamped number appears in the edit only, and
        // after Cancel the request must still hold 5, 10 and 20.
        const WhoIsRequest before = dlg.request;
        const int result = Run(
            [&](ui::Dialog& d)
            {
                SetText(d, CWhoIsDlg::IDC_NETWORK, c.network);
                SetText(d, CWhoIsDlg::IDC_LOW_INSTANCE, c.low);
                SetText(d, CWhoIsDlg::IDC_HIGH_INSTANCE, c.high);
                h.ExpectMessageBox(c.message, ui::IDOK);
                h.Click(d, ui::IDOK);
                h.RunPending();
                EXPECT_FALSE(static_cast<ui::Dialog&>(d).EndRequested());
                EXPECT_EQ(Text(d, c.editId), c.shown);
                h.Command(d, ui::IDCANCEL);
            });
        EXPECT_EQ(result, ui::IDCANCEL);
        EXPECT_TRUE(h.TranscriptHas(std::string("message box \"Quarrow\" 0x00: ") + c.message));
        EXPECT_EQ(dlg.request.network, before.network);
        EXPECT_EQ(dlg.request.lowInstance, before.lowInstance);
        EXPECT_EQ(dlg.request.highInstance, before.highInstance);
    }
}

// Each number is checked against its own limits only. Low 300 with high 200 is therefore sent as
// it stands, neither swapped nor refused.
TEST_F(WhoIsDlgTest, RangeAboveItsLowEndIsSentAsEnteredAfterAnEarlierRefusal)
{
    dlg.request = {5, 10, 20, {}};
    const int result = Run(
        [&](ui::Dialog& d)
        {
            SetText(d, CWhoIsDlg::IDC_NETWORK, "70000");
            SetText(d, CWhoIsDlg::IDC_LOW_INSTANCE, "300");
            SetText(d, CWhoIsDlg::IDC_HIGH_INSTANCE, "200");
            // The first line of the message is enough here; the table test above gives the whole
            // text.
            h.ExpectMessageBox("Invalid NPDU network address.", ui::IDOK);
            h.Click(d, ui::IDOK);
            h.Click(d, ui::IDOK); // the clamped network is accepted now
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.request.network, 65535u);
    EXPECT_EQ(dlg.request.lowInstance, 300u);
    EXPECT_EQ(dlg.request.highInstance, 200u);
}

TEST_F(WhoIsDlgTest, CancelLeavesTheRequestAsTheCallerFilledIt)
{
    dlg.request = {0, 0, kMaxInstance, {9, 9, 9, 9}};
    const int result = Run(
        [&](ui::Dialog& d)
        {
            h.Click(d, CWhoIsDlg::IDC_NETWORK_BROADCAST);
            h.RunPending();
            SetText(d, CWhoIsDlg::IDC_NETWORK, "44");
            h.Close(d);
        });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(dlg.request.network, 0u);
    EXPECT_EQ(dlg.request.ipAddress, (Ip{9, 9, 9, 9}));
}

} // namespace
