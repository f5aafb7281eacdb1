// The Read Property dialog headless: filled from its record, the data links offered,
// the range checks, the rows chosen turned back into numbers, Send and Cancel.
#include "AppTestSupport.h"

#include "app/MACAddrEdit.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/dialogs/RequestFields.h"

namespace
{

// The dialog is a member, so a test fills its public fields before DoModal and reads them back
// afterwards, and may open the same object twice. The helpers read the controls of dlg and are
// used inside the lambda, while it is open.
class ReadPropertyDlgTest : public apptest::AppTest
{
  protected:
    CReadPropertyDlg dlg{h.GetContext()};

    ui::ComboBox& List(int id) { return *dlg.GetItem<ui::ComboBox>(id); }
    // A negative index means that no row is selected. It becomes an empty string, which is how the
    // table of row cases writes "none".
    std::string Selected(int id)
    {
        ui::ComboBox& list = List(id);
        return list.GetCurSel() < 0 ? std::string() : list.GetLBText(list.GetCurSel());
    }
    // The rows come in list order, so comparing the result with a vector checks the order as well
    // as the contents.
    std::vector<std::string> Rows(int id)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List(id).GetCount(); ++i)
            rows.push_back(List(id).GetLBText(i));
        return rows;
    }
    // The search starts at -1, that is from the top, and wants the whole text. A text that is not
    // found gives a negative index and fails the check. The ASSERT leaves only this helper, so the
    // calling test goes on.
    void Select(int id, const std::string& text)
    {
        ui::ComboBox& list = List(id);
        list.SetCurSel(list.FindStringExact(-1, text));
        ASSERT_GE(list.GetCurSel(), 0) << text;
    }
    std::string Text(int id) { return dlg.GetDlgItem(id)->GetWindowText(); }
};

// The dialog is opened twice on one object: first cancelled after an edit, then sent. The first
// run shows what Cancel leaves alone, the second what Send writes back.
TEST_F(ReadPropertyDlgTest, ShowsTheRecordOfAnIPRequestWithoutAddress)
{
    dlg.networkType = 0;
    dlg.deviceInstance = 5;
    dlg.objectType = 2;
    dlg.objectInstance = 3;
    dlg.propertyId = 85;
    dlg.network = 0;
    h.ExpectDialog(
        "Read Property",
        [&](ui::Dialog& d)
        {
            h.RunFor(ui::Millis(1));
            std::array<uint8_t, 4> ip{};
            // The call returns the number of octets it filled in, so 4 means a complete address.
            // The test gives no address, and the field shows the broadcast address
            // 255.255.255.255.
            EXPECT_EQ(d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS)->GetAddress(ip), 4);
            EXPECT_EQ(ip, (std::array<uint8_t, 4>{255, 255, 255, 255}));
            EXPECT_TRUE(d.GetDlgItem(CReadPropertyDlg::IDC_IP_ADDRESS)->IsEnabled());
            EXPECT_FALSE(d.GetDlgItem(CReadPropertyDlg::IDC_MAC_ADDRESS)->IsEnabled());
            // The record names one data link, so the list has a single row and is disabled, as
            // there is nothing to choose.
            EXPECT_EQ(Rows(CReadPropertyDlg::IDC_NETWORK_TYPE), (std::vector<std::string>{"BACnet IP"}));
            EXPECT_FALSE(List(CReadPropertyDlg::IDC_NETWORK_TYPE).IsEnabled());
            // A row is a name followed by its number in brackets: type 2 selects "analog_value
            // (2)" and property 85 selects "present_value (85)".
            EXPECT_EQ(Selected(CReadPropertyDlg::IDC_OBJECT_TYPE), "analog_value (2)");
            EXPECT_EQ(Selected(CReadPropertyDlg::IDC_PROPERTY), "present_value (85)");
            EXPECT_EQ(Rows(CReadPropertyDlg::IDC_SERVICE),
                      (std::vector<std::string>{"Read Property (12)", "Read Property Multiple (14)"}));
            EXPECT_EQ(Selected(CReadPropertyDlg::IDC_SERVICE), "Read Property (12)");
            EXPECT_EQ(Text(CReadPropertyDlg::IDC_APDU_TYPE), "Confirmed Request (0)");
            EXPECT_EQ(Text(CReadPropertyDlg::IDC_DEVICE_INSTANCE), "5");
            EXPECT_EQ(Text(CReadPropertyDlg::IDC_OBJECT_INSTANCE), "3");
            EXPECT_EQ(Text(CReadPropertyDlg::IDC_NETWORK), "0");
            // The edit is there to be thrown away: after Cancel the record must still say 5, not
            // 77.
            d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("77");
            h.Click(d, ui::IDCANCEL);
        });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(dlg.deviceInstance, 5u);

    // Only this flag changes between the runs. Type 2 and property 85 are still in the record from
    // before, and sending must give the same numbers back.
    dlg.useReadPropertyMultiple = 1;
    h.ExpectDialog("Read Property",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       EXPECT_EQ(Selected(CReadPropertyDlg::IDC_SERVICE), "Read Property Multiple (14)");
                       h.Click(d, ui::IDOK);
                   });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.useReadPropertyMultiple, 1);
    EXPECT_EQ(dlg.objectType, 2u);
    EXPECT_EQ(dlg.propertyId, 85u);
}

TEST_F(ReadPropertyDlgTest, AnEmptyOrZeroIPAddressIsRefusedUntilOneIsTyped)
{
    dlg.networkType = 0;
    // A known property is set so that the address is the only thing that keeps the request from
    // being sent.
    dlg.propertyId = 85;
    h.ExpectDialog("Read Property",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       auto* ip = d.GetItem<ui::IpAddressField>(CReadPropertyDlg::IDC_IP_ADDRESS);
                       // A cleared field has no octets at all, which is a different state from
                       // four zeros. Both are tried because both must lead to the same message.
                       ip->ClearAddress();
                       h.ExpectMessageBox(kMsgEnterIpAddress, ui::IDOK);
                       h.Click(d, ui::IDOK);
                       h.RunPending();
                       // 0.0.0.0 is no address either.
                       ip->SetFromText("0.0.0.0");
                       h.ExpectMessageBox(kMsgEnterIpAddress, ui::IDOK);
                       h.Click(d, ui::IDOK);
                       h.RunPending();
                       // After two refusals the dialog must still be open, so that an address can
                       // be typed without starting over.
                       EXPECT_FALSE(d.EndRequested());
                       ip->SetFromText("127.0.0.7");
                       h.Click(d, ui::IDOK);
                   });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // The octets are stored in the order in which they are written, 127 first.
    EXPECT_EQ(dlg.ipAddress, (std::array<uint8_t, 4>{127, 0, 0, 7}));
}

TEST_F(ReadPropertyDlgTest, AnyLinkOffersTheEnabledOnesAndTheChoiceSetsTheAddressField)
{
    // The settings are global and decide which links are offered, so they are set before the
    // dialog opens. With IP off, two of the three remain.
    theSettings.bEnabledBACnetIP = 0;
    theSettings.bEnabledBACnetEth = 1;
    theSettings.bEnabledBACnetMSTP = 1;
    // Type 2 stands for no particular link. The dialog has to replace it with a real one: 1 as
    // soon as it opens, and 3 once the second row is picked.
    dlg.networkType = 2;
    std::snprintf(dlg.macText, sizeof dlg.macText, "FF:FF:FF:FF:FF:FF");
    h.ExpectDialog("Read Property",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       EXPECT_EQ(Rows(CReadPropertyDlg::IDC_NETWORK_TYPE),
                                 (std::vector<std::string>{"BACnet Ethernet", "BACnet MSTP"}));
                       EXPECT_TRUE(List(CReadPropertyDlg::IDC_NETWORK_TYPE).IsEnabled());
                       // The first row offered is taken without any action by the operator, and
                       // the record already holds its type.
                       EXPECT_EQ(dlg.networkType, 1);
                       // Ethernet is addressed by a MAC address, so the two address fields are
                       // enabled the other way round from the IP request.
                       EXPECT_FALSE(d.GetDlgItem(CReadPropertyDlg::IDC_IP_ADDRESS)->IsEnabled());
                       EXPECT_TRUE(d.GetDlgItem(CReadPropertyDlg::IDC_MAC_ADDRESS)->IsEnabled());
                       EXPECT_EQ(Text(CReadPropertyDlg::IDC_MAC_ADDRESS), "FF:FF:FF:FF:FF:FF");
                       // The operator picks MS/TP.
                       h.Notify(d, CReadPropertyDlg::IDC_NETWORK_TYPE, ui::Notify::SelChange, {}, 1);
                       h.RunPending();
                       // The row index is not the network type: with IP absent, row 0 is type 1
                       // and row 1 is type 3. The field changes at the choice itself, before Send
                       // or Cancel.
                       EXPECT_EQ(dlg.networkType, 3);
                       h.Click(d, ui::IDCANCEL);
                   });
    dlg.DoModal();
}

// Each press of Send stops at the first bad number, shows one box and puts the maximum in that
// field. The operator has to press Send again to learn of the next one.
TEST_F(ReadPropertyDlgTest, NumbersOutOfRangeAreReportedOneAtATimeAndSetToTheirMaximum)
{
    // Two numbers are too large from the start. 4194304 is one more than the highest instance,
    // 4194303, and 70000 is beyond the 16-bit limit of 65535.
    dlg.objectInstance = 4194304;
    dlg.network = 70000;
    dlg.deviceInstance = 12;
    h.ExpectDialog("Read Property",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       h.Click(d, ui::IDOK);
                       h.RunPending();
                       EXPECT_FALSE(dlg.EndRequested());
                       EXPECT_EQ(Text(CReadPropertyDlg::IDC_OBJECT_INSTANCE), "4194303");
                       // The network is just as wrong, but it was not reached on the first press,
                       // so its text must be unchanged.
                       EXPECT_EQ(Text(CReadPropertyDlg::IDC_NETWORK), "70000");
                       h.Click(d, ui::IDOK);
                       h.RunPending();
                       EXPECT_FALSE(dlg.EndRequested());
                       EXPECT_EQ(Text(CReadPropertyDlg::IDC_NETWORK), "65535");
                       // A text that is not a number has no maximum to fall back on. It gets a
                       // message of its own, and the test types the correction itself.
                       d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("12x");
                       h.Click(d, ui::IDOK);
                       h.RunPending();
                       EXPECT_FALSE(dlg.EndRequested());
                       // The highest permitted instance must be accepted, which shows that the
                       // limit is inclusive.
                       d.GetDlgItem(CReadPropertyDlg::IDC_DEVICE_INSTANCE)->SetWindowText("4194303");
                       h.Click(d, ui::IDOK);
                   });
    // The boxes are queued in the order in which they must appear: object instance, network, then
    // device instance. They are queued after the dialog's lambda but before DoModal, which is when
    // anything starts to run.
    h.ExpectMessageBox("Invalid APDU Object identifier.\nPlease enter a number between 0-4194303", ui::IDOK);
    h.ExpectMessageBox("Invalid NPDU network address.\nPlease enter a number between 0-65535", ui::IDOK);
    h.ExpectMessageBox("Please enter a positive integer.", ui::IDOK);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // The record receives the corrected numbers, not the ones it was opened with.
    EXPECT_EQ(dlg.objectInstance, 4194303u);
    EXPECT_EQ(dlg.network, 65535u);
    EXPECT_EQ(dlg.deviceInstance, 4194303u);
    // Only the first line of the message is looked for, as the text continues after a line break.
    EXPECT_TRUE(h.TranscriptHas("message box \"Quarrow\" 0x00: Invalid APDU Object identifier."));
}

// One record to open the dialog with, the rows it should show or the operator should choose, and
// the numbers that must come back. A sentType of 0 without `choose` marks a refused request. This
// works because no case in the table that is sent unchanged has object type 0.
struct RowCase
{
    const char* name;
    uint32_t objectType;
    uint32_t propertyId;
    const char* typeRow; // selected at start ("" none), or chosen by the operator when `choose`
    const char* propertyRow;
    bool choose;
    uint32_t sentType;
    uint32_t sentProperty;
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowTest : public ReadPropertyDlgTest, public ::testing::WithParamInterface<RowCase>
{
};

// Numbers become rows when the dialog opens and rows become numbers when it is sent. The two steps
// are checked together, so that a row that looks right but gives back another number is caught.
TEST_P(RowTest, RowsAreSelectedFromTheRecordAndTurnedBackIntoNumbers)
{
    const RowCase& c = GetParam();
    dlg.objectType = c.objectType;
    dlg.propertyId = c.propertyId;
    h.ExpectDialog("Read Property",
                   [&](ui::Dialog& d)
                   {
                       h.RunFor(ui::Millis(1));
                       // With `choose`, the rows selected from the record are replaced, so the
                       // numbers sent must come from the rows and not from the record.
                       if (c.choose)
                       {
                           Select(CReadPropertyDlg::IDC_OBJECT_TYPE, c.typeRow);
                           Select(CReadPropertyDlg::IDC_PROPERTY, c.propertyRow);
                       }
                       else
                       {
                           EXPECT_EQ(Selected(CReadPropertyDlg::IDC_OBJECT_TYPE), c.typeRow);
                           EXPECT_EQ(Selected(CReadPropertyDlg::IDC_PROPERTY), c.propertyRow);
                       }
                       h.Click(d, ui::IDOK);
                       // The refused case needs its own way out: the box leaves the dialog open,
                       // and it has to be cancelled for DoModal to return.
                       if (c.sentType == 0 && !c.choose)
                       {
                           // No row for the object type: nothing is sent with an invented value.
                           h.RunPending();
                           EXPECT_FALSE(dlg.EndRequested());
                           h.Click(d, ui::IDCANCEL);
                       }
                   });
    // The box is queued for the refused case alone. In the other cases a box would be unexpected.
    if (c.sentType == 0 && !c.choose)
        h.ExpectMessageBox("Please choose an object type and a property identifier.", ui::IDOK);
    const int result = dlg.DoModal();
    // Nothing was sent, so the case ends here. The zeros in its last two columns are markers and
    // are not compared with the record.
    if (c.sentType == 0 && !c.choose)
    {
        EXPECT_EQ(result, ui::IDCANCEL);
        return;
    }
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.objectType, c.sentType);
    EXPECT_EQ(dlg.propertyId, c.sentProperty);
}

// The cases are those where text and number part easily. Type 150 has its number in front of the
// text, "trend_log" is the beginning of "trend_log_multiple" though 20 and 27 differ, property 133
// has two rows, type 26 has none, and property 4194303 has a number but no name.
INSTANTIATE_TEST_SUITE_P(
    Records, RowTest,
    ::testing::Values(RowCase{"NotAnASHRAEType", 150, 85, "(150) Not an ASHRAE defined object",
                              "present_value (85)", false, 150, 85},
                      RowCase{"LaterOfTwoRowsForOneProperty", 20, 133, "trend_log (20)", "log_enable (133)",
                              false, 20, 133},
                      RowCase{"TrendLogMultipleRow", 0, 85, "trend_log_multiple (27)", "present_value (85)",
                              true, 27, 85},
                      RowCase{"TrendLogRow", 0, 85, "trend_log (20)", "present_value (85)", true, 20, 85},
                      RowCase{"TypeWithoutRowSendsNothing", 26, 85, "", "present_value (85)", false, 0, 0},
                      RowCase{"PropertyWithoutNameGetsARowOfItsOwn", 1, 4194303, "analog_output (1)",
                              "(4194303)", false, 1, 4194303}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

} // namespace
