// The device tree: item texts written from announcements and values, keys matched
// as whole numbers, loaded trees found again, and values that have no place.
#include "AppTestSupport.h"

#include "app/commands/ProfileText.h"
#include "app/notes/FYIMessages.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/CBACnetAPINPDU.h"
#include "datalink/NetworkTypes.h"

#include <chrono>

using namespace HCWBACnetAPI;
using apptest::MainWindowTest;

namespace
{

const uint8_t kIP[4] = {127, 0, 0, 2};
const uint8_t kMAC[6] = {0x00, 0x11, 0x22, 0x33, 0xA4, 0x5B};

class DeviceTreeTest : public MainWindowTest
{
  protected:
    // What the dispatch does for an I-Am: the device item, then its vendor.
    ui::TreeItem IAm(uint32_t device, uint16_t network = 0, const CBACnetAPINPDU* npdu = nullptr,
                     int link = NETWORK_BACNET_IP)
    {
        const ui::TreeItem item = main->AddObjectItem({}, 8, device, network, link, kIP, kMAC, npdu);
        if (item)
            Update(item, 120, apptest::UnsignedValue(260));
        return item;
    }
    ui::TreeItem Update(ui::TreeItem parent, uint16_t property, BACnetAbstractSyntaxType value)
    {
        BACnetPropertyIdentifier id(property);
        return main->UpdatePropertyItem(parent, &id, &value, 0, NETWORK_BACNET_IP, kIP, kMAC);
    }
};

const char* const kDevice1001 = "BACnet IP\r\n"
                                "\tNetwork: 0 - Local area network\r\n"
                                "\t\tFYI #007 - Local area network\r\n"
                                "\t\tdevice: 1001 \r\n"
                                "\t\t\tobject_type: device\r\n"
                                "\t\t\tLast updated: Fri Dec 18 09:05:03 2009\r\n"
                                "\t\t\tobject_identifier: Device (1001)\r\n"
                                "\t\t\tIP Address: 127.0.0.2\r\n"
                                "\t\t\tMAC (hex): 00-11-22-33-A4-5B\r\n"
                                "\t\t\tvendor_identifier: 260\r\n";

TEST_F(DeviceTreeTest, FirstAnnouncementBuildsRootNetworkNoteAndDeviceAndASecondChangesNothingButTexts)
{
    const ui::TreeItem device = IAm(1001);
    ASSERT_TRUE(device);
    EXPECT_EQ(Dump(), kDevice1001);
    EXPECT_EQ(Tree().GetCount(), 10);

    // The same device again: the same items, the time rewritten in place.
    SetLastUpdatedClock([] { return apptest::FixedTime() + 3600; });
    EXPECT_EQ(IAm(1001), device);
    std::string again = kDevice1001;
    again.replace(again.find("09:05:03"), 8, "10:05:03");
    EXPECT_EQ(Dump(), again);
    EXPECT_EQ(Tree().GetCount(), 10);
}

TEST_F(DeviceTreeTest, RoutedDeviceGetsItsNetworkAndRemoteStationAddress)
{
    CBACnetAPINPDU header;
    const uint8_t sadr[2] = {0x0A, 0x3F};
    ASSERT_TRUE(header.SetSource(5, sadr, 2));
    ASSERT_TRUE(IAm(7, 5, &header));
    EXPECT_EQ(Dump(), "BACnet IP\r\n"
                      "\tNetwork: 5\r\n"
                      "\t\tdevice: 7 \r\n"
                      "\t\t\tobject_type: device\r\n"
                      "\t\t\tLast updated: Fri Dec 18 09:05:03 2009\r\n"
                      "\t\t\tobject_identifier: Device (7)\r\n"
                      "\t\t\tIP Address: 127.0.0.2\r\n"
                      "\t\t\tMAC (hex): 00-11-22-33-A4-5B\r\n"
                      "\t\t\tSADR_Length: 2\r\n"
                      "\t\t\tSADR (hex): 0A-3F\r\n"
                      "\t\t\tvendor_identifier: 260\r\n");
    // An MS/TP device shows its one-octet station.
    const uint8_t station = 0x21;
    const ui::TreeItem mstp =
        main->AddObjectItem({}, 8, 9, 0, NETWORK_BACNET_MSTP, nullptr, &station, nullptr);
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), mstp, "MAC (hex)")), "MAC (hex): 21");
}

TEST_F(DeviceTreeTest, ObjectListAddsEveryObjectButTheDeviceItselfInListOrder)
{
    const ui::TreeItem device = IAm(1001);
    EXPECT_FALSE(Update(device, 76, apptest::ObjectListValue({{8, 1001}, {0, 1}, {3, 2}, {0, 12}})));
    const ui::TreeItem ai1 =
        Item({"BACnet IP", "Network: 0 - Local area network", "device: 1001 ", "analog_input: 1 "});
    ASSERT_TRUE(ai1);
    EXPECT_TRUE(Tree().GetNextSiblingItem(ai1));
    std::vector<std::string> objects;
    for (ui::TreeItem c = Tree().GetChildItem(device); c; c = Tree().GetNextSiblingItem(c))
        if (Tree().ItemHasChildren(c))
            objects.push_back(Tree().GetItemText(c));
    EXPECT_EQ(objects,
              (std::vector<std::string>{"analog_input: 1 ", "binary_input: 2 ", "analog_input: 12 "}));
    std::vector<std::string> children;
    for (ui::TreeItem c = Tree().GetChildItem(ai1); c; c = Tree().GetNextSiblingItem(c))
        children.push_back(Tree().GetItemText(c));
    EXPECT_EQ(children,
              (std::vector<std::string>{"object_type: analog_input", "Last updated: Fri Dec 18 09:05:03 2009",
                                        "object_identifier: Analog_input (1)"}));
    // The list read again adds nothing.
    const int count = Tree().GetCount();
    Update(device, 76, apptest::ObjectListValue({{0, 1}, {3, 2}, {0, 12}}));
    EXPECT_EQ(Tree().GetCount(), count);
}

TEST_F(DeviceTreeTest, KeysAreWholeNumbersAndNamesNotTextFragments)
{
    // device 12 and device 100 with a name come first: device 1 is a device of its own.
    const ui::TreeItem d12 = IAm(12);
    const ui::TreeItem d100 = IAm(100);
    Update(d100, 77, apptest::TextValue("device: 1 lookalike"));
    const ui::TreeItem d1 = IAm(1);
    EXPECT_NE(d1, d12);
    EXPECT_NE(d1, d100);
    EXPECT_EQ(Tree().GetItemText(d1), "device: 1 ");
    EXPECT_EQ(IAm(1), d1);
    EXPECT_EQ(Tree().GetItemText(d100), "device: 100  (device: 1 lookalike)");

    // Network 1 is not network 10.
    const ui::TreeItem n10 = main->GetNetworkItem(NETWORK_BACNET_IP, 10);
    const ui::TreeItem n1 = main->GetNetworkItem(NETWORK_BACNET_IP, 1);
    EXPECT_NE(n1, n10);
    EXPECT_EQ(Tree().GetItemText(n1), "Network: 1");

    // A property is found by its whole name: "units" never rewrites "output_units".
    main->SetPropertyItem(d1, "output_units", "percent");
    main->SetPropertyItem(d1, "units", "degrees_celsius");
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), d1, "output_units")), "output_units: percent");
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), d1, "units")), "units: degrees_celsius");
}

TEST_F(DeviceTreeTest, ObjectNamesAreAppendedOncePerDistinctName)
{
    const ui::TreeItem device = IAm(1001);
    Update(device, 77, apptest::TextValue("Plant"));
    Update(device, 77, apptest::TextValue("Plant"));
    EXPECT_EQ(Tree().GetItemText(device), "device: 1001  (Plant)");
    Update(device, 77, apptest::TextValue("Boiler"));
    EXPECT_EQ(Tree().GetItemText(device), "device: 1001  (Plant) (Boiler)");
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), device, "object_name")), "object_name: Boiler");
    // The device is still found by its key.
    EXPECT_EQ(IAm(1001), device);
}

TEST_F(DeviceTreeTest, ServicesSupportedBit14TogglesTheReadPropertyMultipleNote)
{
    const ui::TreeItem device = IAm(1001);
    std::vector<int32_t> bits(40, 0);
    Update(device, 97, apptest::BitsValue(bits));
    EXPECT_TRUE(FindChildFyiNote(Tree(), device, 9));
    bits[14] = 1;
    Update(device, 97, apptest::BitsValue(bits));
    EXPECT_FALSE(FindChildFyiNote(Tree(), device, 9));
    // Exactly 14 bits: bit 14 is absent, which reads as clear; shorter strings change nothing.
    Update(device, 97, apptest::BitsValue(std::vector<int32_t>(14, 1)));
    EXPECT_TRUE(FindChildFyiNote(Tree(), device, 9));
    bits[14] = 1;
    Update(device, 97, apptest::BitsValue(std::vector<int32_t>(13, 1)));
    EXPECT_TRUE(FindChildFyiNote(Tree(), device, 9));
}

TEST_F(DeviceTreeTest, ValuesWithoutAPlaceLeaveTheTreeUnchangedAndAreLogged)
{
    IAm(1001);
    const std::string before = Dump();
    // No parent (an answer that matched no request), and a parent deleted meanwhile.
    EXPECT_FALSE(Update({}, 85, apptest::UnsignedValue(5)));
    EXPECT_FALSE(Update({}, 76, apptest::ObjectListValue({{0, 1}})));
    const ui::TreeItem gone = main->InsertTreeItem("scratch", {});
    DeleteIndexedItem(Tree(), gone);
    EXPECT_FALSE(Update(gone, 85, apptest::UnsignedValue(5)));
    EXPECT_FALSE(main->AddObjectItem(gone, 0, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr));
    EXPECT_FALSE(main->SetPropertyItem(gone, "present_value", "5"));
    EXPECT_EQ(Dump(), before);
    EXPECT_NE(DebugLog().find("FYI. Unsolicited answer, property_identifier=[85] is not placed in the tree"),
              std::string::npos);
}

TEST_F(DeviceTreeTest, OverLongTextsAreCutVisiblyAndKeptWholeInProfilesAndDumps)
{
    const ui::TreeItem device = IAm(1001);
    // "description: " and 982 octets take 995: a two-octet character would straddle
    // the 996 octets that leave room for the mark.
    const std::string value = std::string(982, 'x') + "\xC3\xA9" + "tail";
    const ui::TreeItem item = main->SetPropertyItem(device, "description", value);
    ASSERT_TRUE(item);
    EXPECT_EQ(Tree().GetItemText(item), "description: " + std::string(982, 'x') + "...");
    EXPECT_NE(Dump().find("\tdescription: " + value + "\r\n"), std::string::npos);
    // Rewritten with the next value, still one item, and the next value whole.
    EXPECT_EQ(main->SetPropertyItem(device, "description", value + "more"), item);
    const std::string wholeLine = "\t\t\tdescription: " + value + "more\r\n";
    EXPECT_NE(Dump().find(wholeLine), std::string::npos);
    // A profile holds the whole value, and loaded again shows it cut and keeps it.
    const std::string profile = ProfileBytes(Tree());
    EXPECT_NE(profile.find(value + "more"), std::string::npos);
    const ProfileParse parsed = ParseProfile(profile);
    ASSERT_TRUE(parsed.ok) << parsed.reason;
    Tree().DeleteAllItems();
    InsertTreeTextLines(Tree(), parsed.lines, {}, 0);
    EXPECT_NE(Dump().find(wholeLine), std::string::npos);
    const ui::TreeItem network = FindChildByName(Tree(), Tree().GetRootItem(), "Network");
    const ui::TreeItem again =
        FindChildByName(Tree(), FindChildByNumber(Tree(), network, "device", 1001), "description");
    ASSERT_TRUE(again);
    EXPECT_EQ(Tree().GetItemText(again), "description: " + std::string(982, 'x') + "...");
    // A text set past the index is the item's own, shown and written.
    Tree().SetItemText(again, "description: set directly");
    EXPECT_NE(Dump().find("\tdescription: set directly\r\n"), std::string::npos);

    EXPECT_EQ(CutItemText(std::string(998, 'a') + "\xC3\xA9"), std::string(996, 'a') + "...");
    EXPECT_EQ(CutItemText(std::string(997, 'a') + "\xC3\xA9"), std::string(997, 'a') + "\xC3\xA9");
}

TEST_F(DeviceTreeTest, AMarkIsShownAfterTheTextUntilTheNextValueAndNeverWritten)
{
    const ui::TreeItem device = IAm(1001);
    const std::string mark = " (may be from device 1002)";
    const std::string longValue = std::string(990, 'x');
    struct Row
    {
        const char* value;
        std::string text;
        std::string shown; // marked
    };
    const std::vector<Row> rows = {
        {"short", "7.500", "description: 7.500" + mark},
        // Cut to leave room for the mark within what an item holds.
        {"over-long", longValue,
         "description: " + std::string(kMaxItemText - mark.size() - 16, 'x') + "..." + mark},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.value);
        const ui::TreeItem item = main->SetPropertyItem(device, "description", row.text);
        ASSERT_TRUE(MarkIndexedItem(Tree(), item, mark));
        EXPECT_EQ(Tree().GetItemText(item), row.shown);
        EXPECT_LE(Tree().GetItemText(item).size(), kMaxItemText);
        // Found by its name as before; the files and the full text hold the value alone.
        EXPECT_EQ(FindChildByName(Tree(), device, "description"), item);
        EXPECT_EQ(WholeItemText(Tree(), item), "description: " + row.text);
        EXPECT_NE(Dump().find("\tdescription: " + row.text + "\r\n"), std::string::npos);
        // The next value ends the mark.
        EXPECT_EQ(main->SetPropertyItem(device, "description", "8"), item);
        EXPECT_EQ(Tree().GetItemText(item), "description: 8");
    }
}

TEST_F(DeviceTreeTest, ReadingAllAsOneValueShowsTheUnknownObjectErrorInsteadOfAnItem)
{
    const ui::TreeItem device = IAm(1001);
    EXPECT_FALSE(Update(device, 8, apptest::UnsignedValue(1)));
    ui::ListControl& list = main->ErrorList().List();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 2),
              "Error:UNKNOWN_OBJECT - An Object_Identifier has been specified for an object "
              "that does not exist in the object database of the addressed BACnet device.");
    EXPECT_EQ(list.GetItemText(0, 3), list.GetItemText(0, 2));
}

TEST_F(DeviceTreeTest, NothingIsAddedWhileInsertionIsOffButExistingTextsAreRewritten)
{
    const ui::TreeItem device = IAm(1001);
    main->SetAllowInsert(false);
    const int count = Tree().GetCount();
    EXPECT_FALSE(IAm(2002));
    EXPECT_FALSE(main->GetNetworkItem(NETWORK_BACNET_ETHERNET, 0));
    EXPECT_TRUE(Update(device, 120, apptest::UnsignedValue(99)));
    EXPECT_FALSE(Update(device, 85, apptest::UnsignedValue(1)));
    EXPECT_EQ(Tree().GetCount(), count);
    EXPECT_EQ(Tree().GetItemText(FindChildByName(Tree(), device, "vendor_identifier")),
              "vendor_identifier: 99");
    // Unknown links get no root.
    main->SetAllowInsert(true);
    EXPECT_FALSE(main->GetNetworkItem(NETWORK_ALL, 0));
}

TEST_F(DeviceTreeTest, ALoadedTreeIsFoundAgainByTheNextAnnouncement)
{
    IAm(1001);
    Update(Item({"BACnet IP", "Network: 0 - Local area network", "device: 1001 "}), 76,
           apptest::ObjectListValue({{0, 1}}));
    const std::string dumped = Dump();
    Tree().DeleteAllItems();
    Load(dumped);
    const int count = Tree().GetCount();
    // The loaded texts lost their trailing blanks; the device and its object are found all the same.
    const ui::TreeItem device = Item({"BACnet IP", "Network: 0 - Local area network", "device: 1001"});
    ASSERT_TRUE(device);
    EXPECT_EQ(IAm(1001), device);
    EXPECT_EQ(main->AddObjectItem(device, 0, 1, 0, NETWORK_BACNET_IP, nullptr, nullptr, nullptr),
              Item({"BACnet IP", "Network: 0 - Local area network", "device: 1001", "analog_input: 1"}));
    // The FYI 7 note loaded with the tree is not added a second time.
    EXPECT_EQ(Tree().GetCount(), count);
}

} // namespace
