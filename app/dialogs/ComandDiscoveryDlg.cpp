// Discover dialog: options loaded from theSettings, "All" boxes, range checks, stored on Send.
#include "app/dialogs/ComandDiscoveryDlg.h"

#include "app/dialogs/DialogLayout.h"
#include "app/dialogs/RequestFields.h"
#include "platform/ui/DataExchange.h"
#include "settings/AppSettings.h"

namespace
{

// Lets the user edit the stored discovery options and writes them back to theSettings only on
// Send. A one-shot timer started in OnInitDialog loads the settings into the members, and
// UpdateData then carries values between members and controls in either direction. ApplyOptions
// runs after that load, on a click of either "All" box and again on Send, so a ticked box
// overrides the numbers in its edits. Manual add leaves with the same IDOK but skips the storing,
// and manualAdd tells the two apart.
constexpr int kWidth = 316;
constexpr int kHeight = 224;

const char* const kIntroText =
    "Discover will search the network looking for new devices/object/properties. Depending on the size of "
    "your "
    "network you may want to filter the results by un-checking some of the options below.";

} // namespace

CComandDiscoveryDlg::CComandDiscoveryDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    BuildControls();
    // ButtonPair gives IDOK to the button labelled "Send", so this maps the Send handler.
    MapCommand(ui::IDOK, [this] { OnBnClickedSend(); });
    MapCommand(IDC_MANUAL_ADD, [this] { OnBnClickedManualAdd(); });
    MapCommand(IDC_ALL_NETWORKS, [this] { ApplyOptions(); });
    MapCommand(IDC_ALL_INSTANCES, [this] { ApplyOptions(); });
}

void CComandDiscoveryDlg::BuildControls()
{
    using namespace DialogLayout;
    const ui::Edit::Style number{.number = true};
    Group(*this, 7, 7, 302, 170, "Discover");
    Label(*this, 14, 18, 288, 26, kIntroText);
    AddControl<ui::CheckBox>(IDC_DISCOVER_DEVICES, Units(14, 48, 150, 10), "Discover devices");
    Label(*this, 28, 64, 88, 8, "Network:");
    AddControl<ui::Edit>(IDC_NETWORK, Units(120, 62, 60, 14), number);
    AddControl<ui::CheckBox>(IDC_ALL_NETWORKS, Units(190, 64, 40, 10), "All");
    Label(*this, 28, 82, 88, 8, "Low device instance:");
    AddControl<ui::Edit>(IDC_LOW_INSTANCE, Units(120, 80, 60, 14), number);
    Label(*this, 28, 100, 88, 8, "High device instance:");
    AddControl<ui::Edit>(IDC_HIGH_INSTANCE, Units(120, 98, 60, 14), number);
    // One box governs both instance edits, which is why it sits at y = 90, between their rows at
    // 80 and 98.
    AddControl<ui::CheckBox>(IDC_ALL_INSTANCES, Units(190, 90, 40, 10), "All");
    AddControl<ui::CheckBox>(IDC_DISCOVER_DEVICE_PROPERTIES, Units(14, 118, 150, 10),
                             "Discover device's properties");
    AddControl<ui::CheckBox>(IDC_DISCOVER_OBJECTS, Units(14, 132, 150, 10), "Discover objects");
    AddControl<ui::CheckBox>(IDC_DISCOVER_OBJECT_PROPERTIES, Units(14, 146, 150, 10),
                             "Discover object's properties");
    Label(*this, 14, 182, 200, 16,
          "If your device is not discoverable by WhoIs command you can manually add the device");
    AddControl<ui::Button>(IDC_MANUAL_ADD, Units(14, 200, 130, 14), "Manually add Device/Object");
    ButtonPair(*this, kWidth, kHeight, "Send", "Cancel");
}

bool CComandDiscoveryDlg::OnInitDialog()
{
    // Cleared at the start of a run, so a manual add from an earlier run of the same object does
    // not carry over to a later Send.
    manualAdd = 0;
    SetTimer(kFillTimer, 1);
    return true;
}

void CComandDiscoveryDlg::DoDataExchange(bool save)
{
    ui::DDX_Check(*this, save, IDC_DISCOVER_DEVICES, m_discoverDevices);
    ui::DDX_Check(*this, save, IDC_DISCOVER_DEVICE_PROPERTIES, m_discoverDeviceProperties);
    ui::DDX_Check(*this, save, IDC_DISCOVER_OBJECTS, m_discoverObjects);
    ui::DDX_Check(*this, save, IDC_DISCOVER_OBJECT_PROPERTIES, m_discoverObjectProperties);
    ui::DDX_Check(*this, save, IDC_ALL_NETWORKS, m_allNetworks);
    ui::DDX_Check(*this, save, IDC_ALL_INSTANCES, m_allInstances);
    ui::DDX_Unsigned(*this, save, IDC_NETWORK, m_network);
    ui::DDX_Unsigned(*this, save, IDC_HIGH_INSTANCE, m_highInstance);
    ui::DDX_Unsigned(*this, save, IDC_LOW_INSTANCE, m_lowInstance);
}

void CComandDiscoveryDlg::OnTimer(unsigned id)
{
    if (id != kFillTimer)
        return;
    // Stopping the timer makes the fill happen once; a second fill would overwrite what the user
    // has typed.
    KillTimer(kFillTimer);
    LoadOptions();
    // The controls must receive the loaded values before ApplyOptions, which begins by reading the
    // controls back into the members.
    UpdateData(false);
    ApplyOptions();
}

void CComandDiscoveryDlg::LoadOptions()
{
    m_discoverDevices = theSettings.discoverDevices;
    m_discoverDeviceProperties = theSettings.discoverDeviceProperties;
    m_discoverObjects = theSettings.discoverObjects;
    m_discoverObjectProperties = theSettings.discoverObjectProperties;
    m_network = theSettings.discoverNetwork;
    m_lowInstance = static_cast<uint32_t>(theSettings.discoverLowInstance);
    m_highInstance = static_cast<uint32_t>(theSettings.discoverHighInstance);
    // Both 0 and 65535 tick the box. A stored 0 still shows as 0 in the edit, but ApplyOptions
    // turns the member into 65535, and that is what Send stores.
    m_allNetworks = m_network == 0 || m_network == kAllNetworks ? 1 : 0;
    // Both ends must match: a stored range of 0 to 100 leaves the box clear and the two edits
    // enabled.
    m_allInstances = m_lowInstance == 0 && m_highInstance == kMaxInstance ? 1 : 0;
}

// Reads the controls first, so unticking a box brings back the number its edit kept. With 5 in the
// network edit, ticking "All" makes the member 65535 and unticking it makes it 5 again.
void CComandDiscoveryDlg::ApplyOptions()
{
    // The numbers an "All" box stands for replace the members; the edits keep showing
    // what they showed. Nothing is stored until Send.
    UpdateData(true);
    GetDlgItem(IDC_NETWORK)->EnableWindow(m_allNetworks == 0);
    GetDlgItem(IDC_LOW_INSTANCE)->EnableWindow(m_allInstances == 0);
    GetDlgItem(IDC_HIGH_INSTANCE)->EnableWindow(m_allInstances == 0);
    if (m_allNetworks)
        m_network = kAllNetworks;
    if (m_allInstances)
    {
        m_highInstance = kMaxInstance;
        m_lowInstance = 0;
    }
}

// The narrowing relies on the range check made in OnBnClickedSend: a network of 70000 would become
// 4464 in 16 bits.
void CComandDiscoveryDlg::StoreOptions() const
{
    theSettings.discoverDevices = m_discoverDevices;
    theSettings.discoverDeviceProperties = m_discoverDeviceProperties;
    theSettings.discoverObjects = m_discoverObjects;
    theSettings.discoverObjectProperties = m_discoverObjectProperties;
    theSettings.discoverNetwork = static_cast<uint16_t>(m_network);
    theSettings.discoverLowInstance = static_cast<int32_t>(m_lowInstance);
    theSettings.discoverHighInstance = static_cast<int32_t>(m_highInstance);
}

void CComandDiscoveryDlg::OnBnClickedSend()
{
    if (!UpdateData(true))
        return;
    // Has to come before the range check, so that a ticked "All" box replaces whatever number its
    // disabled edit still holds.
    ApplyOptions();
    // Numbers out of range are refused as the Who-Is dialog refuses them, never cut to 16 bits.
    if (!CheckRanges(*this, {{IDC_NETWORK, &m_network, kMaxNetwork, kMsgNpduNetwork},
                             {IDC_LOW_INSTANCE, &m_lowInstance, kMaxInstance, kMsgNpduLowInstance},
                             {IDC_HIGH_INSTANCE, &m_highInstance, kMaxInstance, kMsgNpduHighInstance}}))
        return;
    StoreOptions();
    EndDialog(ui::IDOK);
}

// The controls are not read here, so option changes made before the click are dropped.
void CComandDiscoveryDlg::OnBnClickedManualAdd()
{
    manualAdd = 1;
    EndDialog(ui::IDOK);
}
