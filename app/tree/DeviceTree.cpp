// The device tree of the main window: data-link roots, networks, devices, objects
// and properties, found again by their keys and written from received values.
#include "app/tree/DeviceTree.h"

#include "app/QuarrowDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/ReplyTexts.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetEnumTables.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "datalink/NetworkTypes.h"
#include "settings/DebugLog.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

// Turns received BACnet values into items of the tree and maps property names and numbers both
// ways. AddObjectItem makes the path from link root and network to a device or object, and
// UpdatePropertyItem writes one value as a "name: value" child; the two call each other, because
// an object list creates objects and a new object gets its identifier written as a property. Items
// are searched for before they are inserted, so a repeated answer refreshes what is there.
// Insertion goes through InsertTreeItem, where m_bAllowInsert can stop it, so callers have to
// expect an empty item.
enum : uint32_t
{
    kPropertyObjectIdentifier = 75,
    kPropertyObjectName = 77,
    kPropertyServicesSupported = 97,
};
// Zero-based position in the bit string: a string needs at least 15 bits to contain it.
constexpr uint16_t kBitReadPropertyMultiple = 14;
constexpr uint8_t kDataTypeObjectIdentifier = 12;

const char* const kUnknownObjectText =
    "Error:UNKNOWN_OBJECT - An Object_Identifier has been specified for an object that does not exist in the "
    "object database of the addressed BACnet device.";

// While this is null, LastUpdatedNow takes the time from std::time.
std::time_t (*g_lastUpdatedClock)() = nullptr;

// Joins two upper-case digits per octet with hyphens: 10 and 255 give "0A-FF". A count of 0 gives
// an empty text. The caller must provide at least count readable octets.
std::string HexOctets(const uint8_t* octets, int count)
{
    std::string text;
    char hex[4];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(hex, sizeof hex, "%02X", octets[i]);
        if (i > 0)
            text += '-';
        text += hex;
    }
    return text;
}

} // namespace

std::string PropertyItemName(uint32_t property)
{
    char name[100];
    // The range test has to precede the cast to 16 bits: 65613 would otherwise be cut to 77 and
    // shown under the name of that standard property.
    if (property <= UINT16_MAX &&
        BACnetPropertyIdentifierToString(static_cast<uint16_t>(property), name, sizeof name) > 0)
        return name;
    return "property_" + std::to_string(property);
}

std::optional<uint32_t> PropertyOfItemName(std::string_view name)
{
    static constexpr std::string_view kNumbered = "property_";
    // Seven digits are enough for the largest identifier, 4194303, and cannot overflow 32 bits.
    if (name.starts_with(kNumbered) && name.size() > kNumbered.size() && name.size() - kNumbered.size() <= 7)
    {
        uint32_t number = 0;
        const char* end = name.data() + name.size();
        const auto [at, ec] = std::from_chars(name.data() + kNumbered.size(), end, number);
        // from_chars stops at the first character that is no digit, so at == end demands digits to
        // the very end: "property_12a" stops at the "a" and is refused.
        if (ec == std::errc() && at == end && number <= kMaxPropertyIdentifier)
            return number;
        return std::nullopt;
    }
    const auto row = BACnetPropertyIdentifierNames.FindExactName(std::string(name).c_str());
    if (row == nullptr)
        return std::nullopt;
    return row->value;
}

std::string AccessErrorText(uint32_t errorClass, uint32_t errorCode)
{
    char className[100] = "";
    char codeName[100] = "";
    // Class and code fall back to their numbers independently, so a named class may stand beside a
    // bare number for the code.
    if (BACnetErrorClassToString(errorClass, className, sizeof className) <= 0)
        std::snprintf(className, sizeof className, "%u", errorClass);
    if (BACnetErrorCodeToString(errorCode, codeName, sizeof codeName) <= 0)
        std::snprintf(codeName, sizeof codeName, "%u", errorCode);
    return std::string("Error (") + className + ", " + codeName + ")";
}

std::string LastUpdatedText(std::time_t when)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    // A time that cannot be converted gives an empty text. The range tests guard the indexing of
    // kDays and kMonths.
    if (!localtime_r(&when, &t) || t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d", kDays[t.tm_wday], kMonths[t.tm_mon],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return text;
}

void SetLastUpdatedClock(std::time_t (*clock)())
{
    g_lastUpdatedClock = clock;
}

std::time_t LastUpdatedNow()
{
    return g_lastUpdatedClock ? g_lastUpdatedClock() : std::time(nullptr);
}

std::string CutItemText(std::string text, size_t max)
{
    if (text.size() <= max)
        return text;
    static constexpr std::string_view kCutMark = "...";
    // With the default limit of 999 the cut starts at 996, which leaves room for the three dots.
    // If a two-octet character occupies 995 and 996, the loop moves the cut back to 995 and the
    // result has 998 octets.
    size_t cut = max > kCutMark.size() ? max - kCutMark.size() : 0;
    // Back up over continuation octets so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    text += kCutMark;
    return text;
}

int CQuarrowDlg::GetNetworkTypeName(char* buffer, int size, int networkType)
{
    const char* name = networkType == NETWORK_BACNET_IP         ? kRootNameIP
                       : networkType == NETWORK_BACNET_ETHERNET ? kRootNameEthernet
                       : networkType == NETWORK_BACNET_MSTP     ? kRootNameMSTP
                                                                : nullptr;
    if (!name || !buffer || size <= 0)
        return -1;
    const int written = std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
    // snprintf returns the length the whole name needs, so a result of size or more means the name
    // did not fit; that is reported as -1, like an unknown type.
    return written < size ? written : -1;
}

ui::TreeItem CQuarrowDlg::InsertTreeItem(const std::string& text, ui::TreeItem parent)
{
    // While insertion is off, callers get an empty item. Items that already exist can still be
    // updated, because changing a text does not pass through here.
    if (!m_bAllowInsert)
        return {};
    return InsertIndexedItem(*m_tree, text, parent);
}

ui::TreeItem CQuarrowDlg::FindOrInsertChild(ui::TreeItem parent, const std::string& text)
{
    if (IsStaleParent(*m_tree, parent))
        return {};
    if (const ui::TreeItem found = FindChildLike(*m_tree, parent, text))
        return found;
    return InsertTreeItem(text, parent);
}

ui::TreeItem CQuarrowDlg::UpdateChildItem(ui::TreeItem parent, const std::string& name,
                                          const std::string& value)
{
    if (!parent || name.empty() || !m_tree->ItemHasChildren(parent))
        return {};
    // A property keeps one item, found by its name: "units" never finds "output_units".
    const ui::TreeItem child = FindChildByName(*m_tree, parent, name);
    if (!child)
        return {};
    SetIndexedItemText(*m_tree, child, name + ": " + value);
    return child;
}

ui::TreeItem CQuarrowDlg::SetPropertyItem(ui::TreeItem parent, const std::string& name,
                                          const std::string& value)
{
    // The search by name alone comes first: when "units: 5" becomes "units: 7", the line is
    // rewritten. A search for the new text alone would miss the old line and add a second one.
    if (const ui::TreeItem item = UpdateChildItem(parent, name, value))
        return item;
    return FindOrInsertChild(parent, name + ": " + value);
}

void CQuarrowDlg::UpdateLastUpdated(ui::TreeItem item)
{
    if (item)
        SetPropertyItem(item, kLastUpdatedName, LastUpdatedText(LastUpdatedNow()));
}

ui::TreeItem CQuarrowDlg::GetNetworkItem(int networkType, uint16_t network)
{
    char name[32];
    if (GetNetworkTypeName(name, sizeof name, networkType) < 0)
        return {};
    // The empty parent stands for the top level. A link's root is created when its first network
    // is needed.
    ui::TreeItem root = FindChildByText(*m_tree, {}, name);
    if (!root)
        root = InsertTreeItem(name, {});
    if (!root)
        return {};
    char text[100];
    // Network 5 reads "Network: 5", network 0 "Network: 0 - Local area network". BACnetTreeObject
    // recognises the item by the word before the colon and reads the number after it, so both
    // forms must keep that start.
    std::snprintf(text, sizeof text, network != 0 ? "Network: %d" : "Network: %d - Local area network",
                  network);
    const ui::TreeItem item = FindOrInsertChild(root, text);
    if (item && network == 0)
        theFYIMessages.AddFYITreeItem(m_tree, item, kFyiLocalNetwork);
    return item;
}

// With a parent, the object goes under that device; without one, it goes under its network item,
// which is created if needed. An existing item is reused and its lines are refreshed. The result
// is empty for a stale parent, for an object type without a name, or when a missing item may not
// be inserted.
ui::TreeItem CQuarrowDlg::AddObjectItem(ui::TreeItem parent, uint16_t objectType, uint32_t instance,
                                        uint16_t network, int networkType, const uint8_t* ip,
                                        const uint8_t* mac, const CBACnetAPINPDU* npdu, uint16_t ipPort)
{
    // A device object in a device's own object list gets no item of its own.
    if (objectType == kDeviceObjectType && parent)
        return {};
    if (IsStaleParent(*m_tree, parent))
        return {};
    if (!parent)
        parent = GetNetworkItem(networkType, network);
    if (!parent)
        return {};
    char typeName[100];
    if (BACnetObjectTypeToString(objectType, typeName, sizeof typeName) <= 0)
        return {};
    // The trailing blank ends the number, so the key of device 1 never finds "device: 12 ".
    const std::string text = std::string(typeName) + ": " + std::to_string(instance) + " ";
    const ui::TreeItem item = FindOrInsertChild(parent, text);
    if (!item)
        return {};

    SetPropertyItem(item, "object_type", typeName);
    BACnetPropertyIdentifier identifier(kPropertyObjectIdentifier);
    BACnetAbstractSyntaxType value(new BACnetPrimitiveObjectIdentifier(objectType, instance),
                                   kDataTypeObjectIdentifier);
    // Sending the identifier through UpdatePropertyItem gives it the same wording as one received
    // in an answer. It is not an object list, so the call does not come back here.
    UpdatePropertyItem(item, &identifier, &value, network, networkType, ip, mac);
    UpdateLastUpdated(item);

    if (objectType == kDeviceObjectType)
    {
        // The address lines are written for device items only; BACnetTreeObject later gets a
        // device's address from the tree, not from the network.
        if (ip)
            SetPropertyItem(item, "IP Address", BIPAddressText(ip, ipPort));
        if (mac)
        {
            // For IP and Ethernet, mac must point to six octets; for other links only the first is
            // read, so MS/TP station 12 shows as "0C".
            const bool sixOctets = networkType == NETWORK_BACNET_IP || networkType == NETWORK_BACNET_ETHERNET;
            SetPropertyItem(item, "MAC (hex)", HexOctets(mac, sixOctets ? 6 : 1));
        }
        if (npdu && npdu->source_address_length >= 1)
        {
            // A length above kMaxSourceAddress is limited so that HexOctets stays inside
            // source_address. The SADR_Length line shows the limited number, in agreement with the
            // octets below it.
            const int length = std::min<int>(npdu->source_address_length, CBACnetAPINPDU::kMaxSourceAddress);
            SetPropertyItem(item, "SADR_Length", std::to_string(length));
            SetPropertyItem(item, "SADR (hex)", HexOctets(npdu->source_address, length));
        }
    }
    return item;
}

// An empty result does not mean that the tree is unchanged: an object list adds items and still
// returns none, and a value without a text has already renewed the parent's time.
ui::TreeItem CQuarrowDlg::UpdatePropertyItem(ui::TreeItem parent, BACnetPropertyIdentifier* property,
                                             BACnetAbstractSyntaxType* value, uint16_t network,
                                             int networkType, const uint8_t* ip, const uint8_t* mac)
{
    if (!property || !value || !value->IsValueValid())
        return {};
    // The whole identifier: proprietary ones reach 4194303, so no part of it may
    // be taken for a standard property's number.
    const uint32_t id = property->value;
    if (id == kPropertyAll)
    {
        ShowError(kUnknownObjectText, kUnknownObjectText);
        return {};
    }
    // A value without an item to go under (an answer that matched no request, or
    // whose item was deleted meanwhile) is not placed anywhere else in the tree.
    if (!parent || !m_tree->IsValid(parent))
    {
        WriteDebugLog("FYI. Unsolicited answer, property_identifier=[%d] is not placed in the tree",
                      static_cast<int>(id));
        return {};
    }
    switch (id)
    {
    case kPropertyObjectList:
        // The device is passed as parent, so AddObjectItem skips the device's own entry in the
        // list. The list itself gets no line.
        for (uint16_t i = 0; i < value->GetCount(); ++i)
        {
            if (const BACnetPrimitiveObjectIdentifier* object = value->GetPrimitiveObjectIdentifier(i))
                AddObjectItem(parent, static_cast<uint16_t>(object->objectType), object->instance, network,
                              networkType, ip, mac, nullptr);
            // Keeps the window painted through long lists; the operator may
            // delete the device meanwhile, which ends the list here.
            PumpMessages(true);
            if (!m_tree->IsValid(parent))
                return {};
        }
        return {};
    case kPropertyObjectName:
        // The name goes into the parent's own text and, after the break, also into a property line
        // below it.
        AppendObjectName(parent, value);
        break;
    case kPropertyServicesSupported:
        // A string of exactly 14 bits ends at bit 13, so it counts as an answer without the
        // service and the note is added. A shorter string leaves the note as it is.
        if (const BACnetPrimitiveBitSTRING* bits = value->GetPrimitiveBitSTRING(0);
            bits && bits->count >= kBitReadPropertyMultiple)
        {
            const bool readMultiple =
                bits->count > kBitReadPropertyMultiple && bits->bits[kBitReadPropertyMultiple];
            if (readMultiple)
                theFYIMessages.RemoveFYITreeItem(m_tree, parent, kFyiNoReadPropertyMultiple, 0);
            else
                theFYIMessages.AddFYITreeItem(m_tree, parent, kFyiNoReadPropertyMultiple);
        }
        break;
    default:
        break;
    }
    UpdateLastUpdated(parent);
    std::string text;
    if (!PropertyValueText(value, id, text))
        return {};
    const ui::TreeItem item = SetPropertyItem(parent, PropertyItemName(id), text);
    // Has to follow SetPropertyItem, which yields the item the value is remembered for.
    m_valueProposals.Remember(*m_tree, item, *value);
    return item;
}

void CQuarrowDlg::AppendObjectName(ui::TreeItem item, BACnetAbstractSyntaxType* value)
{
    if (!item || !value)
        return;
    char name[1024];
    if (value->ToEnumeratedString(name, sizeof name, kPropertyObjectName) <= 0)
        return;
    std::string text;
    if (!m_tree->GetItemText(item, text))
        return;
    const std::string suffix = " (" + std::string(name) + ")";
    // The parentheses belong to the search text, so the name "Fan" is not mistaken for the one in
    // " (Fan 2)". Receiving the same name again leaves the text alone. The suffix goes behind the
    // number, so "device: 12 " still reads as 12 once it is named.
    const size_t at = text.find(suffix);
    if (at != std::string::npos && at > 0)
        return;
    SetIndexedItemText(*m_tree, item, text + suffix);
}
