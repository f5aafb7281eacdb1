// Write dialog: fields filled from the request, data link switch, range checks on Send.
#include "app/dialogs/CommandWriteDlg.h"

#include "app/NameTables.h"
#include "app/dialogs/DialogLayout.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"

namespace
{

// Edits one write request in place: the caller's values go in through a one-shot timer and come
// back out on OK. OnTimer copies request into the members, pushes them to the controls and fills
// the lists. A change of network type passes through OnSelchangeNetworkType, which adapts the
// address fields. OnBnClickedOk reads everything back, and request changes only after the numbers,
// object type and property have been accepted.
constexpr int kWidth = 316;
constexpr int kHeight = 250;

} // namespace

CCommandWriteDlg::CCommandWriteDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    BuildControls();
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
}

void CCommandWriteDlg::BuildControls()
{
    using namespace DialogLayout;
    const ui::Edit::Style number{.number = true};
    Group(*this, 7, 7, 302, 28, "Static");
    Label(*this, 14, 17, 288, 16,
          "From this dialog you can write a value to a property of a device or object. ");
    Label(*this, 14, 40, 92, 8, "Network Type:");
    AddControl<ui::ComboBox>(IDC_NETWORK_TYPE, Units(110, 38, 120, 14));
    Label(*this, 14, 58, 92, 8, "IP Addresss:");
    auto& ip = AddControl<ui::IpAddressField>(IDC_IP_ADDRESS, Units(110, 56, 100, 14));
    Label(*this, 14, 76, 92, 8, "MAC Address:");
    auto& mac = AddControl<ui::Edit>(IDC_MAC_ADDRESS, Units(110, 74, 100, 14));
    // Both controls must exist by now, because ShowLink later works on this pair through
    // m_address.
    m_address.Attach(ip, mac);
    Label(*this, 14, 94, 92, 8, "Network:");
    AddControl<ui::Edit>(IDC_NETWORK, Units(110, 92, 60, 14), number);
    Label(*this, 14, 112, 92, 8, "Device  Instance:");
    AddControl<ui::Edit>(IDC_DEVICE_INSTANCE, Units(110, 110, 60, 14), number);
    Label(*this, 14, 130, 92, 8, "Object Identifier:");
    AddControl<ui::ComboBox>(IDC_OBJECT_TYPE, Units(110, 128, 140, 14));
    AddControl<ui::Edit>(IDC_OBJECT_INSTANCE, Units(256, 128, 46, 14), number);
    Label(*this, 14, 148, 92, 8, "Property Identifier:");
    AddControl<ui::ComboBox>(IDC_PROPERTY_ID, Units(110, 146, 180, 14));
    Label(*this, 14, 166, 92, 8, "Data Type:");
    AddControl<ui::ComboBox>(IDC_DATA_TYPE, Units(110, 164, 140, 14));
    Label(*this, 14, 184, 92, 8, "Data Value:");
    AddControl<ui::Edit>(IDC_VALUE, Units(110, 182, 100, 14));
    Label(*this, 14, 202, 92, 8, "Priorty");
    AddControl<ui::ComboBox>(IDC_PRIORITY, Units(110, 200, 140, 14));
    ButtonPair(*this, kWidth, kHeight, "OK", "Cancel");
}

bool CCommandWriteDlg::OnInitDialog()
{
    SetTimer(kFillTimer, 1);
    return true;
}

// Carries the typed fields only. The combo boxes are filled in OnTimer and read through their
// selection.
void CCommandWriteDlg::DoDataExchange(bool save)
{
    ui::DDX_IPAddress(*this, save, IDC_IP_ADDRESS, m_ipAddress);
    ui::DDX_Text(*this, save, IDC_MAC_ADDRESS, m_macText);
    ui::DDX_Unsigned(*this, save, IDC_NETWORK, m_network);
    ui::DDX_Unsigned(*this, save, IDC_DEVICE_INSTANCE, m_deviceInstance);
    ui::DDX_Unsigned(*this, save, IDC_OBJECT_INSTANCE, m_objectInstance);
    DDX_Float(*this, save, IDC_VALUE, m_value);
}

void CCommandWriteDlg::OnTimer(unsigned id)
{
    if (id != kFillTimer)
        return;
    // One shot: a repeated fill would replace the user's entries with the request's values.
    KillTimer(kFillTimer);

    m_network = request.network;
    m_deviceInstance = request.deviceInstance;
    m_objectInstance = request.objectInstance;
    m_ipAddress = request.ipAddress;
    m_macText = request.macText;
    m_value = request.value;
    m_networkType = request.networkType;
    // Must precede the OnSelchangeNetworkType call at the end, which starts by reading the
    // controls and would otherwise replace these members with the old contents.
    UpdateData(false);

    FillRequestLinkList(*GetItem<ui::ComboBox>(IDC_NETWORK_TYPE), request.networkType);
    auto* properties = GetItem<ui::ComboBox>(IDC_PROPERTY_ID);
    properties->ResetContent();
    FillListFromTable(*properties, PropertyNameTable, request.propertyId);
    auto* types = GetItem<ui::ComboBox>(IDC_OBJECT_TYPE);
    types->ResetContent();
    FillObjectTypeList(*types, request.objectType);

    // The data type the property usually has; the first ten tags only.
    auto* dataTypes = GetItem<ui::ComboBox>(IDC_DATA_TYPE);
    dataTypes->ResetContent();
    // OnBnClickedOk stores the row position as the application tag, so the rows must start at the
    // table's first entry and keep its order. The loop ends at a null name or after ten rows,
    // whichever comes first.
    int rows = 0;
    for (const NameTableRow* row = ApplicationTagNameTable;
         row->name && rows < CommandWriteRequest::kDataTypeRows; ++row, ++rows)
        dataTypes->AddString(NameTableRowText(*row));
    // The preselection comes from the property and object type; request.dataType is not consulted.
    dataTypes->SetCurSel(DefaultDataType(request.propertyId, request.objectType));
    auto* priorities = GetItem<ui::ComboBox>(IDC_PRIORITY);
    priorities->ResetContent();
    for (const char* text : PriorityNames)
        priorities->AddString(text);
    // Priorities count from 1 and rows from 0: priority 16 selects row 15, while kNoPriority (0)
    // gives -1, which is no row.
    priorities->SetCurSel(static_cast<int>(request.priority) - 1);

    OnSelchangeNetworkType();
}

void CCommandWriteDlg::OnNotify(const ui::Event& event)
{
    if (event.id == IDC_NETWORK_TYPE && event.notify == ui::Notify::SelChange)
        OnSelchangeNetworkType();
}

// Typed text is read before ShowLink touches the address controls and written back afterwards, so
// the fields end up showing the members. Without a usable selection m_networkType keeps its value,
// at first the one taken from request.
void CCommandWriteDlg::OnSelchangeNetworkType()
{
    UpdateData(true);
    if (const auto link = SelectedLink(*GetItem<ui::ComboBox>(IDC_NETWORK_TYPE)))
    {
        m_address.ShowLink(*link);
        m_networkType = *link;
    }
    UpdateData(false);
}

void CCommandWriteDlg::OnBnClickedOk()
{
    if (!UpdateData(true))
        return;
    // Tests the 32-bit members before anything is narrowed. A refusal leaves the dialog open and
    // request untouched.
    if (!CheckRanges(*this, {{IDC_OBJECT_INSTANCE, &m_objectInstance, kMaxInstance, kMsgApduObjectIdentifier},
                             {IDC_DEVICE_INSTANCE, &m_deviceInstance, kMaxInstance, kMsgNpduDeviceInstance},
                             {IDC_NETWORK, &m_network, kMaxNetwork, kMsgNpduNetwork}}))
        return;
    const auto objectType = SelectedObjectType(*GetItem<ui::ComboBox>(IDC_OBJECT_TYPE));
    if (!objectType)
    {
        GetContext().AppMessageBox(kMsgSelectObjectType, ui::MB_OK);
        return;
    }
    const auto propertyId = SelectedPropertyId(*GetItem<ui::ComboBox>(IDC_PROPERTY_ID));
    if (!propertyId)
    {
        GetContext().AppMessageBox(kMsgSelectProperty, ui::MB_OK);
        return;
    }
    // Nothing below can refuse the input any more, so request is rewritten as a whole or not at
    // all. Both optionals are known to hold a value here.
    request.network = static_cast<uint16_t>(m_network);
    request.deviceInstance = m_deviceInstance;
    request.objectInstance = m_objectInstance;
    request.ipAddress = m_ipAddress;
    // A shorter text passes through substr unchanged; only what exceeds kMaxMacText is cut off.
    request.macText = m_macText.substr(0, kMaxMacText);
    request.objectType = static_cast<uint8_t>(*objectType);
    request.propertyId = static_cast<uint16_t>(*propertyId);
    request.networkType = m_networkType;
    // Reverses the fill in OnTimer: row 7 gives priority 8, and no selection (-1) gives 0, which
    // is kNoPriority.
    request.priority = static_cast<uint8_t>(GetItem<ui::ComboBox>(IDC_PRIORITY)->GetCurSel() + 1);
    // No selection is -1, which becomes 255 in eight bits and so equals kNoDataType. A missing
    // data type or priority does not keep the dialog open; request.IsComplete() reports it to the
    // caller.
    request.dataType = static_cast<uint8_t>(GetItem<ui::ComboBox>(IDC_DATA_TYPE)->GetCurSel());
    request.value = m_value;
    EndDialog(ui::IDOK);
}
