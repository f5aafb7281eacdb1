// DeviceAddressBook: the devices heard or confirmed at each address, and what the
// book forgets.
#include "app/road/DeviceAddressBook.h"

#include "app/road/Destination.h"
#include "datalink/NetworkTypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Two maps carry the state: m_at holds one device entry per address, and m_placed holds the shown
// places per pair of address and instance. Heard, Confirmed and a Weigh that finds a device all
// end in Vouch, which restamps the entry with the command number, the time and a running count,
// and drops the places kept for that pair. Placed collects places between those moments, and Weigh
// hands them out when another device turns up. Answers that depend on the current command hold
// only between BeginCommand and EndCommand.
DeviceAddressBook::DeviceAddressBook()
    : m_clock(
          []
          {
              // A steady clock does not jump when the system time is set, so differences between
              // two stamps stay true durations.
              return std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch());
          })
{
}

std::optional<DeviceAddressBook::Address> DeviceAddressBook::Of(const BACnetTreeObject& record)
{
    if (IsBroadcastDestination(record))
        return std::nullopt;
    Address at;
    at.link = record.networkType;
    at.network = record.network;
    switch (record.networkType)
    {
    case NETWORK_BACNET_IP:
    {
        // Only the four IPv4 octets come from the record; the port is taken from RequestPort, so
        // records that resolve to the same port give equal keys.
        std::memcpy(at.linkAddress.data(), record.ip, 4);
        const uint16_t port = RequestPort(record);
        // High octet first: port 47808 (0xBAC0) is stored as BA, C0. Devices sharing an IP address
        // but not a port are thus different addresses.
        at.linkAddress[4] = static_cast<uint8_t>(port >> 8);
        at.linkAddress[5] = static_cast<uint8_t>(port);
        at.linkAddressLength = 6;
        break;
    }
    case NETWORK_BACNET_ETHERNET:
        std::memcpy(at.linkAddress.data(), record.mac, 6);
        at.linkAddressLength = 6;
        break;
    default:
        at.linkAddress[0] = record.mac[0];
        at.linkAddressLength = 1;
        break;
    }
    // The length is capped to the array so the copy cannot overrun it. Octets past the length stay
    // zero, which matters because the defaulted comparison covers the whole array.
    at.stationLength = static_cast<uint8_t>(std::min<int>(record.sadrLength, BACnetTreeObject::kAddressSize));
    std::copy_n(std::begin(record.sadr), at.stationLength, at.station.begin());
    return at;
}

void DeviceAddressBook::Heard(const Address& at, uint32_t instance)
{
    for (auto entry = m_at.begin(); entry != m_at.end();)
    {
        // The link and network must match, so the same instance on another network keeps its
        // entry. The entry at this very address is spared, since it holds what is known of the
        // device.
        const bool elsewhere = entry->second.instance == instance && entry->first.link == at.link &&
                               entry->first.network == at.network && entry->first != at;
        entry = elsewhere ? m_at.erase(entry) : std::next(entry);
    }
    // An existing entry for the same device keeps its confirmation and its wildcard and probe
    // flags. Another device gets a fresh Entry, so it inherits none of them.
    const auto [here, added] = m_at.try_emplace(at);
    if (added || here->second.instance != instance)
        here->second = Entry{instance};
    Vouch(at, here->second);
}

void DeviceAddressBook::Confirmed(const Address& at, uint32_t instance)
{
    Heard(at, instance);
    // Heard has just ensured the entry, so the lookup creates nothing. A new entry's confirmedIn
    // is 0 while m_command starts at 1, so hearing alone never counts as confirming.
    m_at[at].confirmedIn = m_command;
}

void DeviceAddressBook::Vouch(const Address& at, Entry& entry)
{
    entry.vouchedIn = m_command;
    entry.vouchedAt = m_clock();
    // Counting before storing puts each new hearing above any mark taken earlier: with a mark of
    // 7, the next hearing is 8 and passes the `> since` test.
    entry.heard = ++m_heardCount;
    // What was placed from there before is taken as the device's.
    m_placed.erase({at, entry.instance});
}

void DeviceAddressBook::Placed(const Address& at, uint32_t instance, Shown shown)
{
    auto placed = m_placed.find({at, instance});
    if (placed == m_placed.end())
    {
        // Room is made before inserting, so the map stays within kPlacedKept; a pair already
        // present never evicts another.
        if (m_placed.size() >= kPlacedKept)
            m_placed.erase(std::min_element(m_placed.begin(), m_placed.end(),
                                            [](const auto& a, const auto& b)
                                            { return a.second.since < b.second.since; }));
        // Since the device was last heard or confirmed there; a device the book no
        // longer holds there (a request to it went unanswered) since now.
        const auto entry = m_at.find(at);
        const bool held = entry != m_at.end() && entry->second.instance == instance;
        placed =
            m_placed.try_emplace({at, instance}, Placements{held ? entry->second.vouchedAt : m_clock(), {}})
                .first;
    }
    // A place shown again keeps one entry, with what it shows now.
    std::vector<Shown>& kept = placed->second.shown;
    // Tree places match by item alone; monitor cells, which have no item, match by column and row
    // texts.
    const auto same = std::find_if(kept.begin(), kept.end(),
                                   [&shown](const Shown& other)
                                   {
                                       return shown.item ? other.item == shown.item
                                                         : !other.item && other.column == shown.column &&
                                                               other.row == shown.row;
                                   });
    // A full list still refreshes the places it has, and only new ones are dropped.
    if (same != kept.end())
        *same = std::move(shown);
    else if (kept.size() < kShownKept)
        kept.push_back(std::move(shown));
}

size_t DeviceAddressBook::PlacedCount(const Address& at, uint32_t instance) const
{
    const auto placed = m_placed.find({at, instance});
    return placed != m_placed.end() ? placed->second.shown.size() : 0;
}

bool DeviceAddressBook::HeardElsewhereSince(const Address& at, uint32_t instance, uint64_t since) const
{
    return std::any_of(m_at.begin(), m_at.end(),
                       [&](const auto& entry)
                       {
                           return entry.second.instance == instance && entry.second.heard > since &&
                                  entry.first.link == at.link && entry.first.network == at.network &&
                                  entry.first != at;
                       });
}

bool DeviceAddressBook::Vouches(const Address& at, uint32_t instance) const
{
    const auto entry = m_at.find(at);
    if (entry == m_at.end() || entry->second.instance != instance)
        return false;
    // Within the command the age does not matter, so a long command keeps its devices. The depth
    // test is needed because m_command keeps its number after EndCommand.
    if (m_commandDepth > 0 && entry->second.vouchedIn == m_command)
        return true;
    // The limit is exclusive: 59999 ms still vouches, 60000 ms does not.
    return m_clock() - entry->second.vouchedAt < kVouchedFor;
}

bool DeviceAddressBook::RefusesWildcard(const Address& at, uint32_t instance) const
{
    const auto entry = m_at.find(at);
    return entry != m_at.end() && entry->second.instance == instance && entry->second.refusesWildcard;
}

bool DeviceAddressBook::IgnoresProbe(const Address& at, uint32_t instance) const
{
    const auto entry = m_at.find(at);
    return entry != m_at.end() && entry->second.instance == instance && entry->second.ignoresProbe;
}

bool DeviceAddressBook::IsAt(const Address& at, uint32_t instance) const
{
    const std::optional<uint32_t> held = DeviceAt(at);
    return held && *held == instance;
}

std::optional<uint32_t> DeviceAddressBook::DeviceAt(const Address& at) const
{
    const auto entry = m_at.find(at);
    if (entry == m_at.end())
        return std::nullopt;
    return entry->second.instance;
}

DeviceAddressBook::Verdict DeviceAddressBook::Weigh(const Address& at, uint32_t instance, IdentityAnswer own,
                                                    IdentityAnswer any, IdentityAnswer next)
{
    Verdict verdict;
    bool namesIt = false;
    // The instance beside the device's own is asked only to see whether it is echoed.
    const bool echoesNext = next.kind == IdentityAnswer::Device && next.instance == EchoProbe(instance);
    if (echoesNext)
        next = {};
    for (const IdentityAnswer& answer : {own, any, next})
    {
        if (answer.kind != IdentityAnswer::Device)
            continue;
        verdict.named = true;
        if (answer.instance == instance)
            namesIt = true;
        else if (answer.instance != kAnyDeviceInstance)
            verdict.other = answer.instance;
    }
    // Naming the wildcard instance itself is an echo too: own 5 with any 4194303 sets namesIt but
    // stays unconfirmed, and with no other device found the entry is forgotten.
    const bool echoes =
        (any.kind == IdentityAnswer::Device && any.instance == kAnyDeviceInstance) || echoesNext;
    verdict.named = verdict.named || echoesNext;
    verdict.confirmed = namesIt && !verdict.other && !echoes;
    // A read that could not be sent is no silence of the device.
    verdict.silent =
        own.kind == IdentityAnswer::NoAnswer && own.notSent.empty() && any.kind == IdentityAnswer::NoAnswer;
    if (verdict.confirmed)
    {
        // This comes before the flags are set, because it may replace the entry with a fresh one.
        Confirmed(at, instance);
        Entry& entry = m_at[at];
        entry.refusesWildcard = any.kind != IdentityAnswer::Device;
        // A probe skipped as ignored before brings no answer either: it stays ignored.
        entry.ignoresProbe =
            entry.refusesWildcard && next.kind == IdentityAnswer::NoAnswer && next.notSent.empty();
    }
    else if (verdict.other)
    {
        // What was shown as the device's from there since it was last heard or
        // confirmed there may be the other device's.
        if (const auto placed = m_placed.find({at, instance}); placed != m_placed.end())
        {
            // The places are moved out and the record erased, so each is handed out once.
            verdict.doubted = Doubted{instance, *verdict.other, m_clock() - placed->second.since,
                                      std::move(placed->second.shown)};
            m_placed.erase(placed);
        }
        // Heard rather than Confirmed: this alone lets reads of the other device go unasked, but
        // not a Write.
        Heard(at, *verdict.other);
    }
    else
        Forget(at, instance);
    return verdict;
}

void DeviceAddressBook::Forget(const Address& at, uint32_t instance)
{
    const auto entry = m_at.find(at);
    // The instance test keeps a late failure of one device from removing another now held there.
    // The kept places remain, so a later check can still hand them out.
    if (entry != m_at.end() && entry->second.instance == instance)
        m_at.erase(entry);
}

void DeviceAddressBook::ForgetLink(int link)
{
    // Both maps go together, or places from the old connection could later be reported as doubted.
    std::erase_if(m_at, [link](const auto& entry) { return entry.first.link == link; });
    std::erase_if(m_placed, [link](const auto& placed) { return placed.first.first.link == link; });
}

std::optional<uint32_t> DeviceAddressBook::OtherInCommand(const Address& at, uint32_t instance) const
{
    const auto entry = m_at.find(at);
    // Without the depth test, a device heard in the last finished command would still count here.
    if (m_commandDepth == 0 || entry == m_at.end() || entry->second.instance == instance ||
        entry->second.vouchedIn != m_command)
        return std::nullopt;
    return entry->second.instance;
}

bool DeviceAddressBook::ConfirmedInCommand(const Address& at, uint32_t instance) const
{
    const auto entry = m_at.find(at);
    // A nested BeginCommand raises m_command and EndCommand does not lower it, so confirmations
    // made before the nested command no longer count after it.
    return m_commandDepth > 0 && entry != m_at.end() && entry->second.instance == instance &&
           entry->second.confirmedIn == m_command;
}

bool DeviceAddressBook::TellOnce(const std::string& what, unsigned clearCount)
{
    // Any change of the count empties the set, so texts told before the clearing can be told
    // again.
    if (clearCount != m_toldClearCount)
    {
        m_toldClearCount = clearCount;
        m_told.clear();
    }
    return m_told.insert(what).second;
}
