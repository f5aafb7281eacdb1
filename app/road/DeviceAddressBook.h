// DeviceAddressBook: which device is at which address, as far as the program can
// vouch for it. An answer to a confirmed request does not name its device, so a
// request goes to an address without asking first only when the book holds that
// device there: heard there (its I-Am) or confirmed there (its answer to a read of
// its device object's identifier) within the current command of the operator or
// within the last minute; a Write needs the device's answer to an identity read
// made within its own command. The book forgets what it can no longer vouch for:
// a device heard elsewhere, another device heard at the address, a request there
// that went unanswered, a device there that says it has no such device object, and
// everything of a link that was connected again to another adapter, port or serial
// port. It also holds the I-Am the identity check waits for and the things the error
// list tells only once until it is cleared.
//
// A read goes unasked within a minute of a confirmation, so another device put at
// the address meanwhile may have answered it: the book keeps where the values placed
// from an address as a device's were shown since that device was last heard or
// confirmed there, and hands them out when a check finds another device there.
#pragma once

#include "app/monitor/MonitorListFile.h"
#include "app/tree/TreeObject.h"

#include <array>
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
    // The program's monotonic clock.
    using Clock = std::function<std::chrono::milliseconds()>;
    // How long a device heard or confirmed at an address is vouched for there
    // outside the command it was heard in.
    static constexpr std::chrono::milliseconds kVouchedFor{60000};

    // A book on the steady clock, or on the clock given.
    DeviceAddressBook();
    explicit DeviceAddressBook(Clock clock) : m_clock(std::move(clock)) {}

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

    // The time on the book's clock.
    std::chrono::milliseconds Now() const { return m_clock(); }

    // The address a request built from the record goes to (the settings' port where
    // the record names none); none when the record names no one device.
    static std::optional<Address> Of(const BACnetTreeObject& record);

    // Device `instance` was heard at the address (an I-Am from there): vouched for there
    // within the current command and for a minute. A device is at
    // one address per link and network: it is forgotten at every other one, and the
    // device held at this address before is forgotten here.
    void Heard(const Address& at, uint32_t instance);
    // Device `instance` named itself at the address in answer to an identity read:
    // heard there, and confirmed within the current command.
    void Confirmed(const Address& at, uint32_t instance);
    // Whether the book holds device `instance` at the address, however long ago it
    // was heard there.
    bool IsAt(const Address& at, uint32_t instance) const;
    // Whether a read of device `instance` may go to the address without asking: the
    // device was heard or confirmed there within the current command or the last minute.
    bool Vouches(const Address& at, uint32_t instance) const;
    // How many times a device was heard so far (a mark for HeardElsewhereSince).
    uint64_t HeardCount() const { return m_heardCount; }
    // Whether device `instance` was heard at another address of the link and network
    // of `at` after the mark `since`.
    bool HeardElsewhereSince(const Address& at, uint32_t instance, uint64_t since) const;
    // The device the book holds at the address, if any.
    std::optional<uint32_t> DeviceAt(const Address& at) const;
    // Whether a request for device `instance` at the address must first ask which
    // device is there: for a read, but where the book vouches for it there; for a
    // write, but where it named itself there within the current command.
    bool NeedsCheck(const Address& at, uint32_t instance, bool write) const
    {
        return write ? !ConfirmedInCommand(at, instance) : !Vouches(at, instance);
    }

    // Where a value placed from an address as a device's is shown: a tree item (the
    // property's, or the "Last updated" line of the item it went under), or a cell of
    // the monitor list (its row's fixed texts and its column's title).
    struct Shown
    {
        ui::TreeItem item;
        MonitorRowTexts row{};
        std::string column;
        // What it showed then: it is marked only while it still shows that.
        std::string text;
        // A value, not a "Last updated" line.
        bool value = true;
    };
    // The values shown as device `instance`'s that may be from device `other`, found at
    // their address; `ago`: how long before that the device was last heard or
    // confirmed there.
    struct Doubted
    {
        uint32_t instance = 0;
        uint32_t other = 0;
        std::chrono::milliseconds ago{};
        std::vector<Shown> shown;
    };
    // At most this many places are kept for each address and device (the first ones),
    // and this many addresses and devices (the longest since heard or confirmed go first).
    static constexpr size_t kShownKept = 4096;
    static constexpr size_t kPlacedKept = 256;
    // A value was placed from the address as device `instance`'s and is shown there;
    // kept until the device is heard or confirmed there again, or a check finds another
    // device there.
    void Placed(const Address& at, uint32_t instance, Shown shown);
    // The places kept for device `instance` at the address.
    size_t PlacedCount(const Address& at, uint32_t instance) const;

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
        // Where another device was found: what was shown as the device's since it
        // was last heard or confirmed there.
        std::optional<Doubted> doubted;
    };
    // Weighs the answers to the reads of the device's own instance (`own`), of the
    // wildcard instance (`any`) and, where the wildcard brought no name, of the
    // EchoProbe instance (`next`, which a device holding its own cannot hold too):
    // confirmed when one names the device and none names another, nor echoes the
    // instance asked for. The book takes the outcome: the device confirmed there
    // (remembering a wildcard it refused or ignored), the other device heard there
    // (handing out what was shown as the device's from there), or the device
    // forgotten there.
    Verdict Weigh(const Address& at, uint32_t instance, IdentityAnswer own, IdentityAnswer any,
                  IdentityAnswer next = {});
    // The instance read beside device `instance`'s own to see whether the device
    // there echoes what it is asked for: the next one, or the one before the last.
    static uint32_t EchoProbe(uint32_t instance)
    {
        return instance + 1 < kAnyDeviceInstance ? instance + 1 : instance - 1;
    }
    // Whether device `instance`, held at the address, refused or ignored the wildcard
    // read when it was last confirmed there: its next check skips that read.
    bool RefusesWildcard(const Address& at, uint32_t instance) const;
    // Whether device `instance`, held at the address, left the EchoProbe read
    // unanswered when it was last confirmed there: its next check skips that read too.
    bool IgnoresProbe(const Address& at, uint32_t instance) const;

    // A request to device `instance` there went unanswered, or the device there says
    // it has no device object of that instance: the book no longer vouches for it.
    void Forget(const Address& at, uint32_t instance);
    // The link was connected again to another adapter, port or serial port: nothing
    // heard on it before holds.
    void ForgetLink(int link);

    // A command of the operator begins: confirmations from earlier commands no longer
    // count as made within it. It lasts until EndCommand; between commands only the
    // last minute vouches for a device.
    // Commands nest (a command that runs another): each begins a command of its own.
    void BeginCommand()
    {
        ++m_command;
        ++m_commandDepth;
    }
    void EndCommand()
    {
        if (m_commandDepth > 0)
            --m_commandDepth;
    }
    // The number of the current (or last) command.
    uint64_t CommandNumber() const { return m_command; }
    // The other device than `instance` heard or confirmed at the address within the
    // current command, if any.
    std::optional<uint32_t> OtherInCommand(const Address& at, uint32_t instance) const;
    // Whether device `instance` answered an identity read at the address within the
    // current command.
    bool ConfirmedInCommand(const Address& at, uint32_t instance) const;

    // True the first time `what` is told since the error list was cleared
    // (`clearCount`: how often it has been cleared).
    bool TellOnce(const std::string& what, unsigned clearCount);

  private:
    struct Entry
    {
        uint32_t instance = 0;
        // The command within which the device last answered an identity read there.
        uint64_t confirmedIn = 0;
        // The command within which, and when, it was last heard or confirmed there.
        uint64_t vouchedIn = 0;
        std::chrono::milliseconds vouchedAt{};
        // It refused or ignored the wildcard read when last confirmed there.
        bool refusesWildcard = false;
        // It left the EchoProbe read unanswered when last confirmed there.
        bool ignoresProbe = false;
        // The HeardCount when it was last heard there.
        uint64_t heard = 0;
    };
    void Vouch(const Address& at, Entry& entry);
    Clock m_clock;
    std::map<Address, Entry> m_at;
    // The places of the values placed from each address as a device's since that
    // device was last heard or confirmed there (`since`).
    struct Placements
    {
        std::chrono::milliseconds since{};
        std::vector<Shown> shown;
    };
    std::map<std::pair<Address, uint32_t>, Placements> m_placed;
    uint64_t m_command = 1;
    uint64_t m_heardCount = 0;
    unsigned m_commandDepth = 0;
    std::set<std::string> m_told;
    unsigned m_toldClearCount = 0;
};
