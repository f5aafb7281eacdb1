// The tree item descriptor: every item kind and depth parsed from a tree, monitor
// rows, finding the item a record describes, the description, and the text helpers.
#include "AppTestSupport.h"

#include "app/tree/TreeObject.h"
#include "app/tree/TreeText.h"
#include "datalink/NetworkTypes.h"
#include "platform/ui/ListControl.h"

#include <array>

using apptest::MainWindowTest;

namespace
{

// Loads one text tree into the main window and checks what BACnetTreeObject makes of its items,
// then runs the record back through FindTreeItem to reach the same item from its keys alone.
// Leading tabs give an item's depth, and the expected records in the case table depend on this
// text, so the two must change together. Monitor rows take a separate path: a list built in a bare
// dialog goes through MonitorRowToObject. The read-property-multiple option lives in the shared
// theSettings, so the tests that check that flag set the option themselves before parsing. The
// text and hex helpers are tested directly, at their limits.
const char* const kTree = "BACnet IP\n"
                          "\tNetwork: 0 - Local area network\n"
                          "\t\tFYI #007 - Local area network\n"
                          "\t\tdevice: 1001  (Plant)\n"
                          "\t\t\tobject_type: device\n"
                          "\t\t\tobject_name: Network: 5 device: 77\n"
                          "\t\t\tIP Address: 127.0.0.2\n"
                          "\t\t\tMAC (hex): 00-11-22-33-A4-5B\n"
                          "\t\t\tvendor_identifier: 260\n"
                          "\t\t\tFYI #009 - This device does not support read property multiple.\n"
                          "\t\t\tanalog_input: 3  (AI-3)\n"
                          "\t\t\t\tobject_type: analog_input\n"
                          "\t\t\t\tpresent_value: 21.5\n"
                          "\t\t\t\t\tdeep: 1\n"
                          "\t\t\t\tproperty_4194303: 7\n"
                          "\t\t\t\tproperty_4194304: 7\n"
                          "\t\t\t\tproperty_12x: 7\n"
                          "\t\tdevice: 12\n"
                          "\t\t\tSADR_Length: 2\n"
                          "\t\t\tSADR (hex): 0A-3F\n"
                          "\t\t\ttrend_log_multiple: 4\n"
                          "\t\t\t\tlog_enable: TRUE\n"
                          "\t\tdevice: 13\n"
                          "\t\t\tSADR_Length: 7\n"
                          "\t\t\tSADR (hex): 01-02-03-04-05-06-07\n"
                          "\t\tdevice: 14\n"
                          "\t\t\tSADR_Length: 2\n"
                          "\t\t\tSADR (hex): 01\n"
                          "bacnet mstp\n"
                          "\tNetwork: 3\n"
                          "\t\tdevice: 5\n"
                          "\t\t\tMAC (hex): 21\n"
                          "\t\t\tLast updated: Fri Dec 18 09:05:03 2009\n"
                          "Other root\n"
                          "\tNetwork: 9\n"
                          "\t\tnotes: device: 7\n"
                          "\t\t\tx: 1\n";

// One item of kTree and the whole record expected from it. The fields are filled by position in
// the table, so a new field or a changed order shifts the values in each row.
struct ItemCase
{
    const char* name;
    // Item texts from the root down to the item itself, so the depth is one less than the count:
    // six texts make the item at depth 5.
    std::vector<std::string> path;
    // A false result does not end the checks. The other fields then hold what is expected to be
    // filled before the parse gave up, such as device 1001 and object 3 for the item at depth 5.
    bool result;
    int type;
    // Here 0 is expected under "BACnet IP" and 3 under "bacnet mstp"; 2 is expected for a root
    // that names no known link, and for notes, which take no link from their root.
    int networkType;
    uint16_t network;
    uint32_t device;
    uint16_t objectType;
    uint32_t objectInstance;
    // 0 when the item is not a property at all, kNoProperty when it stands in a property's place
    // but its text names none, as "IP Address" does.
    uint32_t property;
    uint16_t fyi;
    int ipOctets;  // 0: no ip
    int macOctets; // octets read from "MAC (hex)"; 0: no mac
    // 0 also when the tree has an address that cannot be used: a length of 7, or a length of 2
    // followed by a single octet.
    int sadrLength;
    // 0 for device 1001 and what lies under it, because that device carries the FYI #009 note. The
    // note's own record still expects 1.
    int useRPM;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in its
// messages instead of the struct's raw bytes, so it has to stay in the same namespace as ItemCase.
void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.name;
}

// Must stay above kItemCases, which copies it during static initialization; objects in one source
// file are initialized in the order of their definitions. The text has to match the network line
// in kTree exactly, description included.
const std::string kNet0 = "Network: 0 - Local area network";

// Some rows guard against a plausible misreading. The object_name value contains "Network: 5
// device: 77", yet network stays 0 and device 1001; the expected property 77 is the identifier of
// object_name, not the number in that value. "trend_log_multiple: 4" must give type 27 and not
// stop at the shorter trend_log. 4194303 is the largest number 22 bits hold, so property_4194303
// is read whole while property_4194304 gives kNoProperty.
const ItemCase kItemCases[] = {
    {"LinkRoot", {"BACnet IP"}, true, ItemLinkRoot, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {"Network", {"BACnet IP", kNet0}, true, ItemNetwork, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {"NoteUnderNetwork",
     {"BACnet IP", kNet0, "FYI #007 - Local area network"},
     true,
     ItemFyiNote,
     2,
     0,
     0,
     0,
     0,
     0,
     7,
     0,
     0,
     0,
     1},
    {"DeviceWithNameAndNoRPMNote",
     {"BACnet IP", kNet0, "device: 1001  (Plant)"},
     true,
     ItemDevice,
     0,
     0,
     1001,
     8,
     1001,
     0,
     0,
     4,
     6,
     0,
     0},
    {"DeviceProperty",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "vendor_identifier: 260"},
     true,
     ItemDeviceProperty,
     0,
     0,
     1001,
     8,
     1001,
     120,
     0,
     4,
     6,
     0,
     0},
    {"DevicePropertyWhoseValueLooksLikeKeys",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "object_name: Network: 5 device: 77"},
     true,
     ItemDeviceProperty,
     0,
     0,
     1001,
     8,
     1001,
     77,
     0,
     4,
     6,
     0,
     0},
    {"ObjectWithName",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "analog_input: 3  (AI-3)"},
     true,
     ItemObject,
     0,
     0,
     1001,
     0,
     3,
     0,
     0,
     4,
     6,
     0,
     0},
    {"ObjectProperty",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "analog_input: 3  (AI-3)", "present_value: 21.5"},
     true,
     ItemObjectProperty,
     0,
     0,
     1001,
     0,
     3,
     85,
     0,
     4,
     6,
     0,
     0},
    {"DepthFiveFails",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "analog_input: 3  (AI-3)", "present_value: 21.5",
      "deep: 1"},
     false,
     ItemFyiNote,
     0,
     0,
     1001,
     0,
     3,
     0,
     0,
     4,
     6,
     0,
     0},
    {"NoteUnderDevice",
     {"BACnet IP", kNet0, "device: 1001  (Plant)",
      "FYI #009 - This device does not support read property multiple."},
     true,
     ItemFyiNote,
     2,
     0,
     0,
     0,
     0,
     0,
     9,
     0,
     0,
     0,
     1},
    {"RoutedDeviceLongerTypeNameWins",
     {"BACnet IP", kNet0, "device: 12", "trend_log_multiple: 4", "log_enable: TRUE"},
     true,
     ItemObjectProperty,
     0,
     0,
     12,
     27,
     4,
     133,
     0,
     0,
     0,
     2,
     1},
    {"SadrLengthSevenReadsNone",
     {"BACnet IP", kNet0, "device: 13"},
     true,
     ItemDevice,
     0,
     0,
     13,
     8,
     13,
     0,
     0,
     0,
     0,
     0,
     1},
    {"SadrShorterThanItsLengthReadsNone",
     {"BACnet IP", kNet0, "device: 14"},
     true,
     ItemDevice,
     0,
     0,
     14,
     8,
     14,
     0,
     0,
     0,
     0,
     0,
     1},
    {"SmallLetterRootIsMSTP",
     {"bacnet mstp", "Network: 3", "device: 5"},
     true,
     ItemDevice,
     3,
     3,
     5,
     8,
     5,
     0,
     0,
     0,
     1,
     0,
     1},
    // An item that names no property is never read as some property.
    {"PropertyWithoutIdentifier",
     {"bacnet mstp", "Network: 3", "device: 5", "Last updated: Fri Dec 18 09:05:03 2009"},
     true,
     ItemDeviceProperty,
     3,
     3,
     5,
     8,
     5,
     kNoProperty,
     0,
     0,
     1,
     0,
     1},
    {"AddressItemNamesNoProperty",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "IP Address: 127.0.0.2"},
     true,
     ItemDeviceProperty,
     0,
     0,
     1001,
     8,
     1001,
     kNoProperty,
     0,
     4,
     6,
     0,
     0},
    // The tree's name of an identifier without one is read back whole, up to 22 bits.
    {"NumberedPropertyWhole",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "analog_input: 3  (AI-3)", "property_4194303: 7"},
     true,
     ItemObjectProperty,
     0,
     0,
     1001,
     0,
     3,
     4194303,
     0,
     4,
     6,
     0,
     0},
    {"NumberedPropertyAbove22Bits",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "analog_input: 3  (AI-3)", "property_4194304: 7"},
     true,
     ItemObjectProperty,
     0,
     0,
     1001,
     0,
     3,
     kNoProperty,
     0,
     4,
     6,
     0,
     0},
    {"NumberedPropertyNotANumber",
     {"BACnet IP", kNet0, "device: 1001  (Plant)", "analog_input: 3  (AI-3)", "property_12x: 7"},
     true,
     ItemObjectProperty,
     0,
     0,
     1001,
     0,
     3,
     kNoProperty,
     0,
     4,
     6,
     0,
     0},
    {"UnknownRoot", {"Other root", "Network: 9"}, true, ItemNetwork, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    // Depth 2 under a network, but not a device item: no ancestor is taken for one by its text.
    {"NotADeviceByKind",
     {"Other root", "Network: 9", "notes: device: 7", "x: 1"},
     false,
     ItemFyiNote,
     2,
     9,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     1},
};

class TreeItemToObjectTest : public MainWindowTest, public ::testing::WithParamInterface<ItemCase>
{
};

TEST_P(TreeItemToObjectTest, FillsTheRecordByPlaceAndText)
{
    // With the option off the flag would be 0 for each item, and the effect of the FYI #009 note
    // could not be told apart from it.
    theSettings.bEnableReadPropertyMultipleGlobal = 1;
    Load(kTree);
    const ItemCase& c = GetParam();
    const ui::TreeItem item = Item(c.path);
    // A path that no longer matches kTree stops here, rather than showing up as a wrong record
    // below.
    ASSERT_TRUE(item);
    BACnetTreeObject o;
    EXPECT_EQ(o.TreeItemToObject(&Tree(), item), c.result);
    // Holds for the failing cases too: a parse that returns false still leaves a record that
    // counts as valid, unlike one that was never filled.
    EXPECT_TRUE(o.IsValid());
    EXPECT_EQ(o.type, c.type);
    EXPECT_EQ(o.networkType, c.networkType);
    EXPECT_EQ(o.network, c.network);
    EXPECT_EQ(o.deviceInstance, c.device);
    EXPECT_EQ(o.objectType, c.objectType);
    EXPECT_EQ(o.objectInstance, c.objectInstance);
    EXPECT_EQ(o.property, c.property);
    EXPECT_EQ(o.fyi, c.fyi);
    // A null pointer is how the record says that it has no address, so presence is compared first
    // and the octets are read only behind the check.
    EXPECT_EQ(o.ip != nullptr, c.ipOctets != 0);
    if (o.ip)
    {
        EXPECT_EQ(std::vector<uint8_t>(o.ip, o.ip + 4), (std::vector<uint8_t>{127, 0, 0, 2}));
    }
    // Only presence is compared here. The record's octets are checked below for the two lengths
    // that the table uses, 6 and 1.
    EXPECT_EQ(o.mac != nullptr, c.macOctets != 0);
    if (c.macOctets == 6)
    {
        EXPECT_EQ(std::vector<uint8_t>(o.mac, o.mac + 6),
                  (std::vector<uint8_t>{0, 0x11, 0x22, 0x33, 0xA4, 0x5B}));
    }
    if (c.macOctets == 1)
    {
        EXPECT_EQ(o.mac[0], 0x21);
    }
    EXPECT_EQ(o.sadrLength, c.sadrLength);
    if (c.sadrLength == 2)
    {
        EXPECT_EQ(std::vector<uint8_t>(o.sadr, o.sadr + 2), (std::vector<uint8_t>{0x0A, 0x3F}));
    }
    EXPECT_EQ(o.useRPM, c.useRPM);
}

// The case's name becomes the end of the test's name, so names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Items, TreeItemToObjectTest, ::testing::ValuesIn(kItemCases),
                         [](const ::testing::TestParamInfo<ItemCase>& info)
                         { return std::string(info.param.name); });

TEST_F(MainWindowTest, ReadPropertyMultipleIsOffForEveryItemWhileTheOptionIsOff)
{
    // Device 12 has no FYI #009 note and gets 1 in the table above, so the 0 expected here can
    // come only from the option.
    theSettings.bEnableReadPropertyMultipleGlobal = 0;
    Load(kTree);
    BACnetTreeObject o;
    for (const std::vector<std::string>& path :
         {std::vector<std::string>{"BACnet IP", kNet0, "device: 12"},
          std::vector<std::string>{"BACnet IP", kNet0, "device: 12", "trend_log_multiple: 4"},
          std::vector<std::string>{"bacnet mstp", "Network: 3", "device: 5", "MAC (hex): 21"}})
    {
        ASSERT_TRUE(o.TreeItemToObject(&Tree(), Item(path)));
        EXPECT_EQ(o.useRPM, 0);
    }
    // An empty item and a missing tree are both refused with false, so a caller may pass on a
    // selection that is empty.
    EXPECT_FALSE(o.TreeItemToObject(&Tree(), {}));
    EXPECT_FALSE(o.TreeItemToObject(nullptr, Item({"BACnet IP"})));
}

// A device's address item is read with the port written after it: none for a
// device at the settings' port, as before; a port that does not read leaves the
// device without an address rather than at some other port.
TEST_F(MainWindowTest, TheDevicesAddressIsReadWithItsPort)
{
    struct Case
    {
        const char* text;
        bool address;
        // 0 when the text has no port. It is not compared in the rows without an address.
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.2", true, 0},    {"127.0.0.2:47809", true, 47809}, {"127.0.0.2 (spare)", true, 0},
        {"127.0.0.2:0", false, 0}, {"127.0.0.2:65536", false, 0},    {"127.0.0.2:47809x", false, 0},
        {"127.0.0.2:", false, 0},
    };
    std::string tree = "BACnet IP\n\tNetwork: 0\n";
    // Each case gets a device of its own whose instance is the case's index, so the loop below can
    // find its item again by that number.
    for (size_t i = 0; i < std::size(cases); ++i)
        tree += "\t\tdevice: " + std::to_string(i) + "\n\t\t\tIP Address: " + cases[i].text + "\n";
    Load(tree);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        // A new record for each case, so that an address read for one text cannot be mistaken for
        // that of the next.
        BACnetTreeObject o;
        ASSERT_TRUE(
            o.TreeItemToObject(&Tree(), Item({"BACnet IP", "Network: 0", "device: " + std::to_string(i)})));
        ASSERT_EQ(o.ip != nullptr, c.address);
        if (c.address)
        {
            EXPECT_EQ(std::vector<uint8_t>(o.ip, o.ip + 4), (std::vector<uint8_t>{127, 0, 0, 2}));
            EXPECT_EQ(o.IPPort(), c.port);
        }
    }
}

TEST_F(MainWindowTest, FindTreeItemFindsWhatTheRecordDescribesByItsKeys)
{
    Load(kTree);
    const ui::TreeItem value =
        Item({"BACnet IP", kNet0, "device: 1001  (Plant)", "analog_input: 3  (AI-3)", "present_value: 21.5"});
    BACnetTreeObject o;
    ASSERT_TRUE(o.TreeItemToObject(&Tree(), value));
    BACnetTreeObject copy = o;
    // Without the item handles the search has only the keys to go by: link, network, device,
    // object and property numbers.
    copy.networkItem = copy.deviceItem = copy.objectItem = copy.propertyItem = {};
    EXPECT_EQ(copy.FindTreeItem(&Tree()), value);
    // The search also fills in the handles of the items it passed on its way down, not just the
    // one it returns.
    EXPECT_EQ(copy.objectItem, o.objectItem);
    EXPECT_EQ(copy.deviceItem, o.deviceItem);
    // For a property record the owner is the object's item, one level above the property.
    EXPECT_EQ(copy.GetOwnerItem(), o.objectItem);
    // ... and a property without a name by the tree's name of its number.
    copy.property = 4194303;
    // Only the property's handle is cleared; the object found by the search above stays in the
    // record.
    copy.propertyItem = {};
    EXPECT_EQ(copy.FindTreeItem(&Tree()), Item({"BACnet IP", kNet0, "device: 1001  (Plant)",
                                                "analog_input: 3  (AI-3)", "property_4194303: 7"}));

    // Device 1 is not device 12, 13 or 14, and device 1001's object is not found under device 12.
    BACnetTreeObject device1;
    device1.type = ItemDevice;
    device1.networkType = NETWORK_BACNET_IP;
    device1.deviceInstance = 1;
    EXPECT_FALSE(device1.FindTreeItem(&Tree()));
    device1.deviceInstance = 12;
    EXPECT_EQ(device1.FindTreeItem(&Tree()), Item({"BACnet IP", kNet0, "device: 12"}));
    EXPECT_EQ(device1.sadrLength, 0); // a device search stops before the address
    // The same record now asks for analog_input 3, which exists in the tree but only under device
    // 1001.
    device1.type = ItemObject;
    device1.objectType = 0;
    device1.objectInstance = 3;
    EXPECT_FALSE(device1.FindTreeItem(&Tree()));
    // The device was found and its address read (SADR_Length 2, octets 0A-3F) before the object
    // search failed, so a failed search can still change the record.
    EXPECT_EQ(device1.sadrLength, 2);

    // A note record is never searched and stays as it was.
    BACnetTreeObject note;
    // Only the number is set; the type stays the one a new record starts with.
    note.fyi = 7;
    EXPECT_FALSE(note.FindTreeItem(&Tree()));
    EXPECT_FALSE(note.IsValid());
}

TEST(TreeObjectText, DescriptionNamesTheRequestLineByLine)
{
    BACnetTreeObject o;
    o.networkType = NETWORK_BACNET_IP;
    o.deviceInstance = 1001;
    o.objectType = 0;
    o.objectInstance = 3;
    o.property = 85;
    o.type = ItemObjectProperty;
    EXPECT_EQ(o.ToString(),
              "Network Type:\tIP\nNetwork:\t\t0\nDevice Address:\t1001\nObject:\t\tanalog_input:3\n"
              "Property:\t\tpresent_value\n");
    // The record is reused from here on without clearing it. The object numbers are still set but
    // no longer printed, which shows that the type decides whether the object line appears.
    o.type = ItemDevice;
    o.networkType = NETWORK_BACNET_MSTP;
    o.network = 4;
    // The property line is still written, with nothing after its tabs.
    o.property = 9999; // no name
    EXPECT_EQ(o.ToString(), "Network Type:\tMSTP\nNetwork:\t\t4\nDevice Address:\t1001\nProperty:\t\t\n");
    o.type = ItemNetwork;
    // With this value the link line is left out altogether, and the network type adds none of the
    // other lines, though device and property are still set.
    o.networkType = NETWORK_ALL;
    EXPECT_EQ(o.ToString(), "Network:\t\t4\n");
    o.type = ItemFyiNote;
    // Printed with three digits, so 12 becomes #012.
    o.fyi = 12;
    EXPECT_EQ(o.ToString(), "FYI:\t#012\n");

    // Copies designate their own address arrays.
    o.ipAddress[0] = 10;
    o.ip = o.ipAddress;
    // Copying the pointer as it is would leave copy.ip pointing into o, and dangling once o is
    // gone. The copy must point at its own array, while a null mac stays null.
    BACnetTreeObject copy(o);
    EXPECT_EQ(copy.ip, copy.ipAddress);
    EXPECT_EQ(copy.ip[0], 10);
    EXPECT_EQ(copy.mac, nullptr);
}

// One monitor row and the record expected from it; for a failing row only the result and
// networkType are compared.
struct RowCase
{
    const char* name;
    // In column order: link, MAC, IP address, network, device, object type and object instance.
    // "NULL" in an address cell means that there is none.
    std::array<const char*, 7> cells;
    bool result;
    int networkType;
    uint16_t network;
    int ip;  // 0 none, else the first octet
    int mac; // 0 none, 1 or 6 octets
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

// "local area" in the network cell reads as network 0. Link names are matched by case here:
// "bacnet mstp" gives 2, while the same text as a tree root gives 3. MAC octets are separated by
// colons, not by the hyphens of the tree. In the last row the link cell is good, yet 2 is
// expected, so an empty cell must fail the row before its link is taken over.
const RowCase kRowCases[] = {
    {"IPLocalArea",
     {"BACnet IP", "NULL", "192.168.1.5", "local area", "1001", "analog_input", "3"},
     true,
     0,
     0,
     192,
     0},
    {"SmallLettersKeepLinkUnknown",
     {"bacnet mstp", "21", "NULL", "4", "5", "binary_value", "2"},
     true,
     2,
     4,
     0,
     1},
    {"EthernetSixOctets",
     {"BACnet Ethernet", "00:11:22:33:44:55", "NULL", "0", "7", "device", "7"},
     true,
     1,
     0,
     0,
     6},
    {"EmptyCellFails", {"BACnet IP", "NULL", "", "0", "1", "device", "1"}, false, 2, 0, 0, 0},
};

// Needs only a list control, so it builds on AppTest and does without the main window and its
// tree.
class MonitorRowTest : public apptest::AppTest, public ::testing::WithParamInterface<RowCase>
{
};

TEST_P(MonitorRowTest, FillsAnObjectRecordFromTheSevenColumns)
{
    ui::Dialog window(h.GetContext(), "rows", {400, 300});
    auto& list = window.AddControl<ui::ListControl>(1, ui::Rect{0, 0, 400, 300});
    for (int c = 0; c < 7; ++c)
        list.InsertColumn(c, "c", 10);
    const RowCase& c = GetParam();
    // The first column's text comes with the new row; the other six can be set only once the row
    // exists.
    list.InsertItem(0, c.cells[0]);
    for (int i = 1; i < 7; ++i)
        list.SetItemText(0, i, c.cells[static_cast<size_t>(i)]);
    BACnetTreeObject o;
    EXPECT_EQ(o.MonitorRowToObject(&list, 0), c.result);
    // Compared before the early return, so that a failing row is also checked for leaving the link
    // at 2.
    EXPECT_EQ(o.networkType, c.networkType);
    if (!c.result)
        return;
    EXPECT_EQ(o.type, ItemObject);
    EXPECT_EQ(o.network, c.network);
    // The first octet stands for the whole address, and 0 for a null pointer, which keeps the
    // missing address from being dereferenced.
    EXPECT_EQ(o.ip ? o.ip[0] : 0, c.ip);
    EXPECT_EQ(o.mac != nullptr, c.mac != 0);
    if (c.mac == 1)
    {
        EXPECT_EQ(o.mac[0], 0x21);
    }
    if (c.mac == 6)
    {
        EXPECT_EQ(o.mac[5], 0x55);
    }
    EXPECT_FALSE(o.MonitorRowToObject(&list, -1));
    EXPECT_FALSE(o.MonitorRowToObject(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Rows, MonitorRowTest, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info)
                         { return std::string(info.param.name); });

TEST_F(MainWindowTest, TextPartsAreBoundedAndParsedStrictly)
{
    // One item serves all the cases; only its text is replaced.
    const ui::TreeItem top = Tree().InsertItem("x");
    struct PartCase
    {
        const char* text;
        bool value;
        const char* valuePart;
        bool name;
        const char* namePart;
    };
    // The split is at the first colon, so "a: b: c" gives the name "a" and the value "b: c". An
    // empty part counts as missing: "name:" has a name but no value, and ":value" has neither.
    const PartCase cases[] = {
        {"name: value", true, "value", true, "name"}, {"name:", false, "", true, "name"},
        {"name: ", false, "", true, "name"},          {":value", false, "", false, ""},
        {"no colon", false, "", false, ""},           {"a: b: c", true, "b: c", true, "a"},
    };
    for (const PartCase& c : cases)
    {
        Tree().SetItemText(top, c.text);
        // Filled beforehand, so that a helper which returns true without writing does not pass on
        // leftover zeros.
        char buffer[64] = "unchanged";
        EXPECT_EQ(GetItemValueText(&Tree(), top, buffer, sizeof buffer), c.value) << c.text;
        if (c.value)
        {
            EXPECT_STREQ(buffer, c.valuePart);
        }
        EXPECT_EQ(GetItemNameText(&Tree(), top, buffer, sizeof buffer), c.name) << c.text;
        if (c.name)
        {
            EXPECT_STREQ(buffer, c.namePart);
        }
    }
    // A text that does not fit the buffer with its terminator is not read.
    Tree().SetItemText(top, "n: 12345");
    // "n: 12345" is 8 characters and needs 9 with its terminator. The value alone would fit into
    // 8, so the limit applies to the item's whole text and not to the part returned.
    char small[8];
    EXPECT_FALSE(GetItemValueText(&Tree(), top, small, sizeof small));
    char fits[9];
    EXPECT_TRUE(GetItemValueText(&Tree(), top, fits, sizeof fits));
    EXPECT_EQ(GetItemDepth(&Tree(), top), 0);
    // Depth 0 belongs to a root item, so a missing item needs -1 to be told apart from it.
    EXPECT_EQ(GetItemDepth(&Tree(), {}), -1);

    struct HexCase
    {
        const char* text;
        int max;
        std::vector<uint8_t> octets;
    };
    // Empty groups and blanks are skipped, and a group gives one octet from at most its first two
    // digits: "ABC-1" gives AB and 01. The first character that is not a hex digit ends the read
    // but keeps what came before, so "01-zz-02" gives 01 and "G1-02" nothing. A full output ends
    // it too, as "1-2-3" does with room for 2.
    const HexCase hex[] = {
        {"0A-3F", 7, {0x0A, 0x3F}},
        {"0a--3f-", 7, {0x0A, 0x3F}},
        {"1-2-3", 2, {1, 2}},
        {"G1-02", 7, {}},
        {"", 7, {}},
        {"ABC-1", 7, {0xAB, 0x01}},
        {"01-zz-02", 7, {0x01}},
        {" 0A - 3F", 7, {0x0A, 0x3F}},
    };
    for (const HexCase& c : hex)
    {
        uint8_t out[8] = {};
        const int n = ParseHexOctets(c.text, static_cast<int>(std::strlen(c.text)), out, c.max, "-");
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.octets) << c.text;
    }
    uint8_t out[2];
    // No output array, or no room in it, gives a count of 0 instead of a write.
    EXPECT_EQ(ParseHexOctets("01", 2, nullptr, 2, "-"), 0);
    EXPECT_EQ(ParseHexOctets("01", 2, out, 0, "-"), 0);
    // The length bounds the read, whatever follows.
    EXPECT_EQ(ParseHexOctets("0102", 1, out, 2, "-"), 1);
    EXPECT_EQ(out[0], 0);
}

} // namespace
