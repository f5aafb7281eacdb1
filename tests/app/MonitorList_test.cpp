// The monitor list without a network: the rows' texts, rows added from the tree,
// the property chooser and its column file, the monitor-list files, a row that
// cannot be read, and the statistics windows' texts.
#include "AppTestSupport.h"

#include "app/Resource.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/MonitorListSettingsDlg.h"
#include "app/monitor/MonitorPropertySet.h"
#include "app/monitor/MonitorResource.h"
#include "app/monitor/StatisticsDlgs.h"
#include "app/road/Destination.h"
#include "app/tree/TreeObject.h"
#include "app/tree/TreeText.h"
#include "mstp/MSTPStack.h"

#include <filesystem>

namespace
{

// Expected first line of a saved column file. The tests append "\r\n" and the identifiers to it
// and compare whole files, so a change to the wording or the line end fails them.
const char* const kComment = "# List of properties that appear on Quarrow's monitor list";

// Works on the list owned by the main window that the base fixture supplies. The helpers turn
// files, headers and rows into plain strings, so one comparison covers a whole row and a mismatch
// prints it in full.
class MonitorListTest : public apptest::MainWindowTest
{
  protected:
    CMonitorListDlg& Monitor() { return main->MonitorList(); }
    ui::ListControl& List() { return Monitor().List(); }
    // Joined without a separator, so productFolder has to end with one.
    std::string ColumnFile() const { return productFolder + "monitorListSettings.txt"; }
    // Binary mode keeps the line ends exactly as given. The stream is a temporary, closed at the
    // end of the statement, so the file is complete before a test has the columns rebuilt from it.
    void WriteColumnFile(const std::string& text) const
    {
        std::ofstream(ColumnFile(), std::ios::binary) << text;
    }
    std::vector<std::string> PropertyTitles()
    {
        std::vector<std::string> titles;
        // Columns 0 to 6 hold the seven texts that identify an object; property columns start at
        // 7. Eighteen chosen properties therefore make 25 columns.
        for (int c = 7; c < GetColumnCount(&List()); ++c)
            titles.push_back(GetColumnHeaderText(&List(), c));
        return titles;
    }
    // Puts a bar after each identifying text, the last one included, so empty cells stay visible:
    // a row with only its first text set reads "a|||||||". Property cells are not part of it.
    std::string Row(int row)
    {
        std::string text;
        for (const std::string& cell : MonitorRowTextsOf(&List(), row))
            text += cell + "|";
        return text;
    }
};

// One object as it is handed to AddMonitorRow, with the row it has to produce. The same numbers
// are expected again when the row is turned back into an object.
struct RowCase
{
    const char* name;
    uint16_t network;
    uint32_t device;
    uint32_t instance;
    uint16_t type;
    // Empty stands for no address: the test then passes a null pointer. The same holds for ip.
    std::vector<uint8_t> mac;
    std::vector<uint8_t> ip;
    // Decides the first text: in the cases below 0 gives "BACnet IP", 1 "BACnet Ethernet", 2 "All"
    // and 3 "BACnet MSTP".
    int networkType;
    // The expected result of Row(0): seven texts, each followed by a bar.
    const char* texts;
    uint16_t ipPort = 0; // the device's UDP port; 0: the settings' port
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RowCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases sit at the edges of the format. Network 0 reads "local area" and device 0 "local
// device"; 4194303 is the highest 22-bit instance and 65535 the highest network. The MS/TP case
// passes two octets, of which only the first, 21, may show. Port 47809 is written after the
// address while 47808 is not. Type 300 does not fit in eight bits and must not be cut to 44.
const RowCase kRows[] = {
    {"IPWithoutMAC",
     0,
     1001,
     3,
     0,
     {},
     {192, 168, 1, 5},
     0,
     "BACnet IP|NULL|192.168.1.5|local area|1001|analog_input|3|"},
    {"IPAtAnotherPort",
     0,
     1001,
     3,
     0,
     {},
     {192, 168, 1, 5},
     0,
     "BACnet IP|NULL|192.168.1.5:47809|local area|1001|analog_input|3|",
     47809},
    {"IPAtTheSettingsPortReadsAsBefore",
     0,
     1001,
     3,
     0,
     {},
     {192, 168, 1, 5},
     0,
     "BACnet IP|NULL|192.168.1.5|local area|1001|analog_input|3|",
     47808},
    {"LocalDeviceAllLinks", 7, 0, 1, 8, {}, {}, 2, "All|NULL|NULL|7|local device|device|1|"},
    {"MSTPOneOctet",
     1,
     25,
     4194303,
     5,
     {0x21, 0x99},
     {},
     3,
     "BACnet MSTP|21|NULL|1|25|binary_value|4194303|"},
    {"EthernetSixOctets",
     65535,
     4194302,
     2,
     1,
     {0, 0x11, 0x22, 0x33, 0x44, 0xAB},
     {},
     1,
     "BACnet Ethernet|00:11:22:33:44:AB|NULL|65535|4194302|analog_output|2|"},
    {"ProprietaryTypeKeepsSixteenBits",
     0,
     9,
     1,
     300,
     {},
     {},
     0,
     "BACnet IP|NULL|NULL|local area|9|(300) Not an ASHRAE defined object|1|"},
};

// Adds only the parameter interface, because the fixture already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class MonitorRowTextTest : public MonitorListTest, public ::testing::WithParamInterface<RowCase>
{
};

TEST_P(MonitorRowTextTest, AnObjectIsShownByItsSevenTextsAndReadBackFromThem)
{
    const RowCase& c = GetParam();
    // data() of an empty vector need not be null, so absence is passed as an explicit nullptr.
    Monitor().AddMonitorRow(c.network, c.device, c.instance, c.type, c.mac.empty() ? nullptr : c.mac.data(),
                            c.ip.empty() ? nullptr : c.ip.data(), c.networkType, c.ipPort);
    // Stops here if no row was made, as everything below reads row 0.
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(Row(0), c.texts);
    BACnetTreeObject object;
    ASSERT_TRUE(object.MonitorRowToObject(&List(), 0));
    // The row is read at the address and port it shows.
    ASSERT_EQ(object.ip != nullptr, !c.ip.empty());
    // Cases without an IP address have nothing to compare here; the assertion above has already
    // checked that the pointer is null exactly for them.
    if (object.ip != nullptr)
    {
        EXPECT_EQ(std::vector<uint8_t>(object.ip, object.ip + 4), c.ip);
        // A port of 0 in the case means the settings' port, so 47808 is expected. The row that
        // shows ":47809" has to give that port back.
        EXPECT_EQ(RequestPort(object), c.ipPort != 0 ? c.ipPort : 47808);
    }
    // These four values have only the texts to come from: "local area" must read as network 0,
    // "local device" as device 0, and "(300) Not an ASHRAE defined object" as type 300.
    EXPECT_EQ(object.objectType, c.type);
    EXPECT_EQ(object.objectInstance, c.instance);
    EXPECT_EQ(object.deviceInstance, c.device);
    EXPECT_EQ(object.network, c.network);
}

// The case name becomes part of the test name, so each one must be unique and made of letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Rows, MonitorRowTextTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowCase>& info)
                         { return std::string(info.param.name); });

TEST_F(MonitorListTest, TheBannerQuotesTheContextMenuCommand)
{
    std::string banner;
    // The banner is found by its opening words. If no control matches, the string stays empty and
    // the check below fails and prints it.
    for (const auto& control : Monitor().Controls())
        if (control->GetWindowText().starts_with("This table"))
            banner = control->GetWindowText();
    // The escapes are the UTF-8 bytes of the curly quotes. The literal is split after \x9C because
    // a hex escape takes in each hex digit that follows, and all the letters of "add" are hex
    // digits.
    EXPECT_TRUE(banner.ends_with("selecting \xE2\x80\x9C"
                                 "add this object to monitor list\xE2\x80\x9D context menu."))
        << banner;
}

TEST_F(MonitorListTest, AnObjectIsListedOnceAndNewOnesGoOnTop)
{
    const uint8_t ip[4] = {10, 0, 0, 1};
    Monitor().AddMonitorRow(0, 5, 1, 0, nullptr, ip, 0);
    Monitor().AddMonitorRow(0, 5, 2, 0, nullptr, ip, 0);
    // Repeats the first call. It must neither add a third row nor move the existing one: instance
    // 2 stays in row 0 and instance 1 in row 1.
    Monitor().AddMonitorRow(0, 5, 1, 0, nullptr, ip, 0);
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(0, 6), "2");
    // The same texts in other letters are the same row.
    MonitorRowTexts upper = MonitorRowTextsOf(&List(), 1);
    for (std::string& text : upper)
        for (char& ch : text)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Monitor().FindMonitorRow(upper), 1);
    // Only the instance text differs now, and that is enough to make it another object: -1 means
    // no such row.
    upper[6] = "3";
    EXPECT_EQ(Monitor().FindMonitorRow(upper), -1);
}

TEST_F(MonitorListTest, TheTreeCommandsAddTheObjectOrEveryObjectOfItsDevice)
{
    // The number of tabs gives the level in the tree. analog_input 1 and analog_value 300 have
    // items below them, binary_input 7 has none; the count after the device-wide command depends
    // on that difference.
    Load("BACnet IP\n\tNetwork: 0 - Local area network\n\t\tdevice: 5  (Plant)\n\t\t\tIP Address: 127.0.0.2\n"
         "\t\t\tobject_name: Plant\n\t\t\tanalog_input: 1 \n\t\t\t\tobject_name: AI-1\n"
         "\t\t\tbinary_input: 7 \n\t\t\tanalog_value: 300 \n\t\t\t\tpresent_value: 1.0\n");
    const std::vector<std::string> device = {"BACnet IP", "Network: 0 - Local area network",
                                             "device: 5  (Plant)"};
    // Resolves a path below the device; with an empty list it gives the device item itself.
    auto path = [&](std::vector<std::string> more)
    {
        std::vector<std::string> p = device;
        p.insert(p.end(), more.begin(), more.end());
        return Item(p);
    };

    // An object property adds its object; a device property the device object.
    const ui::TreeItem ai1 = FindChildByNumber(Tree(), path({}), "analog_input", 1);
    ASSERT_TRUE(ai1);
    // Selects a property, not the object, so the command has to climb to the object that owns it.
    Tree().SelectItem(FindChildByName(Tree(), ai1, "object_name"));
    // The first add goes through the menu command, the next calls AddToMonitorList directly, so
    // both ways in are exercised.
    h.Command(*main, MonitorCommands::ID_ADD_OBJECT_TO_MONITOR_LIST);
    h.RunPending();
    Tree().SelectItem(path({"object_name: Plant"}));
    main->AddToMonitorList(false);
    ASSERT_EQ(List().GetItemCount(), 2) << Row(0);
    // The device object was added last and is therefore on top, with the device's own instance 5
    // as its object instance.
    EXPECT_EQ(Row(0), "BACnet IP|NULL|127.0.0.2|local area|5|device|5|");
    EXPECT_EQ(Row(1), "BACnet IP|NULL|127.0.0.2|local area|5|analog_input|1|");

    // Every object of the device that has items of its own; the listed one stays single.
    main->AddToMonitorList(true);
    // Two rows become three: analog_input 1 is already listed, binary_input 7 has no items below
    // it, so only analog_value 300 is new.
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(Row(0), "BACnet IP|NULL|127.0.0.2|local area|5|analog_value|300|");

    // A network item is no object: nothing is added.
    Tree().SelectItem(Item({"BACnet IP", "Network: 0 - Local area network"}));
    main->AddToMonitorList(false);
    EXPECT_EQ(List().GetItemCount(), 3);
}

TEST_F(MonitorListTest, TheChooserWritesAscendingIdentifiersAndTheColumnsFollow)
{
    main->CreateMonitorWindows();
    // The script is queued before the click that opens the dialog; the lambda then runs against
    // the open chooser.
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       auto& chooser = static_cast<CMonitorListSettingsDlg&>(d);
                       ui::ListControl& available = chooser.Available();
                       EXPECT_EQ(chooser.Selected().GetItemCount(), 0);
                       // Named out of order on purpose. The saved file and the columns must both
                       // come out as 28, 85, 87.
                       for (const char* id : {"87 (0x57)", "28 (0x1C)", "85 (0x55)"})
                           for (int row = 0; row < available.GetItemCount(); ++row)
                               if (available.GetItemText(row, 0) == id)
                                   available.SetSelected(row, true);
                       h.Click(d, CMonitorListSettingsDlg::IDC_ADD);
                       h.RunPending();
                       EXPECT_EQ(chooser.Selected().GetItemCount(), 3);
                       h.Click(d, ui::IDOK);
                   });
    h.Click(Monitor(), CMonitorListDlg::IDC_SETTINGS);
    h.RunPending();
    // The identifier line ends with a comma and has no line end after it.
    EXPECT_EQ(apptest::ReadFile(ColumnFile()), std::string(kComment) + "\r\n28,85,87,");
    EXPECT_EQ(PropertyTitles(), (std::vector<std::string>{"description", "present_value", "priority_array"}));

    // Cancelled: the file stays, the columns are rebuilt all the same (with empty cells).
    Monitor().AddMonitorRow(0, 5, 1, 0, nullptr, nullptr, 0);
    // Column 8 is the second property column, present_value. The text is a marker that shows
    // whether the columns were rebuilt.
    List().SetItemText(0, 8, "72.5");
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       // Takes description out of the selection inside the chooser only; the
                       // cancel that follows must keep this from reaching the file.
                       static_cast<CMonitorListSettingsDlg&>(d).Selected().SetSelected(0, true);
                       h.Click(d, CMonitorListSettingsDlg::IDC_REMOVE);
                       h.RunPending();
                       d.EndDialog(ui::IDCANCEL);
                   });
    h.Click(Monitor(), CMonitorListDlg::IDC_SETTINGS);
    h.RunPending();
    EXPECT_EQ(apptest::ReadFile(ColumnFile()), std::string(kComment) + "\r\n28,85,87,");
    EXPECT_EQ(PropertyTitles().size(), 3u);
    // The marker is gone although the same three columns are back, so they were removed and
    // inserted anew.
    EXPECT_EQ(List().GetItemText(0, 8), "");
}

TEST_F(MonitorListTest, TheChooserStopsAtTheEighteenColumnsTheListHas)
{
    main->CreateMonitorWindows();
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       auto& chooser = static_cast<CMonitorListSettingsDlg&>(d);
                       // Two more than fit: 18 rows move, the box appears, and 2 stay behind in
                       // the available list.
                       for (int row = 0; row < 20; ++row)
                           chooser.Available().SetSelected(row, true);
                       // Queued before the click, since the box opens while the Add command is
                       // being handled.
                       h.ExpectMessageBox("Max of 18 properties selected at a time", ui::IDOK);
                       h.Click(d, CMonitorListSettingsDlg::IDC_ADD);
                       h.RunPending();
                       EXPECT_EQ(chooser.Selected().GetItemCount(), 18);
                       // The rows not moved stay selected.
                       EXPECT_EQ(chooser.Available().GetSelectedCount(), 2);
                       h.Click(d, ui::IDOK);
                   });
    h.Click(Monitor(), CMonitorListDlg::IDC_SETTINGS);
    h.RunPending();
    // Seven identifying columns plus 18 properties.
    EXPECT_EQ(GetColumnCount(&List()), 25);

    // Remove all puts every row back.
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       auto& chooser = static_cast<CMonitorListSettingsDlg&>(d);
                       // The chooser opened again starts from what was saved, not from an empty
                       // selection.
                       EXPECT_EQ(chooser.Selected().GetItemCount(), 18);
                       h.Click(d, CMonitorListSettingsDlg::IDC_REMOVE_ALL);
                       h.RunPending();
                       EXPECT_EQ(chooser.Selected().GetItemCount(), 0);
                       h.Click(d, ui::IDOK);
                   });
    h.Click(Monitor(), CMonitorListDlg::IDC_SETTINGS);
    h.RunPending();
    // With nothing chosen the comment line is still written, now with its line end and no
    // identifiers after it.
    EXPECT_EQ(apptest::ReadFile(ColumnFile()), std::string(kComment) + "\r\n");
    EXPECT_EQ(GetColumnCount(&List()), 7);
}

TEST_F(MonitorListTest, ItsBoxesFileDialogsAndChooserAreShownOverItAndTheChoosersBoxesOverTheChooser)
{
    // Each gives the keyboard back to the window it came from when it closes: an
    // Escape that follows is the list's, never the main window's.
    main->CreateMonitorWindows();
    // The list has to be on screen here, since the last check is that Escape in the chooser did
    // not close it as well.
    main->OnBnClickedMonitorList();
    h.ExpectMessageBox("No objects to refresh", ui::IDOK);
    h.Click(Monitor(), CMonitorListDlg::IDC_REFRESH);
    // No file name stands for a file dialog that the user cancels; the transcript records it as
    // "-> cancelled".
    h.ExpectFileDialog(std::nullopt);
    h.Click(Monitor(), CMonitorListDlg::IDC_LOAD);
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       auto& chooser = static_cast<CMonitorListSettingsDlg&>(d);
                       // One row over the limit of 18 is enough to bring up the box.
                       for (int row = 0; row < 19; ++row)
                           chooser.Available().SetSelected(row, true);
                       h.ExpectMessageBox("Max of 18 properties selected at a time", ui::IDOK);
                       h.Click(d, CMonitorListSettingsDlg::IDC_ADD);
                       // Sent after the limit box has closed, so the key must reach the chooser
                       // and close that window alone.
                       h.KeyDown(d, 0, ui::VK_ESCAPE);
                   });
    h.Click(Monitor(), CMonitorListDlg::IDC_SETTINGS);
    h.RunPending();
    // Fails if an expected box or dialog did not come up, which the transcript checks below would
    // report less directly.
    EXPECT_TRUE(h.ScriptDone());
    // Transcript lines name the answer after "->" and the owner window after "over". The owner is
    // the point of this test: the list for its own boxes, the chooser for the limit box.
    EXPECT_TRUE(h.TranscriptHas("No objects to refresh -> 1 over \"Monitor list\""));
    EXPECT_TRUE(h.TranscriptHas("-> cancelled over \"Monitor list\""));
    EXPECT_TRUE(h.TranscriptHas("dialog \"Settings\" opened over \"Monitor list\""));
    EXPECT_TRUE(h.TranscriptHas("Max of 18 properties selected at a time -> 1 over \"Settings\""));
    EXPECT_TRUE(Monitor().IsWindowVisible());
}

TEST_F(MonitorListTest, AColumnFileThatCannotBeWrittenIsReportedAndTheChooserStillCloses)
{
    main->CreateMonitorWindows();
    // A folder where the file should be: it cannot be replaced.
    std::filesystem::create_directories(ColumnFile());
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       static_cast<CMonitorListSettingsDlg&>(d).Available().SetSelected(0, true);
                       h.Click(d, CMonitorListSettingsDlg::IDC_ADD);
                       // Expected from within the dialog script because the save happens on OK,
                       // while the chooser is still open.
                       h.ExpectMessageBox("Error could not save monitoring list", ui::IDOK);
                       h.Click(d, ui::IDOK);
                   });
    h.Click(Monitor(), CMonitorListDlg::IDC_SETTINGS);
    h.RunPending();
    // The obstacle must survive: a failed save may not delete what stands at the file's path.
    EXPECT_TRUE(std::filesystem::is_directory(ColumnFile()));
    // The chosen property was not saved, and the columns follow the file, so no property column
    // appears.
    EXPECT_EQ(GetColumnCount(&List()), 7);
    // A failed save must also leave no temporary file behind; the folder is listed to look for
    // names containing ".tmp".
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(productFolder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& name) { return name.find(".tmp") != std::string::npos; }),
              0);
}

// The text of a column file and the identifiers that MonitorPropertySet::Parse has to take from
// it.
struct ColumnFileCase
{
    const char* name;
    const char* text;
    std::vector<uint32_t> selected;
};

void PrintTo(const ColumnFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Lines starting with # are skipped even when indented, and blank tokens count for nothing, while
// a token without digits reads as 0. The token -1 adds no identifier. Cut to 16 bits, 65613 would
// become 77 (65613 - 65536), hence the check on whole numbers. 4194303 is the last identifier
// kept, and a number too long even for 64 bits is dropped instead of wrapping to a small one.
const ColumnFileCase kColumnFiles[] = {
    {"AsWritten", "# List of properties that appear on Quarrow's monitor list\r\n28,85,87,", {28, 85, 87}},
    {"EmptyTokensBetweenCommas", "# comment\n85,,87", {85, 87}},
    {"BlankTokensAndBlankLines", "  # comment\n85, 87,  ,\n   \n\t\n", {85, 87}},
    {"CarriageReturnsAnywhere", "#c\r\n85,\r\n87\r,\r\n", {85, 87}},
    {"SeveralLinesAndSigns", "1,2\n-1,65536,70000\n", {1, 2, 65536, 70000}},
    // Whole identifiers: 65613 is no object_name (77); above 4194303 none is left.
    {"IdentifiersUpTo22Bits", "85,65613,4194303,4194304,99999999999999999999,", {85, 65613, 4194303}},
    {"NoDigitsReadsZero", "x,\n", {0}},
    {"OnlyAComment", "# nothing\n", {}},
};

class ColumnFileTest : public ::testing::TestWithParam<ColumnFileCase>
{
};

// Needs no window: the parser works on the text alone, with a fresh set for each case.
TEST_P(ColumnFileTest, ReadsTheSameIdentifiersWhateverTheLineEnds)
{
    MonitorPropertySet set;
    set.Parse(GetParam().text);
    EXPECT_EQ(set.Selected(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Files, ColumnFileTest, ::testing::ValuesIn(kColumnFiles),
                         [](const ::testing::TestParamInfo<ColumnFileCase>& info)
                         { return std::string(info.param.name); });

TEST_F(MonitorListTest, NineteenChosenPropertiesGiveNoPropertyColumn)
{
    // Eighteen properties with names, and one more.
    std::string ids = "1,";
    // Eighteen identifiers here and the 1 in front make nineteen, one more than the list has room
    // for.
    for (int id : {22, 25, 28, 36, 45, 65, 69, 75, 77, 79, 81, 85, 87, 103, 104, 106, 111, 117})
        ids += std::to_string(id) + ",";
    // The file and the expected box must be in place first, because CreateMonitorWindows already
    // reads the file and builds the columns.
    WriteColumnFile(std::string(kComment) + "\n" + ids);
    h.ExpectMessageBox("Too many properties selected.", ui::IDOK);
    main->CreateMonitorWindows();
    EXPECT_EQ(GetColumnCount(&List()), 7);
    // Eighteen of them fill the list.
    WriteColumnFile(std::string(kComment) + "\n" + ids.substr(ids.find(',') + 1));
    Monitor().RebuildPropertyColumns();
    EXPECT_EQ(GetColumnCount(&List()), 25);
    // An identifier without a name is titled as the tree names it; one above 4194303
    // is left out with a line in the debug log.
    WriteColumnFile("85,65535,9999,4194304,");
    Monitor().RebuildPropertyColumns();
    // Ascending by number and not in file order: 85, then 9999, then 65535.
    EXPECT_EQ(PropertyTitles(),
              (std::vector<std::string>{"present_value", "property_9999", "property_65535"}));
    EXPECT_NE(DebugLog().find("\"4194304\" is no property identifier"), std::string::npos) << DebugLog();
}

// ---- monitor-list files ----

const char* const kThreeRows =
    "<list>\r\n"
    "\t<row>\r\n\t\t<col id='0'>BACnet IP</col>\r\n\t\t<col id='1'>NULL</col>\r\n"
    "\t\t<col id='2'>10.0.0.1</col>\r\n\t\t<col id='3'>local area</col>\r\n\t\t<col id='4'>5</col>\r\n"
    "\t\t<col id='5'>analog_input</col>\r\n\t\t<col id='6'>3</col>\r\n\t</row>\r\n"
    "\t<row>\r\n\t\t<col id='0'>BACnet IP</col>\r\n\t\t<col id='1'>NULL</col>\r\n"
    "\t\t<col id='2'>10.0.0.1</col>\r\n\t\t<col id='3'>local area</col>\r\n\t\t<col id='4'>5</col>\r\n"
    "\t\t<col id='5'>analog_input</col>\r\n\t\t<col id='6'>2</col>\r\n\t</row>\r\n"
    "\t<row>\r\n\t\t<col id='0'>BACnet MSTP</col>\r\n\t\t<col id='1'>7F</col>\r\n"
    "\t\t<col id='2'>NULL</col>\r\n\t\t<col id='3'>4</col>\r\n\t\t<col id='4'>local device</col>\r\n"
    "\t\t<col id='5'>binary_value</col>\r\n\t\t<col id='6'>1</col>\r\n\t</row>\r\n"
    "</list>\r\n";

TEST_F(MonitorListTest, SavedRowsAreWrittenByteForByteAndLoadBackOnTopOnce)
{
    const uint8_t ip[4] = {10, 0, 0, 1};
    const uint8_t mac[1] = {0x7F};
    // Added from the last row of kThreeRows to the first, because each new row goes on top. The
    // list then reads instance 3, instance 2, MS/TP, which is the order in the file.
    Monitor().AddMonitorRow(4, 0, 1, 5, mac, nullptr, 3);
    Monitor().AddMonitorRow(0, 5, 2, 0, nullptr, ip, 0);
    Monitor().AddMonitorRow(0, 5, 3, 0, nullptr, ip, 0);
    const std::string file = home.Path() + "/rows.xml";
    h.ExpectFileDialog(file);
    h.ExpectMessageBox("The file has been saved.", ui::IDOK);
    h.Click(Monitor(), CMonitorListDlg::IDC_SAVE);
    h.RunPending();
    EXPECT_EQ(apptest::ReadFile(file), kThreeRows);
    // Kept as strings, since the rows themselves are deleted next.
    const std::string saved[3] = {Row(0), Row(1), Row(2)};

    List().DeleteAllItems();
    h.ExpectFileDialog(file);
    h.ExpectMessageBox("The file has been loaded.", ui::IDOK);
    h.Click(Monitor(), CMonitorListDlg::IDC_LOAD);
    h.RunPending();
    ASSERT_EQ(List().GetItemCount(), 3);
    // Both dialogs open in the documents folder, whatever the working directory.
    for (const char* way : {"save", "open"})
        EXPECT_TRUE(
            h.TranscriptHas(std::string(way) + " file \"monitor_list.xml\" in \"" + productFolder + "\""))
            << way;
    // Loading takes the file from its first row on and puts each on top, so the order is reversed:
    // the last row saved is now the first.
    EXPECT_EQ(Row(0), saved[2]);
    EXPECT_EQ(Row(2), saved[0]);
    // Loading the same file again succeeds even though it adds nothing; the return value tells
    // that the file was read, not that rows were new.
    EXPECT_TRUE(LoadMonitorListXml(file, &List()));
    EXPECT_EQ(List().GetItemCount(), 3);

    // Only the rows the list lacks are added, on top.
    List().DeleteItem(0);
    List().DeleteItem(0);
    Monitor().AddMonitorRow(9, 9, 9, 9, nullptr, nullptr, 0);
    EXPECT_TRUE(LoadMonitorListXml(file, &List()));
    ASSERT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(Row(0), saved[2]);
    EXPECT_EQ(Row(1), saved[1]);
    EXPECT_EQ(List().GetItemText(2, 3), "9");

    // Saved again, the same bytes come back; a file that cannot be written is reported.
    List().DeleteItem(2);
    h.ExpectFileDialog(home.Path() + "/again.xml");
    h.ExpectMessageBox("The file has been saved.", ui::IDOK);
    h.Click(Monitor(), CMonitorListDlg::IDC_SAVE);
    h.ExpectFileDialog(home.Path() + "/no/such/folder.xml");
    // The message carries the path and the system's reason, so the user can tell which file failed
    // and why.
    h.ExpectMessageBox("Err #??: Could not save profile\n" + home.Path() +
                           "/no/such/folder.xml: No such file or directory",
                       ui::IDOK);
    h.Click(Monitor(), CMonitorListDlg::IDC_SAVE);
    // A cancelled load: no message box is queued for it, so none is expected.
    h.ExpectFileDialog(std::nullopt);
    h.Click(Monitor(), CMonitorListDlg::IDC_LOAD);
    h.RunPending();
    // The list stands reversed now: loaded into an empty list it is the first list again.
    List().DeleteAllItems();
    ASSERT_TRUE(LoadMonitorListXml(home.Path() + "/again.xml", &List()));
    // Reversed by the first load and again by this one, the rows are back in their first order, so
    // this file must match the first byte for byte.
    ASSERT_TRUE(WriteMonitorListXml(home.Path() + "/third.xml", &List()));
    EXPECT_EQ(apptest::ReadFile(home.Path() + "/third.xml"), kThreeRows);
    // The failed save must not have created the missing folders on the way.
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/no"));
}

TEST_F(MonitorListTest, ReservedCharactersAreEscapedAndReadBack)
{
    Monitor().AddMonitorRow(0, 5, 1, 0, nullptr, nullptr, 0);
    // Written straight into the cell, as the texts made from objects in these tests contain none
    // of the reserved characters.
    List().SetItemText(0, 5, "a&b <c>");
    const std::string file = home.Path() + "/amp.xml";
    ASSERT_TRUE(WriteMonitorListXml(file, &List()));
    // Looks at the raw file, because reading it back alone would not show whether the text was
    // really escaped.
    EXPECT_NE(apptest::ReadFile(file).find("<col id='5'>a&amp;b &lt;c&gt;</col>"), std::string::npos);
    List().DeleteAllItems();
    ASSERT_TRUE(LoadMonitorListXml(file, &List()));
    EXPECT_EQ(List().GetItemText(0, 5), "a&b <c>");
}

// A monitor-list file and what ParseMonitorListXml has to make of it.
struct ListFileCase
{
    const char* name;
    const char* text;
    // The expected return value. A well-formed list without a single row counts as not loaded,
    // like a broken file.
    bool loads;
    std::vector<std::string> rows; // "|"-joined texts, file order
};

void PrintTo(const ListFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// A column goes by its id, not its place; ids outside 0 to 6 are ignored, and of two columns with
// the same id the later wins, so 6 ends as "4". Columns that are not given stay empty. Comments
// and elements other than row are passed over, while a wrong root element or too deep a nesting
// refuses the whole file.
const ListFileCase kListFiles[] = {
    {"EmptyListHasNoRow", "<list>\r\n</list>\r\n", false, {}},
    {"NotWellFormed", "<list><row><col id='0'>x</col></list>", false, {}},
    {"NoListElement", "<rows><row><col id='0'>x</col></row></rows>", false, {}},
    {"ColumnsInAnyOrderAndBadIdsIgnored",
     "<list><row><col id='6'>3</col><col id='9'>x</col><col id='-1'>y</col><col id='0'>BACnet IP</col>"
     "<col id='1'>NULL</col><col id='2'>NULL</col><col id='3'>local area</col><col id='4'>5</col>"
     "<col id='5'>analog_input</col><col id='6'>4</col></row></list>",
     true,
     {"BACnet IP|NULL|NULL|local area|5|analog_input|4|"}},
    {"OnlyRowElementsAreRows",
     "<list><row><col id='0'>a</col></row><other><col id='0'>b</col></other><!-- c --><row><col "
     "id='0'>d</col></row></list>",
     true,
     {"a|||||||", "d|||||||"}},
    {"ElementsNestedTooDeeply",
     "<list><row><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><"
     "a>"
     "<a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></"
     "a></a>"
     "</a></a></a></a></a></a></row></list>",
     false,
     {}},
};

class ListFileTest : public ::testing::TestWithParam<ListFileCase>
{
};

TEST_P(ListFileTest, OnlyAListOfRowsLoads)
{
    std::vector<MonitorRowTexts> rows;
    // The rows are compared below for refused files too: they must come back empty, not half
    // filled.
    EXPECT_EQ(ParseMonitorListXml(GetParam().text, rows), GetParam().loads);
    std::vector<std::string> joined;
    for (const MonitorRowTexts& row : rows)
    {
        // Joined in the same form as Row(), with a bar after each text, so seven bars show that a
        // row has all its cells.
        std::string text;
        for (const std::string& cell : row)
            text += cell + "|";
        joined.push_back(text);
    }
    EXPECT_EQ(joined, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Files, ListFileTest, ::testing::ValuesIn(kListFiles),
                         [](const ::testing::TestParamInfo<ListFileCase>& info)
                         { return std::string(info.param.name); });

// The bound may be too high but not too low, so text that merely looks like the end of an element
// must not lower the depth.
TEST(MonitorListNesting, TheBoundIsNeverBelowTheNestingAParserSees)
{
    // a, c and e are open at once, which gives 3; b closes itself. The "/>" and "<d>" inside
    // quotes belong to attribute values and neither end the tag nor open another.
    EXPECT_EQ(XmlNestingBound("<a><b/><c x='/>' y=\"<d>\"><e></e></c></a>"), 3);
    // The closing tags in the comment and in the CDATA section do not count. If the one in CDATA
    // did, b would be seen at depth 1 instead of 2.
    EXPECT_EQ(XmlNestingBound("<!-- </a></a> --><a><![CDATA[</a>]]><b>"), 2);
    // The XML declaration and the DOCTYPE are no elements; only a is counted.
    EXPECT_EQ(XmlNestingBound("<?xml version='1.0'?><!DOCTYPE x><a>"), 1);
    // The open quote swallows the rest of the text, so no tag is ever completed and nothing is
    // nested.
    EXPECT_EQ(XmlNestingBound("<a x='unclosed><b><c>"), 0);
}

TEST_F(MonitorListTest, ARowThatCannotBeReadIsReportedOnceAndPassedOver)
{
    main->CreateMonitorWindows();
    const std::string file = home.Path() + "/bad.xml";
    // Well-formed, so it loads, but the row names no device and no object and cannot be turned
    // into a request.
    std::ofstream(file) << "<list><row><col id='0'>BACnet IP</col></row></list>";
    ASSERT_TRUE(LoadMonitorListXml(file, &List()));
    // One property column is needed, or there would be nothing to read for the row.
    WriteColumnFile("85,");
    Monitor().RebuildPropertyColumns();
    h.Command(*main, MonitorCommands::ID_VIEW_MONITORLIST);
    // Lets the visible list run by itself; the bad row must not hide the window or fill its cell.
    h.RunFor(ui::Millis(5500));
    EXPECT_TRUE(Monitor().IsWindowVisible());
    EXPECT_EQ(List().GetItemText(0, 7), "");
    // Told once, in the error list: a tick of the list opens no box.
    ui::ListControl& errors = main->ErrorList().List();
    // Exactly one entry although time has gone on: a report for each tick would make the number
    // grow.
    ASSERT_EQ(errors.GetItemCount(), 1);
    EXPECT_EQ(errors.GetItemText(0, 2), "Error could not get object from monitor table");
    // rfind with position 0 matches only at the start of the line, so this looks for lines that
    // begin with "message box".
    EXPECT_TRUE(std::none_of(h.Transcript().begin(), h.Transcript().end(),
                             [](const std::string& line) { return line.rfind("message box", 0) == 0; }));
}

TEST_F(MonitorListTest, TheRefreshCommandNeedsRowsAndProperties)
{
    main->CreateMonitorWindows();
    // Rows and properties are both missing here, and the box names the objects: the rows are
    // checked first.
    h.ExpectMessageBox("No objects to refresh", ui::IDOK);
    h.Click(Monitor(), CMonitorListDlg::IDC_REFRESH);
    h.RunPending();
    Monitor().AddMonitorRow(0, 5, 1, 0, nullptr, nullptr, 0);
    // There is a row now, but no property column has been chosen, so the second check is the one
    // that stops the refresh.
    h.ExpectMessageBox("No properties to refresh", ui::IDOK);
    h.Click(Monitor(), CMonitorListDlg::IDC_REFRESH);
    h.RunPending();
    // Remove takes every selected row; Close hides the window and keeps them.
    Monitor().AddMonitorRow(0, 5, 2, 0, nullptr, nullptr, 0);
    Monitor().AddMonitorRow(0, 5, 3, 0, nullptr, nullptr, 0);
    main->OnBnClickedMonitorList();
    // From the top the rows are instances 3, 2 and 1. Selecting rows 0 and 2 must leave instance
    // 2, which also catches a removal that loses its place as the rows shift.
    List().SetSelected(0, true);
    List().SetSelected(2, true);
    h.Click(Monitor(), CMonitorListDlg::IDC_REMOVE);
    h.Click(Monitor(), CMonitorListDlg::IDC_CLOSE);
    h.RunPending();
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 6), "2");
    EXPECT_FALSE(Monitor().IsWindowVisible());
}

// ---- statistics windows ----

TEST_F(MonitorListTest, NetworkStatisticsShowEveryCounterUnsigned)
{
    main->CreateMonitorWindows();
    // The menu rows of these windows are offered now.
    for (int command : {ID_DIAGNOSTICS_NETWORKSTATS, ID_FILE_MSTPSETTINGS})
        EXPECT_TRUE(main->IsMenuCommandEnabled(command)) << command;
    // The window is looked at before it is shown: its rows have to be filled even while it is
    // hidden.
    CNetworkStatsDlg& window = main->NetworkStatsWindow();
    h.RunFor(ui::Millis(1000));
    for (int row = 0; row < CNetworkStatsDlg::kRows; ++row)
        EXPECT_EQ(window.List().GetItemText(row, 1), "0") << row;
    EXPECT_EQ(window.List().GetItemText(5, 0), "Error messages");
    EXPECT_EQ(window.List().GetItemText(8, 2), "Vendor prioatary PDU messages that could not be decoded.");

    // Both values lie above 2147483647, the highest signed 32-bit number. Shown as signed,
    // 4000000000 would read -294967296 and 2147483648 would read -2147483648.
    main->NetworkStats().SetCount(CNetworkStats::ComplexAckPDU, 4000000000u);
    main->NetworkStats().SetCount(CNetworkStats::UnknownPDU, 2147483648u);
    main->NetworkStats().Increment(CNetworkStats::ErrorPDU);
    h.Command(*main, ID_DIAGNOSTICS_NETWORKSTATS);
    h.RunFor(ui::Millis(1000));
    EXPECT_TRUE(window.IsWindowVisible());
    // Row 3 is the ComplexAckPDU count, row 8 UnknownPDU and row 5 ErrorPDU, which was raised once
    // from 0.
    EXPECT_EQ(window.List().GetItemText(3, 1), "4000000000");
    EXPECT_EQ(window.List().GetItemText(8, 1), "2147483648");
    EXPECT_EQ(window.List().GetItemText(5, 1), "1");
    // Hidden, the counts go on.
    h.Click(window, ui::IDCANCEL);
    main->NetworkStats().Increment(CNetworkStats::ErrorPDU);
    h.RunFor(ui::Millis(1000));
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_EQ(window.List().GetItemText(5, 1), "2");
}

TEST_F(MonitorListTest, MSTPStatisticsShowStationsAndCountersUnsigned)
{
    // theMSTPStack is global and shared with the other tests of the program. The destructor puts
    // the changed fields back to 0 on every normal way out of the test.
    struct Restore
    {
        ~Restore()
        {
            theMSTPStack.AS = 0;
            theMSTPStack.TS = 0;
            theMSTPStack.NS = 0;
            theMSTPStack.PS = 0;
            theMSTPStack.Recv_bytes = 0;
            theMSTPStack.Lost_token = 0;
            theMSTPStack.Wasted_CPU_cycles = 0;
        }
    } restore;
    main->CreateMonitorWindows();
    CMSTPSettingsDlg& window = main->MSTPStatsWindow();
    theMSTPStack.AS = 0;
    theMSTPStack.TS = 5;
    theMSTPStack.NS = 127;
    // The highest value of one octet, which has to read FFh (255d) and not a negative number.
    theMSTPStack.PS = 255;
    theMSTPStack.Recv_bytes = 3000000000u;
    // Earlier MS/TP tests of this program leave frames counted.
    theMSTPStack.Recv_frame = 0;
    theMSTPStack.Lost_token = 7;
    // The highest 32-bit value; treated as signed it would be shown as -1.
    theMSTPStack.Wasted_CPU_cycles = 4294967295u;
    h.Command(*main, ID_FILE_MSTPSETTINGS);
    h.RunFor(ui::Millis(500));
    EXPECT_TRUE(window.IsWindowVisible());
    ui::ListControl& list = window.List();
    // Row and expected text, for chosen rows only. Stations are given in hex and decimal, so 127
    // reads "7Fh (127d)"; counters are plain decimal. Row 5 is the frame count, which is why it
    // was set to 0 above.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "00h (0d)"},   {1, "05h (5d)"}, {2, "7Fh (127d)"}, {3, "FFh (255d)"},
        {4, "3000000000"}, {5, "0"},        {19, "7"},         {21, "4294967295"},
    };
    for (const auto& [row, text] : expected)
        EXPECT_EQ(list.GetItemText(row, 1), text) << list.GetItemText(row, 0);
    EXPECT_EQ(list.GetItemText(13, 0), "Eat_an_octel");
    EXPECT_EQ(list.GetItemText(21, 0), "Wasted CPU cycles");
    EXPECT_EQ(list.GetItemText(0, 2),
              "'Previous station', this station was the last station to send this station the token. ");
    // Changed while the window is open and without another command, so the new value can only
    // appear if the window refreshes itself.
    theMSTPStack.Lost_token = 8;
    h.RunFor(ui::Millis(500));
    EXPECT_EQ(list.GetItemText(19, 1), "8");
}

} // namespace
