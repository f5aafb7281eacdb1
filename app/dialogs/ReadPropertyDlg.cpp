// The Read Property dialog: filled from its request record by a one-shot timer,
// the data link chosen from the enabled ones, the numbers range-checked on Send.
#include "app/dialogs/ReadPropertyDlg.h"

#include "app/NameTables.h"
#include "app/dialogs/RequestFields.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"
#include "settings/AppSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Edits the request members of a Read Property or Read Property Multiple dialog. The timer calls
// Fill, which copies those members into working copies, builds the lists and lets
// OnSelchangeNetworkType set up the address fields. Send reads the controls, runs the range and
// address checks and writes the values back. The network type is the exception: it follows the
// list selection at once.
constexpr unsigned kTimerFill = 1;
constexpr int kWidth = 480;
constexpr int kHeight = 430;

// Indexed by networkType. Index 2 is not put in the list, because Fill takes that value to mean a
// choice among the enabled links.
const char* const kLinkNames[] = {"BACnet IP", "BACnet Ethernet", "", "BACnet MSTP"};

} // namespace

CReadPropertyDlg::CReadPropertyDlg(ui::Context& context) : ui::Dialog(context, kCaption, {kWidth, kHeight})
{
    using ui::Rect;
    AddControl<ui::StaticText>(-1, Rect{8, 4, kWidth - 8, 60}, "Read Property", true);
    AddControl<ui::StaticText>(-1, Rect{16, 22, kWidth - 16, 56},
                               "From this dialog you can send a 'Read property' or 'Read property multiple' "
                               "request to a specific device/object. ");
    AddControl<ui::StaticText>(-1, Rect{8, 66, kWidth - 8, 170}, "Network", true);
    AddControl<ui::StaticText>(-1, Rect{16, 86, 150, 106}, "Network Type:");
    AddControl<ui::ComboBox>(IDC_NETWORK_TYPE, Rect{160, 84, kWidth - 16, 108});
    AddControl<ui::StaticText>(-1, Rect{16, 114, 150, 134}, "IP Addresss:");
    AddControl<ui::IpAddressField>(IDC_IP_ADDRESS, Rect{160, 112, kWidth - 16, 136});
    AddControl<ui::StaticText>(-1, Rect{16, 142, 150, 162}, "MAC Address:");
    m_macEdit.Attach(AddControl<ui::Edit>(IDC_MAC_ADDRESS, Rect{160, 140, kWidth - 16, 164}));
    AddControl<ui::StaticText>(-1, Rect{8, 176, kWidth - 8, 252}, "NPDU", true);
    AddControl<ui::StaticText>(-1, Rect{16, 196, 150, 216}, "Network:");
    AddControl<ui::Edit>(IDC_NETWORK, Rect{160, 194, kWidth - 16, 218}, ui::Edit::Style{.number = true});
    AddControl<ui::StaticText>(-1, Rect{16, 224, 150, 244}, "Device  Instance:");
    AddControl<ui::Edit>(IDC_DEVICE_INSTANCE, Rect{160, 222, kWidth - 16, 246},
                         ui::Edit::Style{.number = true});
    AddControl<ui::StaticText>(-1, Rect{8, 258, kWidth - 8, 388}, "APDU", true);
    AddControl<ui::StaticText>(-1, Rect{16, 278, 150, 298}, "APDU Type:");
    AddControl<ui::Edit>(IDC_APDU_TYPE, Rect{160, 276, kWidth - 16, 300}, ui::Edit::Style{.readOnly = true});
    AddControl<ui::StaticText>(-1, Rect{16, 306, 150, 326}, "Service Choice:");
    AddControl<ui::ComboBox>(IDC_SERVICE, Rect{160, 304, kWidth - 16, 328},
                             ui::ComboBox::Style{.sorted = true});
    AddControl<ui::StaticText>(-1, Rect{16, 334, 150, 354}, "Object Identifier:");
    // Sorted, so a row's position says nothing about the object type; Send therefore goes by the
    // row's text.
    AddControl<ui::ComboBox>(IDC_OBJECT_TYPE, Rect{160, 332, 370, 356}, ui::ComboBox::Style{.sorted = true});
    AddControl<ui::Edit>(IDC_OBJECT_INSTANCE, Rect{376, 332, kWidth - 16, 356},
                         ui::Edit::Style{.number = true});
    AddControl<ui::StaticText>(-1, Rect{16, 362, 150, 382}, "Property Identifier:");
    AddControl<ui::ComboBox>(IDC_PROPERTY, Rect{160, 360, kWidth - 16, 384});
    AddControl<ui::Button>(ui::IDOK, Rect{kWidth - 200, kHeight - 34, kWidth - 110, kHeight - 10}, "Send",
                           true);
    AddControl<ui::Button>(ui::IDCANCEL, Rect{kWidth - 100, kHeight - 34, kWidth - 10, kHeight - 10},
                           "Cancel");
    // The mapped handler must close the dialog itself, which it does through ui::Dialog::OnOK once
    // the input is accepted.
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
}

bool CReadPropertyDlg::OnInitDialog()
{
    SetTimer(kTimerFill, 1);
    return true;
}

// Exchanges the typed fields with the working copies, not with the request members, so numbers and
// addresses reach the request only on Send. The lists are read separately.
void CReadPropertyDlg::DoDataExchange(bool save)
{
    ui::DDX_Unsigned(*this, save, IDC_NETWORK, m_network);
    ui::DDX_Unsigned(*this, save, IDC_DEVICE_INSTANCE, m_deviceInstance);
    ui::DDX_Unsigned(*this, save, IDC_OBJECT_INSTANCE, m_objectInstance);
    ui::DDX_IPAddress(*this, save, IDC_IP_ADDRESS, m_ip);
    ui::DDX_Text(*this, save, IDC_MAC_ADDRESS, m_mac);
}

void CReadPropertyDlg::OnTimer(unsigned id)
{
    if (id != kTimerFill)
        return;
    // Keeps the fill to a single run; another one would discard the user's entries.
    KillTimer(kTimerFill);
    Fill();
}

void CReadPropertyDlg::Fill()
{
    m_network = network;
    m_deviceInstance = deviceInstance;
    m_objectInstance = objectInstance;
    m_ip = ipAddress;
    // strnlen bounds the read to the array, so a macText that fills it without a terminating zero
    // is still copied correctly.
    m_mac.assign(macText, strnlen(macText, sizeof macText));

    auto& links = *GetItem<ui::ComboBox>(IDC_NETWORK_TYPE);
    links.ResetContent();
    // A request already tied to a link gets that link as its one row, locked against change.
    if (networkType == 0 || networkType == 1 || networkType == 3)
    {
        links.SetCurSel(links.AddString(kLinkNames[networkType]));
        links.EnableWindow(false);
    }
    else if (networkType == 2)
    {
        // Only links enabled in the settings are offered, so a row's position varies. With IP
        // disabled, Ethernet is row 0, which is why OnSelchangeNetworkType compares texts instead
        // of positions.
        if (theSettings.bEnabledBACnetIP)
            links.AddString(kLinkNames[0]);
        if (theSettings.bEnabledBACnetEth)
            links.AddString(kLinkNames[1]);
        if (theSettings.bEnabledBACnetMSTP)
            links.AddString(kLinkNames[3]);
        links.SetCurSel(0);
        links.EnableWindow(true);
    }
    else
    {
        // Any other network type leaves the list empty and locked.
        links.EnableWindow(false);
    }

    GetDlgItem(IDC_APDU_TYPE)->SetWindowText("Confirmed Request (0)");
    auto& service = *GetItem<ui::ComboBox>(IDC_SERVICE);
    service.ResetContent();
    service.AddString("Read Property (12)");
    service.AddString("Read Property Multiple (14)");
    // In this sorted list "(" comes before "M", so "Read Property (12)" is row 0 and the Multiple
    // form row 1. Send relies on the same positions.
    service.SetCurSel(useReadPropertyMultiple ? 1 : 0);
    // The working copies must be on screen before OnSelchangeNetworkType runs below, since it
    // reads the controls back first.
    UpdateData(false);

    auto& properties = *GetItem<ui::ComboBox>(IDC_PROPERTY);
    properties.ResetContent();
    FillListFromTable(properties, PropertyNameTable, propertyId);
    // A property without a name (proprietary, or newer than the table) gets a row of
    // its own, so the read of an item "property_<n>" goes out for n.
    if (properties.GetCurSel() < 0 && propertyId <= HCWBACnetAPI::kMaxPropertyIdentifier)
        properties.SetCurSel(properties.AddString("(" + std::to_string(propertyId) + ")"));
    auto& types = *GetItem<ui::ComboBox>(IDC_OBJECT_TYPE);
    types.ResetContent();
    FillListFromTable(types, ObjectTypeNameTable, objectType);
    // Types above 100 get a row of their own, such as "(130) Not an ASHRAE defined object". The
    // list is sorted, so the row is selected by the position AddString returns.
    if (objectType > 100)
    {
        char text[64];
        std::snprintf(text, sizeof text, "(%u) Not an ASHRAE defined object", objectType);
        types.SetCurSel(types.AddString(text));
    }
    // Called directly so that the address fields and networkType match the row just selected,
    // without waiting for the user to change it.
    OnSelchangeNetworkType();
}

void CReadPropertyDlg::OnNotify(const ui::Event& event)
{
    if (event.id == IDC_NETWORK_TYPE && event.notify == ui::Notify::SelChange)
        OnSelchangeNetworkType();
}

// Enables the address field that fits the selected link and records the link in networkType
// immediately, before Send. An initial 2 is thus replaced as soon as a link is selected. With no
// row selected, the fields and networkType stay as they are.
void CReadPropertyDlg::OnSelchangeNetworkType()
{
    // Saves the typed text before a mask is changed; the UpdateData(false) at the end puts it
    // back.
    UpdateData(true);
    auto& links = *GetItem<ui::ComboBox>(IDC_NETWORK_TYPE);
    const std::string link = links.GetCurSel() >= 0 ? links.GetLBText(links.GetCurSel()) : std::string();
    ui::Control* ip = GetDlgItem(IDC_IP_ADDRESS);
    ui::Control* mac = GetDlgItem(IDC_MAC_ADDRESS);
    if (link == kLinkNames[0])
    {
        ip->EnableWindow(true);
        mac->EnableWindow(false);
        networkType = 0;
    }
    else if (link == kLinkNames[1])
    {
        ip->EnableWindow(false);
        mac->EnableWindow(true);
        // An Ethernet address has six bytes, hence six pairs.
        m_macEdit.SetMask("##:##:##:##:##:##");
        networkType = 1;
    }
    else if (link == kLinkNames[3])
    {
        ip->EnableWindow(false);
        mac->EnableWindow(true);
        // An MS/TP station address is a single byte, so one pair is enough.
        m_macEdit.SetMask("##");
        networkType = 3;
    }
    UpdateData(false);
}

// Stops at the first number out of range, in the order object, device, network, and returns false
// so that the dialog stays open. The number is also replaced by its limit: 5000000 as device
// instance brings the message, then the edit shows 4194303 and the user can press Send again.
bool CReadPropertyDlg::CheckRanges()
{
    struct Check
    {
        uint32_t& value;
        uint32_t max;
        int id;
        const char* text;
    };
    const Check checks[] = {
        {m_objectInstance, kMaxInstance, IDC_OBJECT_INSTANCE,
         "Invalid APDU Object identifier.\nPlease enter a number between 0-4194303"},
        {m_deviceInstance, kMaxInstance, IDC_DEVICE_INSTANCE,
         "Invalid NPDU Device instance.\nPlease enter a number between 0-4194303"},
        {m_network, kMaxNetwork, IDC_NETWORK,
         "Invalid NPDU network address.\nPlease enter a number between 0-65535"},
    };
    for (const Check& check : checks)
    {
        if (check.value <= check.max)
            continue;
        GetContext().AppMessageBox(check.text, ui::MB_OK);
        // value is a reference, so this corrects the working copy itself, and the next line brings
        // the edit into step with it.
        check.value = check.max;
        GetDlgItem(check.id)->SetWindowText(std::to_string(check.max));
        return false;
    }
    return true;
}

void CReadPropertyDlg::OnBnClickedOk()
{
    // The order matters: CheckRanges looks at the working copies, which are current only after
    // UpdateData has succeeded.
    if (!UpdateData(true) || !CheckRanges())
        return;
    // An IP address is required only on the BACnet IP link; on the others its field is disabled.
    if (networkType == 0 && !CheckIpAddressEntered(*this, IDC_IP_ADDRESS))
        return;
    auto& service = *GetItem<ui::ComboBox>(IDC_SERVICE);
    auto& types = *GetItem<ui::ComboBox>(IDC_OBJECT_TYPE);
    auto& properties = *GetItem<ui::ComboBox>(IDC_PROPERTY);
    // A request goes out only with an object type and a property the lists name.
    if (types.GetCurSel() < 0 || properties.GetCurSel() < 0)
    {
        GetContext().AppMessageBox("Please choose an object type and a property identifier.", ui::MB_OK);
        return;
    }
    // The checks that can refuse the input are done, so these members change together or not at
    // all.
    network = m_network;
    deviceInstance = m_deviceInstance;
    objectInstance = m_objectInstance;
    ipAddress = m_ip;
    // Cutting to one less than the array size leaves room for the terminating zero that snprintf
    // writes.
    std::snprintf(macText, sizeof macText, "%s", m_mac.substr(0, sizeof macText - 1).c_str());
    useReadPropertyMultiple = service.GetCurSel() > 0 ? 1 : 0;
    objectType = HCWBACnetAPI::BACnetObjectTypeFromString(types.GetLBText(types.GetCurSel()).c_str());
    const std::string row = properties.GetLBText(properties.GetCurSel());
    const size_t open = row.find('(');
    const size_t close = row.find(')');
    // Takes the number between the first "(" and the first ")". For the row "(5000)" the brackets
    // are at 0 and 5, so the four characters from position 1 give 5000. This is how a property
    // without a name, added in Fill, returns as its number. A row without such a pair gives 0.
    propertyId =
        open != std::string::npos && close != std::string::npos && close > open
            ? static_cast<uint32_t>(std::strtoul(row.substr(open + 1, close - open - 1).c_str(), nullptr, 10))
            : 0;
    ui::Dialog::OnOK();
}
