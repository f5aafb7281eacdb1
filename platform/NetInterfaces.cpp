// The network adapters' own addresses (IPv4 address and MAC, read with
// getifaddrs) and whether an adapter can carry frames now.
#include "platform/NetInterfaces.h"

#include "platform/PacketCapture.h"

#include <cstring>
#include <string>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Walks the interface list and hands every entry of the named adapter with the
// given address family to the visitor until it returns true; true when it did.
template <typename Visitor> bool VisitAdapterEntries(const char* adapterName, int family, Visitor visit)
{
    if (adapterName == nullptr)
        return false;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return false;
    bool found = false;
    // A visitor that returns false passes on to the adapter's next entry of that family; the first
    // true ends the walk.
    for (const ifaddrs* entry = all; entry != nullptr && !found; entry = entry->ifa_next)
    {
        // An interface without an address has a null ifa_addr, so this is tested before the family
        // is read.
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr || entry->ifa_addr->sa_family != family)
            continue;
        if (std::strcmp(entry->ifa_name, adapterName) == 0)
            found = visit(*entry);
    }
    // The entries die here, so a visitor must copy out what it wants to keep.
    freeifaddrs(all);
    return found;
}

// The same, handing over the entry's address alone.
template <typename Visitor> bool VisitAdapter(const char* adapterName, int family, Visitor visit)
{
    return VisitAdapterEntries(adapterName, family,
                               [&visit](const ifaddrs& entry) { return visit(*entry.ifa_addr); });
}

} // namespace

bool GetAdapterMACAddress(const char* adapterName, uint8_t mac[6])
{
    if (mac == nullptr)
        return false;
    // On Linux the AF_PACKET entry carries the link-layer address.
    return VisitAdapter(adapterName, AF_PACKET,
                        [mac](const sockaddr& address)
                        {
                            const auto& link = reinterpret_cast<const sockaddr_ll&>(address);
                            // Hardware addresses of other lengths exist; copying six octets of one
                            // would give a false MAC.
                            if (link.sll_halen != 6)
                                return false;
                            std::memcpy(mac, link.sll_addr, 6);
                            return true;
                        });
}

bool GetAdapterIPv4Address(const char* adapterName, uint8_t address[4])
{
    if (address == nullptr)
        return false;
    return VisitAdapter(adapterName, AF_INET,
                        [address](const sockaddr& entry)
                        {
                            // s_addr is already in network order, so a plain copy puts the first
                            // part of the dotted address into address[0].
                            std::memcpy(address, &reinterpret_cast<const sockaddr_in&>(entry).sin_addr.s_addr,
                                        4);
                            return true;
                        });
}

bool GetAdapterIPv4Broadcast(const char* adapterName, const uint8_t* own, uint8_t broadcast[4])
{
    if (broadcast == nullptr)
        return false;
    return VisitAdapterEntries(adapterName, AF_INET,
                               [own, broadcast](const ifaddrs& entry)
                               {
                                   // Without a mask the host bits are unknown; the walk goes on to
                                   // the next address.
                                   if (entry.ifa_netmask == nullptr)
                                       return false;
                                   const auto& address =
                                       reinterpret_cast<const sockaddr_in&>(*entry.ifa_addr);
                                   const auto& mask =
                                       reinterpret_cast<const sockaddr_in&>(*entry.ifa_netmask);
                                   uint8_t a[4];
                                   uint8_t m[4];
                                   std::memcpy(a, &address.sin_addr.s_addr, 4);
                                   std::memcpy(m, &mask.sin_addr.s_addr, 4);
                                   // An adapter can have several addresses with different masks;
                                   // only the entry of the asked address gives the right
                                   // broadcast.
                                   if (own != nullptr && std::memcmp(a, own, 4) != 0)
                                       return false;
                                   for (int i = 0; i < 4; ++i)
                                       broadcast[i] = static_cast<uint8_t>(a[i] | ~m[i]);
                                   return true;
                               });
}

bool GetAdapterIPAddress(const char* nameFragment, uint8_t address[4])
{
    if (nameFragment == nullptr || address == nullptr)
        return false;
    std::vector<CaptureAdapter> adapters;
    std::string error;
    if (!ListCaptureAdapters(adapters, error))
        return false;
    for (const CaptureAdapter& adapter : adapters)
    {
        // Matches anywhere in the name, unlike the exact comparison above: "eth1" also fits
        // "eth10", and an empty fragment fits the first adapter listed.
        if (adapter.name.find(nameFragment) == std::string::npos)
            continue;
        // The first matching adapter decides; later matches are not tried when it has no IPv4
        // address.
        if (adapter.ipv4.empty())
            return false;
        // The list holds each address as a 32-bit value in network order, so its memory is copied
        // without swapping.
        std::memcpy(address, &adapter.ipv4.front(), 4);
        return true;
    }
    return false;
}

AdapterState GetAdapterState(const char* adapterName)
{
    // IFNAMSIZ counts the terminator. A longer name would be cut below and could then ask about a
    // different interface.
    if (adapterName == nullptr || std::strlen(adapterName) >= IFNAMSIZ)
        return AdapterState::Unknown;
    // A socket made here belongs to this thread's network namespace.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return AdapterState::Unknown;
    // Zeroed first, so that the name stays terminated when strncpy fills all IFNAMSIZ - 1
    // characters.
    ifreq request{};
    std::strncpy(request.ifr_name, adapterName, IFNAMSIZ - 1);
    // The result is kept so that the socket is closed on success and failure alike.
    const bool read = ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    close(probe);
    if (!read)
        return AdapterState::Unknown;
    // Tested before the carrier, so an adapter that is both down and without carrier is reported
    // as Down.
    if ((request.ifr_flags & IFF_UP) == 0)
        return AdapterState::Down;
    // IFF_RUNNING: the kernel's operational state is up (the carrier is there).
    if ((request.ifr_flags & IFF_RUNNING) == 0)
        return AdapterState::NoCarrier;
    return AdapterState::Running;
}

const char* AdapterStateText(AdapterState state)
{
    // The texts are string literals: the caller neither frees them nor gets null.
    switch (state)
    {
    case AdapterState::Down:
        return "the adapter is down";
    case AdapterState::NoCarrier:
        return "the adapter has no carrier (no cable, or the other end is off)";
    default:
        return "";
    }
}
