// Octet, character and bit string values: set, encode, decode, text forms and the character-string dump.
#include "bacnetapi/BACnetPrimitiveString.h"

#include <algorithm>
#include <cstring>

#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

namespace
{

// The shared Set of the string values: refuses too many elements or a null source with a non-zero
// count; otherwise copies the elements and clears what is left of the inUse elements that held something
// before. The storage starts zeroed and every change goes through here, so clearing only that part keeps
// every position at and after the stored count zero without touching the rest of the capacity.
template <class Element, size_t Capacity>
bool SetStorage(Element (&storage)[Capacity], uint16_t& stored, const Element* source, uint16_t n,
                size_t inUse)
{
    // Everything is checked before the storage is touched, so a refused call keeps the old
    // contents. A null source with count 0 is accepted, and the Reset methods use it to empty the
    // storage.
    if (n > Capacity || (source == nullptr && n > 0))
        return false;
    // memmove allows source to point into the same storage. The test for n keeps a null source
    // away from it.
    if (n > 0)
        std::memmove(storage, source, n * sizeof(Element));
    // Clearing comes after the copy because source may lie in the part being cleared. With 5
    // elements in use and 3 new ones, positions 3 and 4 are zeroed; min keeps an oversized inUse
    // within the array.
    if (inUse > n)
        std::fill(storage + n, storage + std::min(inUse, Capacity), Element{});
    stored = n;
    return true;
}

// The characters of text in use: the held length, and beyond it what a caller wrote directly into the
// field, up to the first zero character. Only text[length] is read when nothing was written there.
size_t CharactersInUse(const char* text, uint16_t length)
{
    // The capacity test must come first, as text[length] would otherwise be read past the end of
    // the array.
    if (length >= kBACnetStringCapacity || text[length] == '\0')
        return length;
    // The search is bounded by the remaining capacity, so text that fills the array without a zero
    // is fine. With length 0 and "Room" written into the field, the result is 4.
    return length + strnlen(text + length, kBACnetStringCapacity - length);
}

constexpr BACnetPrimitiveBase::EncodeTexts kOctEncode = {
    "BACnetPrimitiveOctSTRING::Encode - Invalid prameters",
    "BACnetPrimitiveOctSTRING::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveOctSTRING::Encode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kCharEncode = {
    "BACnetPrimitiveCharSTRING::Encode - Invalid prameters",
    "BACnetPrimitiveCharSTRING::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveCharSTRING::Encode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kBitEncode = {
    "BACnetPrimitiveBitSTRING::Encode - Invalid prameters",
    "BACnetPrimitiveBitSTRING::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveBitSTRING::Encode - Not enugh BYTES left in buffer",
};

} // namespace

// Octet String

BACnetPrimitiveOctSTRING::BACnetPrimitiveOctSTRING(const uint8_t* source, uint16_t count)
{
    // If Set refuses the source, the object stays as Reset left it: empty and not valid.
    BACnetPrimitiveOctSTRING::Reset();
    Set(source, count);
}

void BACnetPrimitiveOctSTRING::Reset()
{
    // Set clears the old octets but also marks the object valid, so the base Reset has to follow
    // it.
    Set(nullptr, 0);
    BACnetPrimitiveBase::Reset();
    SetApplicationType(kAppTagOctetString);
}

bool BACnetPrimitiveOctSTRING::Set(const uint8_t* source, uint16_t count)
{
    if (!SetStorage(data, length, source, count, length))
        return false;
    valid = true;
    return true;
}

bool BACnetPrimitiveOctSTRING::Assign(const BACnetPrimitiveOctSTRING* source)
{
    return AssignFrom(*this, source);
}

uint16_t BACnetPrimitiveOctSTRING::Decode(const uint8_t* octets, uint16_t len)
{
    Reset();
    TagHeader header;
    uint16_t consumed = 0;
    ByteReader content(nullptr, 0);
    if (!ReadTagged(octets, len, header, content, consumed))
        return Fail("BACnetPrimitiveOctSTRING::Decode - Message is too large or too small");
    // This bound protects both next steps: the narrowing to 16 bits and the copy into data. Zero
    // passes, giving a valid empty string.
    if (header.lengthValueType > kBACnetStringCapacity)
        return Fail("BACnetPrimitiveOctSTRING::Decode - Out of range");
    length = static_cast<uint16_t>(header.lengthValueType);
    content.Copy(data, length);
    valid = true;
    return consumed;
}

uint16_t BACnetPrimitiveOctSTRING::Encode(uint8_t* buf, uint16_t len)
{
    // Stops the content writer from reading past data. Validity is not tested here.
    if (length > kBACnetStringCapacity)
        return Fail(kOctEncode.invalidParameters);
    return EncodeValue(buf, len, kOctEncode, length, [this](OctetSink& out) { out.Put(data, length); });
}

int BACnetPrimitiveOctSTRING::ToString(char* buf, int len)
{
    if (!valid || buf == nullptr || len <= 0)
        return 0;
    if (length == 0)
        return FormatText(buf, len, "NULL");
    // Each octet takes three characters, comma included, plus one terminator at the end. A buffer
    // that is too small gets nothing instead of a shortened text.
    if (length > kBACnetStringCapacity || 3 * length + 1 > len)
        return 0;
    // Each step writes three characters and a terminator that the next step overwrites. 0x0A 0xFF
    // gives "0A,FF,", with the last comma kept, returns 6 and needs a buffer of 7.
    for (uint16_t i = 0; i < length; ++i)
        FormatText(buf + 3 * i, 4, "%02X,", data[i]);
    return 3 * length;
}

// Character String

BACnetPrimitiveCharSTRING::BACnetPrimitiveCharSTRING(const char* source, uint16_t count)
{
    BACnetPrimitiveCharSTRING::Reset();
    Set(source, count);
}

void BACnetPrimitiveCharSTRING::Reset()
{
    Set(nullptr, 0);
    BACnetPrimitiveBase::Reset();
    SetApplicationType(kAppTagCharacterString);
    // Set does not touch the character set, so it is put back to 0 here; otherwise one taken from
    // an earlier Decode would stay.
    characterSet = 0;
    length = 0;
}

bool BACnetPrimitiveCharSTRING::Set(const char* source, uint16_t count)
{
    // The in-use count is taken from the text and not just from length, so characters written
    // directly beyond length are cleared too and cannot be picked up by a later Encode.
    if (!SetStorage(text, length, source, count, CharactersInUse(text, length)))
        return false;
    valid = true;
    return true;
}

bool BACnetPrimitiveCharSTRING::Assign(const BACnetPrimitiveCharSTRING* source)
{
    return AssignFrom(*this, source);
}

uint16_t BACnetPrimitiveCharSTRING::Decode(const uint8_t* octets, uint16_t len)
{
    Reset();
    TagHeader header;
    uint16_t consumed = 0;
    ByteReader content(nullptr, 0);
    // The announced length is checked against the octets at hand before anything is copied.
    if (!ReadTagged(octets, len, header, content, consumed))
        return Fail("BACnetPrimitiveCharSTRING::Decode - Invalid prameters ");
    // The content counts the character set octet, so at least 1 is required and the text itself
    // can have at most one character less than the capacity.
    if (header.lengthValueType < 1 || header.lengthValueType > kBACnetStringCapacity)
        return Fail("BACnetPrimitiveCharSTRING::Decode - Message is too large or too small  ");
    content.Get(characterSet);
    // An unsupported character set is traced but does not fail the decode; the text octets are
    // stored as they came, without conversion.
    if (characterSet != 0)
    {
        char trace[80];
        FormatText(trace, sizeof trace,
                   "BACnetPrimitiveCharSTRING::Decode - Unsupported character set encoding =[0x%02X] ",
                   characterSet);
        BACnetTrace(trace);
    }
    // The character set octet is part of the announced length but not of the text: a content
    // length of 5 leaves 4 characters.
    length = static_cast<uint16_t>(header.lengthValueType - 1);
    content.Copy(text, length);
    valid = true;
    return consumed;
}

uint16_t BACnetPrimitiveCharSTRING::CharactersToEncode() const
{
    return static_cast<uint16_t>(CharactersInUse(text, length));
}

uint16_t BACnetPrimitiveCharSTRING::Encode(uint8_t* buf, uint16_t len)
{
    // Taken once and used for both the announced length and the copy, so the two cannot differ. It
    // includes text written directly into the field, where length may still be 0.
    const uint16_t characters = CharactersToEncode();
    if (characters == 0 || characters > kBACnetStringCapacity)
        return Fail(kCharEncode.invalidParameters);
    // The extra octet is the character set, which goes before the characters: "Room" makes 5
    // content octets.
    return EncodeValue(buf, len, kCharEncode, characters + 1u,
                       [this, characters](OctetSink& out)
                       {
                           out.Put(characterSet);
                           out.Put(reinterpret_cast<const uint8_t*>(text), characters);
                       });
}

int BACnetPrimitiveCharSTRING::ToString(char* buf, int len)
{
    // length must be below len to leave room for the terminator. Characters beyond length do not
    // appear here, although Encode counts them.
    if (!valid || buf == nullptr || len <= 0 || length >= len || length > kBACnetStringCapacity)
        return 0;
    std::memcpy(buf, text, length);
    buf[length] = '\0';
    return length;
}

int BACnetPrimitiveCharSTRING::ToXML(char* buf, uint32_t len, const char* elementName)
{
    char opening[64];
    FormatText(opening, sizeof opening, "<primitive_char_string length='%d'>", length);
    // The capacity test keeps the escaping writer from reading past the end of text when length is
    // out of range.
    const bool showable = valid && length <= kBACnetStringCapacity;
    return WriteValueXML(buf, len, elementName, "primitive_char_string", showable, opening,
                         [this](char* out, int left)
                         { return WriteXMLEscapedText(out, left, text, length); });
}

// Bit String

BACnetPrimitiveBitSTRING::BACnetPrimitiveBitSTRING(const int32_t* source, uint16_t bitCount)
{
    BACnetPrimitiveBitSTRING::Reset();
    Set(source, bitCount);
}

void BACnetPrimitiveBitSTRING::Reset()
{
    // As in the other strings, Set marks the object valid and the base Reset then undoes that, so
    // the order matters.
    Set(nullptr, 0);
    BACnetPrimitiveBase::Reset();
    SetApplicationType(kAppTagBitString);
}

bool BACnetPrimitiveBitSTRING::Set(const int32_t* source, uint16_t bitCount)
{
    // Each bit takes one int32_t element, so counts and capacity are in bits here, not octets.
    if (!SetStorage(bits, count, source, bitCount, count))
        return false;
    valid = true;
    return true;
}

bool BACnetPrimitiveBitSTRING::Assign(const BACnetPrimitiveBitSTRING* source)
{
    return AssignFrom(*this, source);
}

uint16_t BACnetPrimitiveBitSTRING::Decode(const uint8_t* octets, uint16_t len)
{
    Reset();
    TagHeader header;
    uint16_t consumed = 0;
    ByteReader content(nullptr, 0);
    if (!ReadTagged(octets, len, header, content, consumed))
        return Fail("BACnetPrimitiveBitSTRING::Decode - Message is too large or too small");
    uint8_t unused = 0;
    // The first content octet tells how many bits at the end of the last octet are padding.
    // Failing on empty content also ensures a length of at least 1, so the subtraction below
    // cannot wrap.
    if (!content.Get(unused))
        return Fail("BACnetPrimitiveBitSTRING::Decode - No unused-bits octet");
    // A length of 3 with 4 unused bits gives 2 * 8 - 4 = 12 bits. The signed 64-bit type lets a
    // malformed count come out negative, where the range check catches it.
    const int64_t bitCount = static_cast<int64_t>(header.lengthValueType - 1) * 8 - unused;
    // A bit string of no bits is the unused-bit octet 0 alone; any other count below 1 is malformed.
    const bool noBits = header.lengthValueType == 1 && unused == 0;
    if ((bitCount <= 0 && !noBits) || bitCount > kBACnetStringCapacity)
        return Fail("BACnetPrimitiveBitSTRING::Decode - Out of range");
    uint8_t octet = 0;
    for (int64_t i = 0; i < bitCount; ++i)
    {
        // A new octet is fetched every eight bits. The result needs no check, because bitCount
        // never exceeds eight times the octets after the first one.
        if (i % 8 == 0)
            content.Get(octet);
        // Bit 0 is the most significant bit of the first octet: 0xA0 sets bits 0 and 2.
        bits[i] = (octet >> (7 - i % 8)) & 1;
    }
    count = static_cast<uint16_t>(bitCount);
    valid = true;
    return consumed;
}

uint16_t BACnetPrimitiveBitSTRING::Encode(uint8_t* buf, uint16_t len)
{
    // A valid bit string of no bits is written as the unused-bit octet 0 alone; a reset one has no value.
    if (count > kBACnetStringCapacity || (count == 0 && !valid))
        return Fail(kBitEncode.invalidParameters);
    // Rounds up to whole octets: 12 bits take 2 octets, and no bits take none.
    const unsigned octets = (count + 7u) / 8u;
    return EncodeValue(buf, len, kBitEncode, 1u + octets,
                       [this, octets](OctetSink& out)
                       {
                           // The padding count, 0 to 7: 12 bits in 2 octets leave 4 unused.
                           out.Put(static_cast<uint8_t>(octets * 8 - count));
                           for (unsigned o = 0; o < octets; ++o)
                           {
                               uint8_t octet = 0;
                               // The second condition stops at the last bit held, so the padding
                               // bits keep the 0 that octet starts with. Any non-zero element is
                               // sent as 1.
                               for (unsigned b = 0; b < 8 && o * 8 + b < count; ++b)
                                   if (bits[o * 8 + b] != 0)
                                       octet |= static_cast<uint8_t>(0x80u >> b);
                               out.Put(octet);
                           }
                       });
}

int BACnetPrimitiveBitSTRING::ToString(char* buf, int len)
{
    if (!valid || buf == nullptr || len <= 0)
        return 0;
    if (count == 0)
        return FormatText(buf, len, "NULL");
    // Two characters for each bit and one terminator must fit, otherwise nothing is written.
    if (count > kBACnetStringCapacity || len < 2 * count + 1)
        return 0;
    for (uint16_t i = 0; i < count; ++i)
    {
        // Bits 1, 0, 1 give "T.F.T.", with the last point kept; the result is 6 and the buffer
        // needs 7.
        buf[2 * i] = bits[i] != 0 ? 'T' : 'F';
        buf[2 * i + 1] = '.';
    }
    buf[2 * count] = '\0';
    return 2 * count;
}

} // namespace HCWBACnetAPI
