// The octets of the WriteProperty request that carries a value, as the program
// builds it for Send: what a written value is compared by, in the tests and the
// value-text fuzz target. Empty when the request does not build. Where a device
// sent the value in its one canonical form, the request's value element must be
// the very octets the device sent.
#pragma once

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/CBACnetAPI.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> WriteRequestOctets(const HCWBACnetAPI::BACnetAbstractSyntaxType& value)
{
    HCWBACnetAPI::CBACnetAPI api;
    const HCWBACnetAPI::BACnetPrimitiveObjectIdentifier object(1, 1);
    std::vector<uint8_t> octets(1497);
    octets.resize(api.WriteProperty(octets.data(), static_cast<uint16_t>(octets.size()), 0, nullptr, 0,
                                    &object, 85, &value, 8));
    return octets;
}

// The value element of a request built by WriteRequestOctets (property 85, priority 8): the
// octets between its opening and closing tag 3; empty when the request holds none.
inline std::vector<uint8_t> WrittenElement(const std::vector<uint8_t>& request)
{
    static const uint8_t kBefore[] = {0x19, 85, 0x3E};
    static const uint8_t kAfter[] = {0x3F, 0x49, 8};
    const auto from = std::search(request.begin(), request.end(), std::begin(kBefore), std::end(kBefore));
    if (from == request.end() || request.size() < sizeof kAfter ||
        !std::equal(std::begin(kAfter), std::end(kAfter), request.end() - sizeof kAfter) ||
        request.end() - sizeof kAfter < from + sizeof kBefore)
        return {};
    return std::vector<uint8_t>(from + sizeof kBefore, request.end() - sizeof kAfter);
}

// True when the octets are one application-tagged value of the Write dialog's data
// types (NULL to time) in the single form the encoding rules leave for it: the length
// in the tag where it fits there and in the fewest octets after it otherwise, numbers
// without a leading octet that adds nothing, a BOOLEAN of 0 or 1, a bit string whose
// unused bits are 0, dates and times and reals of their fixed lengths, and character
// strings in UTF-8, the character set the dialog writes.
inline bool IsCanonicalValue(const uint8_t* octets, std::size_t size)
{
    if (size == 0 || (octets[0] & 0x08) != 0)
        return false;
    const unsigned tag = octets[0] >> 4, lvt = octets[0] & 0x07u;
    if (tag > 11)
        return false;
    if (tag == 1)
        return size == 1 && lvt <= 1;
    std::size_t at = 1, length = lvt;
    if (lvt == 5)
    {
        if (size < 2)
            return false;
        if (octets[1] < 254)
        {
            length = octets[1];
            at = 2;
            if (length < 5)
                return false;
        }
        else if (octets[1] == 254)
        {
            if (size < 4)
                return false;
            length = static_cast<std::size_t>(octets[2] << 8 | octets[3]);
            at = 4;
            if (length < 254)
                return false;
        }
        else
            return false; // four length octets: more than any request carries
    }
    else if (lvt > 5)
        return false;
    if (size != at + length)
        return false;
    const uint8_t* content = octets + at;
    switch (tag)
    {
    case 0: // NULL
        return length == 0;
    case 2: // UNSIGNED
    case 9: // ENUMERATED
        return length >= 1 && length <= 4 && (length == 1 || content[0] != 0);
    case 3: // INTEGER
        return length >= 1 && length <= 4 &&
               (length == 1 || !((content[0] == 0x00 && (content[1] & 0x80) == 0) ||
                                 (content[0] == 0xFF && (content[1] & 0x80) != 0)));
    case 4: // REAL
        return length == 4;
    case 5: // DOUBLE
        return length == 8;
    case 6: // OCTET STRING
        return true;
    case 7: // CHARACTER STRING
        return length >= 1 && content[0] == 0;
    case 8: // BIT STRING
        return length >= 1 && content[0] <= 7 && (length > 1 || content[0] == 0) &&
               (content[length - 1] & ((1u << content[0]) - 1)) == 0;
    default: // DATE, TIME
        return length == 4;
    }
}
