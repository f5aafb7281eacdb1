// Write dialogs: the Write property dialog and the full Write dialog, filled from their
// requests, their choices after Send, the range messages, and writes that lack a choice;
// the proposal for a value a device sent, sent unedited, writes the octets it sent; the
// keyboard after a refusal.
#include "app/commands/ValueText.h"
#include "app/dialogs/CommandWriteDlg.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/CBACnetAPI.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/WriteRequestOctets.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

using WriteDlgTest = dialogtest::DialogTest;

// ---- Write property ----

TEST_F(WriteDlgTest, SimpleDialogShowsThePropertyAndReturnsTheChoicesUnchanged)
{
    CWriteSimpleDlg dlg(h.GetContext());
    // The order is object instance, object type, property, data type, priority, value text, device
    // text. Instance and type are both 1 here, so a swap of the two would go unnoticed; the test
    // that uses 3 and 150 tells them apart.
    dlg.request = {1, 1, 85, 4, 8, "72.5", "device 2011 at IP 10.0.0.12"};
    const int result =
        Run(dlg,
            [&](ui::Dialog& d)
            {
                using D = CWriteSimpleDlg;
                EXPECT_EQ(Text(d, D::IDC_DEVICE_TEXT), "device 2011 at IP 10.0.0.12");
                EXPECT_EQ(Text(d, D::IDC_OBJECT_TEXT), "analog_output: 1");
                EXPECT_EQ(Text(d, D::IDC_PROPERTY_TEXT), "present_value (85)");
                EXPECT_EQ(Text(d, D::IDC_VALUE), "72.5");
                EXPECT_EQ(Combo(d, D::IDC_DATA_TYPE).GetCount(), 14);
                // Row 13 carries the number 16, so a row's index is not its data type. Code that
                // reads the selection has to map one to the other.
                EXPECT_EQ(Combo(d, D::IDC_DATA_TYPE).GetLBText(13), "AbstractSyntaxType (16)");
                EXPECT_EQ(Selected(d, D::IDC_DATA_TYPE), "Real (4)");
                EXPECT_EQ(Combo(d, D::IDC_PRIORITY).GetCount(), 16);
                EXPECT_EQ(Selected(d, D::IDC_PRIORITY), "08 - Manual Operator");
                const std::string help = Text(d, D::IDC_HELP_TEXT);
                EXPECT_EQ(help, CWriteSimpleDlg::HelpText());
                // Searching backwards from position 0 can match only at the start, so this checks
                // how the text begins.
                EXPECT_EQ(help.rfind("Some BACnet properties are not writable.", 0), 0u);
                EXPECT_NE(help.find("Error:WRITE_ACCESS_DENIED error.\r\n\r\nEven thou"), std::string::npos);
                EXPECT_NE(help.find("Example: 1 \r\nDate: Format: MM/DD/YYYY. Example: 04/15/1983\r\n"),
                          std::string::npos);
                EXPECT_TRUE(
                    help.ends_with("Octet String: String of characters. Example: This is an example\r\n"));
                h.Click(d, ui::IDOK);
            });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.request.dataType, 4);
    EXPECT_EQ(dlg.request.priority, 8);
    EXPECT_EQ(dlg.request.valueText, "72.5");
    EXPECT_TRUE(dlg.request.IsComplete());
}

struct ChoiceCase
{
    const char* name;
    uint16_t dataType, priority; // from the caller
    const char* pickType;        // chosen by the operator, null for none
    const char* pickPriority;
    // What the request must hold after Send: 65535 stands for no data type and 0 for no priority.
    uint16_t outType, outPriority;
    bool complete;
};

// Send closes the dialog with IDOK even when no data type or priority is selected. The caller
// learns of it only from IsComplete, so it has to ask before it writes.
TEST_F(WriteDlgTest, SimpleDialogWithoutADataTypeOrPriorityReturnsAnIncompleteWrite)
{
    // A number without a row is not handed back: type 16 returns as 65535, and priority 17 as 0.
    // The last row starts with both missing and becomes complete through the operator's picks
    // alone.
    const ChoiceCase cases[] = {
        {"tag 16 selects no row", 16, 8, nullptr, nullptr, 65535, 8, false},
        {"priority 0 selects no row", 4, 0, nullptr, nullptr, 4, 0, false},
        {"priority 17 selects no row", 4, 17, nullptr, nullptr, 4, 0, false},
        {"neither", 65535, 0, nullptr, nullptr, 65535, 0, false},
        {"operator picks both", 16, 0, "Boolean (1)", "01 - Manual Life Safety", 1, 1, true},
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWriteSimpleDlg dlg(h.GetContext());
        dlg.request = {3, 0, 85, c.dataType, c.priority, "1", {}};
        const int result = Run(dlg,
                               [&](ui::Dialog& d)
                               {
                                   // With a null pick the selection stays as the dialog filled it,
                                   // which is the case under test.
                                   if (c.pickType)
                                       Choose(d, CWriteSimpleDlg::IDC_DATA_TYPE, c.pickType);
                                   if (c.pickPriority)
                                       Choose(d, CWriteSimpleDlg::IDC_PRIORITY, c.pickPriority);
                                   // "0" reads as a Boolean and as a Real, so in no row can the
                                   // text itself be the reason for a refusal.
                                   d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("0");
                                   h.Click(d, ui::IDOK);
                               });
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(dlg.request.dataType, c.outType);
        EXPECT_EQ(dlg.request.priority, c.outPriority);
        EXPECT_EQ(dlg.request.valueText, "0");
        EXPECT_EQ(dlg.request.IsComplete(), c.complete);
    }
}

TEST_F(WriteDlgTest, SimpleDialogTellsARefusedTextAndStaysOpenWithWhatWasEntered)
{
    struct TextCase
    {
        const char* type;
        // Null here skips the refusal; null in the next field means that no text is tried after it
        // and the row ends with Cancel.
        const char* refused; // null: the first text is taken
        const char* accepted;
        uint16_t outType;
    };
    // 1e-50 lies below the smallest float above zero, about 1.4e-45, and would turn into 0, while
    // 1e-30 fits. 02/30/2009 has the right form but names no day. Null takes an empty text.
    const TextCase cases[] = {
        {"Boolean (1)", "yes", "False", 1},
        {"Real (4)", "1e-50", "1e-30", 4},
        {"Date (10)", "02/30/2009", "02/28/2009", 10},
        {"AbstractSyntaxType (16)", "1", nullptr, 13},
        {"Null (0)", nullptr, "", 0},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        CWriteSimpleDlg dlg(h.GetContext());
        // The dialog opens with Real and priority 8. The table's type and priority 16 are picked
        // over them, so a dialog that refilled itself after a refusal would be noticed.
        dlg.request = {1, 1, 85, 4, 8, "72.5", {}};
        const int result =
            Run(dlg,
                [&](ui::Dialog& d)
                {
                    using D = CWriteSimpleDlg;
                    Choose(d, D::IDC_DATA_TYPE, c.type);
                    Choose(d, D::IDC_PRIORITY, "16");
                    if (c.refused != nullptr)
                    {
                        SetText(d, D::IDC_VALUE, c.refused);
                        h.ExpectMessageBox("Error, Invalid format for this data type.", ui::IDOK);
                        h.Click(d, ui::IDOK);
                        h.RunPending();
                        // The refusal must leave type, text and priority as entered, so that the
                        // operator corrects the text alone.
                        EXPECT_FALSE(d.EndRequested());
                        EXPECT_EQ(Selected(d, D::IDC_DATA_TYPE), c.type);
                        EXPECT_EQ(Text(d, D::IDC_VALUE), c.refused);
                        EXPECT_EQ(Selected(d, D::IDC_PRIORITY), "16");
                    }
                    if (c.accepted == nullptr)
                    {
                        h.Command(d, ui::IDCANCEL);
                        // Leaves only the lambda. The test goes on after Run, where the result
                        // must be IDCANCEL.
                        return;
                    }
                    SetText(d, D::IDC_VALUE, c.accepted);
                    h.Click(d, ui::IDOK);
                });
        EXPECT_EQ(result, c.accepted != nullptr ? ui::IDOK : ui::IDCANCEL);
        if (c.accepted == nullptr)
            continue;
        EXPECT_EQ(dlg.request.dataType, c.outType);
        EXPECT_EQ(dlg.request.priority, 16);
        // The text is returned as typed, "1e-30" for example, and not rewritten from the number it
        // was read as.
        EXPECT_EQ(dlg.request.valueText, c.accepted);
    }
}

TEST_F(WriteDlgTest, AfterARefusalSentWithTheMouseTheKeyboardIsInTheValueWithAllOfItSelected)
{
    CWriteSimpleDlg dlg(h.GetContext());
    dlg.request = {1, 1, 85, 4, 8, "72,5", {}};
    const int result = Run(dlg,
                           [&](ui::Dialog& d)
                           {
                               h.ExpectMessageBox("Error, Invalid format for this data type.", ui::IDOK);
                               h.Click(d, ui::IDOK);
                               h.RunPending();
                               // A failed ASSERT returns from the lambda, not from the test. It
                               // guards the steps below, which need an open dialog and a control
                               // with the focus.
                               ASSERT_FALSE(d.EndRequested());
                               ASSERT_NE(d.GetFocus(), nullptr);
                               EXPECT_EQ(d.GetFocus()->Id(), CWriteSimpleDlg::IDC_VALUE);
                               // The correction typed where the keyboard is, then Return.
                               h.TypeText(d, 0, "72.5");
                               h.KeyDown(d, 0, ui::VK_RETURN);
                           });
    EXPECT_EQ(result, ui::IDOK);
    // This also proves the selection: had the old text not been selected as a whole, the typed
    // characters would have been added to "72,5" and not have replaced it.
    EXPECT_EQ(dlg.request.valueText, "72.5");
}

// Values as a device sends them; a date or time with fields its class's Set refuses.
template <class Primitive, class... Args> BACnetAbstractSyntaxType Sent(uint8_t dataType, Args... args)
{
    // The arguments go to the primitive's constructor. The data type is passed separately and has
    // to fit the class, 4 for REAL and 5 for DOUBLE.
    return BACnetAbstractSyntaxType(new Primitive(args...), dataType);
}
// The year counts from 1900 and Monday is weekday 1, so 124, 2, 29, 4 is Thursday, 02/29/2024. 255
// in a field means any.
BACnetAbstractSyntaxType SentDate(uint8_t year, uint8_t month, uint8_t day, uint8_t weekday)
{
    auto* date = new BACnetPrimitiveDATE(0, 1, 1, 1);
    // The object starts from values its constructor is given as an ordinary date, then the fields
    // are written directly, which gets 255 or month 13 past the class's own check.
    date->year = year;
    date->month = month;
    date->day = day;
    date->weekday = weekday;
    return BACnetAbstractSyntaxType(date, 10);
}
BACnetAbstractSyntaxType SentTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths)
{
    auto* time = new BACnetPrimitiveTIME(0, 0, 0, 0);
    // Written directly for the same reason as in SentDate: the table needs 255 for any, and
    // hundredths of 150, which no real time has.
    time->hour = hour;
    time->minute = minute;
    time->second = second;
    time->hundredths = hundredths;
    return BACnetAbstractSyntaxType(time, 11);
}

// A character string as a device sends it: its octets on the wire, tag first.
BACnetAbstractSyntaxType SentString(std::vector<uint8_t> octets)
{
    auto* string = new BACnetPrimitiveCharSTRING();
    // Decode must use up the whole vector; a different count means the octets of the row do not
    // form one string. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_EQ(string->Decode(octets.data(), static_cast<uint16_t>(octets.size())), octets.size());
    return BACnetAbstractSyntaxType(string, 7);
}

// Follows a value the whole way round: proposed as text, sent through the dialog unedited, parsed
// again and encoded. The octets must equal those of the value sent. Where no text can achieve
// that, the proposal is empty and the dialog refuses it.
TEST_F(WriteDlgTest, SendWithoutAnEditWritesTheOctetsTheDeviceSent)
{
    const uint8_t unspecified = 255;
    struct ProposalCase
    {
        const char* name;
        BACnetAbstractSyntaxType sent;
        const char* proposed; // "": nothing reads back as the value, Send is refused
    };
    // The numbers sit where too few digits would change the value. Floats above 2^24 are 2 apart,
    // so 16777218 needs all eight digits, while "1e-45" is enough for the smallest subnormal
    // because no other float is nearer. The UTF-8 literal is split after \xBC because the c that
    // follows would be read as another hex digit.
    const ProposalCase cases[] = {
        {"REAL 0.0025", Sent<BACnetPrimitiveREAL>(4, 0.0025f), "0.0025"},
        {"REAL 0.0004", Sent<BACnetPrimitiveREAL>(4, 0.0004f), "0.0004"},
        {"REAL 1.23456", Sent<BACnetPrimitiveREAL>(4, 1.23456f), "1.23456"},
        {"REAL negative", Sent<BACnetPrimitiveREAL>(4, -273.15f), "-273.15"},
        {"REAL negative zero", Sent<BACnetPrimitiveREAL>(4, -0.0f), "-0"},
        {"REAL largest", Sent<BACnetPrimitiveREAL>(4, std::numeric_limits<float>::max()), "3.4028235e+38"},
        {"REAL smallest normal", Sent<BACnetPrimitiveREAL>(4, std::numeric_limits<float>::min()),
         "1.1754944e-38"},
        {"REAL subnormal", Sent<BACnetPrimitiveREAL>(4, std::numeric_limits<float>::denorm_min()), "1e-45"},
        {"REAL 2^24 + 2", Sent<BACnetPrimitiveREAL>(4, 16777218.0f), "16777218"},
        {"REAL NaN", Sent<BACnetPrimitiveREAL>(4, std::numeric_limits<float>::quiet_NaN()), ""},
        {"REAL -infinity", Sent<BACnetPrimitiveREAL>(4, -std::numeric_limits<float>::infinity()), ""},
        {"DOUBLE 0.1", Sent<BACnetPrimitiveDOUBLE>(5, 0.1), "0.1"},
        {"DOUBLE 1e-300", Sent<BACnetPrimitiveDOUBLE>(5, 1e-300), "1e-300"},
        {"DOUBLE negative", Sent<BACnetPrimitiveDOUBLE>(5, -1.0000000000000002), "-1.0000000000000002"},
        {"DOUBLE largest", Sent<BACnetPrimitiveDOUBLE>(5, std::numeric_limits<double>::max()),
         "1.7976931348623157e+308"},
        {"DOUBLE subnormal", Sent<BACnetPrimitiveDOUBLE>(5, std::numeric_limits<double>::denorm_min()),
         "5e-324"},
        {"DOUBLE infinity", Sent<BACnetPrimitiveDOUBLE>(5, std::numeric_limits<double>::infinity()), ""},
        {"TIME whole", SentTime(13, 5, 30, 25), "13:05:30.25"},
        {"TIME any hundredths", SentTime(12, 30, 0, unspecified), "12:30:00.*"},
        {"TIME any second", SentTime(12, 30, unspecified, 0), "12:30:*.00"},
        {"TIME any minute", SentTime(12, unspecified, 0, 0), "12:*:00.00"},
        {"TIME any hour", SentTime(unspecified, 30, 0, 0), "*:30:00.00"},
        {"TIME every field any", SentTime(unspecified, unspecified, unspecified, unspecified), "*:*:*.*"},
        {"TIME hundredths beyond 99", SentTime(12, 30, 0, 150), ""},
        {"DATE whole", SentDate(124, 2, 29, 4), "02/29/2024"},
        {"DATE any year", SentDate(unspecified, 12, 25, unspecified), "12/25/*"},
        {"DATE any month", SentDate(124, unspecified, 1, unspecified), "*/01/2024"},
        {"DATE any day", SentDate(124, 6, unspecified, unspecified), "06/*/2024"},
        {"DATE every field any", SentDate(unspecified, unspecified, unspecified, unspecified), "*/*/*"},
        // The dialog writes the day of the week of a whole date, and 255 for any other.
        {"DATE whole, any day of the week", SentDate(124, 2, 29, unspecified), ""},
        {"DATE every Monday", SentDate(unspecified, unspecified, unspecified, 1), ""},
        {"DATE odd months", SentDate(124, 13, 1, unspecified), ""},
        // The dialog writes UTF-8: a string in another character set is not proposed.
        {"CharacterString UTF-8", SentString({0x75, 0x07, 0x00, 'K', 0xC3, 0xBC, 'c', 'h', 'e'}),
         "K\xC3\xBC"
         "che"},
        {"CharacterString ISO 8859-1", SentString({0x75, 0x06, 0x05, 'K', 0xFC, 'c', 'h', 'e'}), ""},
        {"CharacterString UCS-2",
         SentString({0x75, 0x0B, 0x04, 0x00, 'K', 0x00, 0xFC, 0x00, 'c', 0x00, 'h', 0x00, 'e'}), ""},
        {"CharacterString with a zero character", SentString({0x75, 0x04, 0x00, 'A', 0x00, 'B'}), ""},
    };
    for (const ProposalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<ValueProposal> proposal = ProposeValueText(c.sent);
        // A missing proposal is not the same as one with an empty text: every row must give a
        // proposal. EXPECT with continue lets the remaining rows run after a failure.
        EXPECT_TRUE(proposal);
        if (!proposal)
            continue;
        EXPECT_EQ(proposal->dataType, c.sent.GetDataType(0));
        EXPECT_EQ(proposal->text, c.proposed);
        CWriteSimpleDlg dlg(h.GetContext());
        // The proposal's type and text go in as they are, with nothing chosen in the dialog
        // afterwards.
        dlg.request = {1, 1, 85, proposal->dataType, 8, proposal->text, {}};
        // An empty expected text marks a refusal. None of the rows has Null as its type, for which
        // an empty text would be accepted.
        const bool refused = std::string(c.proposed).empty();
        const int result = Run(dlg,
                               [&](ui::Dialog& d)
                               {
                                   if (refused)
                                       h.ExpectMessageBox("Error, Invalid format", ui::IDOK);
                                   h.Click(d, ui::IDOK);
                                   h.RunPending();
                                   // Send has been processed by now, so a dialog still open has
                                   // refused the text. Cancel closes it, and the result below
                                   // tells the two outcomes apart.
                                   if (!d.EndRequested())
                                       h.Command(d, ui::IDCANCEL);
                               });
        EXPECT_EQ(result, refused ? ui::IDCANCEL : ui::IDOK);
        if (result != ui::IDOK)
            continue;
        BACnetAbstractSyntaxType written;
        // The text is parsed with the type the dialog returned, so both halves of the operator's
        // choice take part in the comparison.
        EXPECT_TRUE(ParseValueText(&written, dlg.request.valueText, dlg.request.dataType));
        const std::vector<uint8_t> octets = WriteRequestOctets(written);
        // Without this, two encodings that both came out empty would count as equal.
        EXPECT_FALSE(octets.empty());
        // Octets are compared and not numbers, since -0.0 == 0.0 is true although the two differ
        // in the sign bit that goes on the wire.
        EXPECT_EQ(octets, WriteRequestOctets(c.sent));
    }
}

TEST_F(WriteDlgTest, SimpleDialogNamesUndefinedTypesAndPropertiesAndCancelKeepsTheRequest)
{
    CWriteSimpleDlg dlg(h.GetContext());
    // Object type 150 and property 300 have no names, so the dialog must show the bare numbers and
    // still open.
    dlg.request = {3, 150, 300, 4, 8, "old", {}};
    const int result =
        Run(dlg,
            [&](ui::Dialog& d)
            {
                EXPECT_EQ(Text(d, CWriteSimpleDlg::IDC_OBJECT_TEXT), "(150) Not an ASHRAE defined object: 3");
                EXPECT_EQ(Text(d, CWriteSimpleDlg::IDC_PROPERTY_TEXT), "(300)");
                Choose(d, CWriteSimpleDlg::IDC_PRIORITY, "16");
                d.GetDlgItem(CWriteSimpleDlg::IDC_VALUE)->SetWindowText("new");
                // Priority and value were changed just before, so the request can only keep 8 and
                // "old" if the controls are not read on Cancel.
                h.Command(d, ui::IDCANCEL);
            });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(dlg.request.priority, 8);
    EXPECT_EQ(dlg.request.valueText, "old");
}

// ---- Write (the full dialog) ----

class CommandWriteTest : public WriteDlgTest
{
  protected:
    // Filled when the fixture is built, before a test body can call SetLinks, so these are the
    // settings as the test found them.
    uint8_t saved[3] = {theSettings.bEnabledBACnetIP, theSettings.bEnabledBACnetEth,
                        theSettings.bEnabledBACnetMSTP};
    void SetLinks(uint8_t ip, uint8_t eth, uint8_t mstp)
    {
        theSettings.bEnabledBACnetIP = ip;
        theSettings.bEnabledBACnetEth = eth;
        theSettings.bEnabledBACnetMSTP = mstp;
    }
    // Google Test calls this also after a failed ASSERT. The settings outlive the test, so without
    // the restore a later test would see the links chosen here.
    void TearDown() override
    {
        SetLinks(saved[0], saved[1], saved[2]);
        WriteDlgTest::TearDown();
    }
    // No data type is set, so a selection in the dialog's list has to come from the object type
    // and property. NETWORK_ALL leaves the link to the operator.
    static CommandWriteRequest Request()
    {
        CommandWriteRequest r;
        r.network = 5;
        r.deviceInstance = 1234;
        r.objectInstance = 3;
        r.objectType = 1;
        r.propertyId = 85;
        r.networkType = NETWORK_ALL;
        r.ipAddress = {10, 0, 0, 9};
        r.macText = "00:1B:2C:3D:4E:5F";
        r.priority = 8;
        // 72.5 and the -0.25 typed later are exact in binary, so the float can be compared with ==
        // after its way through text.
        r.value = 72.5f;
        return r;
    }
};

TEST_F(CommandWriteTest, FillsLikeAReadRequestPreselectsTheUsualDataTypeAndReturnsEveryField)
{
    // IP off, Ethernet and MS/TP on: the list must hold exactly these two rows.
    SetLinks(0, 1, 1);
    CCommandWriteDlg dlg(h.GetContext());
    dlg.request = Request();
    using D = CCommandWriteDlg;
    const int result = Run(dlg,
                           [&](ui::Dialog& d)
                           {
                               auto& links = Combo(d, D::IDC_NETWORK_TYPE);
                               // ASSERT, because the next lines read rows 0 and 1.
                               ASSERT_EQ(links.GetCount(), 2);
                               EXPECT_EQ(links.GetLBText(0), "BACnet Ethernet");
                               EXPECT_EQ(links.GetLBText(1), "BACnet MSTP");
                               EXPECT_TRUE(links.IsEnabled());
                               // The first row, Ethernet, is in force at opening. That link is
                               // reached by a MAC address, so the IP field is disabled.
                               EXPECT_FALSE(d.GetDlgItem(D::IDC_IP_ADDRESS)->IsEnabled());
                               EXPECT_TRUE(d.GetDlgItem(D::IDC_MAC_ADDRESS)->IsEnabled());
                               EXPECT_EQ(Text(d, D::IDC_MAC_ADDRESS), "00:1B:2C:3D:4E:5F");
                               EXPECT_EQ(Text(d, D::IDC_NETWORK), "5");
                               EXPECT_EQ(Text(d, D::IDC_DEVICE_INSTANCE), "1234");
                               EXPECT_EQ(Text(d, D::IDC_OBJECT_INSTANCE), "3");
                               EXPECT_EQ(Text(d, D::IDC_VALUE), "72.5");
                               EXPECT_EQ(Selected(d, D::IDC_OBJECT_TYPE), "analog_output (1)");
                               // Type 30 stands first, so the rows are not in order of their
                               // numbers and an index cannot be used as the object type.
                               EXPECT_EQ(Combo(d, D::IDC_OBJECT_TYPE).GetLBText(0), "access_door (30)");
                               EXPECT_EQ(Selected(d, D::IDC_PROPERTY_ID), "present_value (85)");
                               // This list is shorter than the 14 rows of the Write property
                               // dialog, so a property's usual type can be missing from it.
                               EXPECT_EQ(Combo(d, D::IDC_DATA_TYPE).GetCount(), 10);
                               EXPECT_EQ(Selected(d, D::IDC_DATA_TYPE), "Real (4)");
                               EXPECT_EQ(Selected(d, D::IDC_PRIORITY), "08 - Manual Operator");

                               // MS/TP: the one-octet mask; the text is the operator's to change.
                               Choose(d, D::IDC_NETWORK_TYPE, "BACnet MSTP");
                               d.GetDlgItem(D::IDC_MAC_ADDRESS)->SetWindowText("1A");
                               d.GetDlgItem(D::IDC_VALUE)->SetWindowText("-0.25");
                               Choose(d, D::IDC_PROPERTY_ID, "relinquish_default (104)");
                               h.Click(d, ui::IDOK);
                           });
    EXPECT_EQ(result, ui::IDOK);
    // The request came in with NETWORK_ALL; Send replaces it by the link that was picked.
    EXPECT_EQ(dlg.request.networkType, NETWORK_BACNET_MSTP);
    EXPECT_EQ(dlg.request.macText, "1A");
    EXPECT_EQ(dlg.request.network, 5);
    EXPECT_EQ(dlg.request.deviceInstance, 1234u);
    EXPECT_EQ(dlg.request.objectInstance, 3u);
    EXPECT_EQ(dlg.request.objectType, 1);
    EXPECT_EQ(dlg.request.propertyId, 104);
    EXPECT_EQ(dlg.request.dataType, 4);
    EXPECT_EQ(dlg.request.priority, 8);
    EXPECT_EQ(dlg.request.value, -0.25f);
    // The address field was disabled for both links, and the caller's address must come through
    // untouched.
    EXPECT_EQ(dlg.request.ipAddress, (std::array<uint8_t, 4>{10, 0, 0, 9}));
    EXPECT_TRUE(dlg.request.IsComplete());
}

TEST_F(CommandWriteTest, FixedLinkShowsItsOneRowDisabled)
{
    CCommandWriteDlg dlg(h.GetContext());
    dlg.request = Request();
    // A single link in place of NETWORK_ALL leaves nothing to choose: the list has that one row
    // and is disabled. Send must still read it, as the check after Run shows.
    dlg.request.networkType = NETWORK_BACNET_IP;
    Run(dlg,
        [&](ui::Dialog& d)
        {
            auto& links = Combo(d, CCommandWriteDlg::IDC_NETWORK_TYPE);
            ASSERT_EQ(links.GetCount(), 1);
            EXPECT_EQ(Selected(d, CCommandWriteDlg::IDC_NETWORK_TYPE), "BACnet IP");
            EXPECT_FALSE(links.IsEnabled());
            EXPECT_TRUE(d.GetDlgItem(CCommandWriteDlg::IDC_IP_ADDRESS)->IsEnabled());
            EXPECT_FALSE(d.GetDlgItem(CCommandWriteDlg::IDC_MAC_ADDRESS)->IsEnabled());
            h.Click(d, ui::IDOK);
        });
    EXPECT_EQ(dlg.request.networkType, NETWORK_BACNET_IP);
}

TEST_F(CommandWriteTest, WithoutAUsualDataTypeOrAPriorityTheWriteIsIncomplete)
{
    // Object identifier of an analog input is usually an ObjectIdentifier, which this list lacks.
    CCommandWriteDlg dlg(h.GetContext());
    dlg.request = Request();
    // Only type, property and priority change. The value remains a good number, so Send has no
    // reason to refuse and the gaps reach the caller.
    dlg.request.objectType = 0;
    dlg.request.propertyId = 75;
    dlg.request.priority = 0;
    Run(dlg,
        [&](ui::Dialog& d)
        {
            // -1 is an empty selection. The dialog must not fall back on the first row, which
            // would write a type or priority nobody chose.
            EXPECT_EQ(Combo(d, CCommandWriteDlg::IDC_DATA_TYPE).GetCurSel(), -1);
            EXPECT_EQ(Combo(d, CCommandWriteDlg::IDC_PRIORITY).GetCurSel(), -1);
            h.Click(d, ui::IDOK);
        });
    EXPECT_EQ(dlg.request.dataType, CommandWriteRequest::kNoDataType);
    EXPECT_EQ(dlg.request.priority, CommandWriteRequest::kNoPriority);
    // Asked one by one, since IsComplete would be false with just one of the two missing.
    EXPECT_FALSE(dlg.request.HasDataType());
    EXPECT_FALSE(dlg.request.HasPriority());
    EXPECT_FALSE(dlg.request.IsComplete());
}

struct WriteRangeCase
{
    const char* name;
    const char* object;
    const char* device;
    const char* network;
    const char* value;
    const char* message;
    int editId; // the edit that shows the maximum, 0 for none
};

TEST_F(CommandWriteTest, RefusedNumbersKeepTheDialogOpenAndTheRequestUnchanged)
{
    using D = CCommandWriteDlg;
    // The first row has object, device and network all out of range and the second has two of
    // them, yet one box is expected each time: object is checked before device, device before
    // network. Texts that are no numbers, "12,5" and "x1", have no maximum to put in their place.
    const WriteRangeCase cases[] = {
        {"object", "4194304", "5000000", "70000", "1",
         "Invalid APDU Object identifier.\nPlease enter a number between 0-4194303", D::IDC_OBJECT_INSTANCE},
        {"device", "1", "5000000", "70000", "1",
         "Invalid NPDU Device instance.\nPlease enter a number between 0-4194303", D::IDC_DEVICE_INSTANCE},
        {"network", "1", "2", "70000", "1",
         "Invalid NPDU network address.\nPlease enter a number between 0-65535", D::IDC_NETWORK},
        {"value", "1", "2", "3", "12,5", "Please enter a number.", 0},
        {"instance text", "x1", "2", "3", "1", "Please enter a positive integer.", 0},
    };
    for (const WriteRangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new dialog for each row, so no text or clamped number is left from the row before.
        CCommandWriteDlg dlg(h.GetContext());
        dlg.request = Request();
        const int result =
            Run(dlg,
                [&](ui::Dialog& d)
                {
                    d.GetDlgItem(D::IDC_OBJECT_INSTANCE)->SetWindowText(c.object);
                    d.GetDlgItem(D::IDC_DEVICE_INSTANCE)->SetWindowText(c.device);
                    d.GetDlgItem(D::IDC_NETWORK)->SetWindowText(c.network);
                    d.GetDlgItem(D::IDC_VALUE)->SetWindowText(c.value);
                    h.ExpectMessageBox(c.message, ui::IDOK);
                    h.Click(d, ui::IDOK);
                    h.RunPending();
                    EXPECT_FALSE(static_cast<ui::Dialog&>(d).EndRequested());
                    if (c.editId)
                    {
                        // The edit named in the message now holds its upper limit, 65535 for the
                        // network and 4194303 for an instance.
                        EXPECT_EQ(Text(d, c.editId), c.editId == D::IDC_NETWORK ? "65535" : "4194303");
                    }
                    h.Command(d, ui::IDCANCEL);
                });
        EXPECT_EQ(result, ui::IDCANCEL);
        // The limits shown in the edits must not have reached the request. A refused Send stores
        // nothing, not even the fields that passed their check before the faulty one.
        EXPECT_EQ(dlg.request.objectInstance, 3u);
        EXPECT_EQ(dlg.request.deviceInstance, 1234u);
        EXPECT_EQ(dlg.request.network, 5);
        // A successful Send would have put the picked link here, so NETWORK_ALL shows that the
        // link was not stored either.
        EXPECT_EQ(dlg.request.networkType, NETWORK_ALL);
    }
}

} // namespace
