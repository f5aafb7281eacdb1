// Who-Is dialog: filled once from its request, broadcast and "All" options, range checks on Send.
#include "app/dialogs/WhoIsDlg.h"

#include "app/dialogs/DialogLayout.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "platform/ui/DataExchange.h"

namespace
{

// Lets the operator confirm or change where one Who-Is goes and which instances it asks for. The
// constructor builds the controls and maps the commands; a timer started in OnInitDialog then
// copies request into the members and shows them. Each option click reads the controls back,
// applies the ticked options and shows the result. The members are a working copy: request is
// written only once the checks on Send have passed.
constexpr int kWidth = 316;
constexpr int kHeight = 253;
constexpr int kApduUnconfirmedRequest = 1;
constexpr uint8_t kServiceWhoIs = 8;

const char* const kIntroText =
    "From this dialog you can query the BACnet network for a small subset of devices.\nThis is especially "
    "useful on large networks with hundreds of devices and objects. ";

} // namespace

CWhoIsDlg::CWhoIsDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    BuildControls();
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
    // One handler serves the three boxes because it works out every dependent field from the
    // current ticks, whichever box was clicked.
    for (int id : {IDC_IP_BROADCAST, IDC_NETWORK_BROADCAST, IDC_ALL_INSTANCES})
        MapCommand(id, [this] { OnBnClickedOption(); });
}

void CWhoIsDlg::BuildControls()
{
    using namespace DialogLayout;
    const ui::Edit::Style number{.number = true};
    const ui::Edit::Style readOnly{.readOnly = true};
    Group(*this, 7, 7, 302, 50, "Who is");
    Label(*this, 14, 18, 288, 34, kIntroText);

    Group(*this, 7, 62, 302, 32, "IP");
    Label(*this, 14, 76, 92, 8, "IP Address:");
    AddControl<ui::IpAddressField>(IDC_IP_ADDRESS, Units(110, 74, 100, 14));
    AddControl<ui::CheckBox>(IDC_IP_BROADCAST, Units(210, 76, 80, 10), "Broadcast");

    Group(*this, 7, 98, 302, 32, "NPDU");
    Label(*this, 14, 112, 92, 8, "Network:");
    AddControl<ui::Edit>(IDC_NETWORK, Units(110, 110, 60, 14), number);
    AddControl<ui::CheckBox>(IDC_NETWORK_BROADCAST, Units(210, 112, 80, 10), "Broadcast");

    Group(*this, 7, 134, 302, 90, "APDU");
    Label(*this, 14, 148, 92, 8, "APDU Type:");
    AddControl<ui::Edit>(IDC_APDU_TYPE, Units(110, 146, 150, 14), readOnly);
    Label(*this, 14, 166, 92, 8, "Service Choice:");
    AddControl<ui::Edit>(IDC_SERVICE_CHOICE, Units(110, 164, 150, 14), readOnly);
    Label(*this, 14, 184, 92, 8, "Low device instance");
    AddControl<ui::Edit>(IDC_LOW_INSTANCE, Units(110, 182, 60, 14), number);
    Label(*this, 14, 202, 92, 8, "High device instance");
    AddControl<ui::Edit>(IDC_HIGH_INSTANCE, Units(110, 200, 60, 14), number);
    AddControl<ui::CheckBox>(IDC_ALL_INSTANCES, Units(210, 192, 80, 10), "All");

    ButtonPair(*this, kWidth, kHeight, "Send", "Cancel");
}

bool CWhoIsDlg::OnInitDialog()
{
    SetTimer(kFillTimer, 1);
    return true;
}

// With save true the controls are read into the members, with false the members are shown in the
// controls.
void CWhoIsDlg::DoDataExchange(bool save)
{
    ui::DDX_Check(*this, save, IDC_IP_BROADCAST, m_ipBroadcast);
    ui::DDX_Check(*this, save, IDC_NETWORK_BROADCAST, m_networkBroadcast);
    ui::DDX_Check(*this, save, IDC_ALL_INSTANCES, m_allInstances);
    ui::DDX_IPAddress(*this, save, IDC_IP_ADDRESS, m_ipAddress);
    ui::DDX_Text(*this, save, IDC_APDU_TYPE, m_apduType);
    ui::DDX_Text(*this, save, IDC_SERVICE_CHOICE, m_serviceChoice);
    ui::DDX_Unsigned(*this, save, IDC_NETWORK, m_network);
    ui::DDX_Unsigned(*this, save, IDC_LOW_INSTANCE, m_lowInstance);
    ui::DDX_Unsigned(*this, save, IDC_HIGH_INSTANCE, m_highInstance);
}

void CWhoIsDlg::OnTimer(unsigned id)
{
    if (id != kFillTimer)
        return;
    // Stopped before the fill so that it runs once; another tick would overwrite the operator's
    // entries with the values from request.
    KillTimer(kFillTimer);

    m_apduType = NameAndNumber("Unconfirmed Request", kApduUnconfirmedRequest);
    char service[100] = "";
    HCWBACnetAPI::BACnetUnconfirmedServiceChoiceToString(kServiceWhoIs, service, sizeof service);
    m_serviceChoice = NameAndNumber(service, kServiceWhoIs);

    m_networkBroadcast = 0;
    m_allInstances = 0;
    // Starts ticked whatever request.ipAddress holds, so a single address has to be chosen anew
    // each time.
    m_ipBroadcast = 1;
    m_lowInstance = request.lowInstance;
    m_highInstance = request.highInstance;
    // Only the full range ticks the box: 0 to 4194303 does, 0 to 100 leaves both fields open for
    // editing.
    if (m_lowInstance == 0 && m_highInstance == kMaxInstance)
        m_allInstances = 1;
    m_network = request.network;
    if (m_network == 0)
        m_networkBroadcast = 1;
    // Must come before OnBnClickedOption, which first reads the controls and would otherwise
    // replace the values just filled in with the old contents.
    UpdateData(false);
    OnBnClickedOption();
}

void CWhoIsDlg::OnBnClickedOption()
{
    // A refused number keeps its last value and is shown again below.
    UpdateData(true);
    // Clearing the box later leaves 0 and 4194303 in the fields; the range typed before is not
    // restored.
    const bool all = m_allInstances != 0;
    GetDlgItem(IDC_LOW_INSTANCE)->EnableWindow(!all);
    GetDlgItem(IDC_HIGH_INSTANCE)->EnableWindow(!all);
    if (all)
    {
        m_lowInstance = 0;
        m_highInstance = kMaxInstance;
    }
    const bool ipBroadcast = m_ipBroadcast != 0;
    GetDlgItem(IDC_IP_ADDRESS)->EnableWindow(!ipBroadcast);
    if (ipBroadcast)
        m_ipAddress = kNoIpAddress;
    const bool networkBroadcast = m_networkBroadcast != 0;
    GetDlgItem(IDC_NETWORK)->EnableWindow(!networkBroadcast);
    if (networkBroadcast)
        m_network = 0;
    // Send reads the controls again, so the values forced above must be put there or they would be
    // lost.
    UpdateData(false);
}

void CWhoIsDlg::OnBnClickedOk()
{
    if (!UpdateData(true))
        return;
    if (m_ipBroadcast == 0 && !CheckIpAddressEntered(*this, IDC_IP_ADDRESS))
        return;
    // Checked before the copy because WhoIs narrows the network to 16 bits, where 65536 would
    // become 0.
    if (!CheckRanges(*this, {{IDC_NETWORK, &m_network, kMaxNetwork, kMsgNpduNetwork},
                             {IDC_LOW_INSTANCE, &m_lowInstance, kMaxInstance, kMsgNpduLowInstance},
                             {IDC_HIGH_INSTANCE, &m_highInstance, kMaxInstance, kMsgNpduHighInstance}}))
        return;
    // A low instance above the high one is sent as entered.
    request.network = m_network;
    request.lowInstance = m_lowInstance;
    request.highInstance = m_highInstance;
    request.ipAddress = m_ipAddress;
    EndDialog(ui::IDOK);
}
