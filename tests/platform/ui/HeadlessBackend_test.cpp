// Headless back end: scripted prompts, modal dialogs played by the test, transcript, failures.
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace
{

// A small modal dialog: a number edit exchanged with a member, OK refused above 10.
class NumberDlg : public ui::Dialog
{
  public:
    // The number style makes the edit drop letters as they are typed. The last argument of OK
    // makes it the default button, the one Return presses.
    explicit NumberDlg(ui::Context& context) : ui::Dialog(context, "Number", {200, 100})
    {
        AddControl<ui::Edit>(100, ui::Rect{10, 10, 190, 30}, ui::Edit::Style{.number = true});
        AddControl<ui::Button>(ui::IDOK, ui::Rect{10, 60, 90, 90}, "OK", true);
        AddControl<ui::Button>(ui::IDCANCEL, ui::Rect{100, 60, 190, 90}, "Cancel");
    }
    // Changed only by an accepted exchange, so it still holds 3 after a refused or cancelled one.
    int value = 3;
    int initCount = 0;

  protected:
    bool OnInitDialog() override
    {
        ++initCount;
        // Until this timer fires the edit is empty. A script has to let it run before typing, or
        // the late fill would overwrite what was typed; that is why the scripts begin with RunFor.
        SetTimer(1, 1); // controls are filled from a one-shot timer
        return true;
    }
    void OnTimer(unsigned id) override
    {
        // Stops the timer before filling the edit. Left running, it would write the old value over
        // the operator's typing again and again.
        KillTimer(id);
        UpdateData(false);
    }
    void DoDataExchange(bool save) override
    {
        auto* edit = GetItem<ui::Edit>(100);
        if (!save)
        {
            edit->SetWindowText(std::to_string(value));
            return;
        }
        // The leading "0" lets an empty edit read as 0, where std::stoi would throw. It does not
        // change other numbers: "042" is read in base 10 as 42.
        const int v = std::stoi("0" + edit->GetWindowText());
        if (v > 10)
        {
            GetContext().AppMessageBox("Please enter a number between 0-10");
            // Marks the exchange as failed, which keeps OK from closing the dialog. Returning
            // before the assignment keeps the old value.
            DataExchangeFailed();
            return;
        }
        value = v;
    }
};

TEST(HeadlessBackendTest, DialogLeftWaitingForInputFailsTheTest)
{
    ui::HeadlessBackend h;
    NumberDlg dlg(h.GetContext());
    // The script ends with the dialog still open. The back end then records a failure and closes
    // it as Cancel, so DoModal returns instead of waiting forever.
    h.ExpectDialog("Number",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(5)); // the fill timer runs
                       EXPECT_EQ(d.GetItem<ui::Edit>(100)->GetWindowText(), "3");
                       // Selects the filled-in "3" so that typing replaces it; otherwise the
                       // digits would be added to it.
                       d.GetItem<ui::Edit>(100)->SetSel(0, -1);
                       h.TypeText(d, 100, "4x2"); // the letter is refused by the number edit
                       h.Click(d, ui::IDOK);      // 42 is refused: the dialog stays open
                   });
    // Scripted after the dialog because it is raised from inside it: the script follows the order
    // in which things open.
    h.ExpectMessageBox("between 0-10", ui::IDOK);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(h.Failures().size(), 1u);
    EXPECT_NE(h.Failures()[0].find("\"Number\" waits for input the test never gives"), std::string::npos);
    EXPECT_EQ(dlg.value, 3);
}

TEST(HeadlessBackendTest, RefusedValueKeepsTheDialogOpenUntilCorrected)
{
    ui::HeadlessBackend h;
    NumberDlg dlg(h.GetContext());
    h.ExpectDialog("Number",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(5));
                       d.GetItem<ui::Edit>(100)->SetSel(0, -1);
                       h.TypeText(d, 100, "42");
                       h.Click(d, ui::IDOK);
                       // Lets the refused OK run its course, prompt included, before the test
                       // looks at the dialog and types a correction.
                       h.RunPending();
                       EXPECT_FALSE(static_cast<ui::Dialog&>(d).EndRequested());
                       d.GetItem<ui::Edit>(100)->SetSel(0, -1);
                       h.TypeText(d, 100, "7");
                       h.Click(d, ui::IDOK);
                   });
    h.ExpectMessageBox("between 0-10", ui::IDOK);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.value, 7);
    EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
    EXPECT_TRUE(h.ScriptDone());
    // The line holds the caption, the type in hex (MB_OK is 0), the text and the answer; 1 is
    // IDOK.
    EXPECT_TRUE(h.TranscriptHas("message box \"Quarrow\" 0x00: Please enter a number between 0-10 -> 1"));
    EXPECT_TRUE(h.TranscriptHas("dialog \"Number\" closed -> 1"));
    EXPECT_FALSE(dlg.IsCreated());

    // Run again: a fresh initialisation, Escape cancels.
    h.ExpectDialog("Number", [&](ui::Dialog& d) { h.KeyDown(d, 0, ui::VK_ESCAPE); });
    // The same object is run a second time, and OnInitDialog must run again for the new window:
    // initCount goes from 1 to 2.
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(dlg.initCount, 2);
}

TEST(HeadlessBackendTest, KeysWithoutAControlGoWhereTheKeyboardIsAndReturnIsTheWindows)
{
    ui::HeadlessBackend h;
    NumberDlg dlg(h.GetContext());
    h.ExpectDialog("Number",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(5));
                       auto* edit = d.GetItem<ui::Edit>(100);
                       // Nothing has the keyboard when the dialog opens, so the script must call
                       // SetFocus before it sends keys to id 0.
                       EXPECT_EQ(d.GetFocus(), nullptr);
                       edit->SetSel(0, -1);
                       edit->SetFocus();
                       ASSERT_EQ(d.GetFocus(), edit);
                       h.TypeText(d, 0, "42");
                       h.RunPending();
                       EXPECT_EQ(edit->GetWindowText(), "42");
                       // The click takes the keyboard to the button: keys typed then miss the edit.
                       h.Click(d, ui::IDOK);
                       h.RunPending();
                       ASSERT_NE(d.GetFocus(), nullptr);
                       EXPECT_EQ(d.GetFocus()->Id(), ui::IDOK);
                       // Had these keys reached the edit, two backspaces and a 7 would have turned
                       // "42" into "7".
                       h.TypeText(d, 0, "\b\b7");
                       h.RunPending();
                       EXPECT_EQ(edit->GetWindowText(), "42");
                       edit->SetSel(0, -1);
                       edit->SetFocus();
                       h.TypeText(d, 0, "7");
                       // The edit has the keyboard, yet Return is taken by the window and presses
                       // OK. With "7" in the edit the exchange passes, so just one prompt is
                       // expected, for 42.
                       h.KeyDown(d, 0, ui::VK_RETURN);
                   });
    h.ExpectMessageBox("between 0-10", ui::IDOK);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.value, 7);
    EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
}

// No prompt is scripted here, so each of the five calls records one failure and gets the answer
// that does least: No, the sole OK button, no menu command, no file, Cancel.
TEST(HeadlessBackendTest, UnexpectedPromptsFailTheTestAndGetACautiousAnswer)
{
    ui::HeadlessBackend h;
    ui::Context& ctx = h.GetContext();
    EXPECT_EQ(ctx.MessageBox(nullptr, "Are you sure?", "Quarrow", ui::MB_YESNO), ui::IDNO);
    EXPECT_EQ(ctx.MessageBox(nullptr, "Done", "Quarrow", ui::MB_OK), ui::IDOK);
    ui::Menu menu;
    menu.AppendItem(32793, "Clear all");
    ui::Window owner(ctx, "Owner", {10, 10});
    EXPECT_EQ(ctx.TrackPopupMenu(owner, menu, {}), 0);
    EXPECT_EQ(ctx.FileDialog(nullptr, {}), std::nullopt);
    NumberDlg dlg(ctx);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(h.Failures().size(), 5u);
    EXPECT_NE(h.Failures().front().find("unexpected message box: Are you sure?"), std::string::npos);
}

// Return presses the default button and Escape the cancelling one, in every kind of box
// (the Qt back end gives each box these two buttons).
TEST(HeadlessBackendTest, EveryMessageBoxHasAButtonForReturnAndForEscape)
{
    struct Case
    {
        unsigned type;
        int returnButton;
        int escapeButton;
    };
    // MB_DEFBUTTON2 moves only the Return button; Escape stays the same. A Yes/No box has no
    // Cancel, so Escape means No there, and a box with only OK uses it for both keys. The icon
    // bits must not change the result.
    for (const Case c : {Case{ui::MB_OK | ui::MB_ICONINFORMATION, ui::IDOK, ui::IDOK},
                         Case{ui::MB_OKCANCEL, ui::IDOK, ui::IDCANCEL},
                         Case{ui::MB_OKCANCEL | ui::MB_DEFBUTTON2, ui::IDCANCEL, ui::IDCANCEL},
                         Case{ui::MB_YESNO | ui::MB_ICONQUESTION, ui::IDYES, ui::IDNO},
                         Case{ui::MB_YESNO | ui::MB_DEFBUTTON2, ui::IDNO, ui::IDNO},
                         Case{ui::MB_YESNOCANCEL, ui::IDYES, ui::IDCANCEL},
                         Case{ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON2, ui::IDNO, ui::IDCANCEL}})
    {
        const ui::MessageBoxKeys keys = ui::KeysOfMessageBox(c.type);
        EXPECT_EQ(keys.returnButton, c.returnButton) << std::hex << c.type;
        EXPECT_EQ(keys.escapeButton, c.escapeButton) << std::hex << c.type;
    }
}

TEST(HeadlessBackendTest, ScriptOrderAndKindAreChecked)
{
    ui::HeadlessBackend h;
    ui::Context& ctx = h.GetContext();
    // The script expects a file dialog but a message box comes. The box gets the cautious answer,
    // Cancel, and the failure names the kind that was expected.
    h.ExpectFileDialog(std::string("/tmp/profile.txt"));
    EXPECT_EQ(ctx.MessageBox(nullptr, "text", "caption", ui::MB_OKCANCEL), ui::IDCANCEL);
    ASSERT_EQ(h.Failures().size(), 1u);
    EXPECT_NE(h.Failures()[0].find("expected file dialog"), std::string::npos);
}

TEST(HeadlessBackendTest, MenusFileDialogsAndClipboardAreAnsweredAndRecorded)
{
    ui::HeadlessBackend h;
    ui::Context& ctx = h.GetContext();
    ui::Window owner(ctx, "Owner", {10, 10});
    ui::Menu menu;
    menu.AppendItem(32793, "Clear all").AppendItem(32810, "Copy as text").AppendSeparator();
    menu.AppendSubmenu("Advanced").AppendItem(32777, "Who Is").AppendItem(32786, "Write Property", true);

    // Answers are used in the order they are scripted: the first menu call gets 32777, the second
    // 32786.
    h.ExpectMenu(32777);
    h.ExpectMenu(32786); // grayed: the operator cannot choose it
    h.ExpectFileDialog(std::string("/tmp/profile.txt"));
    h.ExpectFileDialog(std::nullopt);
    EXPECT_EQ(ctx.TrackPopupMenu(owner, menu, {5, 5}), 32777);
    // A grayed choice counts as no choice, so 0 is returned, and it accounts for the single
    // failure checked below.
    EXPECT_EQ(ctx.TrackPopupMenu(owner, menu, {5, 5}), 0);
    ui::FileDialogRequest save;
    // Selects the "save file" wording in the transcript, together with the suggested name.
    save.save = true;
    save.defaultExtension = "txt";
    save.fileName = "profile.txt";
    EXPECT_EQ(ctx.FileDialog(nullptr, save), "/tmp/profile.txt");
    EXPECT_EQ(ctx.FileDialog(nullptr, {}), std::nullopt);
    EXPECT_EQ(h.Failures().size(), 1u);
    // The recorded menu writes a separator as "-", puts a submenu in round brackets and a grayed
    // item in square ones.
    EXPECT_TRUE(h.TranscriptHas(
        "menu: Clear all | Copy as text | - | Advanced > (Who Is | [Write Property]) -> 32777"));
    EXPECT_TRUE(h.TranscriptHas("save file \"profile.txt\" -> /tmp/profile.txt"));

    // A clipboard never written gives no value at all, which is not the same as empty text.
    EXPECT_EQ(ctx.GetClipboardText(), std::nullopt);
    ctx.SetClipboardText("device: 5 ");
    EXPECT_EQ(ctx.GetClipboardText(), "device: 5 ");
    EXPECT_TRUE(h.TranscriptHas("clipboard <- device: 5 "));
}

TEST(HeadlessBackendTest, ModelessWindowsShowAndHide)
{
    ui::HeadlessBackend h;
    ui::Dialog errors(h.GetContext(), "Error", {300, 200});
    EXPECT_TRUE(errors.Create());
    // Create alone does not show the window; that takes ShowWindow.
    EXPECT_FALSE(errors.IsWindowVisible());
    errors.ShowWindow(true);
    EXPECT_TRUE(errors.IsWindowVisible());
    // The first showing is recorded as "shown". Only a showing of a window that is already visible
    // counts as a raise.
    EXPECT_FALSE(h.TranscriptHas("window \"Error\" raised"));
    // Shown again while open (covered by another window, say): it comes to the front.
    errors.ShowWindow(true);
    EXPECT_TRUE(h.TranscriptHas("window \"Error\" raised"));
    h.Close(errors); // the close box ends a modeless dialog as Cancel: hidden, not destroyed
    // The close is carried out here, so the window is still to be hidden until this call.
    h.RunPending();
    EXPECT_FALSE(errors.IsWindowVisible());
    EXPECT_TRUE(errors.IsCreated());
    EXPECT_TRUE(h.TranscriptHas("window \"Error\" shown"));
    EXPECT_TRUE(h.TranscriptHas("window \"Error\" hidden"));
}

// Shown by background work, a window leaves the keyboard where it is: a hidden one
// appears without activating, an open one is not raised.
TEST(HeadlessBackendTest, AWindowShownWithoutActivatingIsNeverRaised)
{
    ui::HeadlessBackend h;
    ui::Dialog errors(h.GetContext(), "Error", {300, 200});
    // No Create call comes first: the window is created on demand, as the first transcript line
    // shows.
    errors.ShowWithoutActivating();
    EXPECT_TRUE(errors.IsCreated());
    EXPECT_TRUE(errors.IsWindowVisible());
    errors.ShowWithoutActivating();
    // Comparing the whole transcript proves that the second call added nothing, neither a raise
    // nor another showing.
    EXPECT_EQ(h.Transcript(), (std::vector<std::string>{"window \"Error\" created",
                                                        "window \"Error\" shown without activating"}));
    // The operator's own showing activates it as before.
    errors.ShowWindow(true);
    EXPECT_EQ(h.Transcript().back(), "window \"Error\" raised");
}

} // namespace
