// The request road on its own, over a scripted wire: every door by every address
// history against "does the request go, and does it ask first", the identity check's
// echo probe and wildcard memory, several requests out at once, and a lost link.
#include "app/road/RequestRoad.h"

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/CBACnetAPI.h"
#include "datalink/NetworkTypes.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace HCWBACnetAPI;
using namespace std::chrono_literals;
using Door = RequestRoad::Door;

namespace
{

constexpr uint32_t kA = 2011;
constexpr uint32_t kB = 2012;

// A device on the scripted wire.
struct Device
{
    uint32_t instance = 0;
    bool echoes = false;          // answers any instance asked for as its own
    bool refusesWildcard = false; // an Error to the wildcard read
    bool ignoresWildcard = false; // no answer to the wildcard read
};

// The BACnet/IP record of device `instance` at 10.0.0.<host>.
BACnetTreeObject At(uint8_t host, uint32_t instance)
{
    BACnetTreeObject record;
    record.networkType = NETWORK_BACNET_IP;
    record.deviceInstance = instance;
    record.objectType = 8;
    record.objectInstance = instance;
    record.property = 85;
    const uint8_t ip[4] = {10, 0, 0, host};
    record.ip = static_cast<uint8_t*>(std::memcpy(record.ipAddress, ip, 4));
    return record;
}

// The road with a wire of scripted devices behind its host: a request to an address
// is answered by the device there when the road waits; a Who-Is sent there by its
// I-Am, which the book hears as the dispatch would make it.
class Wire final : public RequestRoad::Host
{
  public:
    Wire() : book([this] { return now; }), road(book, api, *this) {}

    std::chrono::milliseconds now{1000000};
    DeviceAddressBook book;
    CBACnetAPI api;
    RequestRoad road;
    std::map<uint8_t, Device> devices; // by host
    bool linkRefuses = false;
    // What went out: "RP <instance>" for an identity read, "WhoIs", "RQ" for another request.
    std::vector<std::string> sent;

    bool Send(const BACnetTreeObject& to, const uint8_t* octets, uint16_t length) override
    {
        if (linkRefuses)
            return false;
        const std::vector<uint8_t> apdu = Apdu(octets, length);
        if (apdu.size() >= 9 && (apdu[0] & 0xF0) == 0 && apdu[3] == 12)
        {
            const uint32_t instance = (static_cast<uint32_t>(apdu[6] & 0x3F) << 16) |
                                      (static_cast<uint32_t>(apdu[7]) << 8) | apdu[8];
            sent.push_back("RP " + std::to_string(instance));
            Queue(to, apdu[2], instance);
        }
        else
            sent.push_back("RQ");
        return true;
    }
    void Withdraw(const BACnetTreeObject&, const uint8_t*, uint16_t) override { ++withdrawn; }
    std::string LastSendError() const override { return "Network is unreachable"; }
    void WhoIs(const BACnetTreeObject& to, std::vector<uint8_t>& whoIs) override
    {
        sent.push_back("WhoIs");
        whoIs.assign(4, 0);
        const auto device = devices.find(to.ip[3]);
        if (device != devices.end() && device->second.instance == to.deviceInstance)
            book.Heard(*DeviceAddressBook::Of(to), to.deviceInstance);
    }
    bool WaitUntil(uint16_t seconds, const std::function<bool()>& done) override
    {
        if (duringWait)
            std::exchange(duringWait, nullptr)();
        for (const auto& deliver : pending)
            deliver();
        pending.clear();
        if (!done())
            now += std::chrono::seconds(seconds);
        return done();
    }
    void Status(const std::string&) override {}
    void Tell(const std::string& title, const std::string&) override { told.push_back(title); }
    unsigned ErrorListClears() const override { return 0; }
    bool ShuttingDown() const override { return false; }
    uint16_t RequestTimeout() const override { return 3; }

    // Device `instance` sends an I-Am from 10.0.0.<host>.
    void IAm(uint8_t host, uint32_t instance)
    {
        book.Heard(*DeviceAddressBook::Of(At(host, instance)), instance);
    }
    // A device confirmed by its identity answers at 10.0.0.<host>, on the wire from now on.
    void Confirm(uint8_t host, const Device& device)
    {
        devices[host] = device;
        road.ReachDevice(Door::Write, At(host, device.instance));
        sent.clear();
    }
    int withdrawn = 0;
    // Happens on the wire during the next wait.
    std::function<void()> duringWait;
    std::vector<std::string> told;

  private:
    static std::vector<uint8_t> Apdu(const uint8_t* npdu, uint16_t length)
    {
        size_t at = 2;
        if (length > 1 && (npdu[1] & 0x20) != 0)
            at += 3 + npdu[4] + 1;
        return at < length ? std::vector<uint8_t>(npdu + at, npdu + length) : std::vector<uint8_t>{};
    }
    void Queue(const BACnetTreeObject& to, uint8_t invokeId, uint32_t asked)
    {
        const auto found = devices.find(to.ip[3]);
        if (found == devices.end())
            return;
        const Device device = found->second;
        const bool wildcard = asked == kAnyDeviceInstance;
        if (wildcard && device.ignoresWildcard)
            return;
        uint8_t buf[200];
        uint16_t length = 0;
        if (wildcard && device.refusesWildcard)
            length = api.ErrorPDU(buf, sizeof buf, invokeId, 12, new BACnetError(1, 31));
        else if (asked == device.instance || wildcard || device.echoes)
        {
            // A device names its own identifier, an echoing one the one asked for.
            BACnetPrimitiveObjectIdentifier id(8, 0);
            id.instance = device.echoes ? asked : device.instance;
            auto* named = new BACnetPrimitiveObjectIdentifier(8, 0);
            named->instance = id.instance;
            const BACnetAbstractSyntaxType value(named, 12);
            length = api.ReadPropertyAckPDU(buf, sizeof buf, invokeId, &id, 75, &value);
        }
        else
            length = api.ErrorPDU(buf, sizeof buf, invokeId, 12, new BACnetError(1, 31));
        std::vector<uint8_t> answer(buf, buf + length);
        BACnetTreeObject from = to;
        pending.push_back(
            [this, answer, from, invokeId]
            {
                PendingRequest::Source source;
                source.networkType = NETWORK_BACNET_IP;
                uint8_t ip[6] = {from.ip[0], from.ip[1], from.ip[2], from.ip[3], 0xBA, 0xC0};
                source.ip = ip;
                road.Store(invokeId, answer.data(), static_cast<uint16_t>(answer.size()), source);
            });
    }
    std::vector<std::function<void()>> pending;
};

TEST(RoadDoorsTest, EveryDoorReachesTheDeviceOnlyWhileTheBookVouchesForItThere)
{
    theSettings.bacnet_port = 47808;
    const std::vector<Door> doors = {Door::TypedRead,       Door::TypedReadBlank, Door::Refresh,
                                     Door::RefreshProperty, Door::MonitorRow,     Door::Discover,
                                     Door::AddObject,       Door::Write};
    struct Row
    {
        const char* history;
        // Before the operator's command; `within` runs inside it (before the door's request).
        std::function<void(Wire&)> before;
        std::function<void(Wire&)> within;
        bool readGoes, readAsks;   // every door but the Write
        bool writeGoes, writeAsks; // the Write
    };
    const auto none = [](Wire&) {};
    const std::vector<Row> rows = {
        {"heard (its I-Am)",
         [](Wire& w)
         {
             w.devices[12] = {kA};
             w.IAm(12, kA);
         },
         nullptr, true, false, true, true},
        {"heard, then exchanged silently while idle for two minutes",
         [](Wire& w)
         {
             w.IAm(12, kA);
             w.now += 120s;
             w.devices[12] = {kB};
         },
         nullptr, false, true, false, true},
        {"heard, then an echoing device put there silently while idle for two minutes",
         [](Wire& w)
         {
             w.IAm(12, kA);
             w.now += 120s;
             w.devices[12] = {kB, true, true};
         },
         nullptr, false, true, false, true},
        {"confirmed within this command", none, [](Wire& w) { w.Confirm(12, {kA}); }, true, false, true,
         false},
        {"confirmed 30 s ago",
         [](Wire& w)
         {
             w.Confirm(12, {kA});
             w.now += 30s;
         },
         nullptr, true, false, true, true},
        {"confirmed two minutes ago",
         [](Wire& w)
         {
             w.Confirm(12, {kA});
             w.now += 120s;
         },
         nullptr, true, true, true, true},
        {"confirmed while the Write dialog was open, before its OK", [](Wire& w) { w.Confirm(12, {kA}); },
         nullptr, true, false, true, true},
        {"heard, then its link lost and opened again",
         [](Wire& w)
         {
             w.devices[12] = {kA};
             w.IAm(12, kA);
             w.road.ForgetLink(NETWORK_BACNET_IP);
         },
         nullptr, true, true, true, true},
    };
    for (const Row& row : rows)
        for (const Door door : doors)
        {
            SCOPED_TRACE(std::string(row.history) + ", door " + std::to_string(static_cast<int>(door)));
            Wire w;
            row.before(w);
            w.sent.clear();
            // The monitor list's rows are read outside any command of the operator.
            std::optional<RequestRoad::Command> command;
            if (door != Door::MonitorRow || row.within != nullptr)
                command.emplace(w.road);
            if (row.within)
                row.within(w);
            const bool write = door == Door::Write;
            const RequestRoad::Reach reach = w.road.ReachDevice(door, At(12, kA));
            EXPECT_EQ(reach.go, write ? row.writeGoes : row.readGoes);
            EXPECT_EQ(reach.asked, write ? row.writeAsks : row.readAsks);
            // Asking first sends identity reads (and a Who-Is) there, nothing else.
            EXPECT_EQ(!w.sent.empty(), reach.asked);
            // The next read of the same command goes without asking again.
            if (reach.go && !write)
            {
                EXPECT_EQ(w.road.AsksFirst(door, At(12, kA)), false);
            }
        }
}

TEST(RoadDoorsTest, AnEchoIsFoundWhereTheWildcardWasRefusedAndTheRefusalIsRemembered)
{
    theSettings.bacnet_port = 47808;
    struct Row
    {
        const char* device;
        Device at12;
        bool confirmed;
        std::vector<std::string> first;  // the identity reads of the first check
        std::vector<std::string> second; // of the next Write's check
    };
    const std::string own = "RP 2011", any = "RP 4194303", beside = "RP 2012";
    const std::vector<Row> rows = {
        {"answers the wildcard", {kA}, true, {own, any}, {own, any}},
        {"refuses the wildcard", {kA, false, true}, true, {own, any, beside}, {own, beside}},
        {"ignores the wildcard", {kA, false, false, true}, true, {own, any, beside}, {own, beside}},
        {"echoes and refuses the wildcard", {kB, true, true}, false, {own, any, beside}, {own, any, beside}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.device);
        Wire w;
        w.devices[12] = row.at12;
        {
            const RequestRoad::Command write(w.road);
            EXPECT_EQ(w.road.ReachDevice(Door::Write, At(12, kA)).go, row.confirmed);
        }
        std::vector<std::string> reads = w.sent;
        std::erase(reads, "WhoIs");
        EXPECT_EQ(reads, row.first);
        w.sent.clear();
        const RequestRoad::Command next(w.road);
        EXPECT_EQ(w.road.ReachDevice(Door::Write, At(12, kA)).go, row.confirmed);
        reads = w.sent;
        std::erase(reads, "WhoIs");
        EXPECT_EQ(reads, row.second);
    }
}

TEST(RoadDoorsTest, SeveralRequestsAreOutAtOnceEachAnsweredByItsOwnDevice)
{
    theSettings.bacnet_port = 47808;
    Wire w;
    const BACnetTreeObject a = At(12, kA), b = At(13, kB);
    const RequestRoad::Handle first = w.road.Start(a, PendingRequest::Kind::Read);
    const uint8_t firstId = w.road.Record(first).InvokeId();
    const RequestRoad::Handle second = w.road.Start(b, PendingRequest::Kind::Read);
    const uint8_t secondId = w.road.Record(second).InvokeId();
    EXPECT_NE(firstId, secondId);
    const uint8_t octets[] = {1, 4, 0, 5, 0, 12};
    ASSERT_TRUE(w.road.Send(first, octets, sizeof octets));
    ASSERT_TRUE(w.road.Send(second, octets, sizeof octets));

    uint8_t ipA[6] = {10, 0, 0, 12, 0xBA, 0xC0};
    uint8_t ipB[6] = {10, 0, 0, 13, 0xBA, 0xC0};
    PendingRequest::Source fromA, fromB;
    fromA.networkType = fromB.networkType = NETWORK_BACNET_IP;
    fromA.ip = ipA;
    fromB.ip = ipB;
    const uint8_t answer[] = {1, 0, 0x30, 0, 12};
    // The second's invoke id from the first's device answers nothing.
    EXPECT_EQ(w.road.Store(secondId, answer, sizeof answer, fromA), nullptr);
    EXPECT_EQ(w.road.Store(secondId, answer, sizeof answer, fromB), &w.road.Record(second));
    EXPECT_TRUE(w.road.Done(second));
    EXPECT_FALSE(w.road.Done(first));

    // Given up: withdrawn, its late answer known as late and never stored.
    w.road.GiveUp(first);
    EXPECT_EQ(w.withdrawn, 1);
    EXPECT_EQ(w.road.Store(firstId, answer, sizeof answer, fromA), nullptr);
    ASSERT_TRUE(w.road.TakeLate(firstId, fromA).has_value());
    w.road.Finish(first);
    w.road.Finish(second);
    EXPECT_EQ(w.road.Started(), 0u);

    // A new request never takes an id a request out still holds.
    const RequestRoad::Handle held = w.road.Start(a, PendingRequest::Kind::Read);
    for (int i = 0; i < 300; ++i)
    {
        const RequestRoad::Handle other = w.road.Start(b, PendingRequest::Kind::Read);
        EXPECT_NE(w.road.Record(other).InvokeId(), w.road.Record(held).InvokeId());
        w.road.Finish(other);
    }
}

TEST(RoadDoorsTest, ARefusedIdentityReadReachesNoDeviceAndIsToldAsNotSent)
{
    theSettings.bacnet_port = 47808;
    Wire w;
    w.devices[12] = {kA};
    w.linkRefuses = true;
    const RequestRoad::Command command(w.road);
    const RequestRoad::Reach reach = w.road.ReachDevice(Door::TypedRead, At(12, kA));
    EXPECT_FALSE(reach.go);
    EXPECT_TRUE(reach.notSent);
    EXPECT_FALSE(reach.silent);
    // Nothing to wait out, and no Who-Is where the link refused the read.
    EXPECT_EQ(w.now, std::chrono::milliseconds(1000000));
}

TEST(RoadDoorsTest, TheDevicesIAmFromANewAddressEndsItsCheckAtTheOldOne)
{
    theSettings.bacnet_port = 47808;
    Wire w;
    w.IAm(12, kA);
    w.now += 120s;
    w.duringWait = [&w] { w.IAm(13, kA); };
    const RequestRoad::Command command(w.road);
    const RequestRoad::Reach reach = w.road.ReachDevice(Door::TypedRead, At(12, kA));
    EXPECT_FALSE(reach.go);
    EXPECT_TRUE(reach.moved);
    // No wildcard read, no Who-Is at the address it left, and no time-out waited out.
    EXPECT_EQ(w.sent, std::vector<std::string>{"RP 2011"});
    EXPECT_EQ(w.now, std::chrono::milliseconds(1000000) + 120s);
    // Its new address is vouched for.
    EXPECT_EQ(w.road.AsksFirst(Door::TypedRead, At(13, kA)), false);
}

} // namespace
