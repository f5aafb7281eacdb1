// Fuzz target: the device address book under any sequence of I-Ams heard, identity
// answers weighed, requests gone unanswered, links connected again and commands begun,
// over a few addresses on each link (some of them broadcasts, which name no one
// device). After every step a device is held at one address at most per link and
// network, and each step leaves what it promises: a device heard is held there, one
// forgotten is not, a link connected again holds nothing, a confirmation counts within
// its command only, and answers naming another device (or echoing the wildcard, or the
// instance beside the device's own) never confirm the device asked for.
//
// Input: steps of five octets: the step, the address, the device, the answer of the
// read of the device's own instance and that of the wildcard read (its high bits the
// answer of the read of the instance beside, see NextAnswerOf).
#include "FuzzCheck.h"
#include "app/road/DeviceAddressBook.h"
#include "datalink/NetworkTypes.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using Address = DeviceAddressBook::Address;

constexpr uint32_t kInstances[] = {1, 2, 3, kAnyDeviceInstance};

uint32_t InstanceOf(uint8_t octet)
{
    return kInstances[octet % std::size(kInstances)];
}

// The record of one of a few addresses: B/IP hosts at the settings' port or another,
// directly or through a router to network 7 (at a station, or broadcast there), an
// Ethernet MAC or an MS/TP station (each with its broadcast).
BACnetTreeObject RecordOf(uint8_t octet)
{
    BACnetTreeObject record;
    const uint8_t value = static_cast<uint8_t>(1 + (octet >> 2 & 3));
    const bool broadcast = value == 4;
    switch (octet & 3)
    {
    case 0:
    case 1:
    {
        record.networkType = NETWORK_BACNET_IP;
        const uint8_t ip[4] = {10, 0, 0, broadcast ? uint8_t(255) : value};
        record.ip = static_cast<uint8_t*>(std::memcpy(record.ipAddress, ip, 4));
        record.SetIPPort((octet & 0x10) != 0 ? 47809 : 0);
        if ((octet & 3) == 1)
        {
            record.network = 7;
            record.sadr[0] = static_cast<uint8_t>(1 + (octet >> 5 & 1));
            record.sadrLength = (octet & 0x40) != 0 ? 0 : 1; // none: a broadcast on network 7
        }
        break;
    }
    case 2:
    {
        record.networkType = NETWORK_BACNET_ETHERNET;
        uint8_t mac[6] = {0, 0x1B, 0x2C, 0x3D, 0x4E, value};
        if (broadcast)
            std::memset(mac, 0xFF, sizeof mac);
        record.mac = static_cast<uint8_t*>(std::memcpy(record.macAddress, mac, 6));
        break;
    }
    default:
        record.networkType = NETWORK_BACNET_MSTP;
        record.macAddress[0] = broadcast ? uint8_t(255) : value;
        record.mac = record.macAddress;
        break;
    }
    return record;
}

IdentityAnswer AnswerOf(uint8_t octet)
{
    IdentityAnswer answer;
    answer.kind = static_cast<IdentityAnswer::Kind>(octet & 3);
    answer.instance = InstanceOf(static_cast<uint8_t>(octet >> 2));
    if ((octet & 0x10) != 0 && answer.kind == IdentityAnswer::NoAnswer)
        answer.notSent = "the link is down";
    return answer;
}

// The answer to the read of the instance beside the device's own (EchoProbe): its
// kind from the octet's bits 5 and 6, the instance it names from bit 7 (the one asked
// for, as a device that echoes what it is asked for answers) or else from `other`.
IdentityAnswer NextAnswerOf(uint8_t octet, uint32_t instance, uint8_t other)
{
    IdentityAnswer answer;
    answer.kind = static_cast<IdentityAnswer::Kind>(octet >> 5 & 3);
    answer.instance = (octet & 0x80) != 0 ? DeviceAddressBook::EchoProbe(instance) : InstanceOf(other);
    return answer;
}

// Every address a step named so far, and what the book holds there.
struct Seen
{
    std::vector<Address> addresses;

    void Add(const Address& at)
    {
        if (std::find(addresses.begin(), addresses.end(), at) == addresses.end())
            addresses.push_back(at);
    }

    // A device is held at one address at most per link and network.
    void CheckOneAddressPerNetwork(const DeviceAddressBook& book) const
    {
        std::map<std::tuple<int, uint16_t, uint32_t>, int> held;
        for (const Address& at : addresses)
            if (const std::optional<uint32_t> instance = book.DeviceAt(at))
                Check((++held[{at.link, at.network, *instance}] == 1));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    theSettings.bacnet_port = 47808;
    DeviceAddressBook book;
    Seen seen;
    bool inCommand = false;
    for (size_t i = 0; i + 4 < size; i += 5)
    {
        const uint8_t step = data[i];
        const std::optional<Address> at = DeviceAddressBook::Of(RecordOf(data[i + 1]));
        const uint32_t instance = InstanceOf(data[i + 2]);
        if (at)
            seen.Add(*at);
        switch (step % 5)
        {
        case 0: // an I-Am
            if (!at)
                break;
            book.Heard(*at, instance);
            Check(book.IsAt(*at, instance));
            break;
        case 1: // the answers of an identity check
        {
            if (!at)
                break;
            const IdentityAnswer own = AnswerOf(data[i + 3]);
            const IdentityAnswer any = AnswerOf(data[i + 4]);
            const IdentityAnswer next = NextAnswerOf(data[i + 4], instance, static_cast<uint8_t>(step >> 3));
            const DeviceAddressBook::Verdict verdict = book.Weigh(*at, instance, own, any, next);
            const bool nextEchoes = next.kind == IdentityAnswer::Device &&
                                    next.instance == DeviceAddressBook::EchoProbe(instance);
            bool other = false;
            for (const IdentityAnswer& answer : {own, any, nextEchoes ? IdentityAnswer{} : next})
                other = other || (answer.kind == IdentityAnswer::Device && answer.instance != instance &&
                                  answer.instance != kAnyDeviceInstance);
            const bool echoes =
                (any.kind == IdentityAnswer::Device && any.instance == kAnyDeviceInstance) || nextEchoes;
            if (other || echoes)
            {
                Check(!verdict.confirmed);
                Check(!book.ConfirmedInCommand(*at, instance));
            }
            if (other)
                Check(verdict.other && book.IsAt(*at, *verdict.other));
            // A confirmation vouches for reads at once; for a write only within a
            // command (a write always runs in one, begun at its OK).
            if (verdict.confirmed)
                Check(!book.NeedsCheck(*at, instance, false) &&
                      book.ConfirmedInCommand(*at, instance) == inCommand &&
                      book.NeedsCheck(*at, instance, true) == !inCommand);
            else if (!verdict.other)
                Check(!book.IsAt(*at, instance));
            break;
        }
        case 2: // a request there went unanswered
            if (!at)
                break;
            book.Forget(*at, instance);
            Check(!book.IsAt(*at, instance));
            break;
        case 3: // a link connected again
        {
            const int link = at ? at->link : NETWORK_BACNET_IP;
            book.ForgetLink(link);
            for (const Address& address : seen.addresses)
                Check(address.link != link || !book.DeviceAt(address));
            break;
        }
        default: // a command begins: no confirmation counts within it yet
            book.BeginCommand();
            inCommand = true;
            for (const Address& address : seen.addresses)
                for (const uint32_t device : kInstances)
                    Check(!book.ConfirmedInCommand(address, device));
            break;
        }
        seen.CheckOneAddressPerNetwork(book);
    }
    return 0;
}
