// DeviceAddressBook: which device is at which address, as far as the program can
// vouch for it. An answer to a confirmed request does not name its device, so a
// request goes to an address without asking first only when the book holds that
// device there: heard there (its I-Am) or confirmed there (its answer to a read of
// its device object's identifier). The book forgets what it can no longer vouch for:
// a device heard elsewhere, another device heard at the address, a request there
// that went unanswered, a device there that says it has no such device object, and
// everything of a link that was connected again to another adapter, port or serial
// port. It also holds the I-Am the identity check waits for and the things the error
// list tells only once until it is cleared.
#pragma once

#include "app/tree/TreeObject.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

// The device instance every device answers to as its own.
inline constexpr uint32_t kAnyDeviceInstance = 4194303;

// What a read of a device object's identifier at an address brought.
struct IdentityAnswer
{
    enum Kind
    {
        NoAnswer,
        Refused,         // an Error, Reject or Abort
        NotAnIdentifier, // an answer whose value is no device identifier
        Device,
    } kind = NoAnswer;
    uint32_t instance = 0; // the device that named itself
    std::string notSent;   // why the read could not be sent; empty when it was
};

class DeviceAddressBook
{
  public:
    // A resolved address: the link, the network number, the link address the frames
    // go to (IPv4 and the UDP port actually used, the Ethernet MAC or the MS/TP
    // station) and, behind a router, the station on its network.
    struct Address
    {
        int link = 0;
        uint16_t network = 0;
        std::array<uint8_t, 6> linkAddress{};
        uint8_t linkAddressLength = 0;
        std::array<uint8_t, BACnetTreeObject::kAddressSize> station{};
        uint8_t stationLength = 0;
        auto operator<=>(const Address&) const = default;
    };

    // The address a request built from the record goes to (the settings' port where
    // the record names none); none when the record names no one device.
    static std::optional<Address> Of(const BACnetTreeObject& record);

    // Device `instance` was heard at the address (an I-Am from there). A device is at
    // one address per link and network: it is forgotten at every other one, and the
    // device held at this address before is forgotten here.
    void Heard(const Address& at, uint32_t instance);
    // Device `instance` named itself at the address in answer to an identity read:
    // heard there, and confirmed within the current command.
    void Confirmed(const Address& at, uint32_t instance);
    // Whether a request for device `instance` may go to the address without asking.
    bool IsAt(const Address& at, uint32_t instance) const;
    // The device the book holds at the address, if any.
    std::optional<uint32_t> DeviceAt(const Address& at) const;
    // Whether a request for device `instance` at the address must first ask which
    // device is there: always, but where the book holds it there; for a write, but
    // where it named itself there within the current command.
    bool NeedsCheck(const Address& at, uint32_t instance, bool write) const
    {
        return write ? !ConfirmedInCommand(at, instance) : !IsAt(at, instance);
    }

    // The outcome of an identity check of device `instance` at an address.
    struct Verdict
    {
        bool confirmed = false;
        // Some answer named a device (an I-Am need not be waited for).
        bool named = false;
        // Another device named itself there.
        std::optional<uint32_t> other;
        // Nothing answered at all (a read that could not be sent is no silence).
        bool silent = false;
    };
    // Weighs the answers to the reads of the device's own instance (`own`) and of the
    // wildcard instance (`any`): confirmed when one names the device and none names
    // another, nor echoes the wildcard. The book takes the outcome: the device
    // confirmed there, the other device heard there, or the device forgotten there.
    Verdict Weigh(const Address& at, uint32_t instance, IdentityAnswer own, IdentityAnswer any);

    // A request to device `instance` there went unanswered, or the device there says
    // it has no device object of that instance: the book no longer vouches for it.
    void Forget(const Address& at, uint32_t instance);
    // The link was connected again to another adapter, port or serial port: nothing
    // heard on it before holds.
    void ForgetLink(int link);

    // A command of the operator begins: confirmations from earlier commands no longer
    // count as made within it.
    void BeginCommand() { ++m_command; }
    // Whether device `instance` answered an identity read at the address within the
    // current command.
    bool ConfirmedInCommand(const Address& at, uint32_t instance) const;

    // The identity check waits for an I-Am of device `instance` from the address.
    void AwaitIAm(const Address& at, uint32_t instance);
    void StopAwaiting() { m_awaited.reset(); }
    // Whether the awaited I-Am came.
    bool AwaitedIAmHeard() const { return m_awaitedHeard; }

    // True the first time `what` is told since the error list was cleared
    // (`clearCount`: how often it has been cleared).
    bool TellOnce(const std::string& what, unsigned clearCount);

  private:
    struct Entry
    {
        uint32_t instance = 0;
        // The command within which the device last answered an identity read there.
        uint64_t confirmedIn = 0;
    };
    std::map<Address, Entry> m_at;
    uint64_t m_command = 1;
    struct Awaited
    {
        Address at;
        uint32_t instance = 0;
    };
    std::optional<Awaited> m_awaited;
    bool m_awaitedHeard = false;
    std::set<std::string> m_told;
    unsigned m_toldClearCount = 0;
};
