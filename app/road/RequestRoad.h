// RequestRoad: the confirmed requests the program has out, and the one rule by which
// a request reaches a device's address. An answer to a confirmed request does not
// name its device, so a request goes to an address only while the address book
// vouches for the device there; otherwise the road first asks which device is there
// (reads of its device object's identifier, then a Who-Is sent there alone).
//
// Several requests may be out at once, each with its own invoke id and record: a
// request is started (Start, or Arm for the window's own foreground record), sent,
// then polled (Done) until its answer is stored or the program gives it up (GiveUp:
// withdrawn from the link's queue, kept so that a late answer is known as late).
// The receive dispatch hands every answer to Store, which gives it to the request
// it answers (invoke id and sender), or to TakeLate.
//
// The road holds no window: what it needs of one (the links, the wait, the error
// list) it reaches through its Host.
#pragma once

#include "app/road/DeviceAddressBook.h"
#include "app/road/PendingRequest.h"
#include "app/tree/TreeObject.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace HCWBACnetAPI
{
class CBACnetAPI;
}
namespace ui
{
class TreeControl;
}

class RequestRoad
{
  public:
    using Handle = uint32_t;
    static constexpr Handle kNone = 0;
    // The record of the request the window waits for itself.
    static constexpr Handle kForeground = 1;
    // The given-up requests kept: more than can wait out an answer's way back.
    static constexpr size_t kGivenUpKept = 32;

    // Where a request comes from. Every door reaches its device's address through
    // Reach; a Write needs the device's answer made within its own command (after its
    // OK), every other door a device heard or confirmed there within the current
    // command or the last minute.
    enum class Door
    {
        TypedRead,      // Read Property with an address typed or taken from the item
        TypedReadBlank, // Read Property with the address left blank: the tree's or a Who-Is's
        Refresh,
        RefreshProperty,
        MonitorRow,
        Discover,
        AddObject,
        Write,
    };

    // What the road needs of the program around it.
    class Host
    {
      public:
        virtual ~Host() = default;
        // Sends the octets to the record's address on its link; false when the link
        // refused them (LastSendError tells why).
        virtual bool Send(const BACnetTreeObject& to, const uint8_t* octets, uint16_t length) = 0;
        // Takes octets sent to the record's address off the link's queue where they wait.
        virtual void Withdraw(const BACnetTreeObject& to, const uint8_t* octets, uint16_t length) = 0;
        virtual std::string LastSendError() const = 0;
        // A Who-Is for the record's one device instance, sent to its address alone; the
        // octets sent go into `sent` so that they can be withdrawn.
        virtual void WhoIs(const BACnetTreeObject& to, std::vector<uint8_t>& sent) = 0;
        // Polls the links until `done` holds, `seconds` have passed or the program
        // is shutting down; whether `done` held.
        virtual bool WaitUntil(uint16_t seconds, const std::function<bool()>& done) = 0;
        // The status line, and an entry of the error list.
        virtual void Status(const std::string& text) = 0;
        virtual void Tell(const std::string& title, const std::string& text) = 0;
        // How often the error list has been cleared (what is told once is told again after).
        virtual unsigned ErrorListClears() const = 0;
        virtual bool ShuttingDown() const = 0;
        // The seconds a request is waited for.
        virtual uint16_t RequestTimeout() const = 0;
        // A check found another device where values were placed as the device's:
        // those still shown are marked as maybe the other's; the number of values marked.
        virtual unsigned MarkDoubted(const DeviceAddressBook::Doubted&) { return 0; }
    };

    RequestRoad(DeviceAddressBook& book, HCWBACnetAPI::CBACnetAPI& api, Host& host);
    RequestRoad(const RequestRoad&) = delete;
    RequestRoad& operator=(const RequestRoad&) = delete;

    DeviceAddressBook& Book() { return m_book; }

    // ---- requests out ----
    // A new request for the record, armed with an invoke id that no request out or
    // given up holds; the API builds the next request with it.
    Handle Start(const BACnetTreeObject& to, PendingRequest::Kind kind, std::string written = {});
    // The same for a record the caller keeps (the foreground one).
    void Arm(Handle handle, const BACnetTreeObject& to, PendingRequest::Kind kind, std::string written = {});
    // Sends the request's octets to its record's address. False when the link
    // refused them: nothing waits on the link, the request is disarmed, and
    // NotSentReason tells why.
    bool Send(Handle handle, const uint8_t* octets, uint16_t length);
    // The same to the address of `to`, which a caller that built the octets for it names.
    bool Send(Handle handle, const BACnetTreeObject& to, const uint8_t* octets, uint16_t length);
    const std::string& NotSentReason() const { return m_notSent; }
    // Whether the request's answer is stored.
    bool Done(Handle handle) const;
    // Waits (through the host) until the request is done or `seconds` pass.
    bool WaitFor(Handle handle, uint16_t seconds);
    // The request's record and stored answer; the foreground record for an unknown handle.
    PendingRequest& Record(Handle handle);
    PendingRequest& Foreground() { return Record(kForeground); }
    // The program stops waiting: the octets never leave a link's queue afterwards, an
    // answer after all is known as late, and the book no longer vouches for the
    // device at that address.
    void GiveUp(Handle handle);
    // The caller is done with a started request's record.
    void Finish(Handle handle);
    // Started requests whose records are kept (armed or answered).
    size_t Started() const { return m_records.size() - 1; }

    // ---- pacing (the monitor list's requests) ----
    // A paced request leaves only while its path has room: one paced request out at a
    // time to a remote network (a router forwards what it is sent one after another
    // onto a trunk that may carry one request at a time) and to an MS/TP link, a few
    // to a local BACnet/IP or Ethernet link. One sent while its path is full waits in
    // the road behind those before it, and leaves (Release) once a request on its path
    // is answered, given up or finished.
    static constexpr size_t kPacedPerSubnet = 4;
    // Marks a started request as paced; before its Send.
    void SetPaced(Handle handle);
    // When the request left for its link; none while it waits its turn (or was never sent).
    std::optional<std::chrono::milliseconds> LeftAt(Handle handle) const;
    // Whether the request waits its turn in the road.
    bool Waiting(Handle handle) const;
    // Whether the link refused the request when its turn came (NotSentReason tells why).
    bool Refused(Handle handle) const;
    // Sends the waiting paced requests whose paths have room now, oldest first.
    void Release();

    // ---- answers ----
    // The record of the armed request that an answer with that invoke id from that
    // sender answers, with the answer stored; null when it answers none.
    PendingRequest* Store(uint8_t invokeId, const uint8_t* octets, uint16_t length,
                          const PendingRequest::Source& source);
    // The given-up request that answer answers, taken out of those kept; none when
    // it answers none of them.
    std::optional<PendingRequest::GivenUp> TakeLate(uint8_t invokeId, const PendingRequest::Source& source);
    // An answer to a given-up request: logged, never placed, and told where it says
    // more than that the device was slow (a write carried out, an error, a reject or
    // an abort). `what` is the text of an error, reject or abort.
    void TellLate(const PendingRequest::GivenUp& request, uint8_t pduType, const std::string& what);

    // ---- which device is where ----
    // A command of the operator, from its OK to its end: held by the command.
    class Command
    {
      public:
        explicit Command(RequestRoad& road) : m_road(road) { m_road.m_book.BeginCommand(); }
        ~Command() { m_road.m_book.EndCommand(); }
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

      private:
        RequestRoad& m_road;
    };
    // Whether a request through that door must first ask which device is at the
    // record's address; none when the record names no one device.
    std::optional<bool> AsksFirst(Door door, const BACnetTreeObject& to) const;
    // How a request's way to its device went.
    struct Reach
    {
        bool go = false;    // the request may go to the record's address
        bool asked = false; // an identity check was made
        // The check found nothing at all there (a read that could not be sent is no silence).
        bool silent = false;
        bool byIAm = false;   // confirmed by an I-Am (the tree may have moved the device)
        bool notSent = false; // the link refused the identity read
        // The device was heard at another address while it was checked: the check
        // there ended, nothing more was asked there.
        bool moved = false;
        // Another device named itself there.
        std::optional<uint32_t> other;
        // That other device was found there earlier in the same command: nothing was
        // asked again, and what was found was told then.
        bool foundBefore = false;
        std::string tried; // what was tried and what came back, for the operator
        // Another device was found there: the values shown as the device's that were
        // marked as maybe that device's, and how long before the check the device was
        // last heard or confirmed there.
        struct Marked
        {
            unsigned values = 0;
            uint32_t other = 0;
            std::chrono::milliseconds ago{};
        } marked;
    };
    // The one way to a device's address for every door: at once where the book
    // vouches for the device there; else only once the identity check confirmed it.
    Reach ReachDevice(Door door, const BACnetTreeObject& to);
    // The same in two steps: the read started (kNone where it could not be built or
    // sent: `answer` then says so), and its answer taken once Done.
    Handle StartIdentity(const BACnetTreeObject& at, uint32_t instance, IdentityAnswer& answer,
                         bool paced = false);
    IdentityAnswer TakeIdentity(Handle handle);
    // The identity check of ReachDevice run a request at a time: Step starts each
    // request and takes its answer later, so that a caller that must not wait (the
    // monitor list) goes on meanwhile. ReachDevice runs it with a wait.
    class Reaching
    {
      public:
        // `oneRead`: the check is the read of the device's own instance alone (the
        // once-a-minute try of a device given up).
        Reaching(RequestRoad& road, Door door, const BACnetTreeObject& to, bool oneRead = false);
        Reaching(const Reaching&) = delete;
        Reaching& operator=(const Reaching&) = delete;
        // Takes the answer of the request out where it has come (`timedOut`: the wait
        // for it is over: it is given up) and starts the next; true once the check is
        // over and Result() holds its outcome.
        bool Step(bool timedOut);
        // Whether the request out has its answer (the awaited I-Am, for the Who-Is).
        bool Ready() const;
        // Requests started so far.
        unsigned Asked() const { return m_asked; }
        // When the request out left for its link (the Who-Is: when it was sent); none
        // while it waits its turn in the road.
        std::optional<std::chrono::milliseconds> LeftAt() const;
        const Reach& Result() const { return m_reach; }
        // Gives up the request out.
        void GiveUp();
        // The road is going: nothing is given up through it.
        void Leave() { m_road = nullptr; }

      private:
        enum class Stage
        {
            Own,
            Any,
            Next,
            IAm,
            Over,
        };
        // Starts the stage's request; false when none went out (its answer is then set).
        bool Start(Stage stage);
        // The device was heard at another address since the check began: nothing
        // more is asked at the address it left.
        bool MovedAway() const;

        RequestRoad* m_road;
        BACnetTreeObject m_to;
        bool m_oneRead;
        // The monitor list's check: its reads are paced.
        bool m_paced = false;
        std::chrono::milliseconds m_whoIsAt{};
        DeviceAddressBook::Address m_at{};
        Stage m_stage = Stage::Own;
        Handle m_handle = kNone;
        std::vector<uint8_t> m_whoIs;
        unsigned m_asked = 0;
        IdentityAnswer m_own, m_any, m_next;
        // The wildcard was not asked: the device refused or ignored it before.
        bool m_anySkipped = false;
        // The probe was not asked: the device left it unanswered before.
        bool m_nextSkipped = false;
        // The book's HeardCount when the check began.
        uint64_t m_since = 0;
        Reach m_reach;
    };

    // The link was lost (or connected again elsewhere): nothing heard on it holds.
    void ForgetLink(int link);

    // Whether the tree holds the request's device item at another address than the
    // answer's sender (the item's address alone is read; the verdict is kept while
    // the tree's device addresses and the settings' port stay as they were).
    bool HeldElsewhere(const ui::TreeControl& tree, const BACnetTreeObject& asked,
                       const BACnetTreeObject& sender);

    // Tells once for the pair of addresses that device `held`, at the address the tree
    // holds, was heard at another (`heard`): by its I-Am (the tree then moves it) or
    // by its answer to a read sent there (which is not placed).
    void TellSecondAddress(const BACnetTreeObject& held, const BACnetTreeObject& heard, bool iAm);
    // True the first time `what` is told since the error list was last cleared.
    bool TellOnce(const std::string& what);

  private:
    struct Slot
    {
        PendingRequest request;
        // The octets sent and where to, so that they can be withdrawn.
        std::vector<uint8_t> sent;
        BACnetTreeObject sentTo;
        bool paced = false;
        bool waiting = false; // paced, held until its path has room
        bool refused = false; // the link refused it when its turn came
        std::optional<std::chrono::milliseconds> leftAt;
    };
    // The path a request takes, as the pacing counts it: the link and, behind a
    // router, the remote network.
    struct Path
    {
        int link = 0;
        uint16_t network = 0;
        bool operator==(const Path&) const = default;
    };
    static Path PathOf(const BACnetTreeObject& to);
    static size_t RoomOf(const Path& path);
    // The paced requests out on the path (sent and not yet answered or given up).
    size_t OutOn(const Path& path) const;
    // Hands the slot's octets to the link now.
    bool SendNow(Slot& slot);
    Slot* Find(Handle handle);
    const Slot* Find(Handle handle) const;
    uint8_t FreeInvokeId() const;

    DeviceAddressBook& m_book;
    HCWBACnetAPI::CBACnetAPI& m_api;
    Host& m_host;
    std::map<Handle, Slot> m_records;
    Handle m_next = kForeground + 1;
    std::deque<PendingRequest::GivenUp> m_givenUp;
    std::string m_notSent;
    // The verdicts of HeldElsewhere, one for each device item with the sender of its
    // last answer; all of them hold for one count of the tree's device address changes
    // and one port, and go together when either moves. Bounded: past kSenderChecks
    // items the oldest verdict is taken over.
    struct SenderCheck
    {
        ui::TreeItem device;
        BACnetTreeObject sender;
        bool elsewhere = false;
    };
    static constexpr size_t kSenderChecks = 64;
    std::vector<SenderCheck> m_senderChecks;
    size_t m_nextSenderCheck = 0;
    uint64_t m_senderChecksChanges = 0;
    uint16_t m_senderChecksPort = 0;
};
