// The operator's channels: FYI notes as boxes and tree items, the error list
// window, the status line with its levels, logged message boxes and the OS text.
#include "AppTestSupport.h"

#include "app/notes/Channels.h"
#include "app/notes/FYIMessages.h"
#include "app/tree/TreeText.h"

#include <sys/utsname.h>

using apptest::MainWindowTest;

namespace
{

// Drives the main window through a scripted backend and checks what the operator sees together
// with what reaches the debug log. Expected dialogs and message boxes are queued on h before the
// call or click that opens them, and RunPending lets a click take effect before its outcome is
// checked. Notes come from the shared theFYIMessages object, while errors, status texts and the
// busy state go through the main window. Once g_bShuttingDown is set, notes and errors are
// dropped, so the tests that set it do so as their last step.
TEST_F(MainWindowTest, NoteTitlesAndTextsCarryTheirNumbers)
{
    // The number is padded to three digits. Note 7 has a short title that follows it, while 12 and
    // 17 show the number alone.
    EXPECT_EQ(theFYIMessages.GetFYITitle(7), "FYI #007 - Local area network");
    EXPECT_EQ(theFYIMessages.GetFYITitle(12), "FYI #012");
    EXPECT_EQ(theFYIMessages.GetFYITitle(17), "FYI #017");
    EXPECT_EQ(
        theFYIMessages.GetFYIText(12),
        "FYI #012 - The utility is currently in the process of completing anther task. Please wait until the "
        "current process has completed before starting another one.");
    EXPECT_EQ(theFYIMessages.GetFYIText(7),
              "FYI #007 - Local area network ID\nA network ID of zero indicates that "
              "the device is on the local area network. ");
    // A number without a note gives just the padded number, not an empty string.
    EXPECT_EQ(theFYIMessages.GetFYIText(99), "FYI #099");
}

TEST_F(MainWindowTest, NotesInTheTreeAreAddedOnceAndRemovedByParent)
{
    const ui::TreeItem device = Tree().InsertItem("device: 5 ");
    const ui::TreeItem note = theFYIMessages.AddFYITreeItem(&Tree(), device, 2);
    ASSERT_TRUE(note);
    EXPECT_EQ(Tree().GetItemText(note),
              "FYI #002 - Reading the object list from this device with object index method. ");
    // The same note under the same parent returns the existing item instead of adding a second
    // one.
    EXPECT_EQ(theFYIMessages.AddFYITreeItem(&Tree(), device, 2), note);
    // An empty parent means the top level. The search for an existing note is made per parent, so
    // this one is new although the device already has note 2.
    const ui::TreeItem top = theFYIMessages.AddFYITreeItem(&Tree(), {}, 2);
    EXPECT_NE(top, note);
    // The device, its note and the top level note.
    EXPECT_EQ(Tree().GetCount(), 3);
    // Note number 0 and a null tree are both refused with an empty item.
    EXPECT_FALSE(theFYIMessages.AddFYITreeItem(&Tree(), device, 0));
    EXPECT_FALSE(theFYIMessages.AddFYITreeItem(nullptr, device, 2));
    // Removes the note under the given parent and leaves the same note at the top level alone.
    theFYIMessages.RemoveFYITreeItem(&Tree(), device, 2, 0);
    EXPECT_FALSE(Tree().IsValid(note));
    EXPECT_TRUE(Tree().IsValid(top));
    theFYIMessages.RemoveFYITreeItem(&Tree(), device, 2, 0); // nothing left to remove
    EXPECT_EQ(Tree().GetCount(), 2);
    EXPECT_NE(DebugLog().find("FYI #002 - Reading the object list"), std::string::npos);

    // A note read back from a file has lost its trailing blank and is still the note.
    Tree().DeleteAllItems();
    Load("FYI #003 - Object index method is disabled.\n");
    const ui::TreeItem loaded = Tree().GetRootItem();
    EXPECT_EQ(theFYIMessages.AddFYITreeItem(&Tree(), {}, 3), loaded);
    EXPECT_EQ(Tree().GetCount(), 1);
    // Removal has to recognise the text without its trailing blank as well, or the loaded item
    // would stay.
    theFYIMessages.RemoveFYITreeItem(&Tree(), {}, 3, 0);
    EXPECT_EQ(Tree().GetCount(), 0);
}

TEST_F(MainWindowTest, NoteBoxShowsTheTextWithItsButtonsAndReturnsThePressedOne)
{
    // ShowFYI does not return until its box is closed, so the checks and the click are queued here
    // and run while it is open.
    h.ExpectDialog("FYI #004",
                   [&](ui::Dialog& d)
                   {
                       // MB_YESNO replaces the OK button with Yes and No. The ShowFYI call for
                       // note 12 below shows the opposite case.
                       EXPECT_FALSE(d.GetDlgItem(ui::IDOK)->IsVisible());
                       EXPECT_TRUE(d.GetDlgItem(CFYIMessageDlg::IDC_YES)->IsVisible());
                       EXPECT_TRUE(d.GetDlgItem(CFYIMessageDlg::IDC_NO)->IsVisible());
                       EXPECT_FALSE(d.GetDlgItem(CFYIMessageDlg::IDC_DONT_SHOW)->IsVisible());
                       // Line breaks reach the text control as \r\n, whereas GetFYIText gives a
                       // bare \n for note 7.
                       EXPECT_EQ(d.GetDlgItem(CFYIMessageDlg::IDC_TEXT)->GetWindowText(),
                                 "FYI #004 - There is a new version of this application available.\r\nWould "
                                 "you like to download "
                                 "the new version of this application?\r\n\r\nYou can disable 'check for "
                                 "updates on start up' in "
                                 "settings dialog. \r\n");
                       h.Click(d, CFYIMessageDlg::IDC_YES);
                   });
    EXPECT_EQ(theFYIMessages.ShowFYI(4, true, ui::MB_YESNO), ui::IDYES);

    h.ExpectDialog("FYI #012",
                   [&](ui::Dialog& d)
                   {
                       EXPECT_TRUE(d.GetDlgItem(ui::IDOK)->IsVisible());
                       EXPECT_FALSE(d.GetDlgItem(CFYIMessageDlg::IDC_YES)->IsVisible());
                       h.Click(d, ui::IDOK);
                   });
    EXPECT_EQ(theFYIMessages.ShowFYI(12, true, ui::MB_ICONWARNING), ui::IDOK);

    h.ExpectDialog("FYI #009", [&](ui::Dialog& d) { h.KeyDown(d, 0, ui::VK_ESCAPE); });
    const int closed = theFYIMessages.ShowFYI(9, true, ui::MB_ICONWARNING);
    // Escape must not pass for an answer: the caller gets a value that is none of the three
    // buttons.
    EXPECT_NE(closed, ui::IDOK);
    EXPECT_NE(closed, ui::IDYES);
    EXPECT_NE(closed, ui::IDNO);
    EXPECT_NE(DebugLog().find("FYI #012 - The utility is currently"), std::string::npos);

    // While shutting down no box comes up.
    g_bShuttingDown = true;
    // No dialog is queued for this call. It returns 0 at once, which is no button's id.
    EXPECT_EQ(theFYIMessages.ShowFYI(16, true, ui::MB_ICONWARNING), 0);
}

// Gives the tests direct access to the list control inside the main window's error list. Column
// reads one column from the top row down, so comparing its result checks the order of the rows as
// well as their texts.
class ErrorListTest : public MainWindowTest
{
  protected:
    ui::ListControl& List() { return main->ErrorList().List(); }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> out;
        for (int r = 0; r < List().GetItemCount(); ++r)
            out.push_back(List().GetItemText(r, column));
        return out;
    }
};

TEST_F(ErrorListTest, NewestErrorOnTopNumberedFromOneAgainAfterClear)
{
    // The global pointer must refer to the window that the main window owns, not to a second one.
    EXPECT_EQ(theErrorListDlg, &main->ErrorList());
    main->ShowError("first", "first in full");
    main->ShowError("second", "");
    main->ShowError("third", "third in full");
    EXPECT_TRUE(main->ErrorList().IsWindowVisible());
    // Each error goes in at row 0 and takes the next number, so three errors read 3, 2, 1 from the
    // top.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3", "2", "1"}));
    // The test clock stands still, which gives all rows the same time.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"09:05:03", "09:05:03", "09:05:03"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"third", "second", "first"}));
    const ui::ListControl::Column* hidden = List().GetColumn(3);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->heading, "Full Description");
    // Width 0 hides the column, yet the row still carries the full text.
    EXPECT_EQ(hidden->width, 0);
    // The log gets the full description, or the description when there is none.
    const std::string log = DebugLog();
    // The "] " closes the time stamp, so this also checks that the text starts right after it.
    EXPECT_NE(log.find("] first in full"), std::string::npos);
    EXPECT_NE(log.find("] second"), std::string::npos);

    h.ExpectMessageBox("Are you sure you want to clear the error list.", ui::IDNO);
    h.Click(main->ErrorList(), CERRMessageDlg::IDC_CLEAR);
    h.RunPending();
    // Answering No leaves all three rows in place.
    EXPECT_EQ(List().GetItemCount(), 3);
    h.ExpectMessageBox("Are you sure you want to clear the error list.", ui::IDYES);
    h.Click(main->ErrorList(), CERRMessageDlg::IDC_CLEAR);
    h.RunPending();
    EXPECT_EQ(List().GetItemCount(), 0);
    main->ShowError("after clear", "");
    // Numbering starts again at 1 once the list has been emptied.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1"}));
    // 0x04 is the Yes/No button style.
    EXPECT_TRUE(h.TranscriptHas("message box \"Are you sure?\" 0x04"));
}

TEST_F(ErrorListTest, DetailsOfTheSelectedRowByButtonOrDoubleClick)
{
    // With no row selected the button asks for a selection and shows no details.
    h.ExpectMessageBox("Please first select an error item from the list above.", ui::IDOK);
    h.Click(main->ErrorList(), CERRMessageDlg::IDC_MORE_INFORMATION);
    h.RunPending();
    EXPECT_TRUE(h.TranscriptHas("message box \"Quarrow\" 0x00: Please first select"));

    main->ShowError("Request timed out",
                    "Network Type:\tIP\nProperty:\t\tpresent_value\nThe request for the above "
                    "property has timed out, Please try again.");
    main->ShowError("short only", "");
    // Row 1 is the older error, number 1, because the newer one took row 0.
    List().SetSelected(1, true);
    // The details are made of the row's number and time, then the full description and two line
    // breaks.
    const std::string details =
        "Error:\t\t1\nTime:\t\t09:05:03\nNetwork Type:\tIP\nProperty:\t\tpresent_value\nThe "
        "request for the above property has timed out, Please try again.\n\n";
    h.ExpectMessageBox(details, ui::IDOK);
    h.Click(main->ErrorList(), CERRMessageDlg::IDC_MORE_INFORMATION);
    h.RunPending();
    EXPECT_TRUE(h.TranscriptHas("message box \"Error message\" 0x10: " + details));
    // Deselects the old row first, so that a single row is selected when the details are asked
    // for.
    List().SetSelected(1, false);
    List().SetSelected(0, true);
    // Error 2 came without a full description, so its short text stands in for it.
    h.ExpectMessageBox("Error:\t\t2\nTime:\t\t09:05:03\nshort only\n\n", ui::IDOK);
    // A double click must lead to the same details box as the button.
    h.Notify(main->ErrorList(), CERRMessageDlg::IDC_LIST, ui::Notify::DoubleClick);
    h.RunPending();
}

TEST_F(ErrorListTest, ExitEscapeAndCloseBoxEmptyAndHideAndTheNextErrorBringsTheWindowBack)
{
    // All three ways of closing must do the same, so each one goes through the loop below.
    const std::vector<std::function<void()>> ways = {
        [&] { h.Click(main->ErrorList(), ui::IDCANCEL); },
        [&] { h.KeyDown(main->ErrorList(), 0, ui::VK_ESCAPE); },
        [&] { h.Close(main->ErrorList()); },
    };
    for (const auto& close : ways)
    {
        main->ShowError("one", "");
        main->ShowError("two", "");
        close();
        h.RunPending();
        EXPECT_FALSE(main->ErrorList().IsWindowVisible());
        // Closing empties the list without asking, unlike Clear. That is why the next error is
        // number 1 again and not 3.
        EXPECT_EQ(List().GetItemCount(), 0);
        main->ShowError("again", "");
        EXPECT_TRUE(main->ErrorList().IsWindowVisible());
        EXPECT_EQ(Column(0), (std::vector<std::string>{"1"}));
        // Removes the row added after closing, so that the next way starts from an empty list.
        List().DeleteAllItems();
    }
    // Once shutdown has begun nothing is listed or logged.
    g_bShuttingDown = true;
    main->ShowError("after quit", "after quit in full");
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(DebugLog().find("after quit"), std::string::npos);
}

TEST_F(MainWindowTest, StatusTextsAreLoggedAsDataAndShownFromLevelThree)
{
    ui::Control* status = main->GetDlgItem(1044);
    ASSERT_TRUE(status);
    // Level 2 goes to the log but leaves the status line alone. The text is data: "%d %s" must
    // arrive unchanged and not be taken for a format.
    main->SetStatus("level two %d %s", 2);
    EXPECT_EQ(status->GetWindowText(), "");
    main->SetStatus("level three", 3);
    EXPECT_EQ(status->GetWindowText(), "level three");
    // The wide text is converted to UTF-8, where U+00E9 becomes the two octets C3 A9.
    main->SetStatus(u"wide \u00e9", 3);
    EXPECT_EQ(status->GetWindowText(), "wide \xC3\xA9");
    main->SetBusy(true);
    EXPECT_TRUE(main->IsBusy());
    EXPECT_FALSE(Tree().IsEnabled());
    // Becoming busy disables the tree but keeps the last status text.
    EXPECT_EQ(status->GetWindowText(), "wide \xC3\xA9");
    main->SetBusy(false);
    // A second call without a matching SetBusy(true) does no harm. It logs "Ready..." once more,
    // which the two searches below rely on.
    main->SetBusy(false);
    EXPECT_TRUE(Tree().IsEnabled());
    EXPECT_EQ(status->GetWindowText(), "Ready...");
    main->DlgTrace("OnBnClickedDiscover()");
    const std::string log = DebugLog();
    EXPECT_NE(log.find("\r\n[12/18/09 09:05:03] level two %d %s"), std::string::npos);
    EXPECT_NE(log.find("] level three"), std::string::npos);
    const size_t ready = log.find("] Ready...");
    ASSERT_NE(ready, std::string::npos);
    // Starts one character after the first hit, so it must find a separate second entry.
    EXPECT_NE(log.find("] Ready...", ready + 1), std::string::npos);
    EXPECT_NE(log.find("] OnBnClickedDiscover()"), std::string::npos);

    h.ExpectMessageBox("Wrote 72.5 to present_value", ui::IDOK);
    // Unlike SetStatus, this formats its arguments, and it shows the result both in a box and on
    // the status line.
    main->StatusMessage("Wrote %.1f to %s", 72.5, "present_value");
    EXPECT_EQ(status->GetWindowText(), "Wrote 72.5 to present_value");

    const ui::TreeItem item = Tree().InsertItem("device: 5  (Plant)");
    main->CopyItemToClipboard(item);
    EXPECT_EQ(h.GetClipboardText(), "device: 5  (Plant)");
    // An empty item leaves the clipboard as it was.
    main->CopyItemToClipboard({});
    EXPECT_EQ(h.GetClipboardText(), "device: 5  (Plant)");
}

TEST_F(MainWindowTest, MessageAndLogRecordsTheTextAndTheButtonPressed)
{
    // The expected text is just the beginning of the message. The log check below covers the whole
    // of it.
    h.ExpectMessageBox("Err #29 - Could not create the ReadPropertyMultiple messsage", ui::IDOK);
    EXPECT_EQ(MessageAndLog(ui::MB_OK,
                            "Err #29 - Could not create the ReadProperty%s messsage from the parameters "
                            "provided",
                            "Multiple"),
              ui::IDOK);
    h.ExpectMessageBox("100% done", ui::IDOK);
    // This form takes a finished text. Read as a format, the "% d" in it would be a conversion
    // with no argument to print.
    EXPECT_EQ(MessageAndLog(std::string("100% done")), ui::IDOK);
    const std::string log = DebugLog();
    EXPECT_NE(
        log.find(
            "] MessageAndLog iType=[0] msg=[Err #29 - Could not create the ReadPropertyMultiple messsage "
            "from the parameters provided]"),
        std::string::npos);
    // The return value is padded to two places; 1 is IDOK.
    EXPECT_NE(log.find("] MessageAndLog return = [ 1]"), std::string::npos);
    EXPECT_NE(log.find("msg=[100% done]"), std::string::npos);
    EXPECT_TRUE(h.TranscriptHas("message box \"Quarrow\" 0x00: Err #29"));
}

TEST(OSVersionText, IsSystemReleaseAndVersionWithoutTheHostName)
{
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    const std::string text = GetOSVersionText();
    // The text is cut to 99 characters, and the system's version string can be long enough to
    // reach that limit.
    EXPECT_EQ(text, (std::string(name.sysname) + " " + name.release + " " + name.version).substr(0, 99));
    EXPECT_EQ(text.find(name.nodename), std::string::npos);
}

} // namespace
