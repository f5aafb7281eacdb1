// Write property dialog: object and property shown, data type, value and priority chosen.
#include "app/dialogs/WriteSimpleDlg.h"

#include "app/NameTables.h"
#include "app/commands/ValueText.h"
#include "app/dialogs/DialogLayout.h"
#include "app/dialogs/RequestFields.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"

namespace
{

constexpr int kWidth = 326;
constexpr int kHeight = 254;

const char* const kHelpPieces[] = {
    "Some BACnet properties are not writable. If the property is not writable the device should return an "
    "error message. ",
    "For example: The (Present value) property should be writable for most Analog outputs objects, but not "
    "Analog inputs. ",
    "If you attempt to write to the (Present value) property of a Analog input you will probably get a "
    "Error:WRITE_ACCESS_DENIED error.",
    "\r\n\r\n",
    "Even thou it may seem that the write was successful, depending on your device the value may be "
    "unexpected. ",
    "For example: If your write a 0.01 (REAL) to a analog input and the device only supports unsigned int "
    "the "
    "device may round the write value to 0.0 instead of the original value of 0.01",
    "\r\n\r\n",
    "Data type formats:\r\n",
    "Boolean: Format: 1 = true, 0 = false. Example: 1 \r\n",
    "Date: Format: MM/DD/YYYY. Example: 04/15/1983\r\n",
    "Time: 24 hour clock, Format: HH:MM:SS. Example: 13:16:56\r\n",
    "BitString: Array {1 = true, 0 = false}. Max: 200.  Example: 101010\r\n",
    "Octet String: String of characters. Example: This is an example\r\n",
};

} // namespace

std::string CWriteSimpleDlg::HelpText()
{
    std::string text;
    for (const char* piece : kHelpPieces)
        text += piece;
    return text;
}

CWriteSimpleDlg::CWriteSimpleDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    BuildControls();
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
}

void CWriteSimpleDlg::BuildControls()
{
    using namespace DialogLayout;
    const ui::Edit::Style readOnly{.readOnly = true};
    AddControl<ui::Edit>(IDC_HELP_TEXT, Units(7, 7, 312, 104),
                         ui::Edit::Style{.readOnly = true, .multiLine = true, .vScroll = true});
    Label(*this, 14, 121, 92, 8, "Device:");
    AddControl<ui::Edit>(IDC_DEVICE_TEXT, Units(110, 119, 200, 12), readOnly);
    Label(*this, 14, 137, 92, 8, "Object Identifier:");
    AddControl<ui::Edit>(IDC_OBJECT_TEXT, Units(110, 135, 200, 12), readOnly);
    Label(*this, 14, 153, 92, 8, "Property Identifier:");
    AddControl<ui::Edit>(IDC_PROPERTY_TEXT, Units(110, 151, 200, 12), readOnly);
    Label(*this, 14, 171, 92, 8, "Data Type:");
    AddControl<ui::ComboBox>(IDC_DATA_TYPE, Units(110, 169, 140, 14));
    Label(*this, 14, 189, 92, 8, "Data Value:");
    AddControl<ui::Edit>(IDC_VALUE, Units(110, 187, 200, 14));
    Label(*this, 14, 207, 92, 8, "Priorty");
    AddControl<ui::ComboBox>(IDC_PRIORITY, Units(110, 205, 140, 14));
    ButtonPair(*this, kWidth, kHeight, "Send", "Cancel");
}

bool CWriteSimpleDlg::OnInitDialog()
{
    SetTimer(kFillTimer, 1);
    return true;
}

void CWriteSimpleDlg::DoDataExchange(bool save)
{
    ui::DDX_Text(*this, save, IDC_DEVICE_TEXT, m_deviceText);
    ui::DDX_Text(*this, save, IDC_OBJECT_TEXT, m_objectText);
    ui::DDX_Text(*this, save, IDC_PROPERTY_TEXT, m_propertyText);
    ui::DDX_Text(*this, save, IDC_VALUE, m_valueText);
    ui::DDX_CBIndex(*this, save, IDC_DATA_TYPE, m_dataTypeRow);
    ui::DDX_CBIndex(*this, save, IDC_PRIORITY, m_priorityRow);
}

void CWriteSimpleDlg::OnTimer(unsigned id)
{
    if (id != kFillTimer)
        return;
    KillTimer(kFillTimer);

    char name[1024] = "";
    HCWBACnetAPI::BACnetObjectTypeToString(request.objectType, name, sizeof name);
    m_deviceText = request.deviceText;
    m_objectText = std::string(name) + ": " + std::to_string(request.objectInstance);
    name[0] = '\0';
    // A property without a name is shown by its number alone.
    if (request.propertyId <= UINT16_MAX &&
        HCWBACnetAPI::BACnetPropertyIdentifierToString(static_cast<uint16_t>(request.propertyId), name,
                                                       sizeof name) > 0)
        m_propertyText = NameAndNumber(name, request.propertyId);
    else
        m_propertyText = "(" + std::to_string(request.propertyId) + ")";
    m_valueText = request.valueText;

    auto* types = GetItem<ui::ComboBox>(IDC_DATA_TYPE);
    types->ResetContent();
    FillListFromTable(*types, ApplicationTagNameTable, std::nullopt);
    auto* priorities = GetItem<ui::ComboBox>(IDC_PRIORITY);
    priorities->ResetContent();
    for (const char* text : PriorityNames)
        priorities->AddString(text);
    // A position without a row selects nothing.
    m_dataTypeRow = request.dataType < types->GetCount() ? request.dataType : -1;
    m_priorityRow =
        request.priority >= 1 && request.priority <= priorities->GetCount() ? request.priority - 1 : -1;
    UpdateData(false);

    ApplyChoices();
    GetDlgItem(IDC_HELP_TEXT)->SetWindowText(HelpText());
}

void CWriteSimpleDlg::ApplyChoices()
{
    UpdateData(true);
    m_priority = static_cast<uint16_t>(m_priorityRow + 1);
    m_dataType = static_cast<uint16_t>(m_dataTypeRow);
}

void CWriteSimpleDlg::OnBnClickedOk()
{
    ApplyChoices();
    // A text the chosen data type does not read is told here, and the dialog stays
    // open with the data type, value and priority as entered. Without a data type
    // there is nothing to read the text as: the dialog closes and nothing is sent.
    if (m_dataTypeRow >= 0)
    {
        HCWBACnetAPI::BACnetAbstractSyntaxType value;
        if (!ParseValueText(&value, m_valueText, m_dataType))
        {
            GetContext().AppMessageBox(kInvalidFormatText, ui::MB_OK);
            // The keyboard goes to the value, all of it selected: a correction typed
            // replaces it and Return sends that. After a click on Send the keyboard
            // would stay on the button, and Return send the refused text again.
            auto* edit = GetItem<ui::Edit>(IDC_VALUE);
            edit->SetSel(0, edit->Length());
            edit->SetFocus();
            return;
        }
    }
    request.dataType = m_dataType;
    request.priority = m_priority;
    request.valueText = m_valueText;
    EndDialog(ui::IDOK);
}
