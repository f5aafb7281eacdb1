// PendingRequest: the one confirmed request the main window waits for, and the
// reply the receive dispatch stores for it.
#pragma once

#include "app/tree/TreeObject.h"

#include <cstdint>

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

    PendingRequest() { Set(0, nullptr); }

    // Arms the slot for a new request: its invoke id and a copy of its record.
    void Set(uint8_t invokeId, const BACnetTreeObject* object);
    bool IsInvokeID(uint8_t invokeId) const { return invokeId == m_invokeId; }
    // Whether an answer from that source can answer the request: a request sent to
    // one device is answered by that device alone (link, address, network and
    // remote station address; on BACnet/IP the IPv4 address and the UDP port); one
    // sent to a broadcast address by no one, as an answer does not say which
    // device sent it.
    bool IsFrom(const Source& source) const;
    // Keeps the whole reply when the invoke id and the source match and it holds
    // 1 to 1497 octets; otherwise changes nothing and returns false.
    bool StoreReply(uint8_t invokeId, const uint8_t* octets, uint16_t length, const Source& source);

    // The operator's own request: an answer whose device or object has no item yet
    // makes them, as discovery does. Set clears it.
    void SetMakesItems(bool makesItems) { m_makesItems = makesItems; }
    bool MakesItems() const { return m_makesItems; }
    // A check of which device is at an address: its answer is kept here alone, put
    // in neither the tree nor the error list. Set clears it.
    void SetChecksIdentity(bool checks) { m_checksIdentity = checks; }
    bool ChecksIdentity() const { return m_checksIdentity; }

    uint8_t InvokeId() const { return m_invokeId; }
    BACnetTreeObject& Object() { return m_object; }
    uint16_t ReplyLength() const { return m_replyLength; }
    const uint8_t* Reply() const { return m_reply; }

  private:
    uint8_t m_invokeId = 0;
    bool m_makesItems = false;
    bool m_checksIdentity = false;
    BACnetTreeObject m_object;
    uint16_t m_replyLength = 0;
    uint8_t m_reply[kMaxReply] = {};
};
