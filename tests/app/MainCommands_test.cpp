// The main window's command table: every row's enabled state and what it calls, the
// tree's context menu for each kind of item, double click, and the link icons and
// standing notes of timer 5.
#include "AppTestSupport.h"

#include "app/Resource.h"
#include "app/commands/MainCommands.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/StatisticsDlgs.h"
#include "app/tree/TreeText.h"
#include "app/web/WebServiceClient.h"
#include "mstp/MSTPStack.h"
#include "platform/DesktopOpen.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace
{

// Tabs give the depth: link, network, device, then objects and their properties. The shape matters
// to the tests: analog_output 2 has no children while the other two objects do, and the top line
// is a note that belongs to no link. Some lines end in a space, but the lookups below name the
// items without it.
const char kTree[] = "FYI #021 - note\n"
                     "BACnet IP\n"
                     "\tNetwork: 0 - Local area network\n"
                     "\t\tdevice: 5 \n"
                     "\t\t\tIP Address: 127.0.0.2\n"
                     "\t\t\tobject_name: dev\n"
                     "\t\t\tanalog_input: 1 \n"
                     "\t\t\t\tpresent_value: 1.5\n"
                     "\t\t\t\tacked_transitions: T.T.T.\n"
                     "\t\t\tanalog_output: 2 \n"
                     "\t\t\tbinary_value: 3 \n"
                     "\t\t\t\tpresent_value: 0\n";

// Starts each test with one enabled link and one device in the tree. The helpers find items by
// their text and script the answers to menus and boxes before the event that needs them.
class MainCommandsTest : public apptest::MainWindowTest
{
  protected:
    // The tree holds just a BACnet IP link, so the settings enable that link alone. A test that
    // needs other links changes these globals itself.
    void SetUp() override
    {
        apptest::MainWindowTest::SetUp();
        theSettings.bEnabledBACnetIP = 1;
        theSettings.bEnabledBACnetEth = 0;
        theSettings.bEnabledBACnetMSTP = 0;
        Load(kTree);
    }
    // The desktop opener and the web service configuration are global and outlive a test. The
    // opener set by the double click test holds a reference to a local vector, so it must be gone
    // before anything else can call it.
    void TearDown() override
    {
        SetDesktopOpener({});
        theWebServiceClient.SetConfig(BuiltWebServiceConfig());
        apptest::MainWindowTest::TearDown();
    }

    // Finds an item below device 5, and the device itself when the tail is empty. The path is
    // looked up on each call, so call it again after the tree is emptied and reloaded rather than
    // keep an old item.
    ui::TreeItem At(const std::vector<std::string>& tail)
    {
        std::vector<std::string> path = {"BACnet IP", "Network: 0 - Local area network", "device: 5"};
        path.insert(path.end(), tail.begin(), tail.end());
        return Item(path);
    }

    // A stand-in for xdg-open on the PATH that writes its arguments to a file.
    std::string FakeOpener()
    {
        const std::string bin = home.Path() + "/bin";
        std::filesystem::create_directories(bin);
        // The script writes one argument per line to a temporary name and then renames it.
        // WaitForOpened polls for the final name, so it can't read a half-written file.
        std::ofstream(bin + "/xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << home.Path() << "/opened.tmp\"\nmv \"" << home.Path()
            << "/opened.tmp\" \"" << home.Path() << "/opened.txt\"\n";
        // A file made by ofstream has no execute permission, and the script must have it to be
        // started by name. The stream is a temporary, so the script is already written out and
        // closed here.
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        return bin;
    }

    // The opener runs as a process of its own, so its result may come after the command has
    // returned. The wait ends after 500 rounds of 10 ms, about five seconds, so a command that
    // opens nothing fails the comparison instead of hanging.
    std::string WaitForOpened()
    {
        const std::string path = home.Path() + "/opened.txt";
        for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string text = apptest::ReadFile(path);
        // Two rows of the command table open the log. Removing the file makes the second wait for
        // its own result rather than find that of the first.
        std::filesystem::remove(path);
        return text;
    }

    // The last popup menu shown, as the transcript describes it.
    std::string LastMenu()
    {
        // Searches from the newest entry back and cuts out the part between the prefix and the
        // last arrow. In "menu: A | B -> 0" the arrow is at 11, so 11 - 6 = 5 characters from
        // position 6 give "A | B". The result is empty if no menu was shown.
        for (auto it = h.Transcript().rbegin(); it != h.Transcript().rend(); ++it)
            if (it->rfind("menu: ", 0) == 0)
                return it->substr(6, it->rfind(" -> ") - 6);
        return {};
    }

    // Queues the menu's answer, and a No for the message box if one is named, before it sends the
    // click. The callers that only look at the menu pass 0 as the answer.
    void RightClick(ui::TreeItem item, int answer, const char* box = nullptr)
    {
        h.ExpectMenu(answer);
        if (box != nullptr)
            h.ExpectMessageBox(box, ui::IDNO);
        h.Notify(*main, IDC_TREE, ui::Notify::RightClick, item);
        h.RunPending();
    }
};

// What one row must do: whether the operator is offered it, whether anything handles
// it, the name it logs, and the prompts and results of running it.
struct RowCase
{
    // Differs from handled for commands that work but have no usable menu entry or control:
    // ID_MENU_CLEAR is handled and still not offered.
    bool offered;
    bool handled;
    const char* logged; // null: no entry of its own
    // Runs before the command and queues the answers for the dialogs it will open. The check runs
    // after the command and all pending work.
    std::function<void()> script;
    std::function<void()> check;
};

// Puts the tree, selection and log back to the same start for each row, then compares how the row
// is offered, runs it with its scripted answers and checks the outcome. A row therefore doesn't
// depend on what the rows before it did.
TEST_F(MainCommandsTest, EveryRowOfTheCommandTableIsOfferedAndCallsWhatItSays)
{
    // The loop reloads the same text for each row, so this one dump serves as the reference for
    // all of them.
    const std::string before = Dump();
    const std::string bin = FakeOpener();
    // Kept as an optional so that an unset PATH can be told from an empty one when it is restored.
    const std::optional<std::string> savedPath = apptest::Env("PATH");
    // The fake opener's directory goes first so that it is found before an installed xdg-open. The
    // rest of the path must stay, because the script itself needs mv.
    setenv("PATH", (bin + ":" + savedPath.value_or("/usr/bin:/bin")).c_str(), 1);

    // Returns a function that is run later from the table, after the outer call has ended. The
    // caption is therefore captured by value, while the references reach only things that live as
    // long as the test.
    const auto cancel = [&](const char* caption)
    { return [&, caption] { h.ExpectDialog(caption, [&](ui::Dialog& d) { h.Click(d, ui::IDCANCEL); }); }; };
    const auto unchanged = [&] { EXPECT_EQ(Dump(), before); };
    // A note box, closed with OK (without a selection these commands have nothing to act on).
    const auto note = [&](const char* caption)
    { return [&, caption] { h.ExpectDialog(caption, [&](ui::Dialog& d) { h.Click(d, ui::IDOK); }); }; };
    // The settings sheet brings the icons and the standing notes up to date when it closes.
    const auto notesUpdated = [&]
    {
        // The old dump must still be the start of the new one, so notes may only be added behind
        // it. The search for note 21 starts at the old length because the loaded tree already has
        // a note with that number in its first line.
        const std::string after = Dump();
        EXPECT_EQ(after.substr(0, before.size()), before);
        EXPECT_NE(after.find("FYI #021", before.size()), std::string::npos);
    };
    const auto exited = [&]
    {
        // The flag is global and the same window serves the remaining rows, so it is cleared again
        // here. The row for IDOK also expects to find it false.
        EXPECT_TRUE(g_bShuttingDown);
        EXPECT_EQ(Tree().GetCount(), 0);
        g_bShuttingDown = false;
    };
    const auto logOpened = [&] { EXPECT_EQ(WaitForOpened(), GetDebugLogPath() + "\n"); };
    const auto aboutPage = [&]
    {
        h.ExpectDialog("Settings",
                       [&](ui::Dialog& d)
                       {
                           // The index counts from zero, so About must open the sheet on its
                           // fourth page.
                           EXPECT_EQ(static_cast<ui::PropertySheet&>(d).GetActiveIndex(), 3);
                           h.Click(d, ui::IDCANCEL);
                       });
    };
    const auto nothing = [] {};
    // A modeless window of the main window made visible (and hidden again for the next row).
    const auto shown = [&](ui::Window& (*window)(CQuarrowDlg&))
    {
        // Hiding the window again matters because several rows show the same one: a window left
        // visible would let a later row pass without doing anything.
        return [&, window]
        {
            EXPECT_TRUE(window(*main).IsWindowVisible());
            window(*main).ShowWindow(false);
            unchanged();
        };
    };
    // These lambdas capture nothing, so they convert to the plain function pointer that shown
    // takes. The return type is written out because it would otherwise be deduced as a copy of the
    // window and not a reference to the base class.
    const auto monitorList = [](CQuarrowDlg& d) -> ui::Window& { return d.MonitorList(); };
    const auto networkStats = [](CQuarrowDlg& d) -> ui::Window& { return d.NetworkStatsWindow(); };
    const auto mstpStats = [](CQuarrowDlg& d) -> ui::Window& { return d.MSTPStatsWindow(); };
    const std::map<int, RowCase> cases = {
        {ID_FILE_SETTINGS, {true, true, "OnMenuSettings()", cancel("Settings"), notesUpdated}},
        {IDC_BUTTON_SETTINGS, {true, true, "OnMenuSettings()", cancel("Settings"), notesUpdated}},
        {ID_FILE_SAVEPROFILE, {true, true, nullptr, [&] { h.ExpectFileDialog(std::nullopt); }, unchanged}},
        {ID_FILE_LOADPROFILE, {true, true, nullptr, [&] { h.ExpectFileDialog(std::nullopt); }, unchanged}},
        {ID_COMMANDS_CLEAR,
         {true, true, "OnCommandsClear()",
          [&] { h.ExpectMessageBox("Are you sure you want to clear the object list?", ui::IDNO); },
          unchanged}},
        {ID_MENU_CLEAR,
         {false, true, "OnMenuClear()",
          [&] { h.ExpectMessageBox("Are you sure you want to clear the object list?", ui::IDYES); },
          [&] { EXPECT_EQ(Tree().GetCount(), 0); }}},
        {ID_MENU_EXIT, {true, true, "OnMenuExit()", nothing, exited}},
        {ui::IDCANCEL, {true, true, "OnBnClickedCancel()", nothing, exited}},
        {ui::IDOK,
         {false, true, nullptr, nothing,
          [&]
          {
              unchanged();
              EXPECT_FALSE(g_bShuttingDown);
          }}},
        {ID_ADVANCED_WHOIS, {true, true, nullptr, cancel("Who Is"), unchanged}},
        {ID_ADVANCED_READPROPERTY, {true, true, nullptr, cancel("Read Property"), unchanged}},
        {ID_ADVANCED_READPROPERTYINDEX, {true, true, nullptr, note("FYI #015"), unchanged}},
        {ID_ADVANCED_WRITE,
         {true, true, nullptr,
          [&]
          {
              // The loop clears the selection before each script, and the write dialog needs a
              // property to act on. The item is looked up here, in the tree just reloaded for this
              // row.
              Tree().SelectItem(At({"analog_input: 1", "present_value: 1.5"}));
              cancel("Write property")();
          },
          unchanged}},
        {IDC_WHO_IS_COMMAND, {false, true, nullptr, cancel("Who Is"), unchanged}},
        {IDC_READ_PROPERTY_COMMAND, {false, true, nullptr, cancel("Read Property"), unchanged}},
        {ID_FILE_MSTPSETTINGS, {true, true, "OnFileMstpsettings()", nothing, shown(mstpStats)}},
        {IDC_ICON_MSTP, {true, true, "OnStnClickedIconMstp()", nothing, shown(mstpStats)}},
        {ID_DIAGNOSTICS_VIEWDEBUGLOG, {true, true, nullptr, nothing, logOpened}},
        {IDC_VIEW_LOG_COMMAND, {false, true, "OnBnClickedViewLog()", nothing, logOpened}},
        {ID_DIAGNOSTICS_NETWORKSTATS,
         {true, true, "OnDiagnosticsNetworkstats()", nothing, shown(networkStats)}},
        {IDC_ICON_ETH, {true, true, "OnStnClickedIconEth()", nothing, shown(networkStats)}},
        {IDC_ICON_IP, {true, true, "OnStnClickedIconIp()", nothing, shown(networkStats)}},
        {ID_DIAGNOSTICS_DEBUG, {false, true, nullptr, nothing, unchanged}},
        {ID_HELP_ABOUT, {true, true, "OnHelpAbout()", aboutPage, notesUpdated}},
        {IDC_BUTTON_ABOUT, {true, true, "OnBnClickedButtonAbout()", aboutPage, notesUpdated}},
        {ID_HELP_CHECKFORUPDATES,
         {true, true, "OnHelpCheckforupdates()",
          [&] { h.ExpectDialog("FYI #005", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); }); },
          [&] { EXPECT_TRUE(FindChildFyiNote(Tree(), {}, 5)); }}},
        {ID_HELP_ONLINEMANUAL, {false, false, nullptr, nothing, unchanged}},
        {IDC_BANNER, {true, true, nullptr, nothing, unchanged}},
        {IDC_BUTTON_DISCOVER, {true, true, "OnBnClickedDiscover()", cancel("Discover"), unchanged}},
        {IDC_BUTTON_REFRESH, {true, true, "OnBnClickedRefreshButton()", note("FYI #013"), unchanged}},
        {IDC_BUTTON_REPORT, {true, true, "OnBnClickedReportButton()", cancel("Report"), unchanged}},
        {IDC_BUTTON_MONITOR_LIST, {true, true, "OnBnClickedMonitorList()", nothing, shown(monitorList)}},
        {ID_VIEW_MONITORLIST, {false, true, "OnViewMonitorlist()", nothing, shown(monitorList)}},
        {ID_FILE_COMPAREPROFILES, {false, true, "OnFileCompareProfiles()", nothing, unchanged}},
    };

    // Together with the lookup in the loop this makes the test fail for a command added to the
    // table without a case here.
    ASSERT_EQ(MainCommandTable().size(), cases.size());
    for (const MainCommandRow& row : MainCommandTable())
    {
        SCOPED_TRACE(std::string(row.source) + " " + std::to_string(row.id));
        const auto found = cases.find(row.id);
        ASSERT_NE(found, cases.end());
        const RowCase& c = found->second;
        // Earlier rows may have emptied the tree or added notes to it. The selection is cleared
        // because Refresh and Read Property Index must answer with a note when nothing is
        // selected, and the log because a name left by another row would satisfy the search below.
        Tree().DeleteAllItems();
        Load(kTree);
        Tree().SelectItem({});
        ClearDebugLog();

        // Offered: a menu-bar item that can be chosen, a button that can be pressed,
        // an icon or banner that answers a click; the others are commands only.
        EXPECT_EQ(main->HasCommandHandler(row.id), c.handled);
        EXPECT_EQ(row.run != nullptr, c.handled);
        const ui::Control* control = main->GetDlgItem(row.id);
        bool offered = false;
        // The menu bar is asked first, so an id found there is judged by its menu entry even if a
        // control has the same id. An id with neither entry nor control stays not offered.
        if (main->GetMenu()->FindCommand(row.id) != nullptr)
            offered = main->IsMenuCommandEnabled(row.id);
        else if (control != nullptr && control->Kind() == ui::ControlKind::Button)
            offered = control->IsEnabled();
        else if (control != nullptr)
            offered = control->NotifiesClicks() && c.handled;
        EXPECT_EQ(offered, c.offered);

        // Used for the row without a handler, which must add nothing to the transcript.
        const size_t shown = h.Transcript().size();
        c.script();
        // A command with a control is run by a click on it, as the operator would do it. The
        // others are sent straight to the window, which also reaches the handled commands that are
        // not offered.
        if (control != nullptr)
            h.Click(*main, row.id);
        else
            h.Command(*main, row.id);
        h.RunPending();
        // An expected dialog that never appeared would leave its answer in the script, so this
        // proves that the prompts really came up.
        EXPECT_TRUE(h.ScriptDone());
        c.check();
        if (c.logged != nullptr)
        {
            EXPECT_NE(DebugLog().find(c.logged), std::string::npos) << DebugLog();
        }
        if (!c.handled)
        {
            // The streamed text is evaluated only if the comparison fails, so back() isn't called
            // on an unchanged, perhaps empty, transcript.
            EXPECT_EQ(h.Transcript().size(), shown) << h.Transcript().back();
        }
    }
    apptest::RestoreEnv("PATH", savedPath);
}

TEST_F(MainCommandsTest, TheContextMenuFollowsTheKindOfItem)
{
    struct MenuCase
    {
        const char* name;
        // A function, so that the item is looked up when its case runs. The loop calls it twice
        // and must get the same item both times.
        std::function<ui::TreeItem()> item;
        const char* menu;
    };
    // In the expected texts a bar divides the entries, a lone dash is a separator line, and a
    // submenu follows its name in parentheses. A device property has the upper write entry but not
    // the one under Advanced; a property of an object has both.
    const MenuCase cases[] = {
        {"no item", [] { return ui::TreeItem{}; }, "Clear all | Copy as text | -"},
        {"note", [&] { return Item({"FYI #021 - note"}); }, "Clear all | Copy as text | -"},
        {"link", [&] { return Item({"BACnet IP"}); },
         "Clear all | Copy as text | - | Discover | Refresh | Advanced > (Who Is)"},
        {"device", [&] { return At({}); },
         "Clear all | Copy as text | - | Discover | Refresh | - | Add this object to monitor list | "
         "Add this device's object to monitor list | Advanced > (Who Is | Read Property | Read Property "
         "Index)"},
        {"device property", [&] { return At({"object_name: dev"}); },
         "Clear all | Copy as text | - | Discover | - | Refresh object | Refresh property | Write "
         "property "
         "| - | Add this object to monitor list | Add this device's object to monitor list | Advanced > "
         "(Who Is | Read Property | Read Property Index)"},
        // Write is offered only where an item is a property, acked_transitions (0) too.
        {"object", [&] { return At({"analog_input: 1"}); },
         "Clear all | Copy as text | - | Discover | Refresh | - | Add this object to monitor list | "
         "Add this device's object to monitor list | Advanced > (Who Is | Read Property | Read Property "
         "Index)"},
        {"object property 0",
         [&] {
             // Zero is a real property number in BACnet, so code that took it to mean no property
             // would lose the write entries for this item.
             return At({"analog_input: 1", "acked_transitions: T.T.T."});
         },
         "Clear all | Copy as text | - | Discover | - | Refresh object | Refresh property | Write property | "
         "- | Add this object to monitor list | Advanced > (Who Is | Read Property | Read Property Index | "
         "Write Property)"},
    };
    for (const MenuCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starting without a selection shows that the right click itself selects the item under
        // it. For empty space the selection must stay empty.
        Tree().SelectItem({});
        RightClick(c.item(), 0);
        EXPECT_EQ(LastMenu(), c.menu);
        EXPECT_EQ(Tree().GetSelectedItem(), c.item());
    }

    // A click on empty space keeps the selection; the entries act on it.
    const ui::TreeItem device = At({});
    Tree().SelectItem(device);
    RightClick({}, ID_TREE_COPY_AS_TEXT);
    EXPECT_EQ(h.GetClipboardText(), "device: 5");
    // The box is answered with No, so the device must still be found afterwards.
    RightClick({}, ID_TREE_CLEAR_ALL, "Are you sure you want to clear the object list?");
    EXPECT_TRUE(At({}));
}

TEST_F(MainCommandsTest, ALongTextLoadedFromAProfileIsCopiedAndProposedWhole)
{
    // Longer than an item shows, so the tree shows it cut and ending in "...".
    std::string value;
    // Numbered parts make each piece of the text different, so a piece lost or repeated in the
    // middle shows up in the comparison. The loop stops once the value has at least 1010
    // characters.
    for (int i = 0; value.size() < 1010; ++i)
        value += (value.empty() ? "part " : ", part ") + std::to_string(i);
    const ui::TreeItem output = At({"analog_output: 2"});
    // The line has four tabs and goes below analog_output, which has three in kTree; the 3 passed
    // here matches that depth.
    Load("\t\t\t\tdescription: " + value + "\n", output, 3);
    const ui::TreeItem item = FindChildByName(Tree(), output, "description");
    ASSERT_TRUE(item);
    // Without the cut the rest would pass even if the commands used the displayed text, so the
    // test stops here if the item shows everything.
    ASSERT_TRUE(Tree().GetItemText(item).ends_with("...")) << "the item shows its whole text";

    RightClick(item, ID_TREE_COPY_AS_TEXT);
    EXPECT_EQ(h.GetClipboardText(), "description: " + value);

    // A profile holds no value the device sent: the dialog proposes the item's text.
    Tree().SelectItem(item);
    h.ExpectDialog(CWriteSimpleDlg::kCaption,
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(5));
                       // The value is proposed without the property name in front of it, unlike
                       // the copied text above.
                       EXPECT_EQ(d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->GetWindowText(), value);
                       h.Command(d, ui::IDCANCEL);
                   });
    h.Command(*main, ID_ADVANCED_WRITE);
    h.RunPending();
}

TEST_F(MainCommandsTest, AddingToTheMonitorListTakesTheObjectOrEveryObjectWithChildren)
{
    // The list is held by reference, so the same name gives the current count after each step: 0
    // at first, 2 for the device's objects, 3 with the device itself, and still 3 for a duplicate
    // and for a note.
    ui::ListControl& rows = main->MonitorList().List();
    ASSERT_EQ(rows.GetItemCount(), 0);
    // Every object of the device that has items of its own: analog input 1, binary value 3.
    RightClick(At({"object_name: dev"}), ID_TREE_ADD_DEVICE_OBJECTS_TO_MONITOR);
    EXPECT_EQ(rows.GetItemCount(), 2);
    // A device property stands for the device object; an object property for its object,
    // which is there already.
    RightClick(At({"object_name: dev"}), ID_TREE_ADD_OBJECT_TO_MONITOR);
    EXPECT_EQ(rows.GetItemCount(), 3);
    RightClick(At({"analog_input: 1", "present_value: 1.5"}), ID_TREE_ADD_OBJECT_TO_MONITOR);
    EXPECT_EQ(rows.GetItemCount(), 3);
    // The context menu of a note has no entry for the monitor list, so the function is called
    // directly to show that it adds nothing.
    Tree().SelectItem(Item({"FYI #021 - note"}));
    main->AddToMonitorList(false);
    EXPECT_EQ(rows.GetItemCount(), 3);
}

TEST_F(MainCommandsTest, DoubleClickOpensNotesAndShowsLongTextsWhole)
{
    std::vector<std::string> opened;
    // Records the targets instead of starting a program, and returns true to report success.
    SetDesktopOpener(
        [&](const std::string& target)
        {
            opened.push_back(target);
            return true;
        });
    WebServiceConfig config;
    config.installerAddress = "https://example.invalid/Installer_Quarrow.exe";
    theWebServiceClient.SetConfig(config);
    const ui::TreeItem update = Tree().InsertItem("FYI #004 - A newer version of this utility is avaliable.");
    // The note is opened twice, refused first and then accepted. Its dialog has button ids of its
    // own, so Yes is mapped to 1112 and No to 1114.
    for (const int answer : {ui::IDNO, ui::IDYES})
    {
        h.ExpectDialog("FYI #004",
                       [&, answer](ui::Dialog& d) { h.Click(d, answer == ui::IDYES ? 1112 : 1114); });
        h.Notify(*main, IDC_TREE, ui::Notify::DoubleClick, update);
        h.RunPending();
    }
    // Exactly one entry after two rounds shows that the refusal opened nothing and the acceptance
    // opened the configured installer once.
    EXPECT_EQ(opened, (std::vector<std::string>{config.installerAddress}));

    h.ExpectDialog("FYI #021", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    h.Notify(*main, IDC_TREE, ui::Notify::DoubleClick, Item({"FYI #021 - note"}));
    h.RunPending();

    const ui::TreeItem parent = At({});
    // The prefix "description: " has 13 characters, so the two items are 13 + 242 = 255 and 13 +
    // 243 = 256 characters long. They lie on either side of the limit: a double click on the first
    // shows nothing, and on the second a box with the whole text.
    const ui::TreeItem longest = Tree().InsertItem("description: " + std::string(242, 'x'), parent);
    const ui::TreeItem longer = Tree().InsertItem("description: " + std::string(243, 'y'), parent);
    const size_t shown = h.Transcript().size();
    h.Notify(*main, IDC_TREE, ui::Notify::DoubleClick, longest);
    h.RunPending();
    EXPECT_EQ(h.Transcript().size(), shown);
    h.ExpectMessageBox("Full Text: \n\ndescription: " + std::string(243, 'y'), ui::IDOK);
    h.Notify(*main, IDC_TREE, ui::Notify::DoubleClick, longer);
    h.RunPending();

    // Expanding an item selects it.
    h.Notify(*main, IDC_TREE, ui::Notify::ItemExpanded, parent);
    h.RunPending();
    EXPECT_EQ(Tree().GetSelectedItem(), parent);
}

TEST_F(MainCommandsTest, IconsAndStandingNotesFollowTheSettings)
{
    const auto image = [&](int id) { return main->GetItem<ui::Image>(id)->GetImage(); };
    // Lists the numbers of the top-level notes in tree order, each followed by a space. Only
    // siblings of the root item are visited, and items without a note number, such as a link, are
    // skipped, so the order of the notes is tested too.
    const auto topNotes = [&]
    {
        std::string notes;
        for (ui::TreeItem item = Tree().GetRootItem(); item; item = Tree().GetNextSiblingItem(item))
            if (const auto n = FyiNumber(Tree().GetItemText(item)))
                notes += std::to_string(*n) + " ";
        return notes;
    };
    // The stack is a global shared with other tests, so the three values changed below are put
    // back at the end.
    const uint8_t savedTS = theMSTPStack.TS, savedNS = theMSTPStack.NS;
    const int savedSole = theMSTPStack.SoleMaster;

    // Removes the note that kTree brings along, so the list holds only what UpdateStatusIcons
    // adds.
    Tree().DeleteAllItems();
    theSettings.bEnabledBACnetIP = theSettings.bEnabledBACnetEth = theSettings.bEnabledBACnetMSTP = 0;
    theSettings.bEnableReadObjectIndex = 0;
    theSettings.bEnableReadPropertyMultipleGlobal = 0;
    main->UpdateStatusIcons();
    EXPECT_EQ(image(IDC_ICON_IP), kIconLinkOff);
    EXPECT_EQ(image(IDC_ICON_ETH), kIconLinkOff);
    EXPECT_EQ(image(IDC_ICON_MSTP), kIconLinkOff);
    // With every link and both read options off, all five notes stand, in this order.
    EXPECT_EQ(topNotes(), "1 21 6 3 10 ");

    theSettings.bEnabledBACnetIP = 1;
    theSettings.bEnabledBACnetMSTP = 1;
    theSettings.bEnableReadObjectIndex = 1;
    theSettings.bEnableReadPropertyMultipleGlobal = 1;
    theMSTPStack.SoleMaster = 0;
    theMSTPStack.TS = 3;
    theMSTPStack.NS = 3; // no other master found
    Load("BACnet IP\n");
    main->UpdateStatusIcons();
    EXPECT_EQ(image(IDC_ICON_IP), kIconLinkOn);
    EXPECT_EQ(image(IDC_ICON_ETH), kIconLinkOff);
    EXPECT_EQ(image(IDC_ICON_MSTP), kIconMstpAlone);
    // With two links and both read options on, notes 1, 6, 3 and 10 no longer stand and note 2 has
    // appeared. The loaded link item is at the top level as well but has no number, so it isn't
    // listed.
    EXPECT_EQ(topNotes(), "21 2 ");
    // TS and NS now differ, 3 and 4, which is enough to turn the icon from alone to on.
    theMSTPStack.NS = 4;
    main->UpdateStatusIcons();
    EXPECT_EQ(image(IDC_ICON_MSTP), kIconLinkOn);
    // SoleMaster decides by itself: the icon goes back to alone although TS and NS still differ.
    theMSTPStack.SoleMaster = 1;
    main->UpdateStatusIcons();
    EXPECT_EQ(image(IDC_ICON_MSTP), kIconMstpAlone);

    theMSTPStack.TS = savedTS;
    theMSTPStack.NS = savedNS;
    theMSTPStack.SoleMaster = savedSole;
}

} // namespace
