// Tag header codec of the BACnet application layer (ASHRAE 135 clause 20.2.1).
#include "bacnetapi/BACnetTag.h"

#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

namespace
{

// Turns BACnet tag headers into fields and back, both as free functions and for BACnetTag objects.
// Headers are read by ReadTagOctets, which takes the number, the class and the three L/V/T bits,
// and then by ReadExtendedLength when those bits are 5; they are written by WriteTagHeader.
// ByteReader and OctetSink carry the position, so only a BACnetTag remembers a header between
// calls. The functions that return an octet count use 0 for failure.
constexpr uint8_t kExtendedTagNumber = 0x0F;
constexpr uint8_t kExtendedLength = 5;
constexpr uint8_t kTwoOctetLength = 254;
constexpr uint8_t kFourOctetLength = 255;

// Tag octets only: number, class bit and the three L/V/T bits.
bool ReadTagOctets(ByteReader& in, uint8_t& number, bool& context, uint8_t& lvtBits)
{
    uint8_t first = 0;
    if (!in.Get(first))
        return false;
    // Octet 0x2E, for example, splits into number 2, context class and L/V/T bits 6, which is
    // opening tag 2.
    context = (first & 0x08) != 0;
    lvtBits = first & 0x07;
    number = first >> 4;
    // A nibble of 15 is not the number itself but says that the next octet holds it, so that octet
    // overwrites the 15.
    if (number == kExtendedTagNumber && !in.Get(number))
        return false;
    return true;
}

// The extended length after a tag octet whose L/V/T bits were 5.
bool ReadExtendedLength(ByteReader& in, uint32_t& length)
{
    uint8_t first = 0;
    if (!in.Get(first))
        return false;
    // A first octet of 0 to 253 is the length itself; the octets 254, 1, 44 give 300. The tests
    // below look at first, because the longer forms overwrite value.
    uint64_t value = first;
    if (first == kTwoOctetLength && !in.GetBigEndian(value, 2))
        return false;
    // A four-octet length above 65535 does not fit the 16-bit L/V/T.
    if (first == kFourOctetLength && (!in.GetBigEndian(value, 4) || value > 0xFFFF))
        return false;
    length = static_cast<uint32_t>(value);
    return true;
}

} // namespace

bool ReadTagHeader(ByteReader& in, TagHeader& out)
{
    uint8_t lvtBits = 0;
    if (!ReadTagOctets(in, out.tagNumber, out.contextSpecific, lvtBits))
        return false;
    // Kept beside the length, because a length of 6 or 7 would otherwise pass for an opening or
    // closing tag.
    out.extendedLength = lvtBits == kExtendedLength;
    out.lengthValueType = lvtBits;
    if (out.extendedLength)
        return ReadExtendedLength(in, out.lengthValueType);
    return true;
}

void WriteTagHeader(OctetSink& out, uint8_t tagNumber, bool contextSpecific, uint32_t lengthValueType,
                    bool isLength)
{
    uint8_t first = contextSpecific ? 0x08 : 0x00;
    // Number 15 takes the two-octet form too, since a nibble of 15 is the mark for that form.
    // Context tag 20 with length 10 becomes 0xFD, 0x14, 0x0A.
    first |= tagNumber < kExtendedTagNumber ? static_cast<uint8_t>(tagNumber << 4) : 0xF0;
    // Length mode stops at 4 because 5 in these bits announces an extended length. Value mode puts
    // 6 and 7 in directly, which is how opening and closing tags are written.
    const uint32_t inlineLimit = isLength ? 4 : 7;
    const bool inlineLvt = lengthValueType <= inlineLimit;
    first |= inlineLvt ? static_cast<uint8_t>(lengthValueType) : kExtendedLength;
    out.Put(first);
    if (tagNumber >= kExtendedTagNumber)
        out.Put(tagNumber);
    if (inlineLvt)
        return;
    // 254 and 255 are marks for the longer forms, so a length of 254 already goes out as 254, 0,
    // 254.
    if (lengthValueType <= 253)
        out.Put(static_cast<uint8_t>(lengthValueType));
    else if (lengthValueType <= 0xFFFF)
    {
        out.Put(kTwoOctetLength);
        out.PutBigEndian(lengthValueType, 2);
    }
    else
    {
        out.Put(kFourOctetLength);
        out.PutBigEndian(lengthValueType, 4);
    }
}

uint8_t DecodeTagOctet(const uint8_t* data, uint32_t len, uint8_t* tagNumber, int* contextSpecific,
                       uint8_t* lengthValueType)
{
    if (data == nullptr)
        return 0;
    ByteReader in(data, len);
    uint8_t number = 0, lvtBits = 0;
    bool context = false;
    // The outputs are filled only after this succeeds, so a failure leaves them untouched. Bits of
    // 5 are passed on as 5, without reading the length behind them.
    if (!ReadTagOctets(in, number, context, lvtBits))
        return 0;
    if (tagNumber != nullptr)
        *tagNumber = number;
    if (contextSpecific != nullptr)
        *contextSpecific = context ? 1 : 0;
    if (lengthValueType != nullptr)
        *lengthValueType = lvtBits;
    return static_cast<uint8_t>(in.Consumed());
}

uint8_t EncodeTagHeader(uint8_t* buf, uint16_t len, uint8_t tagNumber, bool contextSpecific,
                        uint32_t lengthValueType, bool isLength)
{
    if (buf == nullptr || len == 0)
        return 0;
    OctetSink out(buf, len);
    WriteTagHeader(out, tagNumber, contextSpecific, lengthValueType, isLength);
    // The longest header has seven octets (tag, number, length mark and four of length), so the
    // count fits.
    return out.Overflow() ? 0 : static_cast<uint8_t>(out.Size());
}

uint16_t DecodeExtendedLength(const uint8_t* data, uint32_t len, int* ok, uint16_t* extraOctets)
{
    if (ok == nullptr || extraOctets == nullptr)
        return 0;
    *ok = 0;
    *extraOctets = 0;
    ByteReader in(data, len);
    uint8_t number = 0, lvtBits = 0;
    bool context = false;
    if (!ReadTagOctets(in, number, context, lvtBits))
        return 0;
    // ok tells a real value of 0 from a failure, as both return 0.
    if (lvtBits != kExtendedLength)
    {
        *ok = 1;
        return lvtBits;
    }
    // For 0x0D, 254, 1, 44 there is one tag octet and four are consumed in the end, so extraOctets
    // is 3 and the result 300.
    const size_t tagOctets = in.Consumed();
    uint32_t length = 0;
    if (!ReadExtendedLength(in, length))
        return 0;
    *ok = 1;
    *extraOctets = static_cast<uint16_t>(in.Consumed() - tagOctets);
    return static_cast<uint16_t>(length);
}

int DecodeUInt16(uint16_t* out, const uint8_t* data, uint32_t len)
{
    if (out == nullptr || data == nullptr || len < 2)
        return 0;
    *out = static_cast<uint16_t>(data[0] * 256 + data[1]);
    return 2;
}

bool IsBitSet(uint32_t value, uint8_t bit)
{
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    return bit < 32 && ((value >> bit) & 1u) != 0;
}

uint8_t SetBit(uint8_t octet, uint8_t bit, bool on)
{
    // A bit number outside the octet changes nothing. Within it, clearing bit 3 of 0x0F gives
    // 0x07.
    if (bit > 7)
        return octet;
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    return on ? static_cast<uint8_t>(octet | mask) : static_cast<uint8_t>(octet & ~mask);
}

BACnetTag::BACnetTag(uint8_t number, int cls, uint16_t lvt)
{
    // Set stores nothing when it refuses the number, so clearing first leaves a defined, invalid
    // tag in that case.
    Clear();
    Set(number, cls, lvt);
}

void BACnetTag::Clear()
{
    tagNumber = 0;
    tagClass = 1;
    lengthValueType = 0;
    extendedLength = false;
    valid = false;
}

bool BACnetTag::Set(uint8_t number, int cls, uint16_t lvt)
{
    // A refused call keeps the earlier contents, including valid. Decode does not pass through
    // here and can store extended numbers up to 255.
    if (number > 15)
    {
        BACnetTrace("BACnetTag::Set - Tag number out of range");
        return false;
    }
    tagNumber = number;
    tagClass = cls;
    lengthValueType = lvt;
    extendedLength = false;
    valid = true;
    return true;
}

uint16_t BACnetTag::Decode(const uint8_t* data, uint16_t len)
{
    // Clearing before the checks means that a failed decode leaves an invalid tag, not the
    // previous header.
    Clear();
    if (data == nullptr || len == 0)
    {
        BACnetTrace("BACnetTag::Decode - Invalid prameters");
        return 0;
    }
    ByteReader in(data, len);
    TagHeader header;
    if (!ReadTagHeader(in, header))
    {
        BACnetTrace("BACnetTag::Decode - Header is longer than the buffer or its length is too large");
        return 0;
    }
    tagNumber = header.tagNumber;
    tagClass = header.contextSpecific ? 1 : 0;
    lengthValueType = static_cast<uint16_t>(header.lengthValueType);
    extendedLength = header.extendedLength;
    valid = true;
    return static_cast<uint16_t>(in.Consumed());
}

uint16_t BACnetTag::Encode(uint8_t* buf, uint16_t len)
{
    if (!valid)
    {
        BACnetTrace("BACnetTag::Encode - Tag is not valid");
        return 0;
    }
    // Value mode lets a tag set to number 2, class 1 and L/V/T 6 come out as 0x2E. A class other
    // than 1 is written as application class.
    return EncodeTagHeader(buf, len, tagNumber, tagClass == 1, lengthValueType, false);
}

} // namespace HCWBACnetAPI
