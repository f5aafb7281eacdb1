// The address book on its own: one table of address histories against "may a request
// for the device go to the address without asking, and does a Write ask first", and
// how the answers of an identity check are weighed.
#include "app/road/DeviceAddressBook.h"

#include "datalink/NetworkTypes.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Address = DeviceAddressBook::Address;

// The address of a request built from the record; a record that names no one device
// fails the test (and gives an address no other row uses).
Address AddressOf(const BACnetTreeObject& record)
{
    const std::optional<Address> at = DeviceAddressBook::Of(record);
    if (!at)
    {
        // ADD_FAILURE records the failure and lets the function go on, which is needed because an
        // ASSERT macro returns without a value and cannot be used in a function that returns an
        // Address.
        ADD_FAILURE() << "the record names no one device";
        return Address{.link = -1};
    }
    return *at;
}

// A BACnet/IP device at 10.0.0.<host>, at that UDP port (0: the settings' port); where a
// station is given, the router there, and the device behind it on that network.
Address IP(uint8_t host, uint16_t port = 0, uint16_t network = 0, uint8_t station = 0)
{
    BACnetTreeObject record;
    record.networkType = NETWORK_BACNET_IP;
    record.network = network;
    const uint8_t ip[4] = {10, 0, 0, host};
    // memcpy returns its destination, so record.ip points into the record's own ipAddress array.
    // That pointer is good only while this local record lives, so the address is taken before the
    // function returns.
    record.ip = static_cast<uint8_t*>(std::memcpy(record.ipAddress, ip, 4));
    record.SetIPPort(port);
    record.sadr[0] = station;
    // Station 0 stands for "no router" in this helper: IP(12) gets an empty sadr, while IP(7, 0,
    // 5, 0x21) gets the one-byte station 0x21 on network 5. A device whose station is 0 cannot be
    // described with it.
    record.sadrLength = station != 0 ? 1 : 0;
    return AddressOf(record);
}

// An address on a link that uses MAC addresses. The first five bytes are fixed, so two results
// differ only by the link and the last byte.
Address MAC(int link, uint8_t last)
{
    BACnetTreeObject record;
    record.networkType = static_cast<uint8_t>(link);
    const uint8_t mac[6] = {0, 0x1B, 0x2C, 0x3D, 0x4E, last};
    record.mac = static_cast<uint8_t*>(std::memcpy(record.macAddress, mac, 6));
    return AddressOf(record);
}

IdentityAnswer Named(uint32_t instance)
{
    return {IdentityAnswer::Device, instance, {}};
}
const IdentityAnswer kSilence{IdentityAnswer::NoAnswer, 0, {}};
// A refusal still shows that something is at the address, so it is kept apart from silence: two
// refusals give a verdict that is not silent, two missing answers give one that is.
const IdentityAnswer kRefused{IdentityAnswer::Refused, 0, {}};

TEST(DeviceAddressBookTest, AnAddressIsUsedWithoutAskingOnlyWhileTheBookCanVouchForTheDevice)
{
    // Set before the table is built, because an IP() row without a port stands for the port of the
    // settings. IP(2) must come out as the same address as IP(2, 47808) for the row on the
    // settings' port to hold.
    theSettings.bacnet_port = 47808;
    struct Row
    {
        const char* history;
        std::function<void(DeviceAddressBook&)> steps;
        Address at;
        uint32_t device;
        bool readAsks;  // a read must ask which device is there first
        bool writeAsks; // a Write must send an identity read first
    };
    // A Write is stricter than a read: being heard is enough for a read, but the one row with
    // writeAsks false is the device confirmed within the current command.
    const std::vector<Row> rows = {
        {"never heard", [](DeviceAddressBook&) {}, IP(12), 2011, true, true},
        {"heard", [](DeviceAddressBook& b) { b.Heard(IP(12), 2011); }, IP(12), 2011, false, true},
        {"heard, asked for another device there", [](DeviceAddressBook& b) { b.Heard(IP(12), 2011); }, IP(12),
         2012, true, true},
        {"moved: the new address",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(23), 2030);
             b.Heard(IP(24), 2030);
         },
         IP(24), 2030, false, true},
        {"moved: the address it left",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(23), 2030);
             b.Heard(IP(24), 2030);
         },
         IP(23), 2030, true, true},
        {"moved, and a silent successor named itself at the old address",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(23), 2030);
             b.Heard(IP(24), 2030);
             // The check was for device 2030, but the wildcard answer names 2031. The old address
             // now belongs to 2031 and must not become usable for 2030 again.
             b.Weigh(IP(23), 2030, kRefused, Named(2031));
         },
         IP(23), 2030, true, true},
        {"the successor itself, once it named itself",
         [](DeviceAddressBook& b) { b.Weigh(IP(23), 2030, kRefused, Named(2031)); }, IP(23), 2031, false,
         true},
        {"replaced silently: a request there went unanswered",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(12), 2011);
             b.Forget(IP(12), 2011);
         },
         IP(12), 2011, true, true},
        {"another device heard at the address",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(12), 2011);
             // An address holds one device, so hearing 2012 there displaces 2011 although 2011 was
             // not heard anywhere else.
             b.Heard(IP(12), 2012);
         },
         IP(12), 2011, true, true},
        {"unknown object for its own device object",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(12), 2011);
             b.Forget(IP(12), 2011);
         },
         IP(12), 2011, true, true},
        {"heard at another port of the host", [](DeviceAddressBook& b) { b.Heard(IP(2, 47874), 1001); },
         IP(2, 47974), 1001, true, true},
        {"the port of the settings is the port used",
         [](DeviceAddressBook& b) { b.Heard(IP(2, 47808), 1001); }, IP(2), 1001, false, true},
        {"B/IP port changed",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(2, 47874), 1001);
             b.ForgetLink(NETWORK_BACNET_IP);
         },
         IP(2, 47874), 1001, true, true},
        {"adapter changed: Ethernet forgotten",
         [](DeviceAddressBook& b)
         {
             b.Heard(MAC(NETWORK_BACNET_ETHERNET, 5), 3001);
             b.ForgetLink(NETWORK_BACNET_ETHERNET);
         },
         MAC(NETWORK_BACNET_ETHERNET, 5), 3001, true, true},
        {"COM port changed: MS/TP forgotten",
         [](DeviceAddressBook& b)
         {
             b.Heard(MAC(NETWORK_BACNET_MSTP, 5), 4001);
             b.ForgetLink(NETWORK_BACNET_MSTP);
         },
         MAC(NETWORK_BACNET_MSTP, 5), 4001, true, true},
        {"COM port changed: BACnet/IP kept",
         [](DeviceAddressBook& b)
         {
             b.Heard(IP(12), 2011);
             // Forgetting one link must leave the others alone: the BACnet/IP entry survives the
             // loss of the MS/TP entries, and reads there still go out without asking.
             b.ForgetLink(NETWORK_BACNET_MSTP);
         },
         IP(12), 2011, false, true},
        {"one instance on two networks is two devices",
         [](DeviceAddressBook& b)
         {
             // The move rule applies within one network only. Instance 2011 behind the router on
             // network 5 stays known when 2011 is heard on network 0, whereas two addresses on the
             // same network would count as a move.
             b.Heard(IP(7, 0, 5, 0x21), 2011);
             b.Heard(IP(12), 2011);
         },
         IP(7, 0, 5, 0x21), 2011, false, true},
        {"echoing device", [](DeviceAddressBook& b) { b.Weigh(IP(12), 2011, Named(2011), Named(4194303)); },
         IP(12), 2011, true, true},
        {"confirmed within the current command",
         [](DeviceAddressBook& b)
         {
             b.BeginCommand();
             // The order matters: a confirmation counts for a Write only if it comes after
             // BeginCommand. The next row swaps the two calls, and the Write must ask again while
             // the read still need not.
             b.Weigh(IP(12), 2011, Named(2011), Named(2011));
         },
         IP(12), 2011, false, false},
        {"confirmed within an earlier command",
         [](DeviceAddressBook& b)
         {
             b.Weigh(IP(12), 2011, Named(2011), Named(2011));
             b.BeginCommand();
         },
         IP(12), 2011, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.history);
        // A fresh book for each row, so no history leaks from one row into the next.
        DeviceAddressBook book;
        row.steps(book);
        EXPECT_EQ(book.NeedsCheck(row.at, row.device, false), row.readAsks);
        EXPECT_EQ(book.NeedsCheck(row.at, row.device, true), row.writeAsks);
    }
}

TEST(DeviceAddressBookTest, TheIdentityAnswersConfirmOnlyTheDeviceTheyName)
{
    theSettings.bacnet_port = 47808;
    struct Row
    {
        const char* answers;
        // The answer to a read of the device's own identifier, here 2011; the field after it is
        // the answer to the same read with the wildcard instance 4194303.
        IdentityAnswer own;
        IdentityAnswer any;
        bool confirmed;
        bool named;
        std::optional<uint32_t> other;
        bool silent;
    };
    const IdentityAnswer notAnIdentifier{IdentityAnswer::NotAnIdentifier, 0, {}};
    // The wildcard answer outweighs the own one, since a device may simply repeat the instance it
    // was asked for. Own 2011 with wildcard 2012 therefore means device 2012, and a wildcard
    // answer of 4194303 is itself an echo: named is set, yet nothing is confirmed and no other
    // device is known.
    const std::vector<Row> rows = {
        {"both name it", Named(2011), Named(2011), true, true, std::nullopt, false},
        {"own refused, the wildcard names it", kRefused, Named(2011), true, true, std::nullopt, false},
        {"own names it, the wildcard refused", Named(2011), kRefused, true, true, std::nullopt, false},
        {"own refused, the wildcard names another", kRefused, Named(2012), false, true, 2012u, false},
        {"own echoed, the wildcard names another", Named(2011), Named(2012), false, true, 2012u, false},
        {"echoes both", Named(2011), Named(4194303), false, true, std::nullopt, false},
        {"no identifier in the answers", notAnIdentifier, notAnIdentifier, false, false, std::nullopt, false},
        {"both refused", kRefused, kRefused, false, false, std::nullopt, false},
        {"silence", kSilence, kSilence, false, false, std::nullopt, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.answers);
        DeviceAddressBook book;
        // The device is entered first so that the DeviceAt check below proves an unconfirmed
        // verdict removes it: after silence, the address holds no device.
        book.Heard(IP(12), 2011);
        const DeviceAddressBook::Verdict verdict = book.Weigh(IP(12), 2011, row.own, row.any);
        EXPECT_EQ(verdict.confirmed, row.confirmed);
        EXPECT_EQ(verdict.named, row.named);
        EXPECT_EQ(verdict.other, row.other);
        EXPECT_EQ(verdict.silent, row.silent);
        // The book holds what the answers showed: the device, the other one, or neither.
        EXPECT_EQ(book.DeviceAt(IP(12)), row.confirmed ? std::optional<uint32_t>(2011) : row.other);
    }
}

TEST(DeviceAddressBookTest, WhatWasShownSinceTheDeviceWasLastHeardIsHandedOutWhenACheckFindsAnotherThere)
{
    theSettings.bacnet_port = 47808;
    using namespace std::chrono_literals;
    using Shown = DeviceAddressBook::Shown;
    const Shown value{{7, 1}, {}, {}, "present_value: 1", true};
    // Same item key as value, {7, 1}, with another text, so it has to replace that entry and not
    // stand beside it.
    const Shown valueAgain{{7, 1}, {}, {}, "present_value: 2", true};
    const Shown lastUpdated{{8, 1}, {}, {}, "Last updated: x", false};
    const Shown cell{{}, {"1001", "0"}, "present_value", "2", true};
    struct Row
    {
        const char* history; // after device 2011 was heard at 10.0.0.12, 10 s before
        std::function<void(DeviceAddressBook&, std::chrono::milliseconds&)> steps;
        std::vector<std::string> handedOut; // the texts handed out when device 2012 is found there
        // Time from the last Heard to the check, not from the placing. It is compared only when
        // something is handed out, so the 0s of the empty rows is not tested.
        std::chrono::milliseconds ago;
    };
    const std::vector<Row> rows = {
        {"a value, its Last updated line and a cell placed",
         [&](DeviceAddressBook& b, auto&)
         {
             b.Placed(IP(12), 2011, value);
             b.Placed(IP(12), 2011, lastUpdated);
             b.Placed(IP(12), 2011, cell);
         },
         {"present_value: 1", "Last updated: x", "2"},
         10s},
        {"one item placed twice: kept once, with its last text",
         [&](DeviceAddressBook& b, auto& now)
         {
             b.Placed(IP(12), 2011, value);
             // 10 s pass before the steps and 20 s here, which gives the expected 30 s.
             now += 20s;
             b.Placed(IP(12), 2011, valueAgain);
         },
         {"present_value: 2"},
         30s},
        {"placed, then the device heard there again",
         [&](DeviceAddressBook& b, auto&)
         {
             b.Placed(IP(12), 2011, value);
             b.Heard(IP(12), 2011);
         },
         {},
         0s},
        {"placed, then the device confirmed there",
         [&](DeviceAddressBook& b, auto&)
         {
             b.Placed(IP(12), 2011, value);
             b.Weigh(IP(12), 2011, Named(2011), Named(2011));
         },
         {},
         0s},
        {"placed, then a request to it went unanswered",
         [&](DeviceAddressBook& b, auto& now)
         {
             b.Placed(IP(12), 2011, value);
             now += 70s;
             // Forget drops the address but keeps what was placed, and the time still runs from
             // the last Heard: 10 s + 70 s = 80 s. ForgetLink, in the next row, discards the
             // placed items as well.
             b.Forget(IP(12), 2011);
         },
         {"present_value: 1"},
         80s},
        {"placed, then its link connected elsewhere",
         [&](DeviceAddressBook& b, auto&)
         {
             b.Placed(IP(12), 2011, value);
             b.ForgetLink(NETWORK_BACNET_IP);
         },
         {},
         0s},
        {"placed from another address",
         [&](DeviceAddressBook& b, auto&) { b.Placed(IP(13), 2011, value); },
         {},
         0s},
        {"placed as another device's",
         [&](DeviceAddressBook& b, auto&) { b.Placed(IP(12), 2013, value); },
         {},
         0s},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.history);
        std::chrono::milliseconds now{1000000};
        // The book reads the time through this reference, so the steps can move its clock by
        // changing now; now is declared first and outlives the book.
        DeviceAddressBook book([&now] { return now; });
        book.Heard(IP(12), 2011);
        now += 10s;
        row.steps(book, now);
        const DeviceAddressBook::Verdict verdict = book.Weigh(IP(12), 2011, Named(2012), Named(2012));
        std::vector<std::string> handedOut;
        // Without a doubted list handedOut stays empty, which is what the rows with {} expect; a
        // row that expects texts then fails at the comparison.
        if (verdict.doubted)
        {
            EXPECT_EQ(verdict.doubted->instance, 2011u);
            EXPECT_EQ(verdict.doubted->other, 2012u);
            EXPECT_EQ(verdict.doubted->ago, row.ago);
            for (const Shown& shown : verdict.doubted->shown)
                handedOut.push_back(shown.text);
        }
        EXPECT_EQ(handedOut, row.handedOut);
        // Handed out once.
        EXPECT_EQ(book.PlacedCount(IP(12), 2011), 0u);
    }

    // Bounded: the first places of a device, and the devices last heard or confirmed latest.
    std::chrono::milliseconds now{1000000};
    DeviceAddressBook book([&now] { return now; });
    // Each slot is a different item, so five more than the limit are offered and the count must
    // stop at kShownKept.
    for (uint32_t slot = 1; slot <= DeviceAddressBook::kShownKept + 5; ++slot)
        book.Placed(IP(12), 2011, {{slot, 1}, {}, {}, "v", true});
    EXPECT_EQ(book.PlacedCount(IP(12), 2011), DeviceAddressBook::kShownKept);
    for (uint32_t device = 1; device <= DeviceAddressBook::kPlacedKept; ++device)
    {
        // The clock advances for each device so that their ages differ. Device 2011 is the oldest,
        // and kPlacedKept newer ones make one too many, so it alone is dropped while device 1, the
        // next oldest, stays.
        now += 1s;
        book.Placed(IP(13), device, value);
    }
    EXPECT_EQ(book.PlacedCount(IP(12), 2011), 0u);
    EXPECT_EQ(book.PlacedCount(IP(13), 1), 1u);
}

} // namespace
