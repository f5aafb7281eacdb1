// The settings sheet headless: each page filled from theSettings, worked through its
// controls and closed with OK or Cancel; what is stored, what "Settings.xml" holds,
// whether the links were reconnected (real capture and UDP on loopback), the
// adapter list, the port check, and the sheet's open flag and poll timer.
#include "SettingsTestSupport.h"

#include "app/notes/ERRMessageDlg.h"
#include "app/settingspages/Settings_Preferences.h"
#include "datalink/NetworkDrivers.h"
#include "mstp/MSTPStack.h"
#include "platform/SerialDevice.h"
#include "platform/ui/ListControl.h"
#include "tests/SerialAdapterFolder.h"
#include "tests/datalink/TestNet.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace
{

using settingstest::Adapter;
using settingstest::SettingsFixture;
using settingstest::StoredOptions;

// Written to the debug log once for every successful opening of capture and socket, so counting it
// before and after the sheet tells how often the links were reconnected.
constexpr const char* kConnectedLine = "Networking: Connected to Ethernet/IP network";

// A COM list entry for that number, with or without the device behind it.
bool IsComEntry(const std::string& text, int number)
{
    // The blank and bracket after the number keep short numbers apart from longer ones: for number
    // 1, "COM12" is neither equal to "COM1" nor starts with "COM1 (", so it is refused, while
    // "COM1 (/dev/x)" passes.
    const std::string name = "COM" + std::to_string(number);
    return text == name || text.rfind(name + " (", 0) == 0;
}

// The search resumes one character after each hit, so overlapping matches count separately ("aa"
// in "aaa" gives 2). The connected line cannot overlap itself, so for it this is the plain number
// of log entries.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The links as the main window holds them: BACnet/IP on the loopback adapter.
class SheetTest : public SettingsFixture
{
  public:
    // The base fixture goes first because the ports, the adapter list and the stored options are
    // laid over what it prepares. The poll timer is started last, since RunSheet expects to find
    // it gone while the sheet is open and back afterwards, whichever page or button a test uses.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        port = FreeLoopbackPort();
        otherPort = FreeLoopbackPort();
        ASSERT_NE(port, 0);
        ASSERT_NE(otherPort, 0);
        adapters = {Adapter("lo", "", {"127.0.0.1"}),
                    Adapter("quarrowtest9", "Network adapter Test NIC", {"10.255.0.1", "10.255.0.2"})};
        // Serves twice: it is applied to theSettings as the state before the sheet opens, and
        // tests copy it as the base of what they expect afterwards. A test that alters it must
        // call ApplyTo again, or the program keeps the old values.
        start = StoredOptions{1, 0, 0, "lo", "127.0.0.1", 38400, 1, 5, port, 1, 1, 1, 3600};
        start.ApplyTo(theSettings);
        main->SetTimer(kTimerPoll, 100);
    }

    // The links go before the base fixture is taken down; the reset does nothing where a test used
    // the main window's own drivers. The MS/TP stack is a global object, so a node left running
    // would carry over into the next test.
    void TearDown() override
    {
        links.reset();
        theMSTPStack.Stop();
        SettingsFixture::TearDown();
    }

    // Opens the links as the settings ask; false when capture is not possible here.
    bool ConnectLinks()
    {
        // The fixture keeps ownership and the seam gets only the plain pointer, so the object has
        // to live until the sheet has closed: an OK works on these very links, and the test then
        // asks them whether the socket is open.
        links = std::make_unique<CNetworkDrivers>();
        theMainWindowSeams.networkDrivers = links.get();
        return links->Connect() && links->IsSocketOpen();
    }

    // Runs the sheet on a page with the operator's actions; checks that the poll
    // timer is off while it is open and on again afterwards.
    void RunSheet(int page, const std::function<void(ui::Dialog&)>& operate, const char* boxOnLoad = nullptr)
    {
        // ShowSettings does not return until the sheet is closed, so the script has to be
        // registered before the call and runs inside it. The script does not close the sheet
        // itself: operate must end with a Close that is accepted.
        h.ExpectDialog("Settings",
                       [&](ui::Dialog& d)
                       {
                           Settle(); // the Network page loads its controls 1 ms after it is shown
                           EXPECT_TRUE(g_bSettingsOpen);
                           EXPECT_FALSE(h.GetContext().HasTimer(*main, kTimerPoll));
                           operate(d);
                       });
        // Registered after the sheet's own expectation because the box comes up while the page
        // loads, that is, during Settle and before operate gets its turn.
        if (boxOnLoad != nullptr)
            h.ExpectMessageBox(boxOnLoad, ui::IDOK);
        // Everything below runs once the sheet is gone, so the flag and the timer are checked the
        // same way for OK and for Cancel.
        main->ShowSettings(page);
        EXPECT_FALSE(g_bSettingsOpen);
        EXPECT_TRUE(h.GetContext().HasTimer(*main, kTimerPoll));
    }

    uint16_t port = 0;
    uint16_t otherPort = 0;
    StoredOptions start{};
    std::unique_ptr<CNetworkDrivers> links;
};

// ---- one table: the pages worked and closed, and what follows ----

struct SheetCase
{
    const char* name;
    int page;                                                     // dialog number opened on
    // The table is built before any fixture exists, so its functions capture nothing and get the
    // running test as an argument; that is how they reach values such as otherPort, which SetUp
    // picks anew for each test.
    std::function<void(SheetTest&, ui::Dialog&)> operate;         // before the closing button
    int button;                                                   // IDOK or IDCANCEL
    // Changes a copy of the starting options into what should be stored. An empty function
    // therefore means "exactly as before", not "unchecked".
    std::function<void(const SheetTest&, StoredOptions&)> expect; // the stored options afterwards
    bool saved;                                                   // "Settings.xml" written
    // Counts successful openings only. An adapter that cannot be opened gives 0 here together with
    // linksOpen false, whereas links left alone give 0 with linksOpen true.
    int reopened;                                                 // capture and socket opened again
    bool linksOpen;                                               // socket open afterwards
    std::vector<unsigned> fyis;
};

// GoogleTest finds this overload by the argument's type and uses it in failure messages; without
// it the parameter would be printed as raw bytes.
void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both casts are unchecked: the dialog must be the settings sheet, and its page at index 0 the
// Network page. The index is the position in the sheet, not the dialog number that ShowSettings
// takes.
auto& NetworkPage(ui::Dialog& d)
{
    return *static_cast<CSettings_Network*>(static_cast<ui::PropertySheet&>(d).GetPage(0));
}
auto& PreferencesPage(ui::Dialog& d)
{
    return *static_cast<CSettings_Preferences*>(static_cast<ui::PropertySheet&>(d).GetPage(1));
}

// Each row starts from the fixture's options with BACnet/IP connected on "lo". Rows that end with
// OK expect a saved file even when nothing was changed; the one that ends with Cancel expects
// none.
const SheetCase kSheetCases[] = {
    {"OkWithoutChangeKeepsTheLinksAndSaves",
     0,
     [](SheetTest&, ui::Dialog&) {},
     ui::IDOK,
     [](const SheetTest&, StoredOptions&) {},
     true,
     0,
     true,
     {}},
    {"PortChangedReconnectsOnTheNewPort",
     0,
     [](SheetTest& t, ui::Dialog& d)
     { t.Type(NetworkPage(d), IDC_EDIT_BACNETIP_PORT, std::to_string(t.otherPort)); },
     ui::IDOK,
     [](const SheetTest& t, StoredOptions& o) { o.port = t.otherPort; },
     true,
     1,
     true,
     {}},
    {"AdapterThatCannotOpenShowsFyi19AndSwitchesIpOff",
     0,
     [](SheetTest& t, ui::Dialog& d) { t.ChooseRow(NetworkPage(d), 1); },
     ui::IDOK,
     [](const SheetTest&, StoredOptions& o)
     {
         o.adapter = "quarrowtest9";
         o.address = "10.255.0.1";
         o.ip = 0;
     },
     true,
     0,
     false,
     {19}},
    {"IpAndEthernetOffClosesTheCaptureKeepingTheAdapter",
     0,
     [](SheetTest& t, ui::Dialog& d) { t.Click(NetworkPage(d), IDC_CHECK_BACNETIP); },
     ui::IDOK,
     [](const SheetTest&, StoredOptions& o) { o.ip = 0; },
     true,
     0,
     false,
     {}},
    {"CancelStoresAndSavesNothing",
     0,
     [](SheetTest& t, ui::Dialog& d)
     {
         // Edits on two pages, so that Cancel has to drop what each of them holds. The port typed
         // is a valid one, because the Network page refuses to be left with a port out of range
         // and the Preferences page would then not be reached.
         t.Type(NetworkPage(d), IDC_EDIT_BACNETIP_PORT, std::to_string(t.otherPort));
         t.Click(NetworkPage(d), IDC_CHECK_BACNETETH);
         t.ShowPage(d, 1);
         t.Click(PreferencesPage(d), IDC_CHECK_OBJECT_INDEX);
     },
     ui::IDCANCEL,
     [](const SheetTest&, StoredOptions&) {},
     false,
     0,
     true,
     {}},
    {"UntickingAPreferenceClearsIt",
     168,
     [](SheetTest& t, ui::Dialog& d) { t.Click(PreferencesPage(d), IDC_CHECK_OBJECT_INDEX); },
     ui::IDOK,
     [](const SheetTest&, StoredOptions& o) { o.objectIndex = 0; },
     true,
     0,
     true,
     {}},
    {"PreferencesShownButUntouchedKeepTheStoredValues",
     168,
     [](SheetTest&, ui::Dialog&) { theSettings.bEnableReadPropertyMultipleGlobal = 0; },
     ui::IDOK,
     [](const SheetTest&, StoredOptions& o) { o.readPropertyMultiple = 0; },
     true,
     0,
     true,
     {}},
    {"PreferenceClickedTwiceStoresThePageValues",
     168,
     [](SheetTest& t, ui::Dialog& d)
     {
         // Set behind the page's back, after it loaded the starting value. Two clicks bring the
         // box back to that loaded value but leave the page touched, so OK writes it over the 0
         // and the options end as they began. In the case before, the untouched page leaves the 0
         // standing.
         theSettings.bEnableReadPropertyMultipleGlobal = 0;
         t.Click(PreferencesPage(d), IDC_CHECK_READ_PROPERTY_MULTIPLE);
         t.Click(PreferencesPage(d), IDC_CHECK_READ_PROPERTY_MULTIPLE);
     },
     ui::IDOK,
     [](const SheetTest&, StoredOptions&) {},
     true,
     0,
     true,
     {}},
    {"MstpLineChosenWithMstpOffNeedsNoReconnect",
     0,
     [](SheetTest& t, ui::Dialog& d)
     {
         // Choose takes the position in the list. COM numbers and stations both count from 0, so
         // position 14 is COM14 and position 7 is station 7; for the baud rate, position 2 is
         // 2400.
         t.Choose(NetworkPage(d), IDC_COMBO_COMPORT, 14);
         t.Choose(NetworkPage(d), IDC_COMBO_BAUDRATE, 2);
         t.Choose(NetworkPage(d), IDC_COMBO_MSTP_MAC, 7);
     },
     ui::IDOK,
     [](const SheetTest&, StoredOptions& o)
     {
         // All three values are stored and saved, yet no reconnect follows, since the line they
         // describe is switched off.
         o.com = 14;
         o.baud = 2400;
         o.station = 7;
     },
     true,
     0,
     true,
     {}},
    {"AboutPageAloneLeavesTheLinkSettings",
     137,
     [](SheetTest&, ui::Dialog& d) { EXPECT_EQ(static_cast<ui::PropertySheet&>(d).GetActiveIndex(), 3); },
     ui::IDOK,
     [](const SheetTest&, StoredOptions&) {},
     true,
     0,
     true,
     {}},
};

class SheetCases : public SheetTest, public ::testing::WithParamInterface<SheetCase>
{
};

// The common course of the table: connect, work the sheet, then compare five effects that can go
// wrong independently: options in memory, the saved file, the number of reconnects, the socket's
// state and the FYIs shown.
TEST_P(SheetCases, StoresSavesAndReconnectsAsTheSheetCloses)
{
    const SheetCase& c = GetParam();
    if (!ConnectLinks())
        GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
    // Must be exactly 1 after one connect. This proves that the line is logged once per opening
    // and that the log holds nothing from an earlier test, on which the difference taken further
    // down depends.
    const size_t connectedBefore = Count(DebugLog(), kConnectedLine);
    ASSERT_EQ(connectedBefore, 1u);

    RunSheet(c.page,
             [&](ui::Dialog& d)
             {
                 c.operate(*this, d);
                 Close(d, c.button);
             });

    // The expected options start as a copy, so a field that the case does not name is checked to
    // be unchanged as well.
    StoredOptions expected = start;
    c.expect(*this, expected);
    // Options changed while the sheet was open stay as they are unless the sheet takes them over.
    EXPECT_EQ(StoredOptions::Of(theSettings), expected);
    // Empty when no settings file was written, which is how a cancelled sheet is told from one
    // that saved unchanged values.
    const auto saved = SavedOptions();
    EXPECT_EQ(saved.has_value(), c.saved);
    if (saved)
    {
        EXPECT_EQ(*saved, expected);
    }
    // The log only grows during the test, so the unsigned difference cannot wrap. For the changed
    // port the count goes from 1 to 2, which gives the 1 expected.
    EXPECT_EQ(Count(DebugLog(), kConnectedLine) - connectedBefore, static_cast<size_t>(c.reopened));
    EXPECT_EQ(links->IsSocketOpen(), c.linksOpen);
    EXPECT_EQ(fyis, c.fyis);
    // Happens once per OK, also when the sheet raised no FYI at all, and not on Cancel.
    EXPECT_EQ(fyiUpdates, c.button == ui::IDOK ? 1 : 0);
}

// The case name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sheet, SheetCases, ::testing::ValuesIn(kSheetCases),
                         [](const ::testing::TestParamInfo<SheetCase>& info)
                         { return std::string(info.param.name); });

// ---- the Network page's controls ----

TEST_F(SheetTest, NetworkPageShowsTheStoredLineAndReadsTheOperatorsChoice)
{
    // Gives COM3 a known device file, so that its entry can be compared word for word whatever
    // ports the machine has. The override lives outside the fixture and has to be taken back at
    // the end.
    SetSerialDeviceOverride(3, "/dev/quarrow-test-serial");
    theSettings.iMSTPCommPort = 12;
    theSettings.iMSTPBaudRate = 57600; // not in the list: shown as 38400
    theSettings.iMSTPMacAddress = 255; // no station
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 CSettings_Network& page = NetworkPage(d);
                 auto* com = page.GetItem<ui::ComboBox>(IDC_COMBO_COMPORT);
                 ASSERT_EQ(com->GetCount(), 15);
                 EXPECT_EQ(com->GetLBText(0), "COM0");
                 EXPECT_EQ(com->GetLBText(3), "COM3 (/dev/quarrow-test-serial)");
                 // Whether a device stands behind COM12 depends on the machine, so both forms of
                 // the entry are accepted.
                 EXPECT_TRUE(IsComEntry(com->GetLBText(com->GetCurSel()), 12));
                 EXPECT_EQ(page.GetItem<ui::ComboBox>(IDC_COMBO_BAUDRATE)
                               ->GetLBText(page.GetItem<ui::ComboBox>(IDC_COMBO_BAUDRATE)->GetCurSel()),
                           "38400");
                 auto* station = page.GetItem<ui::ComboBox>(IDC_COMBO_MSTP_MAC);
                 // Stations 0 to 254 make 255 entries. The stored 255 has no entry, so nothing is
                 // selected (-1), but the page's member keeps 255 and OK stores it again, unlike
                 // the unknown baud rate, which is replaced by 38400 for good.
                 ASSERT_EQ(station->GetCount(), 255);
                 EXPECT_EQ(station->GetLBText(0), "  0  (0x00)");
                 EXPECT_EQ(station->GetLBText(254), " 254  (0xFE)");
                 EXPECT_EQ(station->GetCurSel(), -1);
                 EXPECT_EQ(page.m_iMSTPBaudRate, 38400);
                 EXPECT_EQ(page.m_iMSTPMacAddress, 255);
                 // MS/TP is off: its lists are disabled; BACnet/IP is on: the port and adapters are enabled.
                 EXPECT_FALSE(com->IsEnabled());
                 EXPECT_TRUE(page.GetDlgItem(IDC_EDIT_BACNETIP_PORT)->IsEnabled());
                 EXPECT_TRUE(page.GetDlgItem(IDC_LIST_ADAPTERS)->IsEnabled());

                 Choose(page, IDC_COMBO_COMPORT, 3);
                 EXPECT_EQ(page.m_iMSTPCommPort, 3);
                 Click(page, IDC_CHECK_BACNETIP);
                 EXPECT_FALSE(page.GetDlgItem(IDC_LIST_ADAPTERS)->IsEnabled());
                 EXPECT_FALSE(page.GetDlgItem(IDC_EDIT_BACNETIP_PORT)->IsEnabled());
                 EXPECT_STREQ(page.m_csSelectedDeviceName, "lo"); // kept although the list is disabled
                 Click(page, IDC_CHECK_MSTP);
                 EXPECT_TRUE(com->IsEnabled());
                 Close(d, ui::IDOK);
             });
    SetSerialDeviceOverride(3, "");
    EXPECT_EQ(theSettings.iMSTPCommPort, 3);
    EXPECT_EQ(theSettings.iMSTPBaudRate, 38400);
    EXPECT_EQ(theSettings.iMSTPMacAddress, 255);
    EXPECT_EQ(theSettings.bEnabledBACnetIP, 0);
}

TEST_F(SheetTest, AdapterRowsComeInTheLibrarysOrderLastOnTop)
{
    // An adapter gives one row per address, and IDs count addresses, not adapters: eth0 takes 0
    // and 1, dummy0 without an address takes none, eth1 takes 2 and 3.
    adapters = {Adapter("eth0", "", {"192.168.1.10", "192.168.1.11"}), Adapter("dummy0", "", {}),
                Adapter("rpcap://eth1", "Network adapter Intel PRO/1000", {"10.0.0.5", "10.0.0.6"})};
    StoredOptions chosen = start;
    chosen.adapter = "ETH0"; // letter case ignored
    chosen.address = "192.168.1.10";
    chosen.ApplyTo(theSettings);
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 CSettings_Network& page = NetworkPage(d);
                 auto* list = page.GetItem<ui::ListControl>(IDC_LIST_ADAPTERS);
                 ASSERT_EQ(list->GetColumnCount(), 4);
                 EXPECT_EQ(list->GetColumn(0)->heading, "ID");
                 EXPECT_EQ(list->GetColumn(3)->width, 0); // the description is hidden
                 const std::vector<std::vector<std::string>> rows = {
                     {"3", "10.0.0.6", "Intel PRO/1000", "rpcap://eth1"},
                     {"2", "10.0.0.5", "Intel PRO/1000", "rpcap://eth1"},
                     {"1", "192.168.1.11", "eth0", "eth0"},
                     {"0", "192.168.1.10", "eth0", "eth0"},
                 };
                 ASSERT_EQ(list->GetItemCount(), 4);
                 for (int r = 0; r < 4; ++r)
                     for (int c = 0; c < 4; ++c)
                         EXPECT_EQ(list->GetItemText(r, c), rows[size_t(r)][size_t(c)]) << r << "," << c;
                 // The stored adapter and address are chosen again.
                 EXPECT_EQ(list->GetNextSelected(), 3);
                 // The stored "ETH0" matched without regard to case, and the page now holds the
                 // list's own spelling.
                 EXPECT_STREQ(page.m_csSelectedDeviceName, "eth0");
                 EXPECT_STREQ(page.m_csSelectedDeviceAddress, "192.168.1.10");
                 ChooseRow(page, 0);
                 EXPECT_STREQ(page.m_csSelectedDeviceName, "eth1");
                 EXPECT_STREQ(page.m_csSelectedDeviceAddress, "10.0.0.6");
                 Close(d, ui::IDCANCEL);
             });
    EXPECT_TRUE(fyis.empty());
}

TEST_F(SheetTest, AdapterListThatFailsOrIsEmpty)
{
    // The comma expression sets the error text and then returns false, which makes the listing
    // itself fail. That is reported by a message box, while a listing that succeeds without usable
    // addresses raises FYI 8.
    CSettings_Network::SetAdapterSource([](std::vector<CaptureAdapter>&, std::string& error)
                                        { return error = "no permission", false; });
    RunSheet(
        0,
        [&](ui::Dialog& d)
        {
            // The box came while the page loaded; the members are the stored ones.
            CSettings_Network& page = NetworkPage(d);
            EXPECT_EQ(page.GetItem<ui::ListControl>(IDC_LIST_ADAPTERS)->GetItemCount(), 0);
            EXPECT_STREQ(page.m_csSelectedDeviceName, "lo");
            EXPECT_STREQ(page.m_csSelectedDeviceAddress, "127.0.0.1");
            // Adapters without an IPv4 address: an empty list and FYI 8.
            adapters = {Adapter("dummy0", "", {})};
            // Replaced while the sheet is open, so the Refresh button meets a different source
            // from the one the page loaded with. The function reads the fixture's list at the time
            // of the call.
            CSettings_Network::SetAdapterSource(
                [this](std::vector<CaptureAdapter>& list, std::string&)
                {
                    list = adapters;
                    return true;
                });
            Click(page, IDC_BUTTON_REFRESH_ADAPTERS);
            EXPECT_EQ(page.GetItem<ui::ListControl>(IDC_LIST_ADAPTERS)->GetItemCount(), 0);
            Close(d, ui::IDOK);
        },
        CSettings_Network::kNoDevicesText);
    // A single 8 shows that the failed first listing raised no FYI of its own. The stored adapter
    // also survives both listings, so OK changes nothing.
    EXPECT_EQ(fyis, std::vector<unsigned>{8});
    EXPECT_EQ(StoredOptions::Of(theSettings), start);
}

TEST_F(SheetTest, TheRealAdapterListHoldsTheLoopbackAdapter)
{
    // Asked directly first, so that a machine where the library cannot list adapters skips the
    // test instead of failing in the page.
    std::vector<CaptureAdapter> real;
    std::string error;
    if (!ListCaptureAdapters(real, error))
        GTEST_SKIP() << "the capture library lists no adapters here: " << error;
    // Without a source set, the page lists the adapters of the real capture library.
    CSettings_Network::SetAdapterSource({});
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 auto* list = NetworkPage(d).GetItem<ui::ListControl>(IDC_LIST_ADAPTERS);
                 bool loopback = false;
                 for (int r = 0; r < list->GetItemCount(); ++r)
                     if (list->GetItemText(r, 3) == "lo" && list->GetItemText(r, 1) == "127.0.0.1")
                     {
                         loopback = true;
                         EXPECT_EQ(list->GetNextSelected(), r);
                     }
                 EXPECT_TRUE(loopback);
                 Close(d, ui::IDCANCEL);
             });
}

TEST_F(SheetTest, PortIsCheckedOnceWhenThePageIsLeftOrTheSheetClosed)
{
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 CSettings_Network& page = NetworkPage(d);
                 // No box while the text is typed, whatever it holds.
                 Type(page, IDC_EDIT_BACNETIP_PORT, "70000");
                 Type(page, IDC_EDIT_BACNETIP_PORT, "47x");
                 // The member still holds the starting port: typed text is taken over only when
                 // the page is left or the sheet closed, and only if it passes the check.
                 EXPECT_EQ(page.m_bacnet_port, port);
                 // Leaving the page and OK are refused with one box each.
                 h.ExpectMessageBox(CSettings_Network::kPortRangeText, ui::IDOK);
                 ShowPage(d, 1);
                 EXPECT_EQ(Sheet(d).GetActiveIndex(), 0);
                 // One above the largest 16-bit port number; 65535 further down is the largest
                 // that is accepted. The pair pins the upper limit from both sides.
                 Type(page, IDC_EDIT_BACNETIP_PORT, "65536");
                 h.ExpectMessageBox(CSettings_Network::kPortRangeText, ui::IDOK);
                 Close(d, ui::IDOK);
                 EXPECT_FALSE(d.EndRequested());
                 Type(page, IDC_EDIT_BACNETIP_PORT, "65535");
                 Close(d, ui::IDOK);
                 EXPECT_TRUE(d.EndRequested());
             });
    EXPECT_EQ(theSettings.bacnet_port, 65535);
    EXPECT_EQ(SavedOptions()->port, 65535);
}

// ---- the sheet itself ----

TEST_F(SheetTest, ASecondCallWhileOpenDoesNothingAndThePollWaitsForTheFirst)
{
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 // Called from within the first sheet's script, and it must return at once. Were
                 // it to run through to its end, it would clear the open flag and start the poll
                 // timer again under the sheet still open, which the next two checks would show.
                 main->ShowSettings(137); // no second sheet (the script would fail on it)
                 EXPECT_TRUE(g_bSettingsOpen);
                 EXPECT_FALSE(h.GetContext().HasTimer(*main, kTimerPoll));
                 Close(d, ui::IDCANCEL);
             });
}

TEST_F(SheetTest, AnExceptionInAPageClosesTheSheetAndThePollRunsAgain)
{
    CSettings_Network::SetAdapterSource([](std::vector<CaptureAdapter>&, std::string&) -> bool
                                        { throw std::runtime_error("adapter list broke"); });
    // RunSheet is not used here because the sheet ends by itself: the source throws while the page
    // loads during Settle, so no closing button is ever pressed.
    h.ExpectDialog("Settings", [&](ui::Dialog&) { Settle(); });
    main->ShowSettings(0);
    EXPECT_FALSE(g_bSettingsOpen);
    EXPECT_TRUE(h.GetContext().HasTimer(*main, kTimerPoll));
    // The dialog must be off the stack after the exception has passed through; one left there
    // would still count as open when the next sheet is shown.
    EXPECT_TRUE(h.GetContext().ModalStack().empty());
    EXPECT_NE(DebugLog().find("Settings: the sheet was closed by an error: adapter list broke"),
              std::string::npos);
    EXPECT_FALSE(SavedOptions().has_value());
    // The next sheet opens normally.
    CSettings_Network::SetAdapterSource({[this](std::vector<CaptureAdapter>& list, std::string&)
                                         {
                                             list = adapters;
                                             return true;
                                         }});
    RunSheet(0, [&](ui::Dialog& d) { Close(d, ui::IDOK); });
    EXPECT_TRUE(SavedOptions().has_value());
}

// ---- reconnecting for real ----

// A UDP socket of the test on 127.0.0.2.
class PeerSocket
{
  public:
    explicit PeerSocket(uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~PeerSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }
    // The next datagram within a second and the port it came from.
    std::optional<std::pair<Octets, uint16_t>> Receive() const
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            return std::nullopt;
        uint8_t buffer[1500];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return std::nullopt;
        return std::make_pair(Octets(buffer, buffer + n), ntohs(from.sin_port));
    }
    void SendTo(uint16_t port, const Octets& data) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

  private:
    int m_fd = -1;
};

// Poll's callback, whose context is the caller's list. The octets are copied, so the list stays
// valid after the driver's buffer is used again.
void Collect(void* context, int, const uint8_t* npdu, uint16_t length, const uint8_t*, const uint8_t*)
{
    static_cast<std::vector<Octets>*>(context)->emplace_back(npdu, npdu + length);
}

TEST_F(SheetTest, AfterThePortChangesTheProgramSpeaksAndListensOnTheNewPort)
{
    if (!ConnectLinks())
        GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
    // Bound before the sheet runs, so the program's first datagram on the new port finds a
    // listener.
    PeerSocket peer(otherPort);
    ASSERT_TRUE(peer.Ok());
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 Type(NetworkPage(d), IDC_EDIT_BACNETIP_PORT, std::to_string(otherPort));
                 Close(d, ui::IDOK);
             });
    ASSERT_EQ(theSettings.bacnet_port, otherPort);

    const Octets whoIs = Hex("01 00 10 08");
    const uint8_t peerAddress[4] = {127, 0, 0, 2};
    ASSERT_TRUE(links->Send(whoIs.data(), uint16_t(whoIs.size()), nullptr, peerAddress, NETWORK_BACNET_IP));
    const auto sent = peer.Receive();
    ASSERT_TRUE(sent);
    // The link puts four octets before the four of the request, and its length field counts both:
    // 4 + 4 = 8, hence "00 08".
    EXPECT_EQ(ToHex(sent->first), "81 0a 00 08 01 00 10 08");
    // The sender's port shows that the program's own socket was bound anew, not merely that it
    // sends to another port.
    EXPECT_EQ(sent->second, otherPort);

    const Octets iAm = Hex("01 00 10 00 c4 02 00 00 07 22 01 e0 91 00 21 07");
    Octets frame = Hex("81 0a 00");
    // The length covers the 4 header octets and the 16 of the message, 20 in all (0x14). The high
    // length octet is the fixed 00 above, so this holds for frames of up to 255 octets.
    frame.push_back(uint8_t(4 + iAm.size()));
    frame.insert(frame.end(), iAm.begin(), iAm.end());
    std::vector<Octets> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool found = false;
    peer.SendTo(otherPort, frame);
    while (!found && std::chrono::steady_clock::now() < deadline)
    {
        // Received messages pile up over the rounds, and the whole list is searched each time, so
        // other traffic that the links pick up does no harm.
        links->Poll(&received, &Collect);
        for (const Octets& npdu : received)
            found = found || npdu == iAm;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(found) << "nothing received on the new port";
}

TEST_F(SheetTest, ANewMstpBaudRateRestartsTheNode)
{
    // A pseudo-terminal serves as the serial line: the test holds the master end, and the program
    // opens the other end by its name. That name is usable only after grantpt and unlockpt.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    SetSerialDeviceOverride(4, ptsname(master));
    start.ip = 0;
    start.mstp = 1;
    start.com = 4;
    start.ApplyTo(theSettings);
    // ConnectLinks does not fit here: it also asks for an open UDP socket, and BACnet/IP is
    // switched off.
    links = std::make_unique<CNetworkDrivers>();
    theMainWindowSeams.networkDrivers = links.get();
    ASSERT_TRUE(links->Connect());
    ASSERT_TRUE(theMSTPStack.IsRunning());
    ASSERT_EQ(theMSTPStack.BaudRate(), 38400);
    RunSheet(0,
             [&](ui::Dialog& d)
             {
                 // Position 4 in the baud rate list is 9600.
                 Choose(NetworkPage(d), IDC_COMBO_BAUDRATE, 4);
                 Close(d, ui::IDOK);
             });
    EXPECT_TRUE(theMSTPStack.IsRunning());
    EXPECT_EQ(theMSTPStack.BaudRate(), 9600);
    EXPECT_EQ(SavedOptions()->baud, 9600);
    // The node is stopped before the master end is closed, so it does not see its line break away.
    theMSTPStack.Stop();
    SetSerialDeviceOverride(4, "");
    close(master);
}

// A serial port whose failure was shown at start-up is told again, with its COM number,
// device file and reason, after each OK that switches MS/TP on and finds it still failing.
TEST_F(SheetTest, ASerialPortThatStillFailsIsToldAgainAfterEachOkThatEnablesIt)
{
    constexpr int kCom = 5;
    // The file is never created, so opening it fails with ENOENT, the reason the entries must
    // quote.
    const std::string device = dir.File("ttyGone");
    SetSerialDeviceOverride(kCom, device);
    start.ip = 0;
    start.mstp = 1;
    start.com = kCom;
    start.ApplyTo(theSettings);
    // The sheet is to work on the same drivers that failed here, because their error is what the
    // main window puts in its list.
    theMainWindowSeams.networkDrivers = &main->Drivers();
    ASSERT_FALSE(main->Drivers().Connect());
    main->TellLinkErrors(); // as at start-up
    ui::ListControl& errors = main->ErrorList().List();
    ASSERT_EQ(errors.GetItemCount(), 1);
    const std::string reason =
        "COM" + std::to_string(kCom) + ": \"" + device + "\": " + std::strerror(ENOENT);
    for (int ok = 1; ok <= 2; ++ok)
    {
        RunSheet(0,
                 [&](ui::Dialog& d)
                 {
                     EXPECT_EQ(NetworkPage(d).m_bEnabledBACnetMSTP, 0); // switched off by the failure
                     Click(NetworkPage(d), IDC_CHECK_MSTP);
                     Close(d, ui::IDOK);
                 });
        // One entry from start-up and one more per OK: 2 after the first round, 3 after the
        // second.
        ASSERT_EQ(errors.GetItemCount(), 1 + ok);
        // Row 0 is the newest entry, as new ones go on top.
        EXPECT_EQ(errors.GetItemText(0, 2), "Serial port could not be opened");
        // Tests only that the text begins this way; what follows the sentence is left open.
        EXPECT_EQ(errors.GetItemText(0, 3).rfind(reason + "\nMS/TP is switched off.", 0), 0u)
            << errors.GetItemText(0, 3);
    }
    EXPECT_EQ(fyis, (std::vector<unsigned>{19, 19}));
    // An OK that leaves MS/TP off tells nothing.
    RunSheet(0, [&](ui::Dialog& d) { Close(d, ui::IDOK); });
    EXPECT_EQ(errors.GetItemCount(), 3);
    SetSerialDeviceOverride(kCom, "");
}

// The Network page names the adapter behind each COM number (device file, by-id
// name and what tells it apart) and marks the one the line runs on; an absent
// adapter's number names it still. An OK while the line waits for its
// unplugged adapter says so, and how to take another.
TEST_F(SheetTest, TheComListNamesEachAdapterAndAnOkWhileTheLineWaitsSaysSo)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // An ordinary file is enough for the second adapter, which is only numbered and then
    // unplugged, never opened as a line.
    std::ofstream(dir.File("plain")).put('x');
    serialtest::AdapterFolder folder(dir.File("serial"));
    const serialtest::Adapter first{"A1", "1-2", "usb-FTDI_RS485_A1-if00-port0"},
        second{"B2", "1-3", "usb-FTDI_RS485_B2-if00-port0"};
    folder.Plug("ttyUSB0", ptsname(master), first);
    folder.Plug("ttyUSB1", dir.File("plain"), second);
    ASSERT_EQ(SerialDevicePath(2), folder.Dev("ttyUSB1")); // the table keeps COM2 for it
    // Unplugged only after the lookup gave it COM2. That is why its entry reads "absent", while
    // COM3, which never had an adapter, shows the bare number.
    folder.Unplug("ttyUSB1");
    start.ip = 0;
    start.mstp = 1;
    start.com = 1;
    start.ApplyTo(theSettings);
    theMainWindowSeams.networkDrivers = &main->Drivers();
    ASSERT_TRUE(main->Drivers().Connect());
    RunSheet(
        0,
        [&](ui::Dialog& d)
        {
            auto* com = NetworkPage(d).GetItem<ui::ComboBox>(IDC_COMBO_COMPORT);
            EXPECT_EQ(com->GetLBText(1), "COM1 (" + folder.Dev("ttyUSB0") +
                                             ", usb-FTDI_RS485_A1-if00-port0, serial number A1) - in use");
            EXPECT_EQ(com->GetLBText(2), "COM2 (absent: usb-FTDI_RS485_B2-if00-port0, serial number B2)");
            EXPECT_EQ(com->GetLBText(3), "COM3");
            // Cancel leaves the line running on COM1, which the unplugging below needs.
            Close(d, ui::IDCANCEL);
        });

    // The adapter unplugged: the line is lost and waits for it.
    folder.Unplug("ttyUSB0");
    close(master);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loss is not noticed at once, so Connect is repeated until the drivers report it, for ten
    // seconds at most.
    while (!main->Drivers().IsLinkLost(NETWORK_BACNET_MSTP) && std::chrono::steady_clock::now() < deadline)
    {
        main->Drivers().Connect();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(main->Drivers().IsLinkLost(NETWORK_BACNET_MSTP));
    // Told before the entries are counted, so that the loss itself is not taken for something the
    // OK added.
    main->TellLinkErrors();
    ui::ListControl& errors = main->ErrorList().List();
    const int before = errors.GetItemCount();
    RunSheet(0, [&](ui::Dialog& d) { Close(d, ui::IDOK); });
    std::vector<std::string> added;
    // New entries stand on top, so the rows from 0 up to the growth of the list are just those the
    // OK added.
    for (int row = 0; row < errors.GetItemCount() - before; ++row)
        added.push_back(errors.GetItemText(row, 2) + ": " + errors.GetItemText(row, 3));
    EXPECT_EQ(added,
              std::vector<std::string>{"Link waits for its adapter: MS/TP on COM1 waits for its adapter, \"" +
                                       folder.Dev("ttyUSB0") +
                                       "\" (usb-FTDI_RS485_A1-if00-port0, serial number A1): it is opened "
                                       "again by itself once that adapter is back. To run MS/TP on another "
                                       "adapter now, choose its COM port on the Network page of the "
                                       "settings, or switch MS/TP off and on again there."});
    EXPECT_EQ(fyis, std::vector<unsigned>{19});
    theMSTPStack.Stop();
}

} // namespace
