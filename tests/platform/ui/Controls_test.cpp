// Control models: edit keys and selection, combo order, report list, menu, check and radio, property sheet.
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace
{

// Checks control models by driving them through a headless back end instead of a real screen. The
// fixture creates one dialog per test. A test adds controls to it, sends keys, clicks or
// notifications through the back end, calls RunPending and then reads the models back. The
// property sheet test needs another order: its actions are scripted before DoModal, which plays
// them while the dialog is open. TearDown turns failures recorded by the back end into test
// failures, so an unexpected prompt is caught even where no line checks for it.
class ControlsTest : public ::testing::Test
{
  protected:
    ui::HeadlessBackend h;
    // Declared after h because its initialiser takes the context from h. Members are built in
    // declaration order and destroyed in reverse, so the back end outlives the dialog.
    ui::Dialog dlg{h.GetContext(), "Controls", {300, 300}};

    void SetUp() override { dlg.Create(); }
    // The streamed front() is evaluated only when the expectation fails, that is, when the list
    // has an entry to show.
    void TearDown() override { EXPECT_TRUE(h.Failures().empty()) << h.Failures().front(); }
};

TEST_F(ControlsTest, EditSelectionStaysInsideTheText)
{
    auto& edit = dlg.AddControl<ui::Edit>(1, ui::Rect{});
    edit.SetWindowText("abc");
    // Starting at -1 proves that the zeros below were written by GetSel.
    int s = -1, e = -1;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    // An end past the text is cut to its length: 99 becomes 3 for "abc".
    edit.SetSel(2, 99);
    edit.GetSel(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 3);
    edit.SetSel(3, 1); // reversed ends are ordered
    edit.GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    edit.SetSel(0, -1); // -1: to the end
    edit.GetSel(s, e);
    EXPECT_EQ(e, 3);
}

TEST_F(ControlsTest, EditDefaultKeysTypeDeleteAndUseTheClipboard)
{
    auto& edit = dlg.AddControl<ui::Edit>(1, ui::Rect{});
    h.TypeText(dlg, 1, "hello");
    h.PressKey(dlg, 1, ui::VK_HOME);
    // The caret is at 0 after Home, so Delete takes the "h" and leaves "ello".
    h.PressKey(dlg, 1, ui::VK_DELETE);
    h.RunPending();
    EXPECT_EQ(edit.GetWindowText(), "ello");
    h.PressKey(dlg, 1, ui::VK_END);
    // The backspace at the end removes "o". The two shifted Left keys then carry the caret from 3
    // to 1 while the anchor stays at 3, which selects "ll".
    h.TypeText(dlg, 1, "\b");
    h.KeyDown(dlg, 1, ui::VK_LEFT, ui::KM_SHIFT);
    h.KeyDown(dlg, 1, ui::VK_LEFT, ui::KM_SHIFT);
    h.RunPending();
    EXPECT_EQ(edit.GetWindowText(), "ell");
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    h.PressKey(dlg, 1, ui::VK_KEY_X, true);
    h.RunPending();
    EXPECT_EQ(edit.GetWindowText(), "e");
    EXPECT_EQ(h.GetContext().GetClipboardText(), "ll");
    // The caret stays after the pasted text, so the second paste appends: "e" + "ll" + "ll".
    h.PressKey(dlg, 1, ui::VK_KEY_V, true);
    h.PressKey(dlg, 1, ui::VK_KEY_V, true);
    h.RunPending();
    EXPECT_EQ(edit.GetWindowText(), "ellll");

    edit.SetReadOnly(true);
    // Letters and backspace are tried together: had the letters alone been refused, the backspace
    // would leave "elll".
    h.TypeText(dlg, 1, "zz\b");
    h.RunPending();
    EXPECT_EQ(edit.GetWindowText(), "ellll");
}

TEST_F(ControlsTest, SortedComboInsertsInCaseInsensitiveOrder)
{
    auto& sorted = dlg.AddControl<ui::ComboBox>(2, ui::Rect{}, ui::ComboBox::Style{.sorted = true});
    EXPECT_EQ(sorted.AddString("Read Property Multiple (14)"), 0);
    // The two names agree up to the space after "Property"; there "(" sorts before "M", so the
    // shorter name goes to row 0.
    EXPECT_EQ(sorted.AddString("Read Property (12)"), 0);
    // Ignoring case puts "a" before "R". By byte value lower case would follow upper case, and
    // this row would land at 2.
    EXPECT_EQ(sorted.AddString("analog_input (0)"), 0);
    EXPECT_EQ(sorted.AddString("binary_value (5)"), 1);
    EXPECT_EQ(sorted.GetLBText(3), "Read Property Multiple (14)");
    EXPECT_EQ(sorted.FindStringExact(-1, "READ PROPERTY (12)"), 2);
    // Row 7 does not exist among four rows, so the call reports -1 and nothing is selected.
    EXPECT_EQ(sorted.SetCurSel(7), -1);
    EXPECT_EQ(sorted.GetCurSel(), -1);
    sorted.SetCurSel(1);
    EXPECT_EQ(sorted.GetWindowText(), "binary_value (5)");
    sorted.InsertString(0, "x"); // the selection follows its row
    EXPECT_EQ(sorted.GetCurSel(), 2);
    // Row 2 is the selected one after the insertion above. Deleting it clears the selection
    // instead of passing it to a neighbour.
    sorted.DeleteString(2);
    EXPECT_EQ(sorted.GetCurSel(), -1);

    // Without the sorted style rows keep the order of the calls; sorting would have put Ethernet
    // before IP.
    auto& plain = dlg.AddControl<ui::ComboBox>(3, ui::Rect{});
    plain.AddString("BACnet IP");
    plain.AddString("BACnet Ethernet");
    EXPECT_EQ(plain.GetLBText(1), "BACnet Ethernet");
    // Plays the operator's choice of row 1, where SetCurSel would be the program's own. The model
    // has to take over both the index and the text.
    h.Notify(dlg, 3, ui::Notify::SelChange, {}, 1);
    h.RunPending();
    EXPECT_EQ(plain.GetCurSel(), 1);
    EXPECT_EQ(plain.GetWindowText(), "BACnet Ethernet");
    std::string text;
    EXPECT_FALSE(plain.GetLBText(2, text));
}

TEST_F(ControlsTest, ReportListRowsColumnsSelectionAndChecks)
{
    auto& list =
        dlg.AddControl<ui::ListControl>(1116, ui::Rect{}, ui::ListControl::Style{.fullRowSelect = true});
    list.InsertColumn(0, "ID", 50);
    list.InsertColumn(1, "Time", 75);
    list.InsertColumn(2, "Full Description", 0);
    list.InsertItem(0, "1");
    list.SetItemText(0, 2, "first");
    // Inserting at 0 moves the existing row to 1 with its cells, so "first" is found at row 1
    // below.
    list.InsertItem(0, "2"); // newest on top
    list.SetItemText(0, 1, "12:00:00");
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 2), "first");
    EXPECT_EQ(list.GetItemText(0, 2), "");
    // A missing row reads as empty text, just like a cell that was never set; the reader cannot
    // tell the two apart from the result.
    EXPECT_EQ(list.GetItemText(5, 0), "");
    EXPECT_FALSE(list.SetItemText(0, 3, "no such column"));
    // A column of width 0 still exists and holds text, as "first" in column 2 shows.
    EXPECT_EQ(list.GetColumn(2)->width, 0);

    EXPECT_EQ(list.GetNextSelected(), -1);
    list.SetSelected(0, true);
    list.SetSelected(1, true);
    EXPECT_EQ(list.GetSelectedCount(), 2);
    // The search starts after the given row, so 0 finds row 1. Without an argument it starts at
    // the top.
    EXPECT_EQ(list.GetNextSelected(0), 1);
    // The remaining selected row moves up from 1 to 0 and keeps its selection.
    list.DeleteItem(0);
    EXPECT_EQ(list.GetNextSelected(), 0);
    EXPECT_TRUE(list.SetCheck(0, true));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.SetCheck(4, true));
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ControlsTest, ButtonsCheckBoxesRadiosAndClickableImagesSendCommands)
{
    std::vector<int> commands;
    auto& check = dlg.AddControl<ui::CheckBox>(1088, ui::Rect{}, "Broadcast");
    // The group answers to the ids of its options: a click on 1007 selects index 1, and looking up
    // 1008 returns the group itself.
    auto& radios = dlg.AddControl<ui::RadioGroup>(
        1006,
        std::vector<ui::RadioGroup::Option>{{1006, "Flat", {}}, {1007, "Tree", {}}, {1008, "Both", {}}});
    auto& icon = dlg.AddControl<ui::Image>(1066, ui::Rect{}, 139);
    auto& banner = dlg.AddControl<ui::Image>(1049, ui::Rect{}, 136);
    banner.SetNotifyClicks(true);
    auto& button = dlg.AddControl<ui::Button>(1093, ui::Rect{}, "Discover");
    // All five ids get a handler, including the silent image. Its absence from the list therefore
    // comes from the missing notification, not from a missing handler. The id is captured by value
    // because the loop variable changes.
    for (int id : {1088, 1007, 1066, 1049, 1093})
        dlg.MapCommand(id, [&commands, id] { commands.push_back(id); });

    for (int id : {1088, 1007, 1066, 1049, 1093})
        h.Click(dlg, id);
    h.RunPending();
    EXPECT_EQ(commands,
              (std::vector<int>{1088, 1007, 1049, 1093})); // the image without click notification is silent
    EXPECT_EQ(check.GetCheck(), 1);
    EXPECT_EQ(radios.GetSelected(), 1);
    EXPECT_EQ(dlg.GetDlgItem(1008), &radios);
    icon.SetImage(141);
    EXPECT_EQ(icon.GetImage(), 141);

    button.EnableWindow(false); // a disabled control sends nothing
    h.Click(dlg, 1093);
    h.RunPending();
    EXPECT_EQ(commands.size(), 4u);
}

TEST_F(ControlsTest, IpAddressFieldParsesWholeAddressesOnly)
{
    auto& ip = dlg.AddControl<ui::IpAddressField>(1041, ui::Rect{});
    std::array<uint8_t, 4> o{};
    EXPECT_TRUE(ip.IsBlank());
    // GetAddress returns how many of the four parts are filled: 0 for a blank field, 4 for a whole
    // address.
    EXPECT_EQ(ip.GetAddress(o), 0);
    EXPECT_TRUE(ip.SetFromText("192.168.1.20"));
    EXPECT_EQ(ip.GetAddress(o), 4);
    EXPECT_EQ(o, (std::array<uint8_t, 4>{192, 168, 1, 20}));
    // One sample for each way to fail: a part above 255, too few parts, an empty part, letters,
    // too many parts, too many digits. A refused text must leave the earlier address in the field,
    // hence the check for 192.
    for (const char* bad : {"256.1.1.1", "1.2.3", "1..2.3", "a.b.c.d", "1.2.3.4.5", "1234.1.1.1"})
    {
        EXPECT_FALSE(ip.SetFromText(bad)) << bad;
        ip.GetAddress(o);
        EXPECT_EQ(o[0], 192) << bad;
    }
    ip.ClearAddress();
    EXPECT_TRUE(ip.IsBlank());
}

TEST_F(ControlsTest, MenuBarCommandsNeedAHandlerAndMustNotBeGrayed)
{
    auto menu = std::make_unique<ui::Menu>();
    menu->AppendSubmenu("&File").AppendItem(32783, "Clear tree").AppendItem(32772, "Quit");
    menu->AppendSubmenu("&Diagnostics").AppendItem(32809, "Debug", true);
    // Ownership is moved out of the local pointer, so the menu is reached through GetMenu from
    // here on.
    dlg.SetMenu(std::move(menu));
    dlg.MapCommand(32772, [] {});
    dlg.MapCommand(32809, [] {});
    EXPECT_TRUE(dlg.IsMenuCommandEnabled(32772));
    // Not grayed, but without a handler. The next item is the opposite case: it has a handler and
    // is grayed.
    EXPECT_FALSE(dlg.IsMenuCommandEnabled(32783));
    EXPECT_FALSE(dlg.IsMenuCommandEnabled(32809));
    EXPECT_TRUE(dlg.GetMenu()->EnableItem(32809, true));
    EXPECT_TRUE(dlg.IsMenuCommandEnabled(32809));
    EXPECT_FALSE(dlg.GetMenu()->EnableItem(1, true));
    // Debug appears without the square brackets that mark a grayed item, because it was enabled
    // above.
    EXPECT_EQ(dlg.GetMenu()->Describe(), "&File > (Clear tree | Quit) | &Diagnostics > (Debug)");
}

// A page that refuses to be left while its edit is empty.
class Page : public ui::PropertyPage
{
  public:
    // The page keeps a reference to the log, so the log must outlive it. The tests declare the
    // vector before the pages.
    Page(ui::Context& ctx, std::string caption, std::vector<std::string>& log)
        : ui::PropertyPage(ctx, std::move(caption), {200, 150}), m_log(log)
    {
        AddControl<ui::Edit>(10, ui::Rect{5, 5, 150, 25});
    }
    bool OnSetActive() override
    {
        m_log.push_back(GetWindowText() + " active");
        return true;
    }
    // Returning false keeps the sheet on this page. That takes both an empty edit and strict; a
    // page left at the default can be left at any time.
    bool OnKillActive() override { return !GetItem<ui::Edit>(10)->GetWindowText().empty() || !strict; }
    void OnOK() override { m_log.push_back(GetWindowText() + " ok"); }
    void OnCancel() override { m_log.push_back(GetWindowText() + " cancel"); }
    bool strict = false;

  private:
    std::vector<std::string>& m_log;
};

TEST_F(ControlsTest, PropertySheetOpensOnTheChosenPageAndTellsThePagesShown)
{
    std::vector<std::string> log;
    Page network(h.GetContext(), "Network", log);
    Page prefs(h.GetContext(), "Preferences", log);
    Page about(h.GetContext(), "About", log);
    ui::PropertySheet sheet(h.GetContext(), "Settings");
    sheet.AddPage(network);
    sheet.AddPage(prefs);
    sheet.AddPage(about);
    // Chosen before DoModal, so About is the first page activated and Network is not touched on
    // the way.
    sheet.SetActivePage(2);
    network.strict = true;
    // Registered before DoModal, which runs these steps while the sheet is open and returns only
    // once OK has ended it.
    h.ExpectDialog("Settings",
                   [&](ui::Dialog& d)
                   {
                       auto* tree = d.GetItem<ui::TreeControl>(ui::PropertySheet::kPageTreeId);
                       ASSERT_NE(tree, nullptr);
                       EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "About");
                       // The root item of the tree stands for page 0. About is not strict and lets
                       // go, so Network becomes active.
                       h.Notify(d, ui::PropertySheet::kPageTreeId, ui::Notify::SelChange,
                                tree->GetRootItem());
                       h.RunPending();
                       EXPECT_EQ(sheet.GetActiveIndex(), 0);
                       // The network page refuses to be left while empty: the tree goes back to it.
                       h.Notify(d, ui::PropertySheet::kPageTreeId, ui::Notify::SelChange,
                                tree->GetNextSiblingItem(tree->GetRootItem()));
                       h.RunPending();
                       EXPECT_EQ(sheet.GetActiveIndex(), 0);
                       EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "Network");
                       // With text in the edit the strict page no longer objects, and OK can close
                       // the sheet.
                       network.GetItem<ui::Edit>(10)->SetWindowText("eth0");
                       h.Click(d, ui::IDOK);
                   });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    // OK reaches the pages in the order they were added, not the order visited: Network comes
    // before About. Preferences was refused before it was shown, so it logs neither an activation
    // nor an OK.
    EXPECT_EQ(log, (std::vector<std::string>{"About active", "Network active", "Network ok", "About ok"}));
    EXPECT_FALSE(prefs.IsCreated());
    EXPECT_FALSE(network.IsCreated());
}

} // namespace

namespace
{

TEST(WindowTest, DestroyingAWindowDestroysTheWindowsInsideIt)
{
    ui::HeadlessBackend h;
    ui::Dialog sheet(h.GetContext(), "Settings", {400, 300});
    ui::Dialog page(h.GetContext(), "Network", {200, 200});
    page.SetParent(&sheet, {160, 8});
    sheet.Create();
    page.Create();
    // The timer belongs to the inner window. Destroying only the outer one must remove it too, or
    // it would remain for a window that is gone.
    page.SetTimer(1, 100);
    sheet.DestroyWindow();
    EXPECT_FALSE(page.IsCreated());
    EXPECT_FALSE(h.GetContext().HasTimer(page, 1));
}

} // namespace
