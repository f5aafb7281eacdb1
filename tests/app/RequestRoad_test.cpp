// The request road's refusals, without a network: no link, busy, cancelled,
// multiple-property reading refused, and an identifier that cannot be built.
#include "AppTestSupport.h"

#include "app/dialogs/ReadPropertyDlg.h"
#include "app/notes/FYIMessages.h"
#include "datalink/NetworkTypes.h"

namespace
{

// Drives the main window's ReadProperty into its refusals and expects false each time. A test
// first queues the dialogs it expects, in the order they open, with the button to click, and then
// makes the call that opens them. The fixture enables only BACnet/IP, loads a small tree and fills
// the device record from its device item. The tests switch settings and busy flags to bring about
// one cause of refusal at a time.
class RequestRoadTest : public apptest::MainWindowTest
{
  protected:
    void SetUp() override
    {
        apptest::MainWindowTest::SetUp();
        theSettings.bEnabledBACnetIP = 1;
        theSettings.bEnabledBACnetEth = 0;
        theSettings.bEnabledBACnetMSTP = 0;
        theSettings.bEnableReadPropertyMultipleGlobal = 1;
        // The FYI #009 line under the device is what marks it as unable to read multiple
        // properties; the fall-back test depends on it.
        Load("BACnet IP\n\tNetwork: 0 - Local area network\n\t\tdevice: 5\n\t\t\tIP Address: 127.0.0.2\n"
             "\t\t\tFYI #009 - This device does not support read property multiple.\n");
        device.TreeItemToObject(&Tree(), Item({"BACnet IP", "Network: 0 - Local area network", "device: 5"}));
    }
    BACnetTreeObject device;
};

TEST_F(RequestRoadTest, OperatorRequestsAreRefusedWithTheirNotes)
{
    theSettings.bEnabledBACnetIP = 0;
    h.ExpectDialog("FYI #001", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    EXPECT_FALSE(main->ReadProperty(false, &device, false, false, 0));

    // Each cause is cleared before the next is set, so that the note that appears belongs to one
    // cause alone.
    theSettings.bEnabledBACnetIP = 1;
    main->SetBusy(true);
    h.ExpectDialog("FYI #012", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    EXPECT_FALSE(main->ReadProperty(false, &device, false, false, 0));
    main->SetBusy(false);

    // Polling refuses the operator's request with the same note as a busy window. The flag is
    // global and must be cleared again.
    g_bPolling = true;
    h.ExpectDialog("FYI #012", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    EXPECT_FALSE(main->ReadProperty(false, &device, false, false, 0));
    g_bPolling = false;

    // Cancel ends the request without a word; an automatic call needs its object.
    h.ExpectDialog("Read Property", [&](ui::Dialog& d) { h.Click(d, ui::IDCANCEL); });
    EXPECT_FALSE(main->ReadProperty(false, nullptr, false, false, 0));
    // Nothing is scripted here: with the third argument true the call is automatic and must return
    // without asking for the missing object.
    EXPECT_FALSE(main->ReadProperty(false, nullptr, true, false, 0));
    EXPECT_EQ(main->ErrorList().List().GetItemCount(), 0);
}

TEST_F(RequestRoadTest, MultiplePropertiesToADeviceWithoutThemIsRefusedOrFallsBack)
{
    // The dialog offers plain ReadProperty for this device; the operator asks for multiple.
    h.ExpectDialog("Read Property",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       // Row 0 is plain ReadProperty and row 1 the multiple service, so choosing
                       // row 1 overrules what the dialog offered and leads to the note.
                       EXPECT_EQ(d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_SERVICE)->GetCurSel(), 0);
                       d.GetItem<ui::ComboBox>(CReadPropertyDlg::IDC_SERVICE)->SetCurSel(1);
                       h.Click(d, ui::IDOK);
                   });
    h.ExpectDialog("FYI #009", [&](ui::Dialog& d) { h.Click(d, ui::IDOK); });
    EXPECT_FALSE(main->ReadProperty(true, &device, false, false, 0));

    // An automatic object-list read falls back to the index method, or gives up without it.
    theSettings.bEnableReadObjectIndex = 0;
    BACnetTreeObject list = device;
    // 76 is the object-list property. With index reading switched off even this read has no other
    // way left, so it returns false without a dialog.
    list.property = 76;
    EXPECT_FALSE(main->ReadProperty(true, &list, true, false, 0));
    EXPECT_FALSE(main->ReadProperty(true, &device, true, false, 0)); // property 0: no fall-back
}

TEST_F(RequestRoadTest, AnIdentifierThatCannotBeBuiltIsReportedInABox)
{
    h.ExpectDialog("Read Property",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       // 4194303 is 2^22 - 1, the largest value the 22-bit instance field holds,
                       // which BACnet reserves as a wildcard.
                       d.GetDlgItem(CReadPropertyDlg::IDC_OBJECT_INSTANCE)->SetWindowText("4194303");
                       h.Click(d, ui::IDOK);
                   });
    // Queued second because the identifier is built only after OK in the dialog.
    h.ExpectMessageBox("Err #30 - Could not create the ReadProperty messsage from the parameters provided",
                       ui::IDOK);
    EXPECT_FALSE(main->ReadProperty(false, &device, false, false, 0));
    EXPECT_NE(
        DebugLog().find("MessageAndLog iType=[0] msg=[Err #30 - Could not create the ReadProperty messsage"),
        std::string::npos);
}

} // namespace
