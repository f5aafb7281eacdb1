// Network-layer header of a BACnet message (ASHRAE 135 clause 6.2): version, control, destination,
// source, hop count and, for network-layer messages, the message type and vendor identifier.
#pragma once

#include <cstdint>

#include "bacnetapi/CBACnetBase.h"

namespace HCWBACnetAPI
{

// Bit numbers of the NPDU control octet.
enum NPDUControlBit : uint8_t
{
    kNPDUBitPriority0 = 0,
    kNPDUBitPriority1 = 1,
    kNPDUBitExpectingReply = 2,
    kNPDUBitSource = 3,
    kNPDUBitReserved4 = 4,
    kNPDUBitDestination = 5,
    kNPDUBitReserved6 = 6,
    kNPDUBitNetworkMessage = 7,
};

// Network-layer message types (clause 6.2.4) the header knows the fixed part of.
enum NPDUMessageType : uint8_t
{
    kWhoIsRouterToNetwork = 0x00,
    kIAmRouterToNetwork = 0x01,
    kICouldBeRouterToNetwork = 0x02,
    kRejectMessageToNetwork = 0x03,
    kRouterBusyToNetwork = 0x04,
    kRouterAvailableToNetwork = 0x05,
    kInitializeRoutingTable = 0x06,
    kInitializeRoutingTableAck = 0x07,
    kEstablishConnectionToNetwork = 0x08,
    kDisconnectConnectionToNetwork = 0x09,
    kFirstProprietaryMessage = 0x80,
};

class CBACnetAPINPDU : public CBACnetBase
{
  public:
    static constexpr uint8_t kMaxDestinationAddress = 7;
    static constexpr uint8_t kMaxSourceAddress = 6;

    CBACnetAPINPDU() { Clear(); }
    ~CBACnetAPINPDU() { valid = false; }

    // Not valid, every field 0.
    void Clear();

    bool IsExpectingReply() const;
    // control |= bits.
    void SetControlBits(uint8_t bits);
    // Network 0 with no address clears the destination; more than 7 address octets are refused.
    bool SetDestination(uint8_t hopCount, uint16_t network, const uint8_t* address, uint8_t addressLength);
    // More than 6 address octets are refused; the source bit is set only when an address is given.
    bool SetSource(uint16_t network, const uint8_t* address, uint8_t addressLength);

    // Every octet of the source station address as one number, most significant first
    // (a BACnet/IP address with its port fills six octets); 0 when there is none.
    uint64_t GetSourceAddress() const;

    // Octets of the header, including the fixed part of a network-layer message; 0 on failure.
    // Nothing at or beyond len is read, and a header that claims more than len octets fails.
    uint16_t Decode(const uint8_t* data, uint16_t len);
    // Octets written; 0 when the header does not fit or cannot be written.
    uint16_t Encode(uint8_t* buf, uint16_t len);

    int GetTypeName(char* buf, int len) const;
    int ToXML(char* buf, int len, const char* elementName) const;

    uint8_t version = 0;
    uint8_t control = 0;
    uint16_t destination_network = 0;
    uint8_t destination_address[kMaxDestinationAddress] = {};
    uint8_t destination_address_length = 0;
    uint16_t source_network = 0;
    uint8_t source_address[kMaxSourceAddress] = {};
    uint8_t source_address_length = 0;
    uint8_t hop_count = 0;
    uint8_t message_type = 0;
    uint16_t vendor_id = 0;

  private:
    bool HasBit(uint8_t bit) const;
};

} // namespace HCWBACnetAPI
