// Pieces the request dialogs share: the data-link list, MAC texts, row numbers, the float exchange.
#include "app/dialogs/RequestFields.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Checks the pieces the request dialogs share by walking tables of cases: each row gives an input,
// and the helper's result is compared with what the row expects. The link list is filled from the
// global theSettings, so that test overwrites the enable flags for each row and puts them back at
// the end. The float exchange runs through a small dialog on the headless back end, in both
// directions. Refused texts must also leave the value held before them unchanged.
struct LinkListCase
{
    const char* name;
    uint8_t networkType;
    uint8_t ip, eth, mstp; // links enabled in the settings
    std::vector<std::string> rows;
    // False where the request does not leave the link open: the list then shows that one link, or
    // no row for an unknown number such as 7.
    bool enabled;
    // Empty when the list has no rows; otherwise the first row is expected to be selected.
    std::optional<NetworkType> selected;
};

TEST(RequestFieldsTest, LinkListOfARequestOffersItsOwnLinkOrEveryEnabledOne)
{
    // The BACnet/IP row has all three flags at 0 and still lists its link: the flags filter only
    // the NETWORK_ALL rows.
    const LinkListCase cases[] = {
        {"BACnet/IP", NETWORK_BACNET_IP, 0, 0, 0, {"BACnet IP"}, false, NETWORK_BACNET_IP},
        {"Ethernet", NETWORK_BACNET_ETHERNET, 1, 1, 1, {"BACnet Ethernet"}, false, NETWORK_BACNET_ETHERNET},
        {"MS/TP", NETWORK_BACNET_MSTP, 1, 0, 0, {"BACnet MSTP"}, false, NETWORK_BACNET_MSTP},
        {"any: all enabled",
         NETWORK_ALL,
         1,
         1,
         1,
         {"BACnet IP", "BACnet Ethernet", "BACnet MSTP"},
         true,
         NETWORK_BACNET_IP},
        {"any: Ethernet and MS/TP",
         NETWORK_ALL,
         0,
         1,
         1,
         {"BACnet Ethernet", "BACnet MSTP"},
         true,
         NETWORK_BACNET_ETHERNET},
        {"any: none enabled", NETWORK_ALL, 0, 0, 0, {}, true, std::nullopt},
        {"unknown link", 7, 1, 1, 1, {}, false, std::nullopt},
    };
    // theSettings outlives this test, so without the restore later tests would run with the last
    // row's flags.
    const uint8_t saved[3] = {theSettings.bEnabledBACnetIP, theSettings.bEnabledBACnetEth,
                              theSettings.bEnabledBACnetMSTP};
    ui::HeadlessBackend h;
    ui::Dialog dlg(h.GetContext(), "Read Property", {300, 200});
    auto& list = dlg.AddControl<ui::ComboBox>(RequestFieldId::NetworkType, ui::Rect{});
    for (const LinkListCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        theSettings.bEnabledBACnetIP = c.ip;
        theSettings.bEnabledBACnetEth = c.eth;
        theSettings.bEnabledBACnetMSTP = c.mstp;
        // One list serves all rows, so each fill must drop the earlier rows and set the enabled
        // state anew: three rows are followed by a case that expects two.
        FillRequestLinkList(list, c.networkType);
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetCount(); ++i)
            rows.push_back(list.GetLBText(i));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(list.IsEnabled(), c.enabled);
        EXPECT_EQ(SelectedLink(list), c.selected);
    }
    theSettings.bEnabledBACnetIP = saved[0];
    theSettings.bEnabledBACnetEth = saved[1];
    theSettings.bEnabledBACnetMSTP = saved[2];
}

struct MacCase
{
    const char* text;
    int count;
    bool ok;
    // On success the octets past count are expected as 0, not as the 9s that were there: "1A"
    // gives 1A 00 00 00 00 00.
    std::array<uint8_t, 6> octets;
};

TEST(RequestFieldsTest, MACTextHoldsExactlyTheOctetsOfItsLink)
{
    // No accepted text yields these 9s, so a parse that fails halfway, such as "00:1B" for six
    // octets, would show if it had already written something.
    const std::array<uint8_t, 6> untouched{9, 9, 9, 9, 9, 9};
    const MacCase cases[] = {
        {"00:1B:2C:3D:4E:5F", 6, true, {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}},
        {"ff:ff:ff:ff:ff:ff", 6, true, {255, 255, 255, 255, 255, 255}},
        {"1A", 1, true, {0x1A, 0, 0, 0, 0, 0}},
        {"7", 1, true, {7, 0, 0, 0, 0, 0}},
        {"00:1B", 6, false, untouched},
        {"00:1B:2C:3D:4E:5F:60", 6, false, untouched},
        {"00:1B:2C:3D:4E:5F", 1, false, untouched},
        {"", 1, false, untouched},
        {"1AB", 1, false, untouched},
        {"0G", 1, false, untouched},
        {"00-1B-2C-3D-4E-5F", 6, false, untouched},
        {"FF", 0, false, untouched},
    };
    for (const MacCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::array<uint8_t, 6> out = untouched;
        EXPECT_EQ(ParseMacText(c.text, c.count, out), c.ok);
        EXPECT_EQ(out, c.octets);
    }
}

TEST(RequestFieldsTest, PropertyRowTextsGiveTheirNumber)
{
    EXPECT_EQ(PropertyIdFromRowText("present_value (85)"), 85u);
    EXPECT_EQ(PropertyIdFromRowText("inactive_text  (46)"), 46u);
    EXPECT_EQ(PropertyIdFromRowText("(4294967295)"), 4294967295u);
    // One more than the largest 32-bit number must be refused, not wrapped round to 0.
    EXPECT_EQ(PropertyIdFromRowText("(4294967296)"), std::nullopt);
    EXPECT_EQ(PropertyIdFromRowText("name ()"), std::nullopt);
    EXPECT_EQ(PropertyIdFromRowText("name (8a)"), std::nullopt);
    EXPECT_EQ(PropertyIdFromRowText("name"), std::nullopt);
    EXPECT_EQ(PropertyIdFromRowText(") (5"), std::nullopt);
}

// A dialog that exchanges one float.
class FloatDlg : public ui::Dialog
{
  public:
    explicit FloatDlg(ui::Context& c) : ui::Dialog(c, "Write", {100, 100})
    {
        AddControl<ui::Edit>(1074, ui::Rect{});
    }
    float value = 0.0f;

  protected:
    // With save false the value is written to the edit as text; with save true the text is read
    // back, and a refusal makes UpdateData return false.
    void DoDataExchange(bool save) override { DDX_Float(*this, save, 1074, value); }
};

TEST(RequestFieldsTest, FloatExchangeWritesSixDigitsAndRefusesWhatIsNoNumber)
{
    ui::HeadlessBackend h;
    FloatDlg dlg(h.GetContext());
    const struct
    {
        float value;
        // Six significant digits, so large values are rounded: 1234567 is shown as 1.23457e+06.
        const char* shown;
    } written[] = {{72.5f, "72.5"}, {0.01f, "0.01"}, {-3.0f, "-3"}, {1234567.0f, "1.23457e+06"}};
    for (const auto& w : written)
    {
        dlg.value = w.value;
        EXPECT_TRUE(dlg.UpdateData(false));
        EXPECT_EQ(dlg.GetDlgItem(1074)->GetWindowText(), w.shown);
    }
    const struct
    {
        const char* text;
        bool ok;
        // Not compared for refused rows, where the 7 set before the exchange must remain.
        float value;
    } read[] = {{" 72.5 ", true, 72.5f}, {"+1e3", true, 1000.0f}, {"-0.25", true, -0.25f},
                {"12,5", false, 0},      {"", false, 0},          {"inf", false, 0},
                {"nan", false, 0},       {"1e999", false, 0},     {"abc", false, 0}};
    for (const auto& r : read)
    {
        SCOPED_TRACE(r.text);
        dlg.value = 7.0f;
        dlg.GetDlgItem(1074)->SetWindowText(r.text);
        // Queued before UpdateData, which opens the box itself; ScriptDone at the end then shows
        // that each expected box appeared.
        if (!r.ok)
            h.ExpectMessageBox("Please enter a number.", ui::IDOK);
        EXPECT_EQ(dlg.UpdateData(true), r.ok);
        EXPECT_EQ(dlg.value, r.ok ? r.value : 7.0f);
    }
    EXPECT_TRUE(h.ScriptDone());
    EXPECT_TRUE(h.Failures().empty());
}

} // namespace
