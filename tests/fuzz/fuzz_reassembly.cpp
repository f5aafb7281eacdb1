// Fuzz target: the IPv4 reassembler of the capture path fed fragments in any order, with lying
// offsets, flags and lengths, over a clock that jumps; every datagram it completes is passed
// through the receive filters as the driver does.
//
// Input: records of a control octet, two octets of flags and offset, a length octet and that many
// data octets. Control bits 0-2 pick the identifier, bits 3-4 the header length (20, 24, 28 or a
// wrong 16), bits 5-7 the seconds the clock moves before the fragment. The length octet is
// multiplied by the flags' bit 14 (0: as is, 1: times 8) so that large datagrams are reached.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "datalink/FrameParser.h"
#include "datalink/IPReassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kEthernet[14] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0, 1, 0x08, 0x00};
    IPv4Reassembler reassembler;
    auto now = IPv4Reassembler::Clock::time_point{} + std::chrono::hours(1);
    ReceiveFilter filter;
    filter.ipEnabled = true;
    for (size_t i = 0; i + 4 <= size;)
    {
        const uint8_t control = data[i];
        const uint16_t fragment = static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]);
        const size_t given = data[i + 3] * ((fragment & 0x4000) != 0 ? 8u : 1u);
        i += 4;
        const size_t taken = given < size - i ? given : size - i;
        const uint32_t header = ((control >> 3) & 3) == 3 ? 16u : 20u + 4u * ((control >> 3) & 3);
        // The IPv4 header and data in a buffer of exactly their size.
        std::vector<uint8_t> ip(header + taken);
        ip[0] = static_cast<uint8_t>(0x40 | header / 4);
        ip[2] = static_cast<uint8_t>(ip.size() >> 8);
        ip[3] = static_cast<uint8_t>(ip.size());
        ip[5] = control & 7;
        ip[6] = static_cast<uint8_t>(fragment >> 8 & 0x3F);
        ip[7] = static_cast<uint8_t>(fragment);
        ip[9] = 17;
        for (size_t n = 0; n < taken && header + n < ip.size(); ++n)
            ip[header + n] = data[i + n];
        i += taken;
        now += std::chrono::seconds(control >> 5);

        const IPv4Reassembler::Outcome outcome =
            reassembler.Add(kEthernet, ip.data(), static_cast<uint32_t>(ip.size()), filter.bacnetPort, now);
        if (reassembler.InProgress() > IPv4Reassembler::kMaxInProgress)
            std::abort();
        if (outcome.result == IPv4Reassembler::Result::Dropped && outcome.reason == nullptr)
            std::abort();
        if (outcome.result != IPv4Reassembler::Result::Complete)
            continue;
        const std::vector<uint8_t> datagram = reassembler.TakeDatagram();
        if (datagram.size() < 14 + 20 || datagram.size() > 14 + IPv4Reassembler::kMaxDatagram)
            std::abort();
        const uint32_t length = static_cast<uint32_t>(datagram.size());
        const ReceivedFrame frame = ParseReceivedNpdu(datagram.data(), length, length, filter);
        if (frame.kind == FrameKind::IPFragment)
            std::abort(); // a completed datagram is never a fragment again
        if (frame.payload != nullptr && (frame.payload < datagram.data() ||
                                         frame.payload + frame.payloadLength > datagram.data() + length))
            std::abort();
    }
    return 0;
}
