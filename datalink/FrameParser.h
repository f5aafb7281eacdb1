// Receive filters of the capture links: Ethernet II/IPv4/UDP and 802.3/LLC frames
// checked against the captured length, giving the payload to hand upwards.
#pragma once

#include <cstddef>
#include <cstdint>

// What one captured frame turned out to be.
enum class FrameKind : uint8_t
{
    Ignored,        // not for this station or not BACnet: dropped quietly
    BACnetIP,       // a UDP datagram to the BACnet/IP port: payload is BVLC + NPDU
    BACnetEthernet, // an 802.3 frame with the BACnet LLC header: payload is the NPDU
    IPFragment,     // a fragment of a UDP datagram for this station: payload is its IPv4 header and data
    Malformed,      // cut short or with lengths that disagree: dropped, worth a log line
};

// Why a frame was malformed, or why a BVLC message gave no NPDU.
enum class FrameFault : uint8_t
{
    None,
    EthernetHeaderCut,
    IPHeaderCut,
    IPNotVersion4,
    IPHeaderLengthTooSmall,
    IPTotalLengthTooSmall,
    IPTotalLengthPastFrame,
    UDPHeaderCut,
    UDPLengthDisagrees,
    LLCLengthTooSmall,
    LLCLengthPastFrame,
    BVLCNotBACnetIP,
    BVLCLengthBelowHeader,
    BVLCLengthPastDatagram,
    BVLCNoNpdu,
    BVLCFunctionWithoutNpdu,
};

// A short text for the debug log.
const char* FrameFaultText(FrameFault fault);

// What the receive filters need to know of the station and its links.
struct ReceiveFilter
{
    uint8_t ownMAC[6] = {};
    uint16_t bacnetPort = 0xBAC0;
    bool ipEnabled = false;
    bool ethernetEnabled = false;
    // BACnet/IP: the program's own IPv4 address and the directed broadcast of its
    // subnet. A datagram in a frame to the adapter's own MAC with any other
    // destination (another program on this computer, another address of the
    // adapter) was not sent to the program, even though the adapter saw it; a
    // frame to the broadcast MAC is taken whatever its destination (a device
    // whose netmask is wrong broadcasts to another mask's broadcast address). All
    // zeros: not known, so every destination is taken (a replayed capture without
    // an address of its own).
    uint8_t ownIP[4] = {};
    uint8_t directedBroadcast[4] = {};
};

// The verdict on one frame. The pointers point into the frame and are valid
// as long as its octets are.
struct ReceivedFrame
{
    FrameKind kind = FrameKind::Ignored;
    FrameFault fault = FrameFault::None;
    const uint8_t* payload = nullptr;
    uint16_t payloadLength = 0;
    // Four octets, BACnet/IP only: the IP header's source, or for a
    // Forwarded-NPDU the originating device's address from its BVLC header,
    // so that the device is answered directly rather than through the
    // broadcast management device that forwarded it.
    const uint8_t* sourceIP = nullptr;
    // BACnet/IP only: the UDP port that goes with sourceIP (the datagram's
    // source port, or the one the Forwarded-NPDU names): a device's B/IP
    // address is its IP address and port together.
    uint16_t sourcePort = 0;
    const uint8_t* sourceMAC = nullptr; // six octets; a malformed frame's too, where it has them
    uint8_t bvlcFunction = 0;           // BACnet/IP: the BVLC function, once read
};

// The destination filter: true when all count octets are 0xFF (broadcast), or
// when there are at least six and the first six are the station's own MAC.
bool IsForStation(const uint8_t* destination, size_t count, const uint8_t ownMAC[6]);

// Runs the receive filters over one frame of capturedLength octets that had
// wireLength octets on the wire. Never reads outside the captured octets.
ReceivedFrame ParseReceivedFrame(const uint8_t* frame, uint32_t capturedLength, uint32_t wireLength,
                                 const ReceiveFilter& filter);

// The NPDU of a BACnet/IP datagram once its BVLC header is decoded: the caller
// decodes the payload with the stack's virtual-link header class and passes
// the header octets it returned and the BVLC length it read. Fault None with
// the NPDU inside the payload, or the reason the datagram is dropped. A BVLC
// length short of the payload ends the message there: the rest is not read.
struct BVLCNpdu
{
    FrameFault fault = FrameFault::None;
    const uint8_t* npdu = nullptr;
    uint16_t length = 0;
};
BVLCNpdu NpduAfterBVLC(const uint8_t* payload, uint16_t payloadLength, uint16_t headerLength,
                       uint16_t bvlcLength);

// The whole receive path of one frame: the filters above, then for a
// BACnet/IP datagram the stack's BVLC header decode and NpduAfterBVLC. Only
// Forwarded-NPDU, Distribute-Broadcast-To-Network, Original-Unicast-NPDU and
// Original-Broadcast-NPDU carry an NPDU; every other BVLC function is dropped
// whatever its length. A frame kept as BACnetIP or BACnetEthernet with fault
// None has its NPDU in payload/payloadLength; a BACnetIP frame whose BVLC
// fails, or that carries no NPDU, keeps its kind, with the fault set and no
// payload, so that it can still be dumped.
ReceivedFrame ParseReceivedNpdu(const uint8_t* frame, uint32_t capturedLength, uint32_t wireLength,
                                const ReceiveFilter& filter);
