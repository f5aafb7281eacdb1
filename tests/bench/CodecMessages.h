// The messages the codec benchmark times and the allocation test counts: their octets and the heap
// allocation budget of each, shared so that both measure the same thing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace codec_messages
{

using Octets = std::vector<uint8_t>;

// Hexadecimal text with blanks between the octets.
inline Octets Hex(const std::string& text)
{
    Octets out;
    for (size_t i = 0; i + 1 < text.size();)
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline void Append(Octets& out, const Octets& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// An application-tagged character string (character set 0) of text.
inline Octets CharacterString(const std::string& text)
{
    const size_t length = text.size() + 1;
    const size_t header = length <= 4 ? 1 : 2;
    Octets out(header + length, 0x00);
    out[0] = static_cast<uint8_t>(length <= 4 ? 0x70 | length : 0x75);
    if (header == 2)
        out[1] = static_cast<uint8_t>(length);
    // out[header] is the character set 0; the characters follow.
    std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(header + 1));
    return out;
}

// The APDU of a ReadProperty request for analog input 1, present value, invoke id 1.
inline Octets ReadPropertyRequestAPDU()
{
    return Hex("00 05 01 0C 0C 00 00 00 01 19 55");
}

// NPDU and ReadProperty-ACK of analog input 1, present value, the REAL 21.5.
inline Octets ReadPropertyAck()
{
    return Hex("01 00 30 01 0C 0C 00 00 00 01 19 55 3E 44 41 AC 00 00 3F");
}

// NPDU and I-Am of device 1234, maximum APDU 1476, no segmentation, vendor 260.
inline Octets IAm()
{
    return Hex("01 00 10 00 C4 02 00 04 D2 22 05 C4 91 03 22 01 04");
}

struct PropertyResult
{
    uint32_t property;
    Octets value;
};

// Forty properties of analog input 1 as a device answers "read all": every primitive type occurs,
// character strings, bit strings, an octet string, dates and times among them.
inline std::vector<PropertyResult> AnalogInputProperties()
{
    return {
        {75, Hex("C4 00 00 00 01")},                                // object-identifier
        {77, CharacterString("AI-1 Supply Air Temp")},              // object-name
        {79, Hex("91 00")},                                         // object-type
        {85, Hex("44 41 AC 00 00")},                                // present-value
        {28, CharacterString("Supply air after the heating coil")}, // description
        {31, CharacterString("PT1000 4-wire")},                     // device-type
        {111, Hex("82 04 00")},                                     // status-flags
        {36, Hex("91 00")},                                         // event-state
        {103, Hex("91 00")},                                        // reliability
        {81, Hex("10")},                                            // out-of-service
        {118, Hex("21 0A")},                                        // update-interval
        {117, Hex("91 3E")},                                        // units
        {69, Hex("44 C2 20 00 00")},                                // min-pres-value
        {65, Hex("44 42 C8 00 00")},                                // max-pres-value
        {106, Hex("44 3D CC CC CD")},                               // resolution
        {22, Hex("44 3F 00 00 00")},                                // cov-increment
        {113, Hex("21 1E")},                                        // time-delay
        {17, Hex("21 05")},                                         // notification-class
        {45, Hex("44 42 3C 00 00")},                                // high-limit
        {59, Hex("44 41 20 00 00")},                                // low-limit
        {25, Hex("44 3F 80 00 00")},                                // deadband
        {52, Hex("82 06 C0")},                                      // limit-enable
        {35, Hex("82 05 E0")},                                      // event-enable
        {0, Hex("82 05 E0")},                                       // acked-transitions
        {72, Hex("91 00")},                                         // notify-type
        {168, CharacterString("quarrow-ai-v1")},                    // profile-name
        {353, Hex("11")},                                           // event-detection-enable
        {354, Hex("10")},                                           // event-algorithm-inhibit
        {356, Hex("21 3C")},                                        // time-delay-normal
        {357, Hex("10")},                                           // reliability-evaluation-inhibit
        {512, Hex("A4 7C 06 0F 06")},                               // vendor: commissioning date
        {513, Hex("B4 0E 1E 00 00")},                               // vendor: commissioning time
        {514, Hex("55 08 40 35 80 00 00 00 00 00")},                // vendor: raw value, Double
        {515, Hex("31 F6")},                                        // vendor: offset, Signed
        {516, Hex("65 06 00 1A 2B 3C 4D 5E")},                      // vendor: sensor serial, Octet String
        {517, Hex("00")},                                           // vendor: Null
        {518, Hex("32 FF 38")},                                     // vendor: trim, Signed
        {519, Hex("24 00 01 E2 40")},                               // vendor: samples, Unsigned
        {520, Hex("91 02")},                                        // vendor: filter, Enumerated
        {521, Hex("A4 7C 01 01 01")},                               // vendor: calibration date
    };
}

// NPDU and ReadPropertyMultiple-ACK of analog input 1 with the forty properties above.
inline Octets ReadPropertyMultipleAck()
{
    Octets out = Hex("01 00 30 01 0E 0C 00 00 00 01 1E");
    for (const PropertyResult& result : AnalogInputProperties())
    {
        // Context tag 2 with the identifier in one or two octets.
        if (result.property <= 0xFF)
            out.push_back(0x29);
        else
        {
            out.push_back(0x2A);
            out.push_back(static_cast<uint8_t>(result.property >> 8));
        }
        out.push_back(static_cast<uint8_t>(result.property));
        out.push_back(0x4E);
        Append(out, result.value);
        out.push_back(0x4F);
    }
    out.push_back(0x1F);
    return out;
}

// The ReadProperty-ACK above as a BACnet/IP datagram: BVLC Original-Unicast-NPDU, NPDU, APDU.
inline Octets ReadPropertyAckFrame()
{
    const Octets npdu = ReadPropertyAck();
    Octets out = Hex("81 0A 00 00");
    out[3] = static_cast<uint8_t>(4 + npdu.size());
    Append(out, npdu);
    return out;
}

// Heap allocations one decode (or encode) may make at most.
constexpr size_t kIAmBudget = 1;
constexpr size_t kReadPropertyAckBudget = 1;
constexpr size_t kReadPropertyMultipleAckBudget = 10;
constexpr size_t kReadPropertyAckFrameBudget = 1;
// The request object the builder creates and hands to the PDU.
constexpr size_t kReadPropertyRequestBudget = 1;

} // namespace codec_messages
