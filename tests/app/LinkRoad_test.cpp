// A link stays up: a request the system refuses to send fails alone, told at once
// with its reason and address, and a link that is really lost is told once, shows
// on its icon and is opened again by the poll, the program headless against
// bacnet-sim on loopback.
#include "tests/app/RoadTestSupport.h"

#include "app/commands/MainCommands.h"
#include "app/dialogs/WhoIsDlg.h"
#include "app/road/Destination.h"
#include "tests/TestTools.h"
#include "tests/datalink/TestNet.h"

#include <fcntl.h>
#include <unistd.h>

using roadtest::RoadTest;

namespace
{

constexpr uint32_t kObjectName = 77;

class LinkRoadTest : public RoadTest
{
  protected:
    // The texts of the error list, description and full text per row.
    static std::vector<std::pair<std::string, std::string>> ErrorRows(CQuarrowDlg& main)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        ui::ListControl& list = main.ErrorList().List();
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.emplace_back(list.GetItemText(i, 2), list.GetItemText(i, 3));
        return rows;
    }

    // The device's object_name read through the request road: true when answered.
    static bool ReadName(CQuarrowDlg& main, ui::TreeItem device)
    {
        BACnetTreeObject record = Describe(main, device);
        record.property = kObjectName;
        return main.ReadProperty(false, &record, true, false, 0);
    }
};

// A request to an address a loopback-bound socket cannot send to fails at once,
// told with the system's reason and the address, without waiting out the
// time-out, on each road that sends to an address: the request road, the identity
// read before a request to a typed address, and the operator's Who-Is to one
// address. The socket stays open and the next request is answered.
TEST_F(LinkRoadTest, ARefusedSendFailsAloneAndTheNextRequestIsAnswered)
{
    struct Road
    {
        const char* name;
        const char* description;
        const char* told;
        std::function<bool(CQuarrowDlg&, BACnetTreeObject&)> send;
    };
    const Road roads[] = {
        {"request", "Request not sent", "was not sent: Invalid argument: 255.0.73.2.",
         [&](CQuarrowDlg& main, BACnetTreeObject& refused)
         {
             uint8_t request[64];
             HCWBACnetAPI::BACnetPrimitiveObjectIdentifier identifier(8, deviceInstance);
             const uint16_t length = main.Api().ReadProperty(request, sizeof request, 0, nullptr, 0,
                                                             &identifier, kObjectName, false, 0);
             main.SetBusy(true);
             return length > 0 && main.SendAndWait(request, length, refused, false);
         }},
        // An identity read the link refused reached no device: it is not "not found".
        {"identity", "Request not sent", "could not be sent: Invalid argument: 255.0.73.2.",
         [](CQuarrowDlg& main, BACnetTreeObject& refused)
         { return main.ReadProperty(false, &refused, true, false, 0); }},
        {"who-is", "Request not sent", "The Who-Is was not sent: Invalid argument: 255.0.73.2.",
         [&](CQuarrowDlg& main, BACnetTreeObject&)
         {
             h.ExpectDialog(
                 CWhoIsDlg::kCaption,
                 [&](ui::Dialog& d)
                 {
                     h.RunFor(ui::Millis(1));
                     h.Click(d, CWhoIsDlg::IDC_IP_BROADCAST);
                     h.RunPending();
                     d.GetItem<ui::IpAddressField>(CWhoIsDlg::IDC_IP_ADDRESS)->SetFromText("255.0.73.2");
                     h.Click(d, ui::IDOK);
                 });
             return main.WhoIs(0, 0, 4194303, false);
         }},
    };
    StartSim();
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            for (const Road& road : roads)
            {
                SCOPED_TRACE(road.name);
                main.ErrorList().List().DeleteAllItems();
                BACnetTreeObject refused = Describe(main, device);
                const uint8_t unreachable[4] = {255, 0, 73, 2};
                std::memcpy(refused.ipAddress, unreachable, 4);
                refused.ip = refused.ipAddress;
                refused.property = kObjectName;
                const auto before = h.GetClock().Now();
                EXPECT_FALSE(road.send(main, refused));
                EXPECT_LT(h.GetClock().Now() - before, std::chrono::seconds(1))
                    << "the time-out was waited out";
                const auto rows = ErrorRows(main);
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(rows[0].first, road.description);
                EXPECT_NE(rows[0].second.find(road.told), std::string::npos) << rows[0].second;
                // Nothing was asked: no device was found missing.
                EXPECT_EQ(rows[0].second.find(" was not found"), std::string::npos) << rows[0].second;
                EXPECT_TRUE(main.Drivers().IsSocketOpen());

                EXPECT_TRUE(ReadName(main, device)) << DebugLog();
                EXPECT_EQ(ErrorRows(main).size(), 1u);
            }
        });
}

// The socket fails (its descriptor no longer is a socket): the loss is told once in
// the error list, on the BACnet/IP icon (a picture apart from a link switched off)
// and on the status line while it lasts; the link stays switched on and the
// address book forgets what it heard there, the poll opens it again, the icon
// shows it on, the status line is ready, and the device is asked again before it
// is read.
TEST_F(LinkRoadTest, ALostSocketIsToldOnceAndOpenedAgainByThePoll)
{
    StartSim();
    Run(
        [&](CQuarrowDlg& main)
        {
            const ui::TreeItem device = Discover(main);
            ASSERT_TRUE(device);
            const auto icon = [&] { return main.GetItem<ui::Image>(IDC_ICON_IP)->GetImage(); };
            const auto status = [&] { return main.GetDlgItem(IDC_STATUS)->GetWindowText(); };
            main.UpdateStatusIcons();
            ASSERT_EQ(icon(), kIconLinkOn);
            ASSERT_TRUE(ErrorRows(main).empty());
            const std::optional<DeviceAddressBook::Address> at =
                DeviceAddressBook::Of(Describe(main, device));
            ASSERT_TRUE(at);
            ASSERT_FALSE(main.AddressBook().NeedsCheck(*at, deviceInstance, false));

            const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(null, 0);
            ASSERT_GE(main.Drivers().SocketDescriptor(), 0);
            ASSERT_EQ(dup2(null, main.Drivers().SocketDescriptor()), main.Drivers().SocketDescriptor());
            close(null);
            main.Poll();
            // Forgotten as the loss is seen, before the status tick and any reopen.
            EXPECT_TRUE(main.AddressBook().NeedsCheck(*at, deviceInstance, false));
            main.UpdateStatusIcons();
            EXPECT_EQ(icon(), kIconLinkLost);
            EXPECT_EQ(status(), "BACnet/IP link lost: BACnet/IP socket on 127.0.0.1:" + std::to_string(port) +
                                    ": Socket operation on non-socket; it is opened again by itself");
            EXPECT_TRUE(main.AddressBook().NeedsCheck(*at, deviceInstance, false));
            EXPECT_EQ(theSettings.bEnabledBACnetIP, 1);
            auto rows = ErrorRows(main);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].first, "Link lost");
            EXPECT_NE(rows[0].second.find("BACnet/IP socket on 127.0.0.1:" + std::to_string(port) +
                                          " failed: Socket operation on non-socket"),
                      std::string::npos)
                << rows[0].second;

            ASSERT_TRUE(PollUntil(
                main, [&] { return main.Drivers().IsSocketOpen(); }, 15000))
                << DebugLog();
            main.UpdateStatusIcons();
            EXPECT_EQ(icon(), kIconLinkOn);
            EXPECT_EQ(status(), "Ready...");
            EXPECT_EQ(ErrorRows(main).size(), 1u); // told once
            const std::string log = DebugLog();
            EXPECT_NE(log.find("Networking: BACnet/IP socket on 127.0.0.1:" + std::to_string(port) +
                               " opened again"),
                      std::string::npos)
                << log;
            EXPECT_TRUE(main.AddressBook().NeedsCheck(*at, deviceInstance, false));
            EXPECT_TRUE(ReadName(main, device)) << DebugLog();
            EXPECT_FALSE(main.AddressBook().NeedsCheck(*at, deviceInstance, false)); // asked, and confirmed
            EXPECT_EQ(ErrorRows(main).size(), 1u);
        });
}

// The program's adapter, in network namespaces the test makes, is taken down, and
// then loses its carrier (the other end of the veth pair taken down): each loss
// is told once as "Link lost" naming the adapter and the cause, the icon shows a
// lost link and the status line says which and why while it lasts, and the link
// comes back by itself once the adapter carries frames again.
TEST_F(LinkRoadTest, AnAdapterDownOrWithoutCarrierIsShownLostAndComesBackByItself)
{
    QUARROW_REQUIRE_PROGRAM("ip", "the test's network namespaces cannot be made");
    VethNamespaces pair;
    if (const std::string whyNot = pair.Make("w"); !whyNot.empty())
        QUARROW_SKIP_WITHOUT_NAMESPACES(whyNot);
    struct Row
    {
        const char* name;
        bool peerEnd; // the other end taken down: no carrier here
        const char* reason;
    };
    const Row rows[] = {
        {"taken down", false, "the adapter is down"},
        {"no carrier", true, "the adapter has no carrier (no cable, or the other end is off)"},
    };
    Run(
        [&](CQuarrowDlg& main)
        {
            NetnsScope inA(pair.nsA);
            ASSERT_TRUE(inA.Entered());
            std::snprintf(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName, "%s",
                          pair.vethA.c_str());
            std::snprintf(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress,
                          "10.201.0.1");
            main.Drivers().Disconnect();
            ASSERT_TRUE(main.Drivers().Connect()) << DebugLog();
            const auto icon = [&] { return main.GetItem<ui::Image>(IDC_ICON_IP)->GetImage(); };
            const auto status = [&] { return main.GetDlgItem(IDC_STATUS)->GetWindowText(); };
            for (const Row& r : rows)
            {
                SCOPED_TRACE(r.name);
                main.ErrorList().List().DeleteAllItems();
                main.UpdateStatusIcons();
                ASSERT_EQ(icon(), kIconLinkOn);
                ASSERT_EQ(status(), "Ready...");
                const auto setLink = [&](const char* state)
                {
                    return RunProgram({"ip", "-n", r.peerEnd ? pair.nsB : pair.nsA, "link", "set",
                                       r.peerEnd ? pair.vethB : pair.vethA, state});
                };
                ASSERT_EQ(setLink("down"), 0);
                ASSERT_TRUE(PollUntil(
                    main, [&] { return main.Drivers().IsLinkLost(NETWORK_BACNET_IP); }, 10000));
                main.UpdateStatusIcons();
                const std::string link = "Capture on " + pair.vethA;
                const auto told = ErrorRows(main);
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told[0].first, "Link lost");
                EXPECT_EQ(told[0].second.rfind(link + " failed: " + r.reason + "\n", 0), 0u)
                    << told[0].second;
                EXPECT_EQ(icon(), kIconLinkLost);
                const std::string lost =
                    "BACnet/IP link lost: " + link + ": " + r.reason + "; it is opened again by itself";
                EXPECT_EQ(status(), lost);

                // While it stays down nothing more is told, and the status line keeps saying it.
                PollUntil(
                    main, [] { return false; }, (CNetworkDrivers::kReopenSeconds + 1) * 1000);
                main.UpdateStatusIcons();
                EXPECT_EQ(ErrorRows(main).size(), 1u);
                EXPECT_EQ(status(), lost);

                ASSERT_EQ(setLink("up"), 0);
                ASSERT_TRUE(PollUntil(
                    main, [&] { return !main.Drivers().IsLinkLost(NETWORK_BACNET_IP); },
                    (3 * CNetworkDrivers::kReopenSeconds + 2) * 1000))
                    << DebugLog();
                main.UpdateStatusIcons();
                EXPECT_EQ(icon(), kIconLinkOn);
                EXPECT_EQ(status(), "Ready...");
                EXPECT_EQ(ErrorRows(main).size(), 1u);
            }
            main.Drivers().Disconnect();
        });
}

} // namespace
