// Add Object dialog: link, addresses, network, device and object, checked on Add.
#include "app/dialogs/AddObjectDlg.h"

#include "app/dialogs/DialogLayout.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"

namespace
{

constexpr int kWidth = 316;
constexpr int kHeight = 219;

} // namespace

CAddObjectDlg::CAddObjectDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    BuildControls();
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
}

void CAddObjectDlg::BuildControls()
{
    using namespace DialogLayout;
    const ui::Edit::Style number{.number = true};
    Group(*this, 7, 7, 302, 30, "Add Object");
    Label(*this, 14, 17, 288, 16,
          "If your device is not discoverable by WhoIs command you can manually add the device below.");
    Group(*this, 7, 42, 302, 148, "Object");
    Label(*this, 14, 56, 92, 8, "Network Type:");
    AddControl<ui::ComboBox>(IDC_NETWORK_TYPE, Units(110, 54, 120, 14));
    Label(*this, 14, 74, 92, 8, "IP Addresss:");
    auto& ip = AddControl<ui::IpAddressField>(IDC_IP_ADDRESS, Units(110, 72, 100, 14));
    Label(*this, 14, 92, 92, 8, "MAC Address:");
    auto& mac = AddControl<ui::Edit>(IDC_MAC_ADDRESS, Units(110, 90, 100, 14));
    m_address.Attach(ip, mac);
    Label(*this, 14, 110, 92, 8, "Network:");
    AddControl<ui::Edit>(IDC_NETWORK, Units(110, 108, 60, 14), number);
    Label(*this, 14, 128, 92, 8, "Device  Instance:");
    AddControl<ui::Edit>(IDC_DEVICE_INSTANCE, Units(110, 126, 60, 14), number);
    Label(*this, 14, 146, 92, 8, "Object Type:");
    AddControl<ui::ComboBox>(IDC_OBJECT_TYPE, Units(110, 144, 140, 14), ui::ComboBox::Style{.sorted = true});
    Label(*this, 14, 164, 92, 8, "Object Identifier:");
    AddControl<ui::Edit>(IDC_OBJECT_INSTANCE, Units(110, 162, 60, 14), number);
    ButtonPair(*this, kWidth, kHeight, "Add", "Cancel");
}

bool CAddObjectDlg::OnInitDialog()
{
    SetTimer(kFillTimer, 1);
    return true;
}

void CAddObjectDlg::DoDataExchange(bool save)
{
    ui::DDX_IPAddress(*this, save, IDC_IP_ADDRESS, m_ipAddress);
    ui::DDX_Unsigned(*this, save, IDC_NETWORK, m_network);
    ui::DDX_Unsigned(*this, save, IDC_DEVICE_INSTANCE, m_deviceInstance);
    ui::DDX_Unsigned(*this, save, IDC_OBJECT_INSTANCE, m_objectInstance);
}

void CAddObjectDlg::OnTimer(unsigned id)
{
    if (id != kFillTimer)
        return;
    KillTimer(kFillTimer);

    m_network = 0;
    m_objectInstance = 0;
    m_deviceInstance = 0;
    FillAllLinks(*GetItem<ui::ComboBox>(IDC_NETWORK_TYPE));
    auto* types = GetItem<ui::ComboBox>(IDC_OBJECT_TYPE);
    types->ResetContent();
    // The sorted list shows analog_input (0) third; it is the first choice.
    FillObjectTypeList(*types, 0);
    UpdateData(false);
    OnSelchange(true);
}

void CAddObjectDlg::OnNotify(const ui::Event& event)
{
    if ((event.id == IDC_NETWORK_TYPE || event.id == IDC_OBJECT_TYPE) &&
        event.notify == ui::Notify::SelChange)
        OnSelchange(event.id == IDC_NETWORK_TYPE);
}

void CAddObjectDlg::OnSelchange(bool linkChanged)
{
    UpdateData(true);
    // A new link puts the address fields back to its broadcast address; another
    // object type keeps what was typed.
    if (const auto link = SelectedLink(*GetItem<ui::ComboBox>(IDC_NETWORK_TYPE)))
    {
        if (!linkChanged)
            m_address.ShowLink(*link);
        else
        {
            m_address.ResetLink(*link);
            if (*link == NETWORK_BACNET_IP)
                m_ipAddress = kNoIpAddress;
        }
    }
    const auto objectType = SelectedObjectType(*GetItem<ui::ComboBox>(IDC_OBJECT_TYPE));
    GetDlgItem(IDC_OBJECT_INSTANCE)->EnableWindow(objectType != kDeviceObjectType);
    UpdateData(false);
}

void CAddObjectDlg::OnBnClickedOk()
{
    if (!UpdateData(true))
        return;
    // The object instance is checked even when the device alone is added.
    if (!CheckRanges(*this, {{IDC_OBJECT_INSTANCE, &m_objectInstance, kMaxInstance, kMsgObjectIdentifier},
                             {IDC_DEVICE_INSTANCE, &m_deviceInstance, kMaxInstance, kMsgDeviceInstance},
                             {IDC_NETWORK, &m_network, kMaxNetwork, kMsgNetwork}}))
        return;
    const auto link = SelectedLink(*GetItem<ui::ComboBox>(IDC_NETWORK_TYPE));
    const auto objectType = SelectedObjectType(*GetItem<ui::ComboBox>(IDC_OBJECT_TYPE));
    if (!link || !objectType)
        return; // both lists always have a row chosen
    // An empty field or 0.0.0.0 is no address, as in Who-Is and Read Property.
    if (*link == NETWORK_BACNET_IP && !CheckIpAddressEntered(*this, IDC_IP_ADDRESS))
        return;
    // Only the octets the link uses are taken; the others are cleared, so nothing of an
    // address typed for another link stays behind. A text short of the link's octets is refused.
    std::array<uint8_t, 6> mac{};
    if (!ParseMacText(m_address.MacText(), MacOctetCount(*link), mac))
    {
        GetContext().AppMessageBox(*link == NETWORK_BACNET_MSTP ? kMsgMSTPMac : kMsgEthernetMac, ui::MB_OK);
        return;
    }
    result.network = m_network;
    result.objectInstance = m_objectInstance;
    result.deviceInstance = m_deviceInstance;
    result.objectType = *objectType;
    result.networkType = *link;
    result.ipAddress = *link == NETWORK_BACNET_IP ? m_ipAddress : std::array<uint8_t, 4>{};
    result.macAddress = mac;
    EndDialog(ui::IDOK);
}
