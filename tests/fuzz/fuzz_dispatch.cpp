// Fuzz target: the window's receive dispatch fed answers (SimpleACK, ReadProperty
// ComplexACK, Error, Reject, Abort) with invoke ids and senders chosen by the input,
// some of them forged, while requests to a few devices are armed and given up, and
// I-Ams place the devices at one of a few addresses. Whatever comes, the tree is left
// as it was by an answer that no armed request takes (its invoke id given up, or its
// sender another address than the request's, another port of the same host too), and
// by an answer from an address other than the one the tree holds the request's device at.
#include "FuzzLogFolder.h"

#include "app/QuarrowDlg.h"
#include "app/road/RequestRoad.h"
#include "datalink/NetworkTypes.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Two loopback hosts, each at two UDP ports: an answer from the other port of a
// request's host comes from another address.
constexpr int kAddresses = 4;
constexpr uint16_t kPorts[] = {0xBAC0, 0xBAC1};
constexpr uint32_t kDevices[] = {1001, 1002, 1003};
constexpr size_t kRequestsKept = 6;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// B/IP address and port of one of the addresses, as the link hands them up.
std::array<uint8_t, 6> SenderOf(int address)
{
    const uint16_t port = kPorts[address % 2];
    return {127,
            0,
            0,
            static_cast<uint8_t>(2 + address / 2),
            static_cast<uint8_t>(port >> 8),
            static_cast<uint8_t>(port)};
}

const uint8_t kMAC[6] = {0, 0, 0, 0, 0, 0};

// Every item's text, depth first: what a placed value would change.
void Snapshot(const ui::TreeControl& tree, ui::TreeItem parent, std::string& out)
{
    for (ui::TreeItem item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
    {
        out += tree.GetItemText(item);
        out += '\n';
        Snapshot(tree, item, out);
        out += '\t';
    }
}

std::string Snapshot(const ui::TreeControl& tree)
{
    std::string out;
    Snapshot(tree, {}, out);
    return out;
}

struct Request
{
    RequestRoad::Handle handle = RequestRoad::kNone;
    uint8_t invokeId = 0;
    uint32_t device = 0;
    int address = 0;
    bool givenUp = false;
};

// A local NPDU carrying the APDU.
std::vector<uint8_t> Npdu(std::initializer_list<uint8_t> apdu)
{
    std::vector<uint8_t> octets = {0x01, 0x00};
    octets.insert(octets.end(), apdu);
    return octets;
}

std::vector<uint8_t> IAm(uint32_t device)
{
    const uint32_t id = (8u << 22) | device;
    return Npdu({0x10, 0x00, 0xC4, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id), 0x22,
                 0x05, 0xC4, 0x91, 0x00, 0x21, 0x0F});
}

// One of the answers, built from four octets of the input.
std::vector<uint8_t> Answer(uint8_t kind, uint8_t invokeId, uint32_t device, uint8_t a, uint8_t b)
{
    switch (kind % 5)
    {
    case 0:
        return Npdu({0x20, invokeId, 0x0F});
    case 1:
    {
        // ReadProperty-ACK of the device object (or an analog input) with a REAL or an
        // unsigned value.
        const uint32_t id = (a & 1) != 0 ? (8u << 22) | device : 1u;
        std::vector<uint8_t> ack =
            Npdu({0x30, invokeId, 0x0C, 0x0C, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8),
                  uint8_t(id), 0x19, uint8_t((a & 2) != 0 ? 85 : 28), 0x3E});
        if ((a & 4) != 0)
            ack.insert(ack.end(), {0x44, a, b, 0x00, 0x00});
        else
            ack.insert(ack.end(), {0x21, b});
        ack.push_back(0x3F);
        return ack;
    }
    case 2:
        return Npdu({0x50, invokeId, 0x0C, 0x91, uint8_t(a % 8), 0x91, b});
    case 3:
        return Npdu({0x60, invokeId, uint8_t(a % 10)});
    default:
        return Npdu({0x71, invokeId, uint8_t(a % 12)});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeepDebugLogInOwnFolder("quarrow-fuzz-dispatch-");
    theSettings.bacnet_port = 47808;
    theSettings.bEnabledBACnetIP = theSettings.bEnabledBACnetEth = theSettings.bEnabledBACnetMSTP = 0;
    static ui::HeadlessBackend backend;
    static const std::unique_ptr<CQuarrowDlg> main = []
    {
        auto window = std::make_unique<CQuarrowDlg>(backend.GetContext());
        window->SetAllowInsert(true);
        return window;
    }();
    ui::TreeControl& tree = main->Tree();
    RequestRoad& road = main->Road();
    tree.DeleteAllItems();

    // Where this input's I-Ams put each device (-1: nowhere yet).
    int heldAt[std::size(kDevices)] = {-1, -1, -1};
    std::vector<Request> requests;
    for (size_t i = 0; i + 3 < size; i += 4)
    {
        const uint8_t op = data[i], a = data[i + 1], b = data[i + 2], c = data[i + 3];
        const size_t d = a % std::size(kDevices);
        switch (op % 4)
        {
        case 0: // an I-Am from one of the addresses
        {
            const int at = b % kAddresses;
            const std::vector<uint8_t> npdu = IAm(kDevices[d]);
            const std::array<uint8_t, 6> ip = SenderOf(at);
            main->ProcessMessage(NETWORK_BACNET_IP, npdu.data(), static_cast<uint16_t>(npdu.size()),
                                 ip.data(), kMAC);
            heldAt[d] = at;
            break;
        }
        case 1: // a read of one device at one of the addresses (not always where it is held)
        {
            if (requests.size() == kRequestsKept)
            {
                road.Finish(requests.front().handle);
                requests.erase(requests.begin());
            }
            BACnetTreeObject to;
            to.networkType = NETWORK_BACNET_IP;
            to.deviceInstance = kDevices[d];
            to.objectType = (c & 1) != 0 ? 8 : 0;
            to.objectInstance = (c & 1) != 0 ? kDevices[d] : 1;
            to.property = (c & 2) != 0 ? 85 : 28;
            to.type = (c & 1) != 0 ? ItemDeviceProperty : ItemObjectProperty;
            const int at = b % kAddresses;
            const std::array<uint8_t, 6> ip = SenderOf(at);
            std::memcpy(to.ipAddress, ip.data(), 4);
            to.ip = to.ipAddress;
            to.SetIPPort(kPorts[at % 2]);
            to.FindTreeItem(&tree);
            const RequestRoad::Handle handle = road.Start(to, PendingRequest::Kind::Read);
            road.Record(handle).SetMakesItems((c & 4) != 0);
            requests.push_back({handle, road.Record(handle).InvokeId(), kDevices[d], at, false});
            break;
        }
        case 2: // a request given up
            if (!requests.empty())
            {
                Request& request = requests[a % requests.size()];
                road.GiveUp(request.handle);
                request.givenUp = true;
            }
            break;
        default: // an answer: to a request's invoke id or any, from any of the addresses
        {
            uint8_t invokeId = b;
            if ((op & 4) == 0 && !requests.empty())
                invokeId = requests[b % requests.size()].invokeId;
            const int from = c % kAddresses;
            const uint32_t device = kDevices[(c >> 2) % std::size(kDevices)];
            const std::vector<uint8_t> npdu = Answer(static_cast<uint8_t>(op >> 3), invokeId, device, a, c);
            // Whether an armed request takes it and the tree holds its device nowhere else.
            bool mayPlace = false;
            for (const Request& request : requests)
            {
                const size_t held = request.device - kDevices[0];
                mayPlace =
                    mayPlace || (!request.givenUp && request.invokeId == invokeId &&
                                 request.address == from && (heldAt[held] < 0 || heldAt[held] == from));
            }
            const std::string before = mayPlace ? std::string() : Snapshot(tree);
            const std::array<uint8_t, 6> ip = SenderOf(from);
            main->ProcessMessage(NETWORK_BACNET_IP, npdu.data(), static_cast<uint16_t>(npdu.size()),
                                 ip.data(), kMAC);
            if (!mayPlace)
                Check(Snapshot(tree) == before);
            break;
        }
        }
    }
    for (const Request& request : requests)
        road.Finish(request.handle);
    return 0;
}
