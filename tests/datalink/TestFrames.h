// Test helpers: hex octet strings and hand-made Ethernet/IPv4/UDP frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Octets = std::vector<uint8_t>;

// "81 0a 00 08" -> octets; spaces, colons and dots are ignored.
inline Octets Hex(const std::string& text)
{
    Octets out;
    int high = -1;
    for (char c : text)
    {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0)
            high = v;
        else
        {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

inline std::string ToHex(const uint8_t* data, size_t length)
{
    std::string out;
    char two[4];
    for (size_t i = 0; i < length; ++i)
    {
        std::snprintf(two, sizeof two, i ? " %02x" : "%02x", data[i]);
        out += two;
    }
    return out;
}

inline std::string ToHex(const Octets& octets)
{
    return ToHex(octets.data(), octets.size());
}

// The fields of a hand-made Ethernet II / IPv4 / UDP frame; the lengths are
// computed unless a test sets them to lie.
struct UdpFrameSpec
{
    Octets destinationMAC = Hex("ff ff ff ff ff ff");
    Octets sourceMAC = Hex("02 00 00 00 00 01");
    Octets sourceIP = Hex("0a c9 00 01");
    Octets destinationIP = Hex("0a c9 00 ff");
    uint16_t sourcePort = 0xBAC0;
    uint16_t destinationPort = 0xBAC0;
    Octets payload;
    int ipTotalLength = -1; // -1: computed
    int udpLength = -1;     // -1: computed
    uint16_t fragment = 0;
};

inline void PutWord(Octets& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

inline Octets MakeUdpFrame(const UdpFrameSpec& spec)
{
    Octets frame(14 + 20 + 8 + spec.payload.size());
    std::copy(spec.destinationMAC.begin(), spec.destinationMAC.end(), frame.begin());
    std::copy(spec.sourceMAC.begin(), spec.sourceMAC.end(), frame.begin() + 6);
    PutWord(frame, 12, 0x0800);
    const size_t ip = 14;
    frame[ip] = 0x45;
    PutWord(frame, ip + 2, spec.ipTotalLength >= 0 ? spec.ipTotalLength : 28 + spec.payload.size());
    PutWord(frame, ip + 6, spec.fragment);
    frame[ip + 8] = 64;
    frame[ip + 9] = 17;
    std::copy(spec.sourceIP.begin(), spec.sourceIP.end(), frame.begin() + ip + 12);
    std::copy(spec.destinationIP.begin(), spec.destinationIP.end(), frame.begin() + ip + 16);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum += static_cast<uint32_t>(frame[ip + i] << 8 | frame[ip + i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    PutWord(frame, ip + 10, ~sum & 0xFFFF);
    const size_t udp = ip + 20;
    PutWord(frame, udp, spec.sourcePort);
    PutWord(frame, udp + 2, spec.destinationPort);
    PutWord(frame, udp + 4, spec.udpLength >= 0 ? spec.udpLength : 8 + spec.payload.size());
    std::copy(spec.payload.begin(), spec.payload.end(), frame.begin() + udp + 8);
    return frame;
}

// Splits an Ethernet/IPv4 frame (20-octet header) into fragments of at most
// dataPerFragment octets of IPv4 data each (rounded down to eight), in order;
// the identifier is the one the frame carries. IPv4 checksums are not redone.
inline std::vector<Octets> Fragments(const Octets& frame, size_t dataPerFragment)
{
    const size_t head = 14 + 20;
    const size_t step = dataPerFragment / 8 * 8;
    std::vector<Octets> out;
    for (size_t at = head; at < frame.size() && step > 0; at += step)
    {
        const size_t length = std::min(step, frame.size() - at);
        Octets fragment(frame.begin(), frame.begin() + head);
        fragment.insert(fragment.end(), frame.begin() + at, frame.begin() + at + length);
        PutWord(fragment, 14 + 2, 20 + length);
        const bool more = at + length < frame.size();
        PutWord(fragment, 14 + 6, (more ? 0x2000u : 0u) | (at - head) / 8);
        out.push_back(std::move(fragment));
    }
    return out;
}

inline void PutLE32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// One frame of a recording: its octets and the length it had on the wire (0: the same).
struct RecordedFrame
{
    Octets octets;
    uint32_t wireLength = 0;
};

// A recorded capture in the capture library's savefile format (Ethernet link type),
// as PacketCapture::OpenFile and CNetworkDrivers::ReplayCapture read it.
inline std::string Recording(const std::vector<RecordedFrame>& frames, uint32_t snapLength = 1518)
{
    std::string file;
    PutLE32(file, 0xA1B2C3D4);
    PutLE32(file, 2 | 4 << 16); // version 2.4
    PutLE32(file, 0);           // time zone
    PutLE32(file, 0);           // time stamp accuracy
    PutLE32(file, snapLength);
    PutLE32(file, 1); // Ethernet
    uint32_t second = 1;
    for (const RecordedFrame& frame : frames)
    {
        PutLE32(file, second++);
        PutLE32(file, 0);
        PutLE32(file, static_cast<uint32_t>(frame.octets.size()));
        PutLE32(file, frame.wireLength != 0 ? frame.wireLength : static_cast<uint32_t>(frame.octets.size()));
        file.append(frame.octets.begin(), frame.octets.end());
    }
    return file;
}
