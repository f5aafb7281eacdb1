// Profile compare dialog: Compare checks the two names only; Browse fills the profile it belongs to.
#include "app/dialogs/ProfileDlg.h"
#include "platform/ui/HeadlessBackend.h"
#include "tests/app/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{

// Runs the profile compare dialog with scripted operator actions and checks its messages, its
// fields and its result. Run queues the actions before the modal call, since DoModal returns only
// when the dialog has ended. One test goes through a table of name pairs for Compare, and the
// other answers the file dialogs that the two Browse buttons open. Both dialogs end as cancelled,
// because neither Compare nor Return closes them.
class ProfileDlgTest : public dialogtest::DialogTest
{
  protected:
    // Runs the dialog; the operator acts at once, before any timer has run.
    int Run(CProfileDlg& dlg, const std::function<void(ui::Dialog&)>& op)
    {
        h.ExpectDialog(CProfileDlg::kCaption, [&](ui::Dialog& d) { op(d); });
        return dlg.DoModal();
    }
};

// One pair of names with the message Compare must give for it. The name field labels the case in a
// failure report.
struct CompareCase
{
    const char* name;
    const char* a;
    const char* b;
    const char* message; // null: nothing visible
};

TEST_F(ProfileDlgTest, CompareChecksTheTwoNamesOnly)
{
    // Names are compared with regard to case, so a.txt and A.txt are two files. A name of five
    // characters such as "a.txt" is too short. The last case shows that characters count and not
    // octets: its five characters take ten octets, as many as "/tmp/b.txt", and are still refused.
    const CompareCase cases[] = {
        {"two files", "/tmp/a.txt", "/tmp/b.txt", nullptr},
        {"case differs", "/tmp/a.txt", "/tmp/A.txt", nullptr},
        {"same file", "/tmp/a.txt", "/tmp/a.txt",
         "Profile A and B point to the same file, please select two different files. "},
        {"A too short", "a.txt", "/tmp/b.txt", "Please select a profile A and B"},
        {"B empty", "/tmp/a.txt", "", "Please select a profile A and B"},
        {"five characters of two octets each", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "/tmp/b.txt",
         "Please select a profile A and B"},
    };
    for (const CompareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CProfileDlg dlg(h.GetContext());
        // Marks where this case starts in the transcript, so that boxes of earlier cases are not
        // counted.
        const size_t boxes = h.Transcript().size();
        const int result = Run(dlg,
                               [&](ui::Dialog& d)
                               {
                                   SetText(d, CProfileDlg::IDC_PROFILE_A, c.a);
                                   SetText(d, CProfileDlg::IDC_PROFILE_B, c.b);
                                   // A box is queued just for the cases that expect one. It has to
                                   // be in place before the click that opens it.
                                   if (c.message)
                                       h.ExpectMessageBox(c.message, ui::IDOK);
                                   h.Click(d, CProfileDlg::IDC_COMPARE);
                                   h.KeyDown(d, 0, ui::VK_RETURN); // there is no OK to press
                                   h.RunPending();
                                   // Neither Compare nor Return may end the dialog, whether the
                                   // names were accepted or not.
                                   EXPECT_FALSE(static_cast<ui::Dialog&>(d).EndRequested());
                                   h.Click(d, ui::IDCANCEL);
                               });
        EXPECT_EQ(result, ui::IDCANCEL);
        bool boxShown = false;
        // Searching from position 0 with rfind tests whether the line begins with this text.
        for (size_t i = boxes; i < h.Transcript().size(); ++i)
            boxShown |= h.Transcript()[i].rfind("message box \"Quarrow\" 0x00: ", 0) == 0;
        EXPECT_EQ(boxShown, c.message != nullptr);
        // The members hold the typed names even though the dialog was cancelled.
        EXPECT_EQ(dlg.profileA, c.a);
        EXPECT_EQ(dlg.profileB, c.b);
    }
}

TEST_F(ProfileDlgTest, BrowseFillsTheProfileItBelongsTo)
{
    CProfileDlg dlg(h.GetContext());
    const int result = Run(dlg,
                           [&](ui::Dialog& d)
                           {
                               // The answer is queued first, because the click opens the file
                               // dialog.
                               h.ExpectFileDialog(std::string("/home/op/site-a.txt"));
                               h.Click(d, CProfileDlg::IDC_BROWSE_A);
                               h.RunPending();
                               h.ExpectFileDialog(std::nullopt); // cancelled: B stays as typed
                               SetText(d, CProfileDlg::IDC_PROFILE_B, "/home/op/typed.txt");
                               h.Click(d, CProfileDlg::IDC_BROWSE_B);
                               h.RunPending();
                               // Checked after both Browse clicks, so a button that wrote to the
                               // other profile's field would show here.
                               EXPECT_EQ(Text(d, CProfileDlg::IDC_PROFILE_A), "/home/op/site-a.txt");
                               EXPECT_EQ(Text(d, CProfileDlg::IDC_PROFILE_B), "/home/op/typed.txt");
                               h.Close(d);
                           });
    // The close box gives the same result as Cancel.
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_TRUE(h.TranscriptHas("open file \"\" -> /home/op/site-a.txt"));
}

} // namespace
