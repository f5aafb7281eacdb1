// What the request dialogs share: the range checks with their messages, the object-type,
// property and data-link lists, the IP and MAC address entry, and a floating-point exchange.
#pragma once

#include "app/MACAddrEdit.h"
#include "datalink/NetworkTypes.h"
#include "platform/ui/Control.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

// Control ids the request dialogs have in common.
namespace RequestFieldId
{
inline constexpr int NetworkType = 1040;
inline constexpr int IpAddress = 1041;
inline constexpr int MacAddress = 1043;
inline constexpr int Network = 1008;
inline constexpr int DeviceInstance = 1009;
inline constexpr int ObjectType = 1006;
inline constexpr int ObjectInstance = 1002;
inline constexpr int PropertyId = 1005;
} // namespace RequestFieldId

// The same ids as members of the dialogs that show the address and object fields.
struct RequestFieldIds
{
    static constexpr int IDC_NETWORK_TYPE = RequestFieldId::NetworkType;
    static constexpr int IDC_IP_ADDRESS = RequestFieldId::IpAddress;
    static constexpr int IDC_MAC_ADDRESS = RequestFieldId::MacAddress;
    static constexpr int IDC_NETWORK = RequestFieldId::Network;
    static constexpr int IDC_DEVICE_INSTANCE = RequestFieldId::DeviceInstance;
    static constexpr int IDC_OBJECT_TYPE = RequestFieldId::ObjectType;
    static constexpr int IDC_OBJECT_INSTANCE = RequestFieldId::ObjectInstance;
};

// Largest device or object instance and largest network number a request may carry.
inline constexpr uint32_t kMaxInstance = 4194303;
inline constexpr uint32_t kMaxNetwork = 65535;
// The IPv4 address that stands for "no address" (broadcast).
inline constexpr std::array<uint8_t, 4> kNoIpAddress{255, 255, 255, 255};

// Range messages. The request dialogs that address a device (Read Property, Command Write):
inline constexpr const char* kMsgApduObjectIdentifier =
    "Invalid APDU Object identifier.\nPlease enter a number between 0-4194303";
inline constexpr const char* kMsgNpduDeviceInstance =
    "Invalid NPDU Device instance.\nPlease enter a number between 0-4194303";
inline constexpr const char* kMsgNpduNetwork =
    "Invalid NPDU network address.\nPlease enter a number between 0-65535";
// ... the Who-Is dialog (and the discovery options, which name the same range):
inline constexpr const char* kMsgNpduLowInstance =
    "Invalid NPDU low device instance.\nPlease enter a number between 0-4194303";
inline constexpr const char* kMsgNpduHighInstance =
    "Invalid NPDU high device instance.\nPlease enter a number between 0-4194303";
// ... the Add Object dialog:
inline constexpr const char* kMsgObjectIdentifier =
    "Invalid Object identifier.\nPlease enter a number between 0-4194303";
inline constexpr const char* kMsgDeviceInstance =
    "Invalid Device instance.\nPlease enter a number between 0-4194303";
inline constexpr const char* kMsgNetwork = "Invalid network address.\nPlease enter a number between 0-65535";
// An address field left empty where the request needs one.
inline constexpr const char* kMsgEnterIpAddress =
    "Please enter the IP address, or 255.255.255.255 (Broadcast) for every device.";
// A list whose row the request needs has none selected (an object type or property
// without a row): the dialog stays open rather than send an invented number.
inline constexpr const char* kMsgSelectObjectType = "Please select an object type.";
inline constexpr const char* kMsgSelectProperty = "Please select a property identifier.";

// One number of a dialog that must not exceed its maximum.
struct RangeCheck
{
    int editId;
    uint32_t* value;
    uint32_t maximum;
    const char* message;
};

// Checks the numbers in order. The first one above its maximum is reported in an
// application message box (OK), set to the maximum and written back to its edit; the
// result is then false and the later numbers are not looked at.
bool CheckRanges(ui::Dialog& dlg, std::initializer_list<RangeCheck> checks);

// False, after the message above in an application message box (OK), when the
// dialog's IP address field is empty or 0.0.0.0: a request must never go to no address.
bool CheckIpAddressEntered(ui::Dialog& dlg, int ipFieldId);

// "%s (%d)" of a name and a number, as every list and read-only field shows them.
std::string NameAndNumber(const char* name, long number);

// ---- object types and properties ----

// Adds every object type row; the row of objectType is selected. A number above 100
// gets a row of its own, "(%d) Not an ASHRAE defined object", which is selected.
void FillObjectTypeList(ui::ComboBox& list, uint32_t objectType);
// The object type of the selected row (read back from its text, so the added row of
// an undefined type gives its number); none when no row is selected.
std::optional<uint16_t> SelectedObjectType(const ui::ComboBox& list);
// The decimal number between the first "(" and the first ")" of a property row's text.
std::optional<uint32_t> PropertyIdFromRowText(const std::string& text);
std::optional<uint32_t> SelectedPropertyId(const ui::ComboBox& list);

// ---- data links ----

inline constexpr const char* kLinkNameIP = "BACnet IP";
inline constexpr const char* kLinkNameEthernet = "BACnet Ethernet";
inline constexpr const char* kLinkNameMSTP = "BACnet MSTP";

// The list of a request for networkType: BACnet/IP, Ethernet or MS/TP give their one
// row, selected, and the list is disabled; NETWORK_ALL gives a row for each link
// enabled in theSettings (IP, Ethernet, MS/TP), the first selected, the list enabled;
// any other value leaves the list empty and disabled.
void FillRequestLinkList(ui::ComboBox& list, uint8_t networkType);
// All three links, whatever is enabled, the first selected.
void FillAllLinks(ui::ComboBox& list);
// The link of the selected row; none when no row is selected.
std::optional<NetworkType> SelectedLink(const ui::ComboBox& list);

// ---- addresses ----

inline constexpr const char* kEthernetMacMask = "##:##:##:##:##:##";
inline constexpr const char* kMSTPMacMask = "##";
inline constexpr const char* kEthernetBroadcastMac = "FF:FF:FF:FF:FF:FF";
inline constexpr const char* kMSTPBroadcastMac = "FF";
// Longest MAC text a request record keeps.
inline constexpr size_t kMaxMacText = 99;

// The IP address field and the masked MAC field of a request dialog, switched together
// by the chosen data link.
class CAddressEntry
{
  public:
    // Binds the two fields (the dialog's controls, which live as long as the dialog).
    void Attach(ui::IpAddressField& ip, ui::Edit& mac);

    // The field the link uses is enabled and the other disabled; Ethernet and MS/TP
    // set the MAC mask. The texts stay as they are.
    void ShowLink(NetworkType link);
    // ShowLink, and the fields are put back to the link's broadcast address: IP
    // 255.255.255.255 for BACnet/IP, "FF:FF:FF:FF:FF:FF" or "FF" in the MAC field.
    void ResetLink(NetworkType link);

    std::string MacText() const;
    void SetMacText(const std::string& text);
    CMACAddrEdit& MacEdit() { return m_mac; }

  private:
    ui::IpAddressField* m_ip = nullptr;
    ui::Edit* m_macField = nullptr;
    CMACAddrEdit m_mac;
};

// Number of MAC octets a link's address has: six on BACnet/IP and Ethernet, one (the
// station) on MS/TP, none otherwise.
int MacOctetCount(NetworkType link);
// Reads a MAC text of exactly count hexadecimal octets of one or two digits, separated
// by ":". False, with out unchanged, for any other text. Octets past count are cleared.
bool ParseMacText(const std::string& text, int count, std::array<uint8_t, 6>& out);

// Exchanges a floating-point number with an edit; text that is not a number is refused
// with the framework's prompt, like the unsigned exchange.
bool DDX_Float(ui::Dialog& dlg, bool save, int id, float& value);
inline constexpr const char* kFloatPrompt = "Please enter a number.";
