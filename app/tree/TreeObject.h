// BACnetTreeObject: one tree item (or monitor-list row) in parsed form, the record
// every request is built from and every reply is placed by.
#pragma once

#include "platform/ui/TreeControl.h"

#include <cstdint>
#include <string>

namespace ui
{
class ListControl;
}

// What a tree item is, by its place and text.
enum TreeItemType : int32_t
{
    ItemLinkRoot = 0,       // "BACnet IP", "BACnet Ethernet", "BACnet MSTP"
    ItemNetwork = 1,        // "Network: %d"
    ItemDevice = 2,         // "device: %d "
    ItemDeviceProperty = 3, // "%s: %s" directly under a device
    ItemObject = 4,         // "%s: %d " under a device
    ItemObjectProperty = 5, // "%s: %s" under an object
    ItemFyiNote = 6,        // "FYI #%03d - " and the note's title
};

class BACnetTreeObject
{
  public:
    static constexpr int kAddressSize = 10;

    BACnetTreeObject() { Reset(); }
    // Copies every field; ip and mac designate the copy's own arrays.
    BACnetTreeObject(const BACnetTreeObject& other) { CopyFrom(&other); }
    BACnetTreeObject& operator=(const BACnetTreeObject& other)
    {
        CopyFrom(&other);
        return *this;
    }

    void Reset();
    void SetValid(bool on) { valid = on ? 1 : 0; }
    // The UDP port of the B/IP address, kept in ipAddress after its four IPv4
    // octets (network order); 0 where none is known: the settings' BACnet/IP port.
    uint16_t IPPort() const { return static_cast<uint16_t>(ipAddress[4] << 8 | ipAddress[5]); }
    void SetIPPort(uint16_t port)
    {
        ipAddress[4] = static_cast<uint8_t>(port >> 8);
        ipAddress[5] = static_cast<uint8_t>(port);
    }
    bool IsValid() const { return valid != 0; }
    bool CopyFrom(const BACnetTreeObject* source);

    // The multi-line description shown in the error list.
    std::string ToString() const;
    // The item under which the values read for this record are written.
    ui::TreeItem GetOwnerItem() const;

    // Fills the record from a tree item, from a monitor-list row (columns: link,
    // MAC, IP, network, device, object type, object instance), or finds the item
    // the record describes (filling the handles on the way).
    bool TreeItemToObject(const ui::TreeControl* tree, ui::TreeItem item);
    bool MonitorRowToObject(const ui::ListControl* list, int row);
    ui::TreeItem FindTreeItem(const ui::TreeControl* tree);
    // Takes the address the tree holds for a device item (its IP address and port, MAC
    // and remote station) and nothing else; none where the item shows none.
    void ReadDeviceAddress(const ui::TreeControl* tree, ui::TreeItem device);

    uint8_t valid;
    uint8_t ipAddress[kAddressSize];
    uint8_t macAddress[kAddressSize];
    uint8_t sadr[kAddressSize];
    uint16_t sadrLength;
    int32_t type;
    uint8_t networkType;
    uint16_t network;
    uint8_t* ip;  // ipAddress when an IP address is known, else null (broadcast); see IPPort
    uint8_t* mac; // macAddress when a MAC address is known, else null (broadcast)
    uint32_t deviceInstance;
    uint32_t objectInstance;
    // Object types reach 1023 (128 and above are proprietary), so they take 16 bits.
    uint16_t objectType;
    uint16_t fyi;
    // The whole property identifier (22 bits); kNoProperty for an item that names
    // no property ("Last updated", "IP Address", ...).
    uint32_t property;
    uint8_t useRPM;
    ui::TreeItem deviceItem;
    ui::TreeItem objectItem;
    ui::TreeItem networkItem;
    ui::TreeItem propertyItem;
};

// The data-link names of the tree's roots.
inline constexpr const char* kRootNameIP = "BACnet IP";
inline constexpr const char* kRootNameEthernet = "BACnet Ethernet";
inline constexpr const char* kRootNameMSTP = "BACnet MSTP";
// The object type of a device.
inline constexpr uint16_t kDeviceObjectType = 8;
// The property of an item that names none: above every identifier a request can carry.
inline constexpr uint32_t kNoProperty = UINT32_MAX;
// Why a command on such an item sends nothing.
inline constexpr const char* kNoPropertyText = "The selected item names no property: choose a property item.";
// Whether the record stands for a property item that names no property.
inline bool NamesNoProperty(const BACnetTreeObject& object)
{
    return object.property == kNoProperty;
}
// Whether the record stands for a property item that names a property: by the item's
// kind, so a network, device, object or note (whose records carry property 0) never
// passes for acked_transitions, and a real acked_transitions item does.
inline bool NamesAProperty(const BACnetTreeObject& object)
{
    return (object.type == ItemDeviceProperty || object.type == ItemObjectProperty) &&
           !NamesNoProperty(object);
}
