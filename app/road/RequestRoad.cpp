// RequestRoad: the records of the requests out, their invoke ids, giving up and late
// answers, and the identity check every door goes through.
#include "app/road/RequestRoad.h"

#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "app/road/ReplyTexts.h"
#include "app/tree/DeviceTree.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/CBACnetAPI.h"
#include "datalink/NetworkTypes.h"
#include "platform/ui/TreeControl.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace HCWBACnetAPI;

namespace
{

constexpr uint32_t kPropertyObjectIdentifier = 75;

const char* PDUTypeName(uint8_t type)
{
    switch (type)
    {
    case kPDUSimpleAck:
        return "SimpleACK";
    case kPDUComplexAck:
        return "ComplexACK";
    case kPDUError:
        return "Error";
    case kPDUReject:
        return "Reject";
    case kPDUAbort:
        return "Abort";
    default:
        return "answer";
    }
}

// Whether two sender records name one sender: the same link, network, link address
// and remote station, octet for octet.
bool IsSameSender(const BACnetTreeObject& a, const BACnetTreeObject& b)
{
    return a.networkType == b.networkType && a.network == b.network &&
           (a.ip == nullptr) == (b.ip == nullptr) && (a.mac == nullptr) == (b.mac == nullptr) &&
           a.sadrLength == b.sadrLength && std::memcmp(a.ipAddress, b.ipAddress, sizeof a.ipAddress) == 0 &&
           std::memcmp(a.macAddress, b.macAddress, sizeof a.macAddress) == 0 &&
           std::memcmp(a.sadr, b.sadr, sizeof a.sadr) == 0;
}

// What one identity read of instance `asked` brought, as the error tells it.
std::string IdentityAnswerText(const IdentityAnswer& answer, uint32_t asked, uint32_t device)
{
    switch (answer.kind)
    {
    case IdentityAnswer::NoAnswer:
        return answer.notSent.empty() ? "got no answer" : "could not be sent: " + answer.notSent;
    case IdentityAnswer::Refused:
        return "was refused";
    case IdentityAnswer::NotAnIdentifier:
        return "was answered with a value that is not a device identifier";
    case IdentityAnswer::Device:
        break;
    }
    if (answer.instance == asked && asked != device)
        return "was answered with the instance it asked for, which names no device there: the device there "
               "echoes the instance it is asked for";
    return "was answered by device " + std::to_string(answer.instance);
}

// A device's record as the error list heads an entry about the device itself.
std::string DeviceHeading(const BACnetTreeObject& record)
{
    std::string text = record.ToString();
    const size_t property = text.find("Property:");
    if (property != std::string::npos)
        text.erase(property, text.find('\n', property) - property + 1);
    return text;
}

} // namespace

RequestRoad::RequestRoad(DeviceAddressBook& book, CBACnetAPI& api, Host& host)
    : m_book(book), m_api(api), m_host(host)
{
    m_records.try_emplace(kForeground);
}

RequestRoad::Slot* RequestRoad::Find(Handle handle)
{
    const auto slot = m_records.find(handle);
    return slot != m_records.end() ? &slot->second : nullptr;
}

const RequestRoad::Slot* RequestRoad::Find(Handle handle) const
{
    const auto slot = m_records.find(handle);
    return slot != m_records.end() ? &slot->second : nullptr;
}

uint8_t RequestRoad::FreeInvokeId() const
{
    // An invoke id a request out or a given-up one still holds is passed over, so
    // that no answer can pass for another request's.
    const auto held = [this](uint8_t id)
    {
        return std::any_of(m_givenUp.begin(), m_givenUp.end(),
                           [id](const PendingRequest::GivenUp& request) { return request.invokeId == id; }) ||
               std::any_of(m_records.begin(), m_records.end(),
                           [id](const auto& slot) { return slot.second.request.IsInvokeID(id); });
    };
    uint8_t invokeId = m_api.GetInvokeID();
    for (int tried = 0; tried < 256 && held(invokeId); ++tried)
        ++invokeId;
    return invokeId;
}

RequestRoad::Handle RequestRoad::Start(const BACnetTreeObject& to, PendingRequest::Kind kind,
                                       std::string written)
{
    Handle handle = m_next++;
    if (m_next <= kForeground)
        m_next = kForeground + 1;
    while (m_records.contains(handle))
        handle = m_next++;
    m_records.try_emplace(handle);
    Arm(handle, to, kind, std::move(written));
    return handle;
}

void RequestRoad::Arm(Handle handle, const BACnetTreeObject& to, PendingRequest::Kind kind,
                      std::string written)
{
    Slot& slot = m_records[handle];
    // The slot's own armed request is replaced, so its id does not count as held.
    slot.request.Disarm();
    const uint8_t invokeId = FreeInvokeId();
    m_api.SetInvokeID(invokeId);
    slot.request.Set(invokeId, &to);
    slot.request.SetKind(kind, std::move(written));
    slot.sent.clear();
}

bool RequestRoad::Send(Handle handle, const uint8_t* octets, uint16_t length)
{
    const Slot* slot = Find(handle);
    return slot != nullptr && Send(handle, slot->request.Object(), octets, length);
}

bool RequestRoad::Send(Handle handle, const BACnetTreeObject& to, const uint8_t* octets, uint16_t length)
{
    Slot* slot = Find(handle);
    if (slot == nullptr)
        return false;
    slot->sentTo = to;
    slot->sent.assign(octets, octets + length);
    slot->leftAt.reset();
    slot->refused = false;
    if (slot->paced)
    {
        // Behind the requests that wait on its path, or while the path is full, it waits its turn.
        const Path path = PathOf(to);
        const bool queue = std::any_of(
            m_records.begin(), m_records.end(),
            [&](const auto& other) { return other.second.waiting && PathOf(other.second.sentTo) == path; });
        if (queue || OutOn(path) >= RoomOf(path))
        {
            slot->waiting = true;
            return true;
        }
    }
    return SendNow(*slot);
}

bool RequestRoad::SendNow(Slot& slot)
{
    slot.waiting = false;
    const uint16_t length = static_cast<uint16_t>(slot.sent.size());
    if (m_host.Send(slot.sentTo, slot.sent.data(), length))
    {
        slot.leftAt = m_book.Now();
        return true;
    }
    // Not sent: nothing is left on a link to go out later, nothing is waited for.
    m_host.Withdraw(slot.sentTo, slot.sent.data(), length);
    m_notSent = m_host.LastSendError();
    slot.request.Disarm();
    slot.refused = true;
    return false;
}

RequestRoad::Path RequestRoad::PathOf(const BACnetTreeObject& to)
{
    return Path{to.networkType, to.network};
}

size_t RequestRoad::RoomOf(const Path& path)
{
    // A router and an MS/TP link carry one request at a time; a subnet of BACnet/IP
    // or Ethernet devices answers several at once.
    return path.network != 0 || path.link == NETWORK_BACNET_MSTP ? 1 : kPacedPerSubnet;
}

size_t RequestRoad::OutOn(const Path& path) const
{
    return static_cast<size_t>(std::count_if(m_records.begin(), m_records.end(),
                                             [&](const auto& slot)
                                             {
                                                 const Slot& s = slot.second;
                                                 return s.paced && s.leftAt && s.request.IsArmed() &&
                                                        s.request.ReplyLength() == 0 &&
                                                        PathOf(s.sentTo) == path;
                                             }));
}

void RequestRoad::SetPaced(Handle handle)
{
    if (Slot* slot = Find(handle))
        slot->paced = true;
}

std::optional<std::chrono::milliseconds> RequestRoad::LeftAt(Handle handle) const
{
    const Slot* slot = Find(handle);
    return slot != nullptr ? slot->leftAt : std::nullopt;
}

bool RequestRoad::Waiting(Handle handle) const
{
    const Slot* slot = Find(handle);
    return slot != nullptr && slot->waiting;
}

bool RequestRoad::Refused(Handle handle) const
{
    const Slot* slot = Find(handle);
    return slot != nullptr && slot->refused;
}

void RequestRoad::Release()
{
    // Oldest first: the map holds the records in the order they were started.
    for (auto& [handle, slot] : m_records)
        if (slot.waiting && OutOn(PathOf(slot.sentTo)) < RoomOf(PathOf(slot.sentTo)))
            SendNow(slot);
}

bool RequestRoad::Done(Handle handle) const
{
    const Slot* slot = Find(handle);
    return slot != nullptr && slot->request.ReplyLength() > 0;
}

bool RequestRoad::WaitFor(Handle handle, uint16_t seconds)
{
    return m_host.WaitUntil(seconds, [this, handle] { return Done(handle); });
}

PendingRequest& RequestRoad::Record(Handle handle)
{
    Slot* slot = Find(handle);
    return slot != nullptr ? slot->request : m_records[kForeground].request;
}

void RequestRoad::GiveUp(Handle handle)
{
    Slot* slot = Find(handle);
    if (slot == nullptr || !slot->request.IsArmed())
        return;
    // Never sent: nothing can answer it, and it says nothing of the device.
    if (slot->waiting)
    {
        slot->waiting = false;
        slot->request.Disarm();
        return;
    }
    const BACnetTreeObject& to = slot->request.Object();
    // A frame still waiting on a link (for the MS/TP token) never goes out.
    if (!slot->sent.empty())
        m_host.Withdraw(slot->sentTo, slot->sent.data(), static_cast<uint16_t>(slot->sent.size()));
    if (m_givenUp.size() == kGivenUpKept)
        m_givenUp.pop_front();
    m_givenUp.push_back(slot->request.GiveUp());
    if (const std::optional<DeviceAddressBook::Address> at = DeviceAddressBook::Of(to))
        m_book.Forget(*at, to.deviceInstance);
}

void RequestRoad::Finish(Handle handle)
{
    if (handle != kForeground)
        m_records.erase(handle);
}

PendingRequest* RequestRoad::Store(uint8_t invokeId, const uint8_t* octets, uint16_t length,
                                   const PendingRequest::Source& source)
{
    for (auto& [handle, slot] : m_records)
        if (slot.request.StoreReply(invokeId, octets, length, source))
            return &slot.request;
    return nullptr;
}

std::optional<PendingRequest::GivenUp> RequestRoad::TakeLate(uint8_t invokeId,
                                                             const PendingRequest::Source& source)
{
    // The newest first: an invoke id is taken again only once no given-up request holds it.
    for (auto request = m_givenUp.rbegin(); request != m_givenUp.rend(); ++request)
        if (request->invokeId == invokeId && PendingRequest::IsFrom(request->object, source))
        {
            PendingRequest::GivenUp late = *request;
            m_givenUp.erase(std::next(request).base());
            return late;
        }
    return std::nullopt;
}

void RequestRoad::TellLate(const PendingRequest::GivenUp& request, uint8_t pduType, const std::string& what)
{
    const BACnetTreeObject& object = request.object;
    const bool write = request.kind == PendingRequest::Kind::Write;
    const char* call = write ? "WriteProperty" : "ReadProperty";
    WriteDebugLog("FYI. Late answer not placed: %s invoke_id=[%d] from %s to %s, a request the program had "
                  "given up on",
                  PDUTypeName(pduType), static_cast<int>(request.invokeId), DeviceAddressText(object).c_str(),
                  RequestStatusText(call, object).c_str());
    // A slow answer to a read or to the identity check says nothing the operator must act on.
    if (request.kind == PendingRequest::Kind::Identity || pduType == kPDUComplexAck ||
        (pduType == kPDUSimpleAck && !write))
        return;
    const std::string device = "device " + std::to_string(object.deviceInstance);
    const std::string property = PropertyItemName(object.property);
    const std::string asked =
        write ? "the write of " + request.written + " to " + property : "the read of " + property;
    const std::string told = pduType == kPDUSimpleAck
                                 ? device + " acknowledged " + asked +
                                       " after the program had given up: read it back before writing again"
                                 : device + " answered " + asked + " with " + PDUTypeName(pduType) + " (" +
                                       what + ") after the program had given up";
    m_host.Tell("Late answer", object.ToString() + told + ".");
}

std::optional<bool> RequestRoad::AsksFirst(Door door, const BACnetTreeObject& to) const
{
    const std::optional<DeviceAddressBook::Address> at = DeviceAddressBook::Of(to);
    if (!at)
        return std::nullopt;
    return m_book.NeedsCheck(*at, to.deviceInstance, door == Door::Write);
}

RequestRoad::Handle RequestRoad::StartIdentity(const BACnetTreeObject& at, uint32_t instance,
                                               IdentityAnswer& answer, bool paced)
{
    // The wildcard instance is outside what an identifier can be set to: it is
    // written into one made valid.
    BACnetPrimitiveObjectIdentifier identifier(kDeviceObjectType, 0);
    identifier.instance = instance;
    BACnetTreeObject asked = at;
    asked.objectType = kDeviceObjectType;
    asked.objectInstance = instance;
    asked.property = kPropertyObjectIdentifier;
    const Handle handle = Start(asked, PendingRequest::Kind::Identity);
    if (paced)
        SetPaced(handle);
    m_api.SetMaxAPDUAccepted(MaxAPDUCodeForLink(at.networkType, theSettings.bEnabledBACnetMSTP != 0));
    uint8_t request[64];
    const uint16_t length =
        m_api.ReadProperty(request, sizeof request, at.network, at.sadr, static_cast<uint8_t>(at.sadrLength),
                           &identifier, kPropertyObjectIdentifier, false, 0);
    answer = {};
    if (length == 0)
    {
        Finish(handle);
        return kNone;
    }
    m_host.Status(RequestStatusText("ReadProperty", asked) + " to " + DeviceAddressText(at));
    if (!Send(handle, request, length))
    {
        answer.notSent = m_notSent;
        Finish(handle);
        return kNone;
    }
    return handle;
}

IdentityAnswer RequestRoad::TakeIdentity(Handle handle)
{
    IdentityAnswer answer;
    answer.kind = IdentityAnswer::Refused;
    const PendingRequest& record = Record(handle);
    CBACnetAPIResponce reply;
    reply.Decode(record.Reply(), record.ReplyLength());
    Finish(handle);
    CBACnetComplexAckPDU* ack = reply.IsValid() ? reply.GetPDUComplexAck() : nullptr;
    if (ack == nullptr)
        return answer;
    answer.kind = IdentityAnswer::NotAnIdentifier;
    auto* read = dynamic_cast<BACnetReadPropertyAck*>(ack->service_ack);
    BACnetPrimitiveObjectIdentifier* named =
        read != nullptr ? read->propertyValue.GetPrimitiveObjectIdentifier(0) : nullptr;
    if (named != nullptr && named->objectType == kDeviceObjectType && named->instance <= kAnyDeviceInstance)
    {
        answer.kind = IdentityAnswer::Device;
        answer.instance = named->instance;
    }
    return answer;
}

RequestRoad::Reach RequestRoad::ReachDevice(Door door, const BACnetTreeObject& to)
{
    // The check's requests one after another, each waited for.
    Reaching reaching(*this, door, to);
    bool timedOut = false;
    while (!reaching.Step(timedOut))
        timedOut = !m_host.WaitUntil(m_host.RequestTimeout(), [&reaching] { return reaching.Ready(); });
    return reaching.Result();
}

RequestRoad::Reaching::Reaching(RequestRoad& road, Door door, const BACnetTreeObject& to, bool oneRead)
    : m_road(&road), m_to(to), m_oneRead(oneRead), m_paced(door == Door::MonitorRow)
{
    const std::optional<bool> asks = road.AsksFirst(door, to);
    if (!asks || !*asks)
    {
        m_reach.go = asks.has_value();
        m_stage = Stage::Over;
        return;
    }
    m_at = *DeviceAddressBook::Of(to);
    m_since = road.m_book.HeardCount();
    m_reach.asked = true;
    m_stage = Stage::Own;
    // An operator's command that found another device at the address asks there no
    // more: each of its further requests to that address ends here, told once.
    if (door != Door::MonitorRow)
        if (const std::optional<uint32_t> other = road.m_book.OtherInCommand(m_at, to.deviceInstance))
        {
            m_reach.other = other;
            m_reach.foundBefore = true;
            m_reach.tried = "Device " + std::to_string(*other) + " answered there earlier in this command.";
            m_stage = Stage::Over;
        }
}

bool RequestRoad::Reaching::MovedAway() const
{
    return m_road->m_book.HeardElsewhereSince(m_at, m_to.deviceInstance, m_since);
}

bool RequestRoad::Reaching::Ready() const
{
    if (m_road == nullptr || m_stage == Stage::Over || MovedAway())
        return true;
    if (m_stage == Stage::IAm)
        return m_road->m_book.Vouches(m_at, m_to.deviceInstance);
    return m_handle == kNone || m_road->Done(m_handle) || m_road->Refused(m_handle);
}

std::optional<std::chrono::milliseconds> RequestRoad::Reaching::LeftAt() const
{
    if (m_road == nullptr || m_stage == Stage::Over)
        return std::nullopt;
    if (m_stage == Stage::IAm)
        return m_whoIsAt;
    return m_handle != kNone ? m_road->LeftAt(m_handle) : std::nullopt;
}

void RequestRoad::Reaching::GiveUp()
{
    if (m_road == nullptr)
        return;
    if (m_handle != kNone)
    {
        m_road->GiveUp(m_handle);
        m_road->Finish(m_handle);
        m_handle = kNone;
    }
    if (m_stage == Stage::IAm && !m_whoIs.empty())
        m_road->m_host.Withdraw(m_to, m_whoIs.data(), static_cast<uint16_t>(m_whoIs.size()));
    m_whoIs.clear();
    m_stage = Stage::Over;
}

bool RequestRoad::Reaching::Start(Stage stage)
{
    m_stage = stage;
    const uint32_t instance = m_to.deviceInstance;
    if (stage == Stage::IAm)
    {
        m_whoIs.clear();
        m_road->m_host.WhoIs(m_to, m_whoIs);
        m_whoIsAt = m_road->m_book.Now();
        ++m_asked;
        return true;
    }
    const uint32_t asked = stage == Stage::Own   ? instance
                           : stage == Stage::Any ? kAnyDeviceInstance
                                                 : DeviceAddressBook::EchoProbe(instance);
    IdentityAnswer& answer = stage == Stage::Own ? m_own : stage == Stage::Any ? m_any : m_next;
    answer = {};
    m_handle = m_road->StartIdentity(m_to, asked, answer, m_paced);
    if (m_handle == kNone)
        return false;
    ++m_asked;
    return true;
}

bool RequestRoad::Reaching::Step(bool timedOut)
{
    if (m_stage == Stage::Over || m_road == nullptr)
        return true;
    RequestRoad& road = *m_road;
    const uint32_t instance = m_to.deviceInstance;
    const bool shuttingDown = road.m_host.ShuttingDown();
    // The first step starts the read of the device's own instance.
    bool started = m_asked > 0;
    if (!started && Start(Stage::Own))
        return false;
    if (started)
    {
        if (!Ready() && !timedOut && !shuttingDown)
            return false;
        // The device's I-Am from another address ends the check here: what is out is
        // given up, and nothing more is asked at the address it left.
        if (MovedAway())
        {
            GiveUp();
            m_reach.moved = true;
            return true;
        }
        if (m_stage == Stage::IAm)
        {
            m_reach.byIAm = road.m_book.Vouches(m_at, instance);
            if (m_reach.byIAm)
            {
                road.m_book.Confirmed(m_at, instance);
                m_reach.go = true;
                m_reach.silent = false;
            }
            else
            {
                // Given up: the Who-Is never goes out afterwards.
                road.m_host.Withdraw(m_to, m_whoIs.data(), static_cast<uint16_t>(m_whoIs.size()));
                m_reach.tried += " No I-Am came from there after a Who-Is for its instance sent there.";
            }
            m_whoIs.clear();
            m_stage = Stage::Over;
            return true;
        }
        IdentityAnswer& answer = m_stage == Stage::Own ? m_own : m_stage == Stage::Any ? m_any : m_next;
        if (road.Done(m_handle))
            answer = road.TakeIdentity(m_handle);
        else if (road.Refused(m_handle))
        {
            // Its turn came, and the link refused it: no device was asked.
            answer.notSent = road.NotSentReason();
            road.Finish(m_handle);
        }
        else
        {
            // Given up: the read never goes out afterwards, and an answer after all is late.
            road.GiveUp(m_handle);
            road.Finish(m_handle);
        }
        m_handle = kNone;
    }
    // The device object's identifier, read at that address for the device's own
    // instance and for the wildcard instance, names the device there (a silent
    // address is not asked twice; a device that refused or ignored the wildcard is
    // not asked it again while the book holds it). Where the wildcard brought no
    // name, the instance beside the device's own is read as well: a device there that
    // names it is one that echoes what it is asked for. Where no read brought a
    // device's name, the Who-Is for its one instance, sent to that address alone, is
    // the last try: an I-Am for it from there confirms it.
    for (;;)
    {
        switch (m_stage)
        {
        case Stage::Own:
            m_reach.tried = "A ReadProperty of its object_identifier sent there " +
                            IdentityAnswerText(m_own, instance, instance);
            if (m_own.kind != IdentityAnswer::NoAnswer && !shuttingDown)
            {
                if (!road.m_book.RefusesWildcard(m_at, instance))
                {
                    if (Start(Stage::Any))
                        return false;
                }
                else
                {
                    m_any.kind = IdentityAnswer::Refused;
                    m_anySkipped = true;
                }
                m_stage = Stage::Any;
                continue;
            }
            break;
        case Stage::Any:
            if (!m_anySkipped)
                m_reach.tried += "; one of the object_identifier of device " +
                                 std::to_string(kAnyDeviceInstance) + " (any device) " +
                                 IdentityAnswerText(m_any, kAnyDeviceInstance, instance);
            if (m_own.kind == IdentityAnswer::Device && m_own.instance == instance &&
                m_any.kind != IdentityAnswer::Device && !shuttingDown)
            {
                // A device that left the probe unanswered before is not asked it again
                // while the book holds it: its silence would cost a whole time-out.
                if (m_anySkipped && road.m_book.IgnoresProbe(m_at, instance))
                {
                    m_next = {};
                    m_nextSkipped = true;
                }
                else if (Start(Stage::Next))
                    return false;
                m_stage = Stage::Next;
                continue;
            }
            break;
        case Stage::Next:
        {
            const uint32_t probe = DeviceAddressBook::EchoProbe(instance);
            if (!m_nextSkipped)
                m_reach.tried += "; one of the object_identifier of device " + std::to_string(probe) + " " +
                                 IdentityAnswerText(m_next, probe, instance);
            break;
        }
        default:
            break;
        }
        break;
    }
    m_reach.tried += ".";
    m_reach.notSent = !m_own.notSent.empty();
    const DeviceAddressBook::Verdict verdict = road.m_book.Weigh(m_at, instance, m_own, m_any, m_next);
    if (verdict.doubted)
        m_reach.marked = {road.m_host.MarkDoubted(*verdict.doubted), verdict.doubted->other,
                          verdict.doubted->ago};
    m_reach.silent = verdict.silent;
    m_reach.go = verdict.confirmed;
    m_reach.other = verdict.other;
    // A read that could not be sent leaves no Who-Is to send there either.
    if (!verdict.named && m_own.notSent.empty() && !shuttingDown && !m_oneRead)
    {
        Start(Stage::IAm);
        return false;
    }
    m_stage = Stage::Over;
    return true;
}

void RequestRoad::ForgetLink(int link)
{
    m_book.ForgetLink(link);
}

bool RequestRoad::HeldElsewhere(const ui::TreeControl& tree, const BACnetTreeObject& asked,
                                const BACnetTreeObject& sender)
{
    // The device item the request names is the device of its keys: while the tree's
    // device addresses and the port have not changed since the item's last answer from
    // that sender, its verdict holds; else the item's address alone is read. Devices
    // asked in turn each keep their own verdict.
    const uint64_t changes = DeviceAddressChanges(tree);
    if (m_senderChecksChanges != changes || m_senderChecksPort != theSettings.bacnet_port)
    {
        m_senderChecks.clear();
        m_nextSenderCheck = 0;
        m_senderChecksChanges = changes;
        m_senderChecksPort = theSettings.bacnet_port;
    }
    SenderCheck* check = nullptr;
    for (SenderCheck& kept : m_senderChecks)
        if (kept.device == asked.deviceItem)
        {
            if (IsSameSender(kept.sender, sender))
                return kept.elsewhere;
            check = &kept;
            break;
        }
    if (check == nullptr)
    {
        if (m_senderChecks.size() < kSenderChecks)
            check = &m_senderChecks.emplace_back();
        else
        {
            check = &m_senderChecks[m_nextSenderCheck];
            m_nextSenderCheck = (m_nextSenderCheck + 1) % kSenderChecks;
        }
    }
    BACnetTreeObject held = asked;
    held.ReadDeviceAddress(&tree, asked.deviceItem);
    check->device = asked.deviceItem;
    check->sender = sender;
    check->elsewhere = !IsBroadcastDestination(held) && !IsAtAddressOf(sender, held);
    return check->elsewhere;
}

bool RequestRoad::TellOnce(const std::string& what)
{
    return m_book.TellOnce(what, m_host.ErrorListClears());
}

void RequestRoad::TellSecondAddress(const BACnetTreeObject& held, const BACnetTreeObject& heard, bool iAm)
{
    // Told once for each pair of addresses, so a device that keeps announcing itself,
    // or two devices with one instance that take turns, leave one entry.
    const std::string before = DeviceAddressText(held);
    const std::string now = DeviceAddressText(heard);
    const std::string pair = std::to_string(held.networkType) + "/" + std::to_string(held.network) + "/" +
                             std::to_string(held.deviceInstance) + "/" + std::min(before, now) + "/" +
                             std::max(before, now);
    if (!TellOnce("second address/" + pair))
        return;
    const std::string instance = std::to_string(heard.deviceInstance);
    const std::string cause = ": the device was given another address, or two devices have one instance. ";
    m_host.Tell(
        kDeviceSecondAddressText,
        DeviceHeading(held) +
            (iAm ? "An I-Am for device " + instance + " came from " + now + ", while the tree held device " +
                       instance + " at " + before + cause + "The tree keeps the address of the last I-Am, " +
                       now + ", and the requests to device " + instance + " go there."
                 : "Device " + instance + " answered a read sent to " + now +
                       ", while the tree holds device " + instance + " at " + before + cause +
                       "The answer was not placed in the tree, which keeps the device at " + before + "."));
}
