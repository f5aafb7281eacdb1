// Add Object dialog: its first state, the link and object choices, range and MAC messages,
// and the result record, which never keeps octets of another link.
#include "app/dialogs/AddObjectDlg.h"
#include "platform/ui/HeadlessBackend.h"
#include "tests/app/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using D = CAddObjectDlg;
using Ip = std::array<uint8_t, 4>;
using Mac = std::array<uint8_t, 6>;

// The fixture keeps one dialog for the whole test. The lambda given to Run works on the open
// dialog; dlg.result is read after Run has returned, and a test may run the same dialog several
// times.
class AddObjectDlgTest : public dialogtest::DialogTest
{
  protected:
    // The base class is built before this member, so h already exists when its context is asked
    // for.
    CAddObjectDlg dlg{h.GetContext()};

    // This overload hides the base's Run, so the call has to name DialogTest; an unqualified
    // Run(dlg, op) would find only the one-argument form and not compile. The number returned is
    // the one the dialog ended with, such as ui::IDOK.
    int Run(const std::function<void(ui::Dialog&)>& op) { return DialogTest::Run(dlg, op); }
    static Ip Address(ui::Dialog& d)
    {
        // Zeroed first because the outcome of GetAddress is not looked at: an octet it left
        // unwritten compares as 0 instead of a random value.
        Ip ip{};
        d.GetItem<ui::IpAddressField>(D::IDC_IP_ADDRESS)->GetAddress(ip);
        return ip;
    }
};

TEST_F(AddObjectDlgTest, AddAtOnceReturnsABroadcastAnalogInputOnBACnetIP)
{
    const int result = Run(
        [&](ui::Dialog& d)
        {
            auto& links = Combo(d, D::IDC_NETWORK_TYPE);
            // A failing ASSERT leaves only this lambda, so with a wrong count neither the texts
            // below are read by index nor is OK clicked.
            ASSERT_EQ(links.GetCount(), 3);
            EXPECT_EQ(links.GetLBText(0), "BACnet IP");
            EXPECT_EQ(links.GetLBText(1), "BACnet Ethernet");
            EXPECT_EQ(links.GetLBText(2), "BACnet MSTP");
            EXPECT_EQ(links.GetCurSel(), 0);
            auto& types = Combo(d, D::IDC_OBJECT_TYPE);
            EXPECT_EQ(types.GetCount(), 30);
            // Row and object type are different numbers: row 2 is selected, but its text carries
            // type 0, and the result below must hold 0.
            EXPECT_EQ(types.GetCurSel(), 2);
            EXPECT_EQ(types.GetLBText(2), "analog_input (0)");
            EXPECT_TRUE(Enabled(d, D::IDC_IP_ADDRESS));
            EXPECT_FALSE(Enabled(d, D::IDC_MAC_ADDRESS));
            EXPECT_EQ(Address(d), kNoIpAddress);
            EXPECT_EQ(Text(d, D::IDC_MAC_ADDRESS), "FF:FF:FF:FF:FF:FF");
            for (int id : {D::IDC_NETWORK, D::IDC_DEVICE_INSTANCE, D::IDC_OBJECT_INSTANCE})
                EXPECT_EQ(Text(d, id), "0");
            h.Click(d, ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.result.network, 0u);
    EXPECT_EQ(dlg.result.objectInstance, 0u);
    EXPECT_EQ(dlg.result.deviceInstance, 0u);
    EXPECT_EQ(dlg.result.objectType, 0u);
    EXPECT_EQ(dlg.result.networkType, NETWORK_BACNET_IP);
    EXPECT_EQ(dlg.result.ipAddress, kNoIpAddress);
    // The MAC field was disabled on this link, yet the record holds its six FF octets, not zeros.
    // The other direction differs: an Ethernet or MS/TP add leaves the IP octets at 0.
    EXPECT_EQ(dlg.result.macAddress, (Mac{255, 255, 255, 255, 255, 255}));
}

struct LinkCase
{
    const char* name;
    const char* link;
    const char* macText; // typed after choosing the link
    int32_t networkType;
    // The octets expected in the record. An MS/TP station fills the first one only, so "1A" must
    // give 1A 00 00 00 00 00.
    Mac mac;
};

TEST_F(AddObjectDlgTest, EachLinkKeepsOnlyItsOwnAddressOctets)
{
    // The order of the rows matters. The MS/TP rows come after the Ethernet one, so a dialog that
    // wrote just the first octet would leave 1A 1B 2C 3D 4E 5F and fail.
    const LinkCase cases[] = {
        {"ethernet",
         "BACnet Ethernet",
         "00:1b:2C:3D:4E:5F",
         NETWORK_BACNET_ETHERNET,
         {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}},
        {"MS/TP after Ethernet", "BACnet MSTP", "1A", NETWORK_BACNET_MSTP, {0x1A, 0, 0, 0, 0, 0}},
        {"MS/TP single digit", "BACnet MSTP", "7", NETWORK_BACNET_MSTP, {7, 0, 0, 0, 0, 0}},
    };
    // One dialog object for all: nothing of an earlier Add may stay in the record.
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int result = Run(
            [&](ui::Dialog& d)
            {
                // A real address is entered before the link changes, so the zeros expected at the
                // end show that the record drops it, not that the field was empty.
                d.GetItem<ui::IpAddressField>(D::IDC_IP_ADDRESS)->SetFromText("192.168.5.6");
                Choose(d, D::IDC_NETWORK_TYPE, c.link);
                EXPECT_FALSE(Enabled(d, D::IDC_IP_ADDRESS));
                EXPECT_TRUE(Enabled(d, D::IDC_MAC_ADDRESS));
                // Read before the new text is set: choosing a link has to propose that link's own
                // all-ones address, one octet for MS/TP and six for Ethernet, whatever an earlier
                // round typed.
                EXPECT_EQ(Text(d, D::IDC_MAC_ADDRESS),
                          c.networkType == NETWORK_BACNET_MSTP ? "FF" : "FF:FF:FF:FF:FF:FF");
                SetText(d, D::IDC_MAC_ADDRESS, c.macText);
                h.Click(d, ui::IDOK);
            });
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(dlg.result.networkType, c.networkType);
        EXPECT_EQ(dlg.result.macAddress, c.mac);
        EXPECT_EQ(dlg.result.ipAddress, (Ip{0, 0, 0, 0}));
    }
}

TEST_F(AddObjectDlgTest, TheMACFieldFollowsTheMaskOfTheChosenLink)
{
    const int result = Run(
        [&](ui::Dialog& d)
        {
            Choose(d, D::IDC_NETWORK_TYPE, "BACnet MSTP");
            // Selects the proposed "FF" so that typing replaces it; otherwise both places of the
            // mask would already be taken.
            d.GetItem<ui::Edit>(D::IDC_MAC_ADDRESS)->SetSel(0, 2);
            h.TypeText(d, D::IDC_MAC_ADDRESS, "2b7"); // the third digit has no place in "##"
            h.RunPending();
            // Of the keys 2, b and 7, the first two fill the mask, the letter is raised to upper
            // case and the 7 is dropped.
            EXPECT_EQ(Text(d, D::IDC_MAC_ADDRESS), "2B");
            h.Click(d, ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.result.macAddress[0], 0x2B);
}

TEST_F(AddObjectDlgTest, ChoosingAnObjectTypeKeepsTheAddressAndTheDeviceRowAddsTheDeviceOnly)
{
    const int result = Run(
        [&](ui::Dialog& d)
        {
            // Address and device number are entered before the type is chosen, so a type change
            // that reset them would show in the checks that follow.
            d.GetItem<ui::IpAddressField>(D::IDC_IP_ADDRESS)->SetFromText("192.168.5.6");
            SetText(d, D::IDC_DEVICE_INSTANCE, "77");
            Choose(d, D::IDC_OBJECT_TYPE, "device (8)");
            EXPECT_EQ(Address(d), (Ip{192, 168, 5, 6}));
            EXPECT_TRUE(Enabled(d, D::IDC_IP_ADDRESS));
            EXPECT_EQ(Text(d, D::IDC_DEVICE_INSTANCE), "77");
            EXPECT_FALSE(Enabled(d, D::IDC_OBJECT_INSTANCE));
            // Leaving the device row must enable the object instance again; the test then returns
            // to the device row, so the record is made with type 8.
            Choose(d, D::IDC_OBJECT_TYPE, "trend_log_multiple (27)");
            EXPECT_TRUE(Enabled(d, D::IDC_OBJECT_INSTANCE));
            Choose(d, D::IDC_OBJECT_TYPE, "device (8)");
            h.Click(d, ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.result.objectType, 8u);
    EXPECT_EQ(dlg.result.deviceInstance, 77u);
    EXPECT_EQ(dlg.result.ipAddress, (Ip{192, 168, 5, 6}));
}

struct RefusalCase
{
    const char* name;
    const char* link;
    bool deviceRow;
    const char* object;
    const char* device;
    const char* network;
    // nullptr leaves the text the link proposes, whereas "" empties the field and must be refused.
    const char* mac;
    const char* message;
    int editId; // shows the maximum afterwards, 0 for none
    const char* shown;
    const char* ip = nullptr; // typed into the IP field ("": cleared), none: as proposed
};

TEST_F(AddObjectDlgTest, RefusedEntriesKeepTheDialogOpen)
{
    // The first row has three numbers out of range and expects the object message alone, which
    // fixes the order of the checks: object, device, network. 4194304 is one above the maximum,
    // and 70000 is above 65535.
    const RefusalCase cases[] = {
        {"object first", "BACnet IP", false, "4194304", "5000000", "70000", nullptr,
         "Invalid Object identifier.\nPlease enter a number between 0-4194303", D::IDC_OBJECT_INSTANCE,
         "4194303"},
        {"object checked while disabled", "BACnet IP", true, "4194304", "1", "1", nullptr,
         "Invalid Object identifier.\nPlease enter a number between 0-4194303", D::IDC_OBJECT_INSTANCE,
         "4194303"},
        {"device", "BACnet IP", false, "1", "5000000", "70000", nullptr,
         "Invalid Device instance.\nPlease enter a number between 0-4194303", D::IDC_DEVICE_INSTANCE,
         "4194303"},
        {"network", "BACnet IP", false, "1", "2", "70000", nullptr,
         "Invalid network address.\nPlease enter a number between 0-65535", D::IDC_NETWORK, "65535"},
        {"short Ethernet MAC", "BACnet Ethernet", false, "1", "2", "3", "00:1B",
         "Invalid MAC address.\nPlease enter six octets in hexadecimal", 0, nullptr},
        {"empty MS/TP MAC", "BACnet MSTP", false, "1", "2", "3", "",
         "Invalid MAC address.\nPlease enter a station between 00-FF", 0, nullptr},
        {"empty IP address", "BACnet IP", false, "1", "2", "3", nullptr, kMsgEnterIpAddress, 0, nullptr, ""},
        {"IP address 0.0.0.0", "BACnet IP", true, "1", "2", "3", nullptr, kMsgEnterIpAddress, 0, nullptr,
         "0.0.0.0"},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int result = Run(
            [&](ui::Dialog& d)
            {
                Choose(d, D::IDC_NETWORK_TYPE, c.link);
                if (c.deviceRow)
                    Choose(d, D::IDC_OBJECT_TYPE, "device (8)");
                // In the device rows this field is disabled, but its text is still set and still
                // checked when OK is pressed.
                SetText(d, D::IDC_OBJECT_INSTANCE, c.object);
                SetText(d, D::IDC_DEVICE_INSTANCE, c.device);
                SetText(d, D::IDC_NETWORK, c.network);
                if (c.mac)
                    SetText(d, D::IDC_MAC_ADDRESS, c.mac);
                if (c.ip && *c.ip == '\0')
                    d.GetItem<ui::IpAddressField>(D::IDC_IP_ADDRESS)->ClearAddress();
                else if (c.ip)
                    d.GetItem<ui::IpAddressField>(D::IDC_IP_ADDRESS)->SetFromText(c.ip);
                // The answer has to be scripted before the click, since the click is what brings
                // up the box.
                h.ExpectMessageBox(c.message, ui::IDOK);
                h.Click(d, ui::IDOK);
                h.RunPending();
                EXPECT_FALSE(static_cast<ui::Dialog&>(d).EndRequested());
                if (c.editId)
                {
                    // The refused number is replaced by the maximum: 5000000 in the device field
                    // becomes 4194303.
                    EXPECT_EQ(Text(d, c.editId), c.shown);
                }
                // The refusal left the dialog open, so the test closes it itself, and that is why
                // Run returns ui::IDCANCEL.
                h.Close(d);
            });
        EXPECT_EQ(result, ui::IDCANCEL);
        // The MAC and IP rows enter a valid device and network, 2 and 3 in most of them, so zeros
        // here show that a refused OK stores nothing, not even the good numbers.
        EXPECT_EQ(dlg.result.deviceInstance, 0u);
        EXPECT_EQ(dlg.result.network, 0u);
    }
}

} // namespace
