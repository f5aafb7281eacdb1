// PendingRequest: one confirmed request the program waits for, and the reply the
// receive dispatch stores for it (RequestRoad holds every one that is out).
#pragma once

#include "app/tree/TreeObject.h"

#include <cstdint>
#include <optional>
#include <string>

class PendingRequest
{
  public:
    // The largest reply kept, as every message of the program.
    static constexpr uint16_t kMaxReply = 1497;

    // Who sent an answer, as the data link and the answer's network header say.
    struct Source
    {
        int networkType = 2;
        uint16_t network = 0;          // the header's source network, 0 without one
        const uint8_t* sadr = nullptr; // the header's source address
        uint8_t sadrLength = 0;
        const uint8_t* ip = nullptr;  // the B/IP address (IPv4 and UDP port, six octets), BACnet/IP only
        const uint8_t* mac = nullptr; // six octets, or the MS/TP station
    };

    // What the request asks, as its late answer is told.
    enum class Kind
    {
        Read,
        Write,
        Identity, // the check of which device is at an address
    };
    // A request the program gave up on: kept (by RequestRoad) so that an answer that
    // comes after all is known as late, and neither stored nor taken for another
    // request's answer.
    struct GivenUp
    {
        uint8_t invokeId = 0;
        Kind kind = Kind::Read;
        BACnetTreeObject object;
        std::string written; // the value text of a write
    };

    PendingRequest()
    {
        Set(0, nullptr);
        m_armed = false;
    }

    // Arms the slot for a new request: its invoke id and a copy of its record, a read
    // unless SetKind says otherwise.
    void Set(uint8_t invokeId, const BACnetTreeObject* object);
    bool IsInvokeID(uint8_t invokeId) const { return m_armed && invokeId == m_invokeId; }
    bool IsArmed() const { return m_armed; }
    void SetKind(Kind kind, std::string written = {})
    {
        m_kind = kind;
        m_written = std::move(written);
    }
    Kind GetKind() const { return m_kind; }
    const std::string& Written() const { return m_written; }
    // The program stopped waiting for the armed request: the slot is disarmed (no
    // answer is stored any more); what an answer after all is told against.
    GivenUp GiveUp();
    // The slot is disarmed without keeping anything.
    void Disarm() { m_armed = false; }
    // Whether an answer from that source can answer the request: a request sent to
    // one device is answered by that device alone (link, address, network and
    // remote station address; on BACnet/IP the IPv4 address and the UDP port); one
    // sent to a broadcast address by no one, as an answer does not say which
    // device sent it.
    bool IsFrom(const Source& source) const { return IsFrom(m_object, source); }
    static bool IsFrom(const BACnetTreeObject& to, const Source& source);
    // Keeps the whole reply when the invoke id and the source match and it holds
    // 1 to 1497 octets; otherwise changes nothing and returns false.
    bool StoreReply(uint8_t invokeId, const uint8_t* octets, uint16_t length, const Source& source);

    // The operator's own request: an answer whose device or object has no item yet
    // makes them, as discovery does. Set clears it.
    void SetMakesItems(bool makesItems) { m_makesItems = makesItems; }
    bool MakesItems() const { return m_makesItems; }
    // A check of which device is at an address: its answer is kept here alone, put
    // in neither the tree nor the error list.
    bool ChecksIdentity() const { return m_kind == Kind::Identity; }

    uint8_t InvokeId() const { return m_invokeId; }
    BACnetTreeObject& Object() { return m_object; }
    const BACnetTreeObject& Object() const { return m_object; }
    uint16_t ReplyLength() const { return m_replyLength; }
    const uint8_t* Reply() const { return m_reply; }

  private:
    uint8_t m_invokeId = 0;
    bool m_armed = false;
    Kind m_kind = Kind::Read;
    std::string m_written;
    bool m_makesItems = false;
    BACnetTreeObject m_object;
    uint16_t m_replyLength = 0;
    uint8_t m_reply[kMaxReply] = {};
};
