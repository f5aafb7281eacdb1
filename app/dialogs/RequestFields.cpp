// Shared pieces of the request dialogs: range checks, lists, address fields, float exchange.
#include "app/dialogs/RequestFields.h"

#include "app/NameTables.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "platform/ui/Context.h"
#include "settings/AppSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace
{

// Object types above this number are shown as an added row of their own.
constexpr uint32_t kLastListedObjectTypeRange = 100;

// Strips spaces only, not tabs; a text of nothing but spaces becomes empty.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Gives -1 for any other character, which ParseMacText uses to find the end of an octet.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool CheckRanges(ui::Dialog& dlg, std::initializer_list<RangeCheck> checks)
{
    for (const RangeCheck& check : checks)
    {
        // The maximum itself passes: with 4194303 as the limit, 4194303 is kept and 4194304 is
        // reported and lowered to it.
        if (*check.value <= check.maximum)
            continue;
        dlg.GetContext().AppMessageBox(check.message, ui::MB_OK);
        *check.value = check.maximum;
        // The value is lowered even when the dialog has no such edit; where there is one, it shows
        // the corrected number for the operator to confirm.
        if (ui::Control* edit = dlg.GetDlgItem(check.editId))
            edit->SetWindowText(std::to_string(check.maximum));
        return false;
    }
    return true;
}

bool CheckIpAddressEntered(ui::Dialog& dlg, int ipFieldId)
{
    // A dialog without the field has nothing to check and passes.
    const auto* field = dlg.GetItem<ui::IpAddressField>(ipFieldId);
    if (field == nullptr)
        return true;
    // 0.0.0.0 is no address either: a request to it would come back to this program.
    std::array<uint8_t, 4> address{};
    field->GetAddress(address);
    if (!field->IsBlank() && address != std::array<uint8_t, 4>{})
        return true;
    dlg.GetContext().AppMessageBox(kMsgEnterIpAddress, ui::MB_OK);
    return false;
}

std::string NameAndNumber(const char* name, long number)
{
    char text[300];
    // A null name leaves just " (5)" for number 5, and a long name is cut to fit the buffer
    // instead of overrunning it.
    std::snprintf(text, sizeof text, "%s (%ld)", name ? name : "", number);
    return text;
}

// ---- object types and properties ----

void FillObjectTypeList(ui::ComboBox& list, uint32_t objectType)
{
    FillListFromTable(list, ObjectTypeNameTable, objectType);
    // Type 100 gets no extra row; 101 is the first that does.
    if (objectType > kLastListedObjectTypeRange)
    {
        char text[100];
        HCWBACnetAPI::BACnetObjectTypeToString(objectType, text, sizeof text);
        // AddString returns the index where the row landed, so the selection is right in a sorted
        // list too.
        list.SetCurSel(list.AddString(text));
    }
}

std::optional<uint16_t> SelectedObjectType(const ui::ComboBox& list)
{
    std::string text;
    if (!list.GetLBText(list.GetCurSel(), text))
        return std::nullopt;
    return HCWBACnetAPI::BACnetObjectTypeFromString(text.c_str());
}

std::optional<uint32_t> PropertyIdFromRowText(const std::string& text)
{
    // In "present-value (85)" the brackets are at 14 and 17, so the loop reads positions 15 and 16
    // and gives 85.
    const size_t open = text.find('(');
    const size_t close = text.find(')');
    // The last condition refuses "()" as well as a ")" that comes before the "(".
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return std::nullopt;
    // Kept in 64 bits so that the test in the loop sees an overflow before it can wrap: 4294967295
    // is accepted, 4294967296 refused.
    uint64_t value = 0;
    for (size_t i = open + 1; i < close; ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> SelectedPropertyId(const ui::ComboBox& list)
{
    std::string text;
    if (!list.GetLBText(list.GetCurSel(), text))
        return std::nullopt;
    return PropertyIdFromRowText(text);
}

// ---- data links ----

void FillRequestLinkList(ui::ComboBox& list, uint8_t networkType)
{
    list.ResetContent();
    // Stays null for NETWORK_ALL and for unknown values, which are told apart below.
    const char* single = networkType == NETWORK_BACNET_IP         ? kLinkNameIP
                         : networkType == NETWORK_BACNET_ETHERNET ? kLinkNameEthernet
                         : networkType == NETWORK_BACNET_MSTP     ? kLinkNameMSTP
                                                                  : nullptr;
    if (single)
    {
        list.SetCurSel(list.AddString(single));
        list.EnableWindow(false);
        return;
    }
    if (networkType != NETWORK_ALL)
    {
        list.EnableWindow(false);
        return;
    }
    // Rows depend on the settings, so a row's index does not identify its link. With no link
    // enabled the list stays empty.
    if (theSettings.bEnabledBACnetIP)
        list.AddString(kLinkNameIP);
    if (theSettings.bEnabledBACnetEth)
        list.AddString(kLinkNameEthernet);
    if (theSettings.bEnabledBACnetMSTP)
        list.AddString(kLinkNameMSTP);
    list.SetCurSel(0);
    list.EnableWindow(true);
}

void FillAllLinks(ui::ComboBox& list)
{
    list.ResetContent();
    list.AddString(kLinkNameIP);
    list.AddString(kLinkNameEthernet);
    list.AddString(kLinkNameMSTP);
    list.SetCurSel(0);
}

std::optional<NetworkType> SelectedLink(const ui::ComboBox& list)
{
    std::string text;
    if (!list.GetLBText(list.GetCurSel(), text))
        return std::nullopt;
    // Compares the row's text because the same link can stand at different positions, depending on
    // how the list was filled.
    if (text == kLinkNameIP)
        return NETWORK_BACNET_IP;
    if (text == kLinkNameEthernet)
        return NETWORK_BACNET_ETHERNET;
    if (text == kLinkNameMSTP)
        return NETWORK_BACNET_MSTP;
    return std::nullopt;
}

// ---- addresses ----

void CAddressEntry::Attach(ui::IpAddressField& ip, ui::Edit& mac)
{
    // Plain pointers, not owned. Before this call ShowLink and ResetLink do nothing and MacText
    // returns an empty string.
    m_ip = &ip;
    m_macField = &mac;
    m_mac.Attach(mac);
}

void CAddressEntry::ShowLink(NetworkType link)
{
    if (!m_ip || !m_macField)
        return;
    switch (link)
    {
    case NETWORK_BACNET_IP:
        m_ip->EnableWindow(true);
        // The mask is left alone here; ResetLink sets it for BACnet/IP.
        m_macField->EnableWindow(false);
        break;
    case NETWORK_BACNET_ETHERNET:
        m_ip->EnableWindow(false);
        m_macField->EnableWindow(true);
        m_mac.SetMask(kEthernetMacMask);
        break;
    case NETWORK_BACNET_MSTP:
        m_ip->EnableWindow(false);
        m_macField->EnableWindow(true);
        m_mac.SetMask(kMSTPMacMask);
        break;
    default:
        break;
    }
}

void CAddressEntry::ResetLink(NetworkType link)
{
    if (!m_ip || !m_macField)
        return;
    // Runs first so that the mask for Ethernet or MS/TP is in place before the matching text is
    // written.
    ShowLink(link);
    switch (link)
    {
    case NETWORK_BACNET_IP:
        // The MAC field is not used on BACnet/IP but keeps the Ethernet shape.
        m_ip->SetAddress(kNoIpAddress);
        // ShowLink sets no mask for BACnet/IP, so after MS/TP the one-octet mask would still be
        // active when the six-octet text is written.
        m_mac.SetMask(kEthernetMacMask);
        SetMacText(kEthernetBroadcastMac);
        break;
    case NETWORK_BACNET_ETHERNET:
        SetMacText(kEthernetBroadcastMac);
        break;
    case NETWORK_BACNET_MSTP:
        SetMacText(kMSTPBroadcastMac);
        break;
    default:
        break;
    }
}

std::string CAddressEntry::MacText() const
{
    return m_macField ? m_macField->GetWindowText() : std::string();
}

void CAddressEntry::SetMacText(const std::string& text)
{
    if (m_macField)
        m_macField->SetWindowText(text);
}

int MacOctetCount(NetworkType link)
{
    switch (link)
    {
    // A BACnet/IP address is four octets of IP address followed by two of UDP port.
    case NETWORK_BACNET_IP:
    case NETWORK_BACNET_ETHERNET:
        return 6;
    case NETWORK_BACNET_MSTP:
        return 1;
    default:
        return 0;
    }
}

bool ParseMacText(const std::string& text, int count, std::array<uint8_t, 6>& out)
{
    // Also refuses the 0 that MacOctetCount gives for a link without an address; a count above six
    // would write past the array.
    if (count < 1 || count > static_cast<int>(out.size()))
        return false;
    // Octets are collected here and copied to out only after the whole text is accepted.
    std::array<uint8_t, 6> octets{};
    size_t pos = 0;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            if (pos >= text.size() || text[pos] != ':')
                return false;
            ++pos;
        }
        int value = 0;
        int digits = 0;
        // Takes one or two digits, so "A:0B" with count 2 gives 0x0A and 0x0B. A third digit is
        // left unread and fails the separator test or the final length test.
        while (pos < text.size() && digits < 2 && HexDigit(text[pos]) >= 0)
        {
            value = value * 16 + HexDigit(text[pos]);
            ++pos;
            ++digits;
        }
        if (digits == 0)
            return false;
        octets[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    // Refuses leftovers, such as a seventh octet or a trailing ":".
    if (pos != text.size())
        return false;
    out = octets;
    return true;
}

bool DDX_Float(ui::Dialog& dlg, bool save, int id, float& value)
{
    ui::Control* control = dlg.GetDlgItem(id);
    if (!control)
    {
        // A missing control fails the exchange in both directions.
        dlg.DataExchangeFailed();
        return false;
    }
    if (!save)
    {
        // Six significant digits, written and read the same way whatever the locale.
        char text[64];
        const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
        // to_chars writes no terminating zero, so the length comes from written.ptr. 1234567 is
        // shown as "1.23457e+06", a form the parser below reads back.
        control->SetWindowText(std::string(text, written.ptr));
        return true;
    }
    std::string text = Trimmed(control->GetWindowText());
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    float parsed = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops without an error at the first character it cannot use, so "12abc" is caught
    // by the end test; it also accepts "inf" and "nan", which isfinite turns away.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
    {
        dlg.GetContext().AppMessageBox(kFloatPrompt, ui::MB_OK | ui::MB_ICONWARNING);
        dlg.DataExchangeFailed();
        return false;
    }
    // Assigned only after every test, so refused text leaves the caller's number as it was.
    value = parsed;
    return true;
}
