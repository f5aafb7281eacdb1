// BACnetTreeObject: parsing tree items and monitor rows into records, finding the
// item a record describes, and the record's description for the error list.
#include "app/tree/TreeObject.h"

#include "app/tree/DeviceTree.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "datalink/NetworkTypes.h"
#include "platform/ui/ListControl.h"
#include "settings/AppSettings.h"

#include <cstdio>
#include <cstring>
#include <string_view>

using namespace HCWBACnetAPI;

namespace
{

// Converts between places in the device tree and records that describe them. TreeItemToObject
// works upwards from an item, whose depth and ancestors decide the record's type.
// MonitorRowToObject fills a record from the cells of a list row, without item handles;
// FindTreeItem can then walk down from the root and supply them. The type governs where that walk
// stops and which handle GetOwnerItem returns. ip and mac are either null or point into the
// record's own arrays, which is why CopyFrom sets them anew.
constexpr int kTextBuffer = 1024;

// The leading decimal number of a text (blanks skipped, reading stops at the first
// non-digit); 0 when there is none. Saturates instead of wrapping.
uint32_t LeadingDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    // The value is at most 4294967295 before each step, so ten times that plus a digit fits in 64
    // bits. "4294967296" passes the limit at its last digit and returns 4294967295; "12 (Fan)"
    // stops at the blank and gives 12.
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

// Folds only the letters A to Z, independent of the locale. Comparing the lengths first means that
// a mere prefix is not accepted.
bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        const char x = static_cast<char>(a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i]);
        const char y = static_cast<char>(b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i]);
        if (x != y)
            return false;
    }
    return true;
}

// The ancestor of `item` at `depth` (the item itself when it stands there).
ui::TreeItem AncestorAtDepth(const ui::TreeControl& tree, ui::TreeItem item, int depth)
{
    // From depth 4 to depth 2 takes two steps to the parent. An item that stands above the wanted
    // depth has no such ancestor and gives an empty item.
    int at = GetItemDepth(&tree, item);
    while (item && at > depth)
    {
        item = tree.GetParentItem(item);
        --at;
    }
    return at == depth ? item : ui::TreeItem{};
}

// Whether the item's name part is exactly `name` (the item's kind).
bool HasName(const ui::TreeControl& tree, ui::TreeItem item, std::string_view name)
{
    const std::string text = tree.GetItemText(item);
    const auto part = NamePart(text);
    return part && *part == name;
}

// The property named by an item's name part (PropertyOfItemName); kNoProperty for
// any other name ("Last updated", "IP Address", ...).
uint32_t PropertyOfItem(const ui::TreeControl& tree, ui::TreeItem item)
{
    char name[kTextBuffer];
    // An item without a name part gives the same kNoProperty as one whose name is no property.
    if (!GetItemNameText(&tree, item, name, sizeof name))
        return kNoProperty;
    return PropertyOfItemName(name).value_or(kNoProperty);
}

// "Network: 5" gives 5. An item without a value gives 0, the same as a real number 0, so callers
// check the item's name first where the kind matters.
uint32_t ValueNumberOfItem(const ui::TreeControl& tree, ui::TreeItem item)
{
    char value[kTextBuffer];
    return GetItemValueText(&tree, item, value, sizeof value) ? LeadingDecimal(value) : 0;
}

// "a.b.c.d" with four numbers 0..255, and the ":port" of a device at another port
// than the settings' one, and nothing else: six octets, the port 0 where none is written.
bool ParseDottedAddress(const std::string& text, uint8_t* out)
{
    unsigned a, b, c, d;
    int length = 0;
    // %n stores how many characters were read and does not add to the count of 4. What follows the
    // fourth number goes to ReadBIPPort. At most three digits are taken per number, so a fourth
    // digit there is left over for the port reader.
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%n", &a, &b, &c, &d, &length) != 4)
        return false;
    if (a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    const std::optional<uint16_t> port =
        ReadBIPPort(std::string_view(text).substr(static_cast<size_t>(length)));
    if (!port)
        return false;
    // Nothing is written before all checks have passed, so a refused text leaves out unchanged.
    // The port follows with its high octet first: 47809 becomes 186 and 193.
    out[0] = static_cast<uint8_t>(a);
    out[1] = static_cast<uint8_t>(b);
    out[2] = static_cast<uint8_t>(c);
    out[3] = static_cast<uint8_t>(d);
    out[4] = static_cast<uint8_t>(*port >> 8);
    out[5] = static_cast<uint8_t>(*port);
    return true;
}

} // namespace

// The cleared record has the type ItemFyiNote, for which FindTreeItem and GetOwnerItem return
// nothing, so a type must be set before either is of use. useRPM starts at 1; TreeItemToObject
// replaces it for items from the device level down, while a record from a monitor row keeps it.
void BACnetTreeObject::Reset()
{
    valid = 0;
    std::memset(ipAddress, 0, sizeof ipAddress);
    std::memset(macAddress, 0, sizeof macAddress);
    std::memset(sadr, 0, sizeof sadr);
    sadrLength = 0;
    type = ItemFyiNote;
    networkType = NETWORK_ALL;
    network = 0;
    ip = nullptr;
    mac = nullptr;
    deviceInstance = 0;
    objectInstance = 0;
    objectType = 0;
    fyi = 0;
    property = 0;
    useRPM = 1;
    deviceItem = {};
    objectItem = {};
    networkItem = {};
    propertyItem = {};
}

bool BACnetTreeObject::CopyFrom(const BACnetTreeObject* source)
{
    // Null and the record itself count as success and change nothing.
    if (!source || source == this)
        return true;
    valid = source->valid;
    std::memcpy(ipAddress, source->ipAddress, sizeof ipAddress);
    std::memcpy(macAddress, source->macAddress, sizeof macAddress);
    std::memcpy(sadr, source->sadr, sizeof sadr);
    sadrLength = source->sadrLength;
    type = source->type;
    networkType = source->networkType;
    network = source->network;
    // The pointer is aimed at this record's own array. Copying the source's pointer would tie this
    // record to the source's memory and lifetime.
    ip = source->ip ? ipAddress : nullptr;
    mac = source->mac ? macAddress : nullptr;
    deviceInstance = source->deviceInstance;
    objectInstance = source->objectInstance;
    objectType = source->objectType;
    fyi = source->fyi;
    property = source->property;
    useRPM = source->useRPM;
    deviceItem = source->deviceItem;
    objectItem = source->objectItem;
    networkItem = source->networkItem;
    propertyItem = source->propertyItem;
    return true;
}

// Builds the text from the network type downwards and stops at the level of the record's type: a
// link root gets one line at most, a network adds its number, and only object types name an
// object. Note 9 reads "#009".
std::string BACnetTreeObject::ToString() const
{
    char line[256];
    if (type == ItemFyiNote)
    {
        std::snprintf(line, sizeof line, "FYI:\t#%03d\n", fyi);
        return line;
    }
    std::string text;
    switch (networkType)
    {
    case NETWORK_BACNET_IP:
        text += "Network Type:\tIP\n";
        break;
    case NETWORK_BACNET_ETHERNET:
        text += "Network Type:\tEthernet\n";
        break;
    case NETWORK_BACNET_MSTP:
        text += "Network Type:\tMSTP\n";
        break;
    default:
        break;
    }
    if (type == ItemLinkRoot)
        return text;
    std::snprintf(line, sizeof line, "Network:\t\t%d\n", network);
    text += line;
    if (type == ItemNetwork)
        return text;
    std::snprintf(line, sizeof line, "Device Address:\t%u\n", deviceInstance);
    text += line;
    if (type == ItemObject || type == ItemObjectProperty)
    {
        char name[100] = "";
        BACnetObjectTypeToString(objectType, name, sizeof name);
        std::snprintf(line, sizeof line, "Object:\t\t%s:%u\n", name, objectInstance);
        text += line;
    }
    char property_name[100] = "";
    // Testing the range before the cast keeps a proprietary number such as 65613 from being cut to
    // 77 and described by that property's name. Without a name the line is still written, with
    // nothing behind the colon.
    if (property > UINT16_MAX || BACnetPropertyIdentifierToString(static_cast<uint16_t>(property),
                                                                  property_name, sizeof property_name) <= 0)
        property_name[0] = '\0';
    text += "Property:\t\t" + std::string(property_name) + "\n";
    return text;
}

// The owner of a property is the device or object it hangs under. The handles come from
// TreeItemToObject or FindTreeItem, so after MonitorRowToObject alone the result is empty.
ui::TreeItem BACnetTreeObject::GetOwnerItem() const
{
    switch (type)
    {
    case ItemNetwork:
        return networkItem;
    case ItemDevice:
    case ItemDeviceProperty:
        return deviceItem;
    case ItemObject:
    case ItemObjectProperty:
        return objectItem;
    default:
        return {};
    }
}

// Depth decides the kind: 0 link root, 1 network, 2 device, 3 object or device property, 4 object
// property. A null or invalid item leaves the record as it was. Later failures return false with
// the upper levels filled in and valid already 1, so callers must go by the result.
bool BACnetTreeObject::TreeItemToObject(const ui::TreeControl* tree, ui::TreeItem item)
{
    if (!tree || !item || !tree->IsValid(item))
        return false;
    Reset();
    valid = 1;
    const std::string text = tree->GetItemText(item);
    // Notes are recognised before the depth is looked at, because they hang under networks as well
    // as devices and would otherwise be taken for a level of the tree.
    if (text.rfind("FYI #", 0) == 0)
    {
        fyi = static_cast<uint16_t>(FyiNumber(text).value_or(0));
        type = ItemFyiNote;
        return true;
    }

    const int depth = GetItemDepth(tree, item);
    const ui::TreeItem root = AncestorAtDepth(*tree, item, 0);
    const std::string rootText = tree->GetItemText(root);
    // A root with another name is no failure; networkType then stays NETWORK_ALL.
    if (EqualNoCase(rootText, kRootNameIP))
        networkType = NETWORK_BACNET_IP;
    else if (EqualNoCase(rootText, kRootNameEthernet))
        networkType = NETWORK_BACNET_ETHERNET;
    else if (EqualNoCase(rootText, kRootNameMSTP))
        networkType = NETWORK_BACNET_MSTP;
    if (depth == 0)
    {
        type = ItemLinkRoot;
        return true;
    }

    // Network and device are found by their place and kind: a value text that
    // happens to contain "Network:" or "device:" is never taken for one.
    const ui::TreeItem networkAt = AncestorAtDepth(*tree, item, 1);
    if (!HasName(*tree, networkAt, "Network"))
        return false;
    networkItem = networkAt;
    network = static_cast<uint16_t>(ValueNumberOfItem(*tree, networkItem));
    if (depth == 1)
    {
        type = ItemNetwork;
        return true;
    }

    char deviceName[100] = "";
    // The name comes from the table that AddObjectItem uses to write the item, so both sides agree
    // on it.
    BACnetObjectTypeToString(kDeviceObjectType, deviceName, sizeof deviceName);
    const ui::TreeItem deviceAt = AncestorAtDepth(*tree, item, 2);
    if (!HasName(*tree, deviceAt, deviceName))
        return false;
    deviceItem = deviceAt;
    ReadDeviceAddress(tree, deviceItem);
    deviceInstance = ValueNumberOfItem(*tree, deviceItem);
    // The device counts as its own object, so that a property directly below it belongs to the
    // device object. For deeper items the object's own values replace these.
    objectInstance = deviceInstance;
    objectType = kDeviceObjectType;
    // Needs the global option on and no note 9 under the device, so a single device can be
    // excluded while the option stays on.
    useRPM = theSettings.bEnableReadPropertyMultipleGlobal && !FindChildFyiNote(*tree, deviceItem, 9) ? 1 : 0;
    if (depth == 2)
    {
        type = ItemDevice;
        return true;
    }

    // Objects and device properties share depth 3 and are told apart by their children:
    // AddObjectItem gives an object its property lines at once, while a property line has none.
    if (depth == 3 && !tree->ItemHasChildren(item))
    {
        propertyItem = item;
        type = ItemDeviceProperty;
        property = PropertyOfItem(*tree, item);
        return true;
    }

    // Reached by an item at depth 3 that has children and by everything deeper.
    objectItem = AncestorAtDepth(*tree, item, 3);
    objectInstance = ValueNumberOfItem(*tree, objectItem);
    char typeName[kTextBuffer];
    objectType = GetItemNameText(tree, objectItem, typeName, sizeof typeName)
                     ? BACnetObjectTypeFromString(typeName)
                     : 0;
    if (depth == 3)
    {
        type = ItemObject;
        return true;
    }
    if (depth == 4)
    {
        propertyItem = item;
        type = ItemObjectProperty;
        property = PropertyOfItem(*tree, item);
        return true;
    }
    // Items below depth 4 describe no object or property of their own.
    return false;
}

// The arrays are cleared first so that no octets of a previous device remain. Whether an address
// was found is told by ip and mac being set, not by the array contents.
void BACnetTreeObject::ReadDeviceAddress(const ui::TreeControl* tree, ui::TreeItem device)
{
    std::memset(ipAddress, 0, sizeof ipAddress);
    std::memset(macAddress, 0, sizeof macAddress);
    std::memset(sadr, 0, sizeof sadr);
    ip = ReadIPAddressItem(tree, device, ipAddress) ? ipAddress : nullptr;
    mac = ReadMACAddressItem(tree, device, macAddress, kAddressSize) > 0 ? macAddress : nullptr;
    sadrLength = static_cast<uint16_t>(ReadSADRItems(tree, device, sadr));
}

bool BACnetTreeObject::MonitorRowToObject(const ui::ListControl* list, int row)
{
    if (!list || row < 0)
        return false;
    Reset();
    valid = 1;
    std::string cells[7];
    for (int i = 0; i < 7; ++i)
    {
        // Cells 0 to 6 hold link, MAC, IP address, network, device, object type and object
        // instance. An empty cell refuses the row, with the record already reset and valid at 1.
        cells[i] = list->GetItemText(row, i);
        if (cells[i].empty())
            return false;
    }
    type = ItemObject;
    property = 0;
    fyi = 0;
    network = static_cast<uint16_t>(LeadingDecimal(cells[3].c_str()));
    deviceInstance = LeadingDecimal(cells[4].c_str());
    objectInstance = LeadingDecimal(cells[6].c_str());
    objectType = BACnetObjectTypeFromString(cells[5].c_str());
    if (cells[0] == kRootNameIP)
        networkType = NETWORK_BACNET_IP;
    else if (cells[0] == kRootNameMSTP)
        networkType = NETWORK_BACNET_MSTP;
    else if (cells[0] == kRootNameEthernet)
        networkType = NETWORK_BACNET_ETHERNET;
    // An address that cannot be read leaves ip null; the row is still accepted.
    if (ParseDottedAddress(cells[2], ipAddress))
        ip = ipAddress;
    unsigned m[6];
    // The form with six octets is tried first, because the single-octet pattern would also match
    // its start. Octets go into m first, so an incomplete match does not touch macAddress.
    if (std::sscanf(cells[1].c_str(), "%02X:%02X:%02X:%02X:%02X:%02X", &m[0], &m[1], &m[2], &m[3], &m[4],
                    &m[5]) == 6)
    {
        for (int i = 0; i < 6; ++i)
            macAddress[i] = static_cast<uint8_t>(m[i]);
        mac = macAddress;
    }
    else if (std::sscanf(cells[1].c_str(), "%02X", &m[0]) == 1)
    {
        macAddress[0] = static_cast<uint8_t>(m[0]);
        mac = macAddress;
    }
    return true;
}

// Walks down by name and number and stores the handle of each level it reaches, stopping at the
// level of type or at the first one missing. Handles below that point are not renewed, so use the
// returned item to judge success.
ui::TreeItem BACnetTreeObject::FindTreeItem(const ui::TreeControl* tree)
{
    if (!tree || type == ItemFyiNote)
        return {};
    valid = 1;
    ui::TreeItem root;
    const char* rootName = networkType == NETWORK_BACNET_IP         ? kRootNameIP
                           : networkType == NETWORK_BACNET_ETHERNET ? kRootNameEthernet
                           : networkType == NETWORK_BACNET_MSTP     ? kRootNameMSTP
                                                                    : nullptr;
    // Without a known link type the search starts at the tree's root item.
    root = rootName ? FindChildByText(*tree, {}, rootName) : tree->GetRootItem();
    if (!root || type == ItemLinkRoot)
        return root;

    networkItem = FindChildByNumber(*tree, root, "Network", network);
    if (!networkItem || type == ItemNetwork)
        return networkItem;

    char deviceName[100] = "";
    BACnetObjectTypeToString(kDeviceObjectType, deviceName, sizeof deviceName);
    deviceItem = FindChildByNumber(*tree, networkItem, deviceName, deviceInstance);
    if (!deviceItem || type == ItemDevice)
        return deviceItem;

    // A monitor row carries no source address, so it is taken from the device item found here.
    sadrLength = static_cast<uint16_t>(ReadSADRItems(tree, deviceItem, sadr));

    // The item's name as the tree makes it: "property_<n>" for an identifier without a name.
    const bool named = property != kNoProperty;
    const std::string propertyName = named ? PropertyItemName(property) : std::string();
    // Device properties hang directly under the device, so this search must come before the object
    // level.
    if (type == ItemDeviceProperty && named)
    {
        propertyItem = FindChildByName(*tree, deviceItem, propertyName);
        return propertyItem;
    }

    char typeName[100] = "";
    BACnetObjectTypeToString(objectType, typeName, sizeof typeName);
    objectItem = FindChildByNumber(*tree, deviceItem, typeName, objectInstance);
    if (!objectItem || type == ItemObject)
        return objectItem;

    if (type == ItemObjectProperty && named)
    {
        propertyItem = FindChildByName(*tree, objectItem, propertyName);
        return propertyItem;
    }
    // A property record with kNoProperty, such as one made from "Last updated", has no name to
    // search by and finds no item.
    return {};
}
