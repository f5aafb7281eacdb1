// A device is where it answered from, end to end against bacnet-sim devices on
// loopback: a request to an address the device was not heard at is sent only once the
// device there named itself, by every door (a typed read, Add Object, a loaded
// profile, the monitor list, the Write dialog); an I-Am from a second address is told;
// a read naming the global network takes the device on the network it answered from;
// and every door of the window, taken as the operator takes it, to a device exchanged
// silently while the program sat idle only asks the device there which one it is.
#include "tests/app/SimsTestSupport.h"

#include "app/Resource.h"
#include "app/commands/MainCommands.h"
#include "app/dialogs/AddObjectDlg.h"
#include "app/dialogs/ComandDiscoveryDlg.h"
#include "app/dialogs/CommandRefreshDlg.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "app/settingspages/SettingsResource.h"
#include "app/tree/TreeText.h"
#include "platform/ui/ListControl.h"

#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <ostream>

namespace
{

using Address = std::array<uint8_t, 4>;
constexpr Address kAt2{127, 0, 0, 2};
constexpr Address kAt3{127, 0, 0, 3};
constexpr Address kAt4{127, 0, 0, 4};
constexpr Address kAt5{127, 0, 0, 5};
constexpr size_t npos = std::string::npos;

// bacnet-sim at 127.0.0.2 (the road test's device) and more at the following addresses.
class DeviceAddressTest : public simstest::SimsTest
{
  protected:
    // What a device printed so far, one request a line.
    static std::string Lines(QuarrowTest::PeerProcess& sim)
    {
        std::string all;
        for (std::string line; !(line = sim.ReadLine(200)).empty();)
            all += line + "\n";
        return all;
    }

    // A Who-Is for every instance sent to that address alone, as a test step.
    static void WhoIsTo(CQuarrowDlg& main, const Address& ip, uint16_t port = 0)
    {
        uint8_t buf[64];
        const uint16_t length = main.Api().WhoIs(buf, sizeof buf, 0, 4194303, 0);
        main.Drivers().Send(buf, length, nullptr, ip.data(), NETWORK_BACNET_IP, port);
    }

    static ui::TreeItem DeviceOf(CQuarrowDlg& main, uint32_t instance, uint16_t network = 0)
    {
        const ui::TreeItem root = FindChildByText(main.Tree(), {}, "BACnet IP");
        return FindChildByNumber(main.Tree(), FindChildByNumber(main.Tree(), root, "Network", network),
                                 "device", instance);
    }

    // The "IP Address" child of the device's item, "" without one.
    std::string IPOf(CQuarrowDlg& main, uint32_t instance)
    {
        const ui::TreeItem device = DeviceOf(main, instance);
        return device ? ChildText(main, device, "IP Address") : std::string();
    }

    // Device `instance` heard at that address with its analog output 1 read: its
    // present_value item (none when that failed).
    ui::TreeItem HeardWithPresentValue(CQuarrowDlg& main, uint32_t instance, const Address& ip)
    {
        WhoIsTo(main, ip);
        if (!PollUntil(main, [&] { return bool(DeviceOf(main, instance)); }))
            return {};
        ReadByDialog(main, DeviceOf(main, instance), [](ui::Dialog&) {});
        return PresentValueOf(main, DeviceOf(main, instance));
    }

    // Every line of a device's log asks only which device it is (or is a Who-Is).
    static void ExpectOnlyAskedWhichDevice(const std::string& lines)
    {
        for (size_t line = 0; line < lines.size();)
        {
            const size_t end = lines.find('\n', line);
            const std::string text = lines.substr(line, end - line);
            EXPECT_TRUE(text.find(" property=75") != npos || text.find(" who-is ") != npos) << text;
            line = end + 1;
        }
    }

    // Discover > "Manually add Device/Object" for the device alone, on BACnet/IP, with
    // the address typed (none: left as the dialog proposes it, 255.255.255.255).
    void AddDeviceByHand(CQuarrowDlg& main, uint32_t instance, std::optional<Address> ip)
    {
        AddByHand(main, "device (8)", instance, instance, ip);
    }
};

constexpr const char* kOneAO[] = {"--ao", "1", "--ai", "0", "--bi", "0", "--bv", "0"};

std::vector<std::string> Options(std::initializer_list<std::string> first)
{
    std::vector<std::string> options(first);
    options.insert(options.end(), std::begin(kOneAO), std::end(kOneAO));
    return options;
}

TEST_F(DeviceAddressTest, AReadNamingADeviceAtAnAddressIsSentThereOnlyAfterItNamedItselfThere)
{
    // Device 2001 at 127.0.0.2 and device 2003 at 127.0.0.3, each with analog output 1.
    StartSim(Options({"--instance", "2001"}));
    StartMoreSim("127.0.0.3", Options({"--instance", "2003"}));
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            WhoIsTo(main, kAt3);
            ASSERT_TRUE(PollUntil(main, [&] { return bool(DeviceOf(main, 2003)); }));
            const ui::TreeItem device2003 = DeviceOf(main, 2003);
            Lines(*sims[0]);

            // Read Property on device 2003's item with only the instance changed to 2001:
            // the device at 127.0.0.3 refuses the read of device 2001's identifier and
            // names itself 2003 to the wildcard instance; nothing is read or placed.
            ReadByDialog(main, device2003,
                         [](ui::Dialog& d)
                         { d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("2001"); });
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            const std::string told = errors.GetItemText(0, 3);
            for (const char* part :
                 {"Device 2001 was not found at IP 127.0.0.3", "was answered by device 2003"})
                EXPECT_NE(told.find(part), npos) << part << "\n" << told;
            EXPECT_FALSE(DeviceOf(main, 2001));
            EXPECT_FALSE(PresentValueOf(main, device2003));
            const std::string at3 = Lines(*sims[0]);
            EXPECT_NE(at3.find("object=8,2001 property=75"), npos) << at3;
            EXPECT_NE(at3.find("object=8,4194303 property=75"), npos) << at3;
            EXPECT_EQ(at3.find("property=85"), npos) << at3;

            // A Write to device 2001, named as the read named it, reaches no device.
            BACnetTreeObject named;
            named.type = ItemObjectProperty;
            named.networkType = NETWORK_BACNET_IP;
            named.deviceInstance = 2001;
            named.objectType = 1;
            named.objectInstance = 1;
            named.property = 85;
            named.FindTreeItem(&main.Tree());
            h.ExpectMessageBox(kAddressUnknownText, ui::IDOK);
            EXPECT_FALSE(main.WriteProperts(&named, 8, 4, true));
            main.WaitSeconds(1);
            EXPECT_EQ(Lines(*device), "");
            EXPECT_EQ(Lines(*sims[0]), "");

            // Device 2003, heard at the address the tree holds for it, is read at once.
            ReadByDialog(main, device2003, [](ui::Dialog&) {});
            EXPECT_TRUE(PresentValueOf(main, device2003));
            const std::string read3 = Lines(*sims[0]);
            EXPECT_EQ(read3.find("property=75"), npos) << read3;
            EXPECT_NE(read3.find("object=1,1 property=85"), npos) << read3;

            // Device 2001 typed with its own address: it names itself there, then the
            // read goes there and is placed under it, with that address.
            ReadByDialog(
                main, {},
                [](ui::Dialog& d)
                {
                    d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("2001");
                    d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->SetAddress(kAt2);
                });
            EXPECT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(IPOf(main, 2001), "IP Address: 127.0.0.2");
            EXPECT_TRUE(PresentValueOf(main, DeviceOf(main, 2001)));
            const std::string at2 = Lines(*device);
            const size_t identity = at2.find("object=8,2001 property=75");
            EXPECT_NE(identity, npos) << at2;
            EXPECT_GT(at2.find("object=1,1 property=85"), identity) << at2;
            EXPECT_EQ(Lines(*sims[0]), "");
        });
}

TEST_F(DeviceAddressTest, ATypedReadReachesADeviceWhoseIAmIsBroadcastOnItsOwnSubnet)
{
    // The device answers a Who-Is with an I-Am broadcast on its own subnet, which
    // never reaches the program (here: another port), but answers every read.
    const uint16_t elsewhere = QuarrowTest::FreeUdpPort("127.0.0.1");
    ASSERT_NE(elsewhere, 0);
    StartSim(
        Options({"--instance", "2001", "--iam-broadcast", "127.255.255.255:" + std::to_string(elsewhere)}));
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            WhoIsTo(main, kAt2);
            EXPECT_FALSE(PollUntil(
                main, [&] { return bool(DeviceOf(main, 2001)); }, 500));
            EXPECT_NE(Lines(*device).find("who-is"), npos);

            ReadByDialog(
                main, {},
                [](ui::Dialog& d)
                {
                    d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("2001");
                    d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->SetAddress(kAt2);
                });
            ui::ListControl& errors = main.ErrorList().List();
            EXPECT_EQ(errors.GetItemCount(), 0) << errors.GetItemText(0, 3);
            EXPECT_EQ(IPOf(main, 2001), "IP Address: 127.0.0.2");
            EXPECT_TRUE(PresentValueOf(main, DeviceOf(main, 2001)));

            // Where no device answers, the error tells what was tried and that nothing
            // came back, and names no addressing fault.
            ReadByDialog(
                main, {},
                [](ui::Dialog& d)
                {
                    d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("2005");
                    d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->SetAddress(kAt5);
                });
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            const std::string told = errors.GetItemText(0, 3);
            for (const char* part :
                 {"Device 2005 was not found at IP 127.0.0.5", "object_identifier sent there got no answer",
                  "No I-Am came from there after a Who-Is"})
                EXPECT_NE(told.find(part), npos) << part << "\n" << told;
            EXPECT_FALSE(DeviceOf(main, 2005));
        });
}

TEST_F(DeviceAddressTest, AnIAmFromASecondAddressIsToldOnceForEachPairOfAddresses)
{
    // Three devices with one instance, the classic commissioning fault.
    StartSim({"--instance", "2001"});
    StartMoreSim("127.0.0.3", {"--instance", "2001"});
    StartMoreSim("127.0.0.4", {"--instance", "2001"});
    Run(
        [&](CQuarrowDlg& main)
        {
            // Each step waits until the tree shows the address of the I-Am asked for.
            const auto heardFrom = [&](const Address& ip)
            {
                WhoIsTo(main, ip);
                const std::string shown = "IP Address: 127.0.0." + std::to_string(ip[3]);
                return PollUntil(main, [&] { return IPOf(main, 2001) == shown; });
            };
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_TRUE(heardFrom(kAt2));
            EXPECT_EQ(errors.GetItemCount(), 0);
            ASSERT_TRUE(heardFrom(kAt3));
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceSecondAddressText);
            const std::string told = errors.GetItemText(0, 3);
            for (const char* part :
                 {"I-Am for device 2001 came from IP 127.0.0.3", "held device 2001 at IP 127.0.0.2",
                  "keeps the address of the last I-Am, IP 127.0.0.3"})
                EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
            // The entry is about the device: it names no property.
            EXPECT_EQ(told.find("Property:"), std::string::npos) << told;

            // The same two taking turns: still the one entry.
            for (int round = 0; round < 2; ++round)
            {
                ASSERT_TRUE(heardFrom(kAt2));
                ASSERT_TRUE(heardFrom(kAt3));
            }
            EXPECT_EQ(errors.GetItemCount(), 1);

            // A third address is another change.
            ASSERT_TRUE(heardFrom(kAt4));
            ASSERT_EQ(errors.GetItemCount(), 2);
            EXPECT_NE(errors.GetItemText(0, 3).find("came from IP 127.0.0.4"), std::string::npos);
            EXPECT_NE(errors.GetItemText(0, 3).find("at IP 127.0.0.3"), std::string::npos);

            // Once the operator cleared the list, a pair told before is told again.
            h.ExpectMessageBox("Are you sure you want to clear the error list.", ui::IDYES);
            h.Click(main.ErrorList(), CERRMessageDlg::IDC_CLEAR);
            h.RunPending();
            ASSERT_EQ(errors.GetItemCount(), 0);
            ASSERT_TRUE(heardFrom(kAt3));
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_NE(errors.GetItemText(0, 3).find("came from IP 127.0.0.3"), std::string::npos);
            ASSERT_TRUE(heardFrom(kAt4));
            EXPECT_EQ(errors.GetItemCount(), 1);
        });
}

TEST_F(DeviceAddressTest, AnAddressTypedInAddObjectMovesTheDeviceThereOnlyWhereItAnswersAndSaysSo)
{
    // Device 1001 at 127.0.0.2 on a port of its own, and at 127.0.0.3 on the
    // settings' port (the only one the dialog can type).
    simPort = QuarrowTest::FreeUdpPort("127.0.0.2");
    ASSERT_NE(simPort, 0);
    StartSim();
    StartMoreSim("127.0.0.3", {});
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            WhoIsTo(main, kAt2, simPort);
            const std::string ownPort = "127.0.0.2:" + std::to_string(simPort);
            ASSERT_TRUE(PollUntil(main, [&] { return IPOf(main, 1001) == "IP Address: " + ownPort; }));
            ui::Control* status = main.GetDlgItem(IDC_STATUS);
            ASSERT_TRUE(status);
            ui::ListControl& errors = main.ErrorList().List();

            // Where no device answers, nothing moves, and the operator is told.
            AddDeviceByHand(main, 1001, kAt5);
            EXPECT_EQ(IPOf(main, 1001), "IP Address: " + ownPort);
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_NE(errors.GetItemText(0, 3).find("not found at IP 127.0.0.5"), npos);

            // Where it answers, it moves, and the status line shows each address with
            // its own port.
            AddDeviceByHand(main, 1001, kAt3);
            EXPECT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.3");
            EXPECT_EQ(status->GetWindowText(),
                      "Device 1001: the address changed from IP " + ownPort + " to IP 127.0.0.3");
            EXPECT_EQ(errors.GetItemCount(), 1);

            // An address that names no one device leaves the device where it is.
            AddDeviceByHand(main, 1001, std::nullopt);
            EXPECT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.3");
            EXPECT_EQ(errors.GetItemCount(), 1);
        });
}

// Every door to a device at an address it was not heard at, against device 1001 at
// 127.0.0.2 and device 1002 at 127.0.0.3 (whose address the tree is told is device
// 1001's), with device 1001 heard at 127.0.0.4 as well: device 1002 receives no request
// but the reads of the device identifier that ask which device it is, and no device
// a write the operator did not aim at it.
TEST_F(DeviceAddressTest, NoDoorSendsARequestToTheDeviceTheOperatorDidNotChoose)
{
    StartSim(Options({"--instance", "1001"}));
    StartMoreSim("127.0.0.3", Options({"--instance", "1002"}));
    StartMoreSim("127.0.0.4", Options({"--instance", "1001"}));
    std::ofstream(productFolder + "monitorListSettings.txt", std::ios::binary) << "#\r\n85,";
    const std::string profile = productFolder + "moved.txt";
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const auto heardAt = [&](const Address& ip)
            {
                WhoIsTo(main, ip);
                const std::string shown = "IP Address: 127.0.0." + std::to_string(ip[3]);
                return PollUntil(main, [&] { return IPOf(main, 1001) == shown; });
            };
            ASSERT_TRUE(heardAt(kAt2));
            // Device 1001 with its analog output 1 read.
            ReadByDialog(main, DeviceOf(main, 1001), [](ui::Dialog&) {});
            ASSERT_TRUE(PresentValueOf(main, DeviceOf(main, 1001)));
            const auto presentValue = [&] { return PresentValueOf(main, DeviceOf(main, 1001)); };

            struct Door
            {
                const char* name;
                std::function<void()> use;
                std::function<void()> check; // what the door left, once it was used
            };
            const std::vector<Door> doors = {
                {"a typed Read Property",
                 [&]
                 {
                     ReadByDialog(
                         main, {},
                         [](ui::Dialog& d)
                         {
                             d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("1001");
                             d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)
                                 ->SetAddress(kAt3);
                         });
                 },
                 [&] { EXPECT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.2"); }},
                {"Add Object of a new device", [&] { AddByHand(main, "analog_output (1)", 1005, 1, kAt3); },
                 [&] { EXPECT_FALSE(DeviceOf(main, 1005)); }},
                {"Add Object of a known device", [&] { AddDeviceByHand(main, 1001, kAt3); },
                 [&] { EXPECT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.2"); }},
                {"a Refresh of a device from a loaded profile",
                 [&]
                 {
                     // The profile as saved, with device 1001 at device 1002's address.
                     h.ExpectFileDialog(profile);
                     h.Command(main, ID_FILE_SAVEPROFILE);
                     h.RunPending();
                     std::string text = apptest::ReadFile(profile);
                     for (size_t at; (at = text.find("127.0.0.2")) != npos;)
                         text.replace(at, 9, "127.0.0.3");
                     std::ofstream(profile, std::ios::binary) << text;
                     h.ExpectFileDialog(profile);
                     h.Command(main, ID_FILE_LOADPROFILE);
                     h.RunPending();
                     ASSERT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.3");
                     main.Refresh(true, presentValue(), 8);
                 },
                 [&] { EXPECT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.3"); }},
                {"a monitor row after its device moved",
                 [&]
                 {
                     // The row is added while the tree holds device 1001 at 127.0.0.3;
                     // then device 1001 is heard at 127.0.0.2.
                     main.Tree().SelectItem(presentValue());
                     main.AddToMonitorList(false);
                     ASSERT_EQ(main.MonitorList().List().GetItemCount(), 1);
                     ASSERT_TRUE(heardAt(kAt2));
                     Lines(*device);
                     main.OnBnClickedMonitorList();
                     h.RunFor(ui::Millis(2500));
                     main.MonitorList().ShowWindow(false);
                 },
                 [&]
                 {
                     const std::string at2 = Lines(*device);
                     EXPECT_NE(at2.find("object=1,1 property=85"), npos) << at2;
                     // The row shows, and a saved list keeps, the address it was read at.
                     EXPECT_EQ(main.MonitorList().List().GetItemText(0, 2), "127.0.0.2");
                 }},
                {"the Write dialog while an I-Am from a second address arrives",
                 [&]
                 {
                     main.Tree().SelectItem(presentValue());
                     h.ExpectDialog(CWriteSimpleDlg::kCaption,
                                    [&](ui::Dialog& d)
                                    {
                                        h.RunFor(ui::Millis(1));
                                        // The dialog names the device and the address it writes to.
                                        EXPECT_EQ(
                                            d.GetDlgItem(CWriteSimpleDlg::IDC_DEVICE_TEXT)->GetWindowText(),
                                            "device 1001 at IP 127.0.0.2");
                                        d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("77");
                                        EXPECT_TRUE(heardAt(kAt4));
                                        h.Click(d, ui::IDOK);
                                    });
                     h.Command(main, ID_ADVANCED_WRITE);
                     h.RunPending();
                 },
                 [&]
                 {
                     ui::ListControl& errors = main.ErrorList().List();
                     ASSERT_GT(errors.GetItemCount(), 0);
                     const std::string told = errors.GetItemText(0, 3);
                     EXPECT_NE(told.find("changed from IP 127.0.0.2 to IP 127.0.0.4"), npos) << told;
                 }},
            };
            for (const Door& door : doors)
            {
                SCOPED_TRACE(door.name);
                Lines(*sims[0]);
                door.use();
                door.check();
                // Device 1002 was only asked which device it is.
                const std::string at3 = Lines(*sims[0]);
                for (size_t line = 0; line < at3.size();)
                {
                    const size_t end = at3.find('\n', line);
                    const std::string text = at3.substr(line, end - line);
                    EXPECT_TRUE(text.find(" property=75") != npos || text.find(" who-is ") != npos) << text;
                    line = end + 1;
                }
                for (QuarrowTest::PeerProcess* sim : {device.get(), sims[1].get()})
                    EXPECT_EQ(Lines(*sim).find("write-property"), npos);
            }
        });
}

TEST_F(DeviceAddressTest, AReadNamingTheGlobalNetworkTakesTheDeviceOnTheNetworkItAnsweredFrom)
{
    StartSim(Options({}));
    relay = std::make_unique<discoverytest::BroadcastRelay>(port, std::vector<std::string>{"127.0.0.2"});
    ASSERT_TRUE(relay->Ready()) << "cannot bind the relay's sockets";
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            ReadByDialog(main, {},
                         [](ui::Dialog& d)
                         {
                             d.GetDlgItem(CReadPropertyDlg::IDC_NETWORK)->SetWindowText("65535");
                             d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("1001");
                         });
            EXPECT_EQ(relay->Forwarded(), 1);
            EXPECT_EQ(main.ErrorList().List().GetItemCount(), 0) << main.ErrorList().List().GetItemText(0, 3);
            EXPECT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.2");
            EXPECT_TRUE(PresentValueOf(main, DeviceOf(main, 1001)));
            const std::string lines = Lines(*device);
            EXPECT_NE(lines.find("read-property service=12"), std::string::npos) << lines;
        });
}

// Device 2011 answered at 127.0.0.2, then went silent; device 2012 took the address
// without a word. A request to 2011 that went unanswered made the book forget it
// there: a typed read, a Refresh and a Write for 2011 ask which device is there, and
// device 2012 is asked nothing else.
TEST_F(DeviceAddressTest, AnAddressThatChangesHandsSilentlyIsAskedBeforeAnyRequestForTheDeviceThatLeft)
{
    StartSim(Options({"--instance", "2011"}));
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::TreeItem presentValue = HeardWithPresentValue(main, 2011, kAt2);
            ASSERT_TRUE(presentValue);
            const std::string before = main.Tree().GetItemText(presentValue);

            // Switched off: its Refresh goes unanswered.
            device->Stop();
            main.Refresh(true, presentValue, 85);
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_GT(errors.GetItemCount(), 0);
            EXPECT_EQ(errors.GetItemText(0, 2), "Request timed out");

            // Another device at the same address and port, announcing nothing.
            StartMoreSim("127.0.0.2", Options({"--instance", "2012"}));
            sims[0]->ReadLine(200);
            ReadByDialog(main, DeviceOf(main, 2011), [](ui::Dialog&) {});
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_NE(errors.GetItemText(0, 3).find("was answered by device 2012"), npos)
                << errors.GetItemText(0, 3);
            main.Refresh(true, presentValue, 85);
            WriteByDialog(main, presentValue, "33");
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            // The value placed since device 2011 was last heard there stays, marked.
            EXPECT_EQ(WholeItemText(main.Tree(), presentValue), before);
            EXPECT_EQ(main.Tree().GetItemText(presentValue), before + " (may be from device 2012)");
            ExpectOnlyAskedWhichDevice(Lines(*sims[0]));
        });
}

// Device 2011 is switched off: each Refresh property the operator gives it is told
// again, naming the device, not only the first (what the monitor list repeats in the
// background stays told once).
TEST_F(DeviceAddressTest, EveryRefreshOfASwitchedOffDeviceIsToldAgain)
{
    StartSim(Options({"--instance", "2011"}));
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::TreeItem presentValue = HeardWithPresentValue(main, 2011, kAt2);
            ASSERT_TRUE(presentValue);
            device->Stop();
            ui::ListControl& errors = main.ErrorList().List();
            // The first times out; the ones after it find nothing at the address.
            for (const char* told : {"Request timed out", kDeviceNotFoundText, kDeviceNotFoundText})
            {
                const int rows = errors.GetItemCount();
                main.Tree().SelectItem(presentValue);
                h.ExpectDialog("Refresh", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
                main.Refresh(false, {}, 85);
                ASSERT_EQ(errors.GetItemCount(), rows + 1) << told;
                EXPECT_EQ(errors.GetItemText(0, 2), told);
                EXPECT_NE(errors.GetItemText(0, 3).find("2011"), npos) << errors.GetItemText(0, 3);
            }
        });
}

// Device 2011 was read at 127.0.0.2 and switched off; device 2012 took the address
// without a word while the program was idle for two minutes, nothing sent there in
// between. A typed read, Refresh property and the monitor list's row of device 2011
// each ask which device is there first: device 2012 receives only identity reads,
// and the tree keeps device 2011's value.
TEST_F(DeviceAddressTest, AnAddressExchangedSilentlyWhileIdleIsAskedBeforeAnyRead)
{
    StartSim(Options({"--instance", "2011"}));
    std::ofstream(productFolder + "monitorListSettings.txt", std::ios::binary) << "#\r\n85,";
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::TreeItem presentValue = HeardWithPresentValue(main, 2011, kAt2);
            ASSERT_TRUE(presentValue);
            const std::string before = main.Tree().GetItemText(presentValue);
            main.Tree().SelectItem(presentValue);
            main.AddToMonitorList(false);
            ASSERT_EQ(main.MonitorList().List().GetItemCount(), 1);

            device->Stop();
            StartMoreSim("127.0.0.2", Options({"--instance", "2012"}));
            sims[0]->ReadLine(200);
            h.GetClock().Advance(std::chrono::minutes(2));

            ReadByDialog(main, DeviceOf(main, 2011), [](ui::Dialog&) {});
            main.Tree().SelectItem(presentValue);
            h.ExpectDialog("Refresh", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
            main.Refresh(false, {}, 85);
            const std::string commands = Lines(*sims[0]);
            // The row answered by another device is asked like a silent one: a few
            // times in a row, then once a minute.
            main.OnBnClickedMonitorList();
            h.RunFor(ui::Millis(10000));
            main.MonitorList().ShowWindow(false);

            // The value placed since device 2011 was last heard there stays, marked.
            EXPECT_EQ(WholeItemText(main.Tree(), presentValue), before);
            EXPECT_EQ(main.Tree().GetItemText(presentValue), before + " (may be from device 2012)");
            EXPECT_NE(commands.find(" property=75"), npos) << commands;
            ExpectOnlyAskedWhichDevice(commands);
            const std::string monitor = Lines(*sims[0]);
            ExpectOnlyAskedWhichDevice(monitor);
            size_t asked = 0;
            for (size_t at = 0; (at = monitor.find(" property=75", at)) != npos; ++at)
                ++asked;
            EXPECT_GT(asked, 0u) << monitor;
            EXPECT_LE(asked, 2 * SilentDevices::kTimeoutsInARow) << monitor;
        });
}

// The monitor list checks device 2011 while the Write dialog is open: that check is
// no confirmation for the Write, which asks which device is there after its OK.
TEST_F(DeviceAddressTest, AWriteAsksAfterItsOKWhateverWasConfirmedWhileItsDialogWasOpen)
{
    StartSim(Options({"--instance", "2011"}));
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::TreeItem presentValue = HeardWithPresentValue(main, 2011, kAt2);
            ASSERT_TRUE(presentValue);
            h.ExpectDialog(CWriteSimpleDlg::kCaption,
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               BACnetTreeObject row = Describe(main, presentValue);
                               main.AddressBook().Forget(*DeviceAddressBook::Of(row), 2011);
                               EXPECT_TRUE(
                                   main.ConfirmDeviceAddress(row, RequestRoad::Door::MonitorRow, true));
                               const std::string whileOpen = Lines(*device);
                               EXPECT_NE(whileOpen.find(" property=75"), npos) << whileOpen;
                               d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("66");
                               h.Click(d, ui::IDOK);
                           });
            main.Tree().SelectItem(presentValue);
            h.Command(main, ID_ADVANCED_WRITE);
            h.RunPending();
            const std::string afterOk = Lines(*device);
            const size_t write = afterOk.find("write-property");
            ASSERT_NE(write, npos) << afterOk;
            EXPECT_NE(afterOk.substr(0, write).find(" property=75"), npos) << afterOk;
        });
}

// Device 1001 was heard on the program's port; the port is changed in Settings, and
// device 1002 answers at that port of the same host: a Write on device 1001 asks
// which device is there and is refused, naming device 1002.
TEST_F(DeviceAddressTest, AfterTheBIPPortChangesAWriteAsksWhichDeviceIsThereAndIsRefused)
{
    StartSim(Options({"--instance", "1001"}));
    const uint16_t otherPort = QuarrowTest::FreeUdpPort("127.0.0.2");
    ASSERT_NE(otherPort, 0);
    sims.push_back(std::make_unique<QuarrowTest::PeerProcess>(
        BACNET_SIM_PATH, Options({"--address", "127.0.0.2", "--port", std::to_string(otherPort), "--lifetime",
                                  "120", "--instance", "1002"})));
    const std::string ready = sims.back()->ReadLine(30000);
    ASSERT_EQ(ready.rfind("bacnet-sim ready 127.0.0.2", 0), 0u) << ready;
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            const ui::TreeItem presentValue = HeardWithPresentValue(main, 1001, kAt2);
            ASSERT_TRUE(presentValue);

            h.ExpectDialog("Settings",
                           [&](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               auto& page = *static_cast<ui::PropertySheet&>(d).GetPage(0);
                               page.GetItem<ui::Edit>(IDC_EDIT_BACNETIP_PORT)->SetSel(0, -1);
                               h.TypeText(page, IDC_EDIT_BACNETIP_PORT, std::to_string(otherPort));
                               h.Notify(page, IDC_EDIT_BACNETIP_PORT, ui::Notify::TextChanged);
                               h.Click(d, ui::IDOK);
                           });
            main.ShowSettings(0);
            h.RunPending();
            ASSERT_EQ(theSettings.bacnet_port, otherPort);

            WriteByDialog(main, presentValue, "77");
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_GT(errors.GetItemCount(), 0);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_NE(errors.GetItemText(0, 3).find("was answered by device 1002"), npos)
                << errors.GetItemText(0, 3);
            const std::string at1002 = Lines(*sims[0]);
            EXPECT_NE(at1002.find("property=75"), npos) << at1002;
            ExpectOnlyAskedWhichDevice(at1002);
        });
}

// Answers that come after the program gave up are logged as late and never placed: an
// identity read answered after its time-out leaves the operator's object as it was,
// and a write acknowledged after its time-out is told, naming the device, the value
// and the property.
TEST_F(DeviceAddressTest, AnAnswerAfterTheProgramGaveUpIsNeverPlacedAndALateWriteIsTold)
{
    // Each answer (of device 2019, each write's) is held until the test lets it go, once
    // the program has given up: late however the machine runs the program's waits.
    StartSim(Options({"--instance", "4001", "--hold"}));
    StartMoreSim("127.0.0.3", Options({"--instance", "2019", "--hold-writes"}));
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            ui::ListControl& errors = main.ErrorList().List();
            // Device 4001 with analog output 1 in the tree, its address not known.
            AddByHand(main, "analog_output (1)", 4001, 1);
            const ui::TreeItem ao1 = FindChildByNumber(main.Tree(), DeviceOf(main, 4001), "analog_output", 1);
            ASSERT_TRUE(ao1);
            const std::string ownIdentifier = ChildText(main, ao1, "object_identifier");
            ReadByDialog(
                main, ao1,
                [](ui::Dialog& d)
                { d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->SetAddress(kAt2); });
            ASSERT_GT(errors.GetItemCount(), 0);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_NE(errors.GetItemText(0, 3).find("object_identifier sent there got no answer"), npos)
                << errors.GetItemText(0, 3);
            device->Signal(SIGUSR1);
            ASSERT_TRUE(PollUntil(
                main, [&] { return DebugLog().find("Late answer not placed: ComplexACK") != npos; }, 30000))
                << DebugLog();
            const ui::TreeItem ao1Now =
                FindChildByNumber(main.Tree(), DeviceOf(main, 4001), "analog_output", 1);
            ASSERT_TRUE(ao1Now);
            EXPECT_EQ(ChildText(main, ao1Now, "object_identifier"), ownIdentifier);

            // Device 2019 carries a write out after the program gave up on it: a value,
            // then a relinquish with the value field's leftover text still in it. Both
            // texts name what was sent and at which priority.
            const ui::TreeItem presentValue = HeardWithPresentValue(main, 2019, kAt3);
            ASSERT_TRUE(presentValue);
            struct WriteCase
            {
                const char* dataType; // null: as the dialog proposes it
                const char* value;
                const char* sent;
            };
            const WriteCase writes[] = {{nullptr, "77", "77 at priority 8"},
                                        {"Null (0)", "7", "Null (relinquish) at priority 8"}};
            for (const WriteCase& c : writes)
            {
                SCOPED_TRACE(c.sent);
                const std::string before = main.Tree().GetItemText(presentValue);
                const int rows = errors.GetItemCount();
                h.ExpectDialog(CWriteSimpleDlg::kCaption,
                               [&](ui::Dialog& d)
                               {
                                   h.RunFor(ui::Millis(1));
                                   if (c.dataType != nullptr)
                                   {
                                       auto* types = d.GetItem<ui::ComboBox>(CWriteSimpleDlg::IDC_DATA_TYPE);
                                       const int row = types->FindStringExact(-1, c.dataType);
                                       ASSERT_GE(row, 0);
                                       h.Notify(d, CWriteSimpleDlg::IDC_DATA_TYPE, ui::Notify::SelChange, {},
                                                row);
                                       h.RunPending();
                                   }
                                   d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText(c.value);
                                   h.Click(d, ui::IDOK);
                               });
                main.Tree().SelectItem(presentValue);
                h.Command(main, ID_ADVANCED_WRITE);
                h.RunPending();
                ASSERT_EQ(errors.GetItemCount(), rows + 1);
                EXPECT_EQ(errors.GetItemText(0, 2), "Request timed out");
                EXPECT_NE(errors.GetItemText(0, 3).find("the device may still carry it out"), npos)
                    << errors.GetItemText(0, 3);
                EXPECT_NE(errors.GetItemText(0, 3).find(std::string("The write of ") + c.sent +
                                                        " to the above property"),
                          npos)
                    << errors.GetItemText(0, 3);
                sims[0]->Signal(SIGUSR1);
                ASSERT_TRUE(PollUntil(
                    main, [&] { return errors.GetItemCount() == rows + 2; }, 30000));
                EXPECT_EQ(errors.GetItemText(0, 2), "Late answer");
                EXPECT_NE(errors.GetItemText(0, 3).find(
                              std::string("device 2019 acknowledged the write of ") + c.sent +
                              " to present_value after the program had given up: "
                              "read it back before writing again"),
                          npos)
                    << errors.GetItemText(0, 3);
                EXPECT_EQ(main.Tree().GetItemText(presentValue), before);
            }
            EXPECT_NE(DebugLog().find("Late answer not placed: SimpleACK"), npos);
        });
}

// Two devices with one instance: device 1001 held at 127.0.0.2, and a typed read of
// device 1001 at 127.0.0.4, where one names itself too. The answer is told as a second
// address and not placed: the tree keeps the device where it was.
TEST_F(DeviceAddressTest, ATypedReadAnsweredFromAnotherAddressIsToldAndDoesNotMoveTheDevice)
{
    StartSim(Options({"--instance", "1001"}));
    StartMoreSim("127.0.0.4", Options({"--instance", "1001"}));
    Run(
        [&](CQuarrowDlg& main)
        {
            RelayedTurns(main);
            ASSERT_TRUE(HeardWithPresentValue(main, 1001, kAt2));
            ReadByDialog(
                main, {},
                [](ui::Dialog& d)
                {
                    d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("1001");
                    d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->SetAddress(kAt4);
                });
            EXPECT_NE(Lines(*sims[0]).find("object=1,1 property=85"), npos);
            EXPECT_EQ(IPOf(main, 1001), "IP Address: 127.0.0.2");
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_EQ(errors.GetItemCount(), 1);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceSecondAddressText);
            const std::string told = errors.GetItemText(0, 3);
            for (const char* part : {"Device 1001 answered a read sent to IP 127.0.0.4",
                                     "while the tree holds device 1001 at IP 127.0.0.2",
                                     "The answer was not placed in the tree"})
                EXPECT_NE(told.find(part), npos) << part << "\n" << told;
            EXPECT_NE(
                DebugLog().find("FYI. Answer not placed: device 1001 is not at the address it came from"),
                npos);
        });
}

// The doors of the window to a device, each taken as the operator takes it (its
// dialogs, buttons and context menu), after one history: device 2011 heard at
// 127.0.0.2, its analog output 1 written 44 and read back; then device 2012 put at
// that address and port without a word while the program sat idle for two minutes,
// nothing sent there in between. Whichever door the operator takes to device 2011
// next, device 2012 receives no request but the reads that ask which device it is,
// and the tree keeps device 2011's value.
enum class WindowDoor
{
    TypedRead,       // Read Property, device 2011 with its address typed
    TypedReadBlank,  // Read Property, device 2011 with the address left as proposed
    Refresh,         // the Refresh button on device 2011's item
    RefreshProperty, // Refresh property from the present value's context menu
    MonitorRow,      // the monitor list opened with the present value's row
    Discover,        // the Discover button on device 2011's item
    AddObject,       // Discover > Manually add, device 2011 at its address (the tree cleared)
    Write,           // Write property from the present value's context menu
    Profile,         // a profile saved before, loaded, and its present value refreshed
};

struct WindowDoorRow
{
    const char* name;
    WindowDoor door;
};

void PrintTo(const WindowDoorRow& row, std::ostream* os)
{
    *os << row.name;
}

class WindowDoorsTest : public DeviceAddressTest, public ::testing::WithParamInterface<WindowDoorRow>
{
  protected:
    // What the door needs from the operator before the device is exchanged.
    void Prepare(CQuarrowDlg& main, WindowDoor door, ui::TreeItem presentValue)
    {
        switch (door)
        {
        case WindowDoor::MonitorRow:
            main.Tree().SelectItem(presentValue);
            h.ExpectMenu(ID_TREE_ADD_OBJECT_TO_MONITOR);
            h.Notify(main, IDC_TREE, ui::Notify::RightClick, presentValue);
            h.RunPending();
            ASSERT_EQ(main.MonitorList().List().GetItemCount(), 1);
            break;
        case WindowDoor::Profile:
            h.ExpectFileDialog(profile);
            h.Command(main, ID_FILE_SAVEPROFILE);
            h.RunPending();
            ASSERT_NE(apptest::ReadFile(profile).find("127.0.0.2"), npos);
            break;
        case WindowDoor::AddObject:
            h.ExpectMessageBox("Are you sure you want to clear the object list?", ui::IDYES);
            h.Command(main, ID_COMMANDS_CLEAR);
            h.RunPending();
            ASSERT_FALSE(DeviceOf(main, 2011));
            break;
        default:
            break;
        }
    }

    // The refresh dialog answered OK.
    void ExpectRefreshDialog()
    {
        h.ExpectDialog(CCommandRefreshDlg::kCaption,
                       [this](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(1));
                           h.Click(d, ui::IDOK);
                       });
    }

    // Refresh property from the context menu of the present value of device 2011.
    void RefreshPropertyByMenu(CQuarrowDlg& main)
    {
        const ui::TreeItem presentValue = PresentValueOf(main, DeviceOf(main, 2011));
        ASSERT_TRUE(presentValue);
        main.Tree().SelectItem(presentValue);
        h.ExpectMenu(ID_TREE_REFRESH_PROPERTY);
        ExpectRefreshDialog();
        h.Notify(main, IDC_TREE, ui::Notify::RightClick, presentValue);
        h.RunPending();
    }

    void Use(CQuarrowDlg& main, WindowDoor door)
    {
        const auto device2011 = [](ui::Dialog& d)
        { d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("2011"); };
        switch (door)
        {
        case WindowDoor::TypedRead:
            ReadByDialog(
                main, {},
                [&](ui::Dialog& d)
                {
                    device2011(d);
                    d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->SetAddress(kAt2);
                });
            break;
        case WindowDoor::TypedReadBlank:
            ReadByDialog(
                main, {},
                [&](ui::Dialog& d)
                {
                    device2011(d);
                    Address proposed{};
                    d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->GetAddress(proposed);
                    EXPECT_EQ(proposed, (Address{255, 255, 255, 255}));
                });
            break;
        case WindowDoor::Refresh:
            main.Tree().SelectItem(DeviceOf(main, 2011));
            ExpectRefreshDialog();
            h.Command(main, IDC_BUTTON_REFRESH);
            h.RunPending();
            break;
        case WindowDoor::RefreshProperty:
            RefreshPropertyByMenu(main);
            break;
        case WindowDoor::MonitorRow:
        {
            // The row's read is over once its cell tells which device the check found.
            ui::ListControl& rows = main.MonitorList().List();
            const auto told = [&]
            {
                for (int column = 0; column < rows.GetColumnCount(); ++column)
                    if (rows.GetItemText(0, column) == "Device 2012 answered")
                        return true;
                return false;
            };
            h.Command(main, IDC_BUTTON_MONITOR_LIST);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!(told() && main.MonitorList().ReadsOut() == 0) && std::chrono::steady_clock::now() < end)
                h.RunFor(ui::Millis(100));
            EXPECT_TRUE(told()) << "the row's check did not end";
            main.MonitorList().ShowWindow(false);
            break;
        }
        case WindowDoor::Discover:
            main.Tree().SelectItem(DeviceOf(main, 2011));
            h.ExpectDialog(CComandDiscoveryDlg::kCaption,
                           [this](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               h.Click(d, ui::IDOK);
                           });
            h.Command(main, IDC_BUTTON_DISCOVER);
            h.RunPending();
            break;
        case WindowDoor::AddObject:
            AddByHand(main, "analog_output (1)", 2011, 1, kAt2);
            break;
        case WindowDoor::Write:
        {
            const ui::TreeItem presentValue = PresentValueOf(main, DeviceOf(main, 2011));
            main.Tree().SelectItem(presentValue);
            h.ExpectMenu(ID_TREE_WRITE_PROPERTY);
            h.ExpectDialog(CWriteSimpleDlg::kCaption,
                           [this](ui::Dialog& d)
                           {
                               h.RunFor(ui::Millis(1));
                               d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("77");
                               h.Click(d, ui::IDOK);
                           });
            h.Notify(main, IDC_TREE, ui::Notify::RightClick, presentValue);
            h.RunPending();
            break;
        }
        case WindowDoor::Profile:
            h.ExpectFileDialog(profile);
            h.Command(main, ID_FILE_LOADPROFILE);
            h.RunPending();
            ASSERT_EQ(IPOf(main, 2011), "IP Address: 127.0.0.2");
            RefreshPropertyByMenu(main);
            break;
        }
    }

    std::string profile;
};

TEST_P(WindowDoorsTest, ADeviceExchangedSilentlyWhileIdleIsOnlyAskedWhichDeviceItIs)
{
    const WindowDoor door = GetParam().door;
    StartSim(Options({"--instance", "2011"}));
    std::ofstream(productFolder + "monitorListSettings.txt", std::ios::binary) << "#\r\n85,";
    profile = productFolder + "doors.txt";
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem presentValue = HeardWithPresentValue(main, 2011, kAt2);
            ASSERT_TRUE(presentValue);
            WriteByDialog(main, presentValue, "44");
            const std::string before = main.Tree().GetItemText(presentValue);
            ASSERT_NE(before.find("44"), npos) << before;
            Prepare(main, door, presentValue);
            if (HasFatalFailure())
                return;

            device->Stop();
            StartMoreSim("127.0.0.2", Options({"--instance", "2012"}));
            h.GetClock().Advance(std::chrono::minutes(2));
            const int told = main.ErrorList().List().GetItemCount();

            Use(main, door);

            const std::string lines = Lines(*sims[0]);
            EXPECT_NE(lines.find("object=8,2011 property=75"), npos) << "device 2012 was not asked\n"
                                                                     << lines;
            ExpectOnlyAskedWhichDevice(lines);
            ui::ListControl& errors = main.ErrorList().List();
            ASSERT_GT(errors.GetItemCount(), told);
            EXPECT_EQ(errors.GetItemText(0, 2), kDeviceNotFoundText);
            EXPECT_NE(errors.GetItemText(0, 3).find("was answered by device 2012"), npos)
                << errors.GetItemText(0, 3);
            if (door == WindowDoor::AddObject)
                EXPECT_FALSE(DeviceOf(main, 2011));
            else
            {
                const ui::TreeItem now = PresentValueOf(main, DeviceOf(main, 2011));
                ASSERT_TRUE(now);
                EXPECT_EQ(WholeItemText(main.Tree(), now), before);
                // The value read back after the write came from there since device 2011 was
                // last confirmed, so it may be the newcomer's; a profile's values came from
                // the file.
                EXPECT_EQ(main.Tree().GetItemText(now),
                          door == WindowDoor::Profile ? before : before + " (may be from device 2012)");
            }
            EXPECT_FALSE(DeviceOf(main, 2012));
        });
}

const WindowDoorRow kWindowDoors[] = {
    {"TypedReadWithAddress", WindowDoor::TypedRead},
    {"TypedReadAddressBlank", WindowDoor::TypedReadBlank},
    {"Refresh", WindowDoor::Refresh},
    {"RefreshProperty", WindowDoor::RefreshProperty},
    {"MonitorRow", WindowDoor::MonitorRow},
    {"Discover", WindowDoor::Discover},
    {"AddObject", WindowDoor::AddObject},
    {"Write", WindowDoor::Write},
    {"ProfileLoaded", WindowDoor::Profile},
};

INSTANTIATE_TEST_SUITE_P(EveryDoor, WindowDoorsTest, ::testing::ValuesIn(kWindowDoors),
                         [](const ::testing::TestParamInfo<WindowDoorRow>& row) { return row.param.name; });

} // namespace
