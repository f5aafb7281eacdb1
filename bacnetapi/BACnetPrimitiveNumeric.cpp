// Numeric primitive values: encode, decode and text form.
#include "bacnetapi/BACnetPrimitiveNumeric.h"

#include <bit>
#include <charconv>

#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

namespace
{

// The fewest octets that hold value unsigned.
size_t UnsignedOctets(uint32_t value)
{
    // Zero still takes one octet, matching the 1 to 4 content octets that the unsigned Decode
    // methods accept. 255 gives 1 and 256 gives 2.
    if (value <= 0xFFu)
        return 1;
    if (value <= 0xFFFFu)
        return 2;
    if (value <= 0xFFFFFFu)
        return 3;
    return 4;
}

// The fewest octets that hold value in two's complement.
size_t SignedOctets(int32_t value)
{
    // The limits are those of the sign bit, not of the magnitude: 128 needs two octets, because
    // 0x80 alone would read back as -128, while -128 itself fits in one.
    if (value >= -128 && value <= 127)
        return 1;
    if (value >= -32768 && value <= 32767)
        return 2;
    if (value >= -8388608 && value <= 8388607)
        return 3;
    return 4;
}

// Three decimals with a point, whatever the process's locale: the C library's
// "%f" takes its decimal mark from LC_NUMERIC, and a comma there would break every
// list of values that is written with commas between its elements.
int FixedThreeDecimals(char* buf, int len, double value)
{
    char text[400]; // the largest double has 309 digits before the point
    // to_chars writes no terminating zero, so the end pointer in the result is the one record of
    // how long the text is. 21.5 becomes "21.500".
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    if (written.ec != std::errc())
        return 0;
    // The precision argument limits the copy to the characters written, since text is not
    // terminated.
    return FormatText(buf, len, "%.*s", static_cast<int>(written.ptr - text), text);
}

// Content writers shared by the classes.
auto UnsignedContent(uint32_t v)
{
    // v is captured by value because the lambda runs after this function has returned. The octet
    // count it computes must equal the one the caller gives EncodeValue, so both come from
    // UnsignedOctets.
    return [v](OctetSink& out) { out.PutBigEndian(v, UnsignedOctets(v)); };
}
auto FixedContent(uint64_t bits, size_t octets)
{
    // Relies on PutBigEndian sending the low octets of bits, most significant first; the signed
    // Encode depends on this to drop redundant leading sign octets.
    return [bits, octets](OctetSink& out) { out.PutBigEndian(bits, octets); };
}
uint32_t AsUnsigned(uint64_t raw, size_t)
{
    // The cast loses nothing, as callers limit the content to 4 octets. The octet count is needed
    // for sign extension alone, so it is ignored here.
    return static_cast<uint32_t>(raw);
}

// These tables are filled by position, so the order of the texts must follow the fields of
// DecodeTexts and EncodeTexts; a swapped pair compiles and reports the wrong failure.
constexpr BACnetPrimitiveBase::DecodeTexts kUintDecode = {
    "BACnetPrimitiveUINT::Decode - Invalid prameters",
    "BACnetPrimitiveUINT::Decode - Could not extract BACnet Tag",
    "BACnetPrimitiveUINT::Decode - Out of range",
    "BACnetPrimitiveUINT::Decode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kUintEncode = {
    "BACnetPrimitiveUINT::Encode - Invalid prameters",
    "BACnetPrimitiveUINT::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveUINT::Encode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::DecodeTexts kEnumDecode = {
    "BACnetPrimitiveENUM::Decode - Invalid prameters ",
    "BACnetPrimitiveENUM::Decode - Can not extract Property length ",
    "BACnetPrimitiveENUM::Decode - out of range",
    "BACnetPrimitiveENUM::Decode - Message is to short. ",
};
constexpr BACnetPrimitiveBase::EncodeTexts kEnumEncode = {
    "BACnetPrimitiveENUM::Encode - Invalid prameters",
    "BACnetPrimitiveENUM::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveENUM::Encode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::DecodeTexts kIntDecode = {
    "BACnetPrimitiveINT::Decode - Invalid prameters",
    "BACnetPrimitiveINT::Decode - Could not extract BACnet Tag",
    "BACnetPrimitiveINT::Decode - Out of range",
    "BACnetPrimitiveINT::Decode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kIntEncode = {
    "BACnetPrimitiveINT::Encode - Invalid prameters",
    "BACnetPrimitiveINT::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveINT::Encode - Not enugh BYTES left in buffer",
};
// The third text covers a content length outside the allowed range; for REAL minimum and maximum
// are both 4, hence its wording.
constexpr BACnetPrimitiveBase::DecodeTexts kRealDecode = {
    "BACnetPrimitiveREAL::Decode - Invalid prameters",
    "BACnetPrimitiveREAL::Decode - Could not extract BACnet Tag",
    "BACnetPrimitiveREAL::Decode - Length is not 4",
    "BACnetPrimitiveREAL::Decode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kRealEncode = {
    "BACnetPrimitiveREAL::Encode - Invalid prameters",
    "BACnetPrimitiveREAL::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveREAL::Encode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::DecodeTexts kDoubleDecode = {
    "BACnetPrimitiveDOUBLE::Decode - Invalid prameters",
    "BACnetPrimitiveDOUBLE::Decode - Could not extract BACnet Tag",
    "BACnetPrimitiveDOUBLE::Decode - Length is not 8",
    "BACnetPrimitiveDOUBLE::Decode - Not enugh BYTES left in buffer",
};
constexpr BACnetPrimitiveBase::EncodeTexts kDoubleEncode = {
    "BACnetPrimitiveDOUBLE::Encode - Invalid prameters",
    "BACnetPrimitiveDOUBLE::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveDOUBLE::Encode - Not enugh BYTES left in buffer",
};
// BOOLEAN has no decode table because its Decode reads the tag itself and passes its messages
// directly to Fail.
constexpr BACnetPrimitiveBase::EncodeTexts kBoolEncode = {
    "BACnetPrimitiveBOOL::Encode - Invalid prameters",
    "BACnetPrimitiveBOOL::Encode - Could not encode BACnet tag",
    "BACnetPrimitiveBOOL::Encode - Not enugh BYTES left in buffer",
};

} // namespace

// NULL

uint16_t BACnetPrimitiveNULL::Decode(const uint8_t* data, uint16_t len)
{
    // Resetting first means that a failed decode leaves the object not valid instead of holding an
    // earlier result.
    Reset();
    if (data == nullptr || len < 1)
        return Fail("BACnetPrimitiveNULL::Decode - Invalid prameters");
    // The whole octet is compared, so a NULL under a context tag is refused as well.
    if (data[0] != 0x00)
        return Fail("BACnetPrimitiveNULL::Decode - Not an application NULL");
    valid = true;
    return 1;
}

uint16_t BACnetPrimitiveNULL::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return Fail("BACnetPrimitiveNULL::Encode - Invalid prameters");
    // Always the application NULL; encoding does not change whether the value is valid, so a
    // NULL shared by a stored property (an empty priority slot) stays readable.
    const bool wasValid = IsValid();
    // Reset returns the encoding tag to the application NULL, dropping a context tag set earlier,
    // but it also clears valid; that is why the flag is saved and restored around it.
    Reset();
    SetValid(wasValid);
    buf[0] = 0x00;
    return 1;
}

int BACnetPrimitiveNULL::ToString(char* buf, int len)
{
    return FormatText(buf, len, "NULL");
}

// BOOLEAN: the application form carries the value in the L/V/T, the context form in one octet.

uint16_t BACnetPrimitiveBOOL::Decode(const uint8_t* data, uint16_t len)
{
    Reset();
    if (data == nullptr || len < 1)
        return Fail("BACnetPrimitiveBOOL::Decode - Invalid prameters");
    ByteReader in(data, len);
    TagHeader header;
    if (!ReadTagHeader(in, header))
        return Fail("BACnetPrimitiveBOOL::Decode - Could not extract BACnet Tag");
    // In the application form this field is the value and no content follows: 0x11 is true and
    // uses one octet. In the context form it is a length, so 0x29 0x01 is true under context tag 2
    // and uses two.
    uint64_t content = header.lengthValueType;
    if (header.contextSpecific)
    {
        if (header.lengthValueType != 1)
            return Fail("BACnetPrimitiveBOOL::Decode - Out of range");
        if (!in.GetBigEndian(content, 1))
            return Fail("BACnetPrimitiveBOOL::Decode - Not enugh BYTES left in buffer");
    }
    // The number is kept as received, not reduced to 1; ToString and Encode both test for
    // non-zero.
    value = static_cast<int32_t>(content);
    valid = true;
    return static_cast<uint16_t>(in.Consumed());
}

uint16_t BACnetPrimitiveBOOL::Encode(uint8_t* buf, uint16_t len)
{
    // Any non-zero value is true and is written as 1.
    const uint8_t truth = value != 0 ? 1 : 0;
    if (buf == nullptr || len == 0)
        return Fail(kBoolEncode.invalidParameters);
    // The encoding tag has to be settled before IsContextTagged and tagNumber are consulted below.
    if (!PrepareEncodingTag())
        return Fail(kBoolEncode.badTag);
    // Under a context tag the tag number no longer tells the type and the length field is a real
    // length, so the truth value moves into one content octet.
    if (IsContextTagged())
        return EncodeValue(buf, len, kBoolEncode, 1, FixedContent(truth, 1));
    // The truth value goes where a length would normally go, giving 0x11 for true and 0x10 for
    // false with no content octet.
    const uint16_t written = EncodeTagHeader(buf, len, tagNumber, false, truth, false);
    if (written == 0)
        return Fail(kBoolEncode.noSpace);
    // A successful encode marks the object valid, even if no value had been set before.
    valid = true;
    return written;
}

int BACnetPrimitiveBOOL::ToString(char* buf, int len)
{
    return valid ? FormatText(buf, len, "%s", value != 0 ? "True" : "False") : 0;
}

// Unsigned

uint16_t BACnetPrimitiveUINT::Decode(const uint8_t* data, uint16_t len)
{
    // The numbers are the least input length, then the fewest and most content octets. 0x21 0x48
    // decodes to 72 and returns 2; a failure returns 0 and leaves the object reset.
    return DecodeValue(data, len, 1, 1, 4, kUintDecode, AsUnsigned);
}

uint16_t BACnetPrimitiveUINT::Encode(uint8_t* buf, uint16_t len)
{
    if (!valid)
        return Fail(kUintEncode.invalidParameters);
    // The shortest form is written: 300 becomes 0x22 0x01 0x2C, the low three bits of the tag
    // octet holding the length 2.
    return EncodeValue(buf, len, kUintEncode, UnsignedOctets(value), UnsignedContent(value));
}

int BACnetPrimitiveUINT::ToString(char* buf, int len)
{
    return valid ? FormatText(buf, len, "%u", value) : 0;
}

// ENUMERATED

uint16_t BACnetPrimitiveENUM::Decode(const uint8_t* data, uint16_t len)
{
    // The content has the same layout as an Unsigned, so the conversion is shared and just the
    // messages differ.
    return DecodeValue(data, len, 1, 1, 4, kEnumDecode, AsUnsigned);
}

uint16_t BACnetPrimitiveENUM::Encode(uint8_t* buf, uint16_t len)
{
    return EncodeValue(buf, len, kEnumEncode, UnsignedOctets(value), UnsignedContent(value));
}

int BACnetPrimitiveENUM::ToString(char* buf, int len)
{
    return valid ? FormatText(buf, len, "%u", value) : 0;
}

// Signed

uint16_t BACnetPrimitiveINT::Decode(const uint8_t* data, uint16_t len)
{
    // The least input is 2 octets, one for the tag and one for content.
    return DecodeValue(data, len, 2, 1, 4, kIntDecode,
                       [](uint64_t raw, size_t octets)
                       {
                           // Sign-extend from the top bit of the first content octet.
                           const unsigned shift = static_cast<unsigned>(64 - 8 * octets);
                           // The left shift puts the value's sign bit in bit 63 and the arithmetic
                           // right shift copies it back down. One octet 0xFE uses shift 56 and
                           // gives -2; 0xFF 0x7F uses shift 48 and gives -129. At least one
                           // content octet keeps the shift below 64.
                           return static_cast<int32_t>(static_cast<int64_t>(raw << shift) >> shift);
                       });
}

uint16_t BACnetPrimitiveINT::Encode(uint8_t* buf, uint16_t len)
{
    // Going through uint32_t keeps the two's complement pattern: -129 is 0xFFFFFF7F, needs two
    // octets, and is sent as 0xFF 0x7F. Validity is not tested here, unlike in the Unsigned
    // Encode.
    return EncodeValue(buf, len, kIntEncode, SignedOctets(value),
                       FixedContent(static_cast<uint32_t>(value), SignedOctets(value)));
}

int BACnetPrimitiveINT::ToString(char* buf, int len)
{
    return valid ? FormatText(buf, len, "%d", value) : 0;
}

// REAL

uint16_t BACnetPrimitiveREAL::Decode(const uint8_t* data, uint16_t len)
{
    // One tag octet and four content octets make the least input of 5. The bits are reinterpreted
    // as an IEEE 754 float, not converted as a number.
    return DecodeValue(data, len, 5, 4, 4, kRealDecode,
                       [](uint64_t raw, size_t) { return std::bit_cast<float>(static_cast<uint32_t>(raw)); });
}

uint16_t BACnetPrimitiveREAL::Encode(uint8_t* buf, uint16_t len)
{
    // The length is fixed, so leading or trailing zero octets stay: 1.0 is 0x3F800000 and all four
    // octets are sent.
    return EncodeValue(buf, len, kRealEncode, 4, FixedContent(std::bit_cast<uint32_t>(value), 4));
}

int BACnetPrimitiveREAL::ToString(char* buf, int len)
{
    // Widening float to double is exact, so the rounding to three decimals happens once, in the
    // formatter.
    return valid ? FixedThreeDecimals(buf, len, static_cast<double>(value)) : 0;
}

// Double

uint16_t BACnetPrimitiveDOUBLE::Decode(const uint8_t* data, uint16_t len)
{
    return DecodeValue(data, len, 5, 8, 8, kDoubleDecode,
                       [](uint64_t raw, size_t) { return std::bit_cast<double>(raw); });
}

uint16_t BACnetPrimitiveDOUBLE::Encode(uint8_t* buf, uint16_t len)
{
    // A length of 8 does not fit the tag octet's three-bit length field, so BACnet puts it in an
    // extra octet: 0x55 0x08 and then the eight content octets, 10 in all.
    return EncodeValue(buf, len, kDoubleEncode, 8, FixedContent(std::bit_cast<uint64_t>(value), 8));
}

int BACnetPrimitiveDOUBLE::ToString(char* buf, int len)
{
    return valid ? FixedThreeDecimals(buf, len, value) : 0;
}

} // namespace HCWBACnetAPI
