// String-like primitive values: Octet String, Character String and Bit String.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetPrimitiveBase.h"

namespace HCWBACnetAPI
{

// Capacity of every string value: octets, characters or bits.
constexpr uint16_t kBACnetStringCapacity = 1024;

class BACnetPrimitiveOctSTRING : public BACnetPrimitiveBase
{
  public:
    BACnetPrimitiveOctSTRING() { BACnetPrimitiveOctSTRING::Reset(); }
    BACnetPrimitiveOctSTRING(const uint8_t* source, uint16_t count);
    BACnetPrimitiveOctSTRING(const BACnetPrimitiveOctSTRING&) = default;
    BACnetPrimitiveOctSTRING& operator=(const BACnetPrimitiveOctSTRING&) = default;

    void Reset() override;
    uint16_t Decode(const uint8_t* octets, uint16_t len) override;
    // An empty octet string is the header alone.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // Each octet as "%02X,"; "NULL" when empty; 0 when the text and its terminator do not fit.
    int ToString(char* buf, int len) override;

    // Refuses a count above the capacity, or a null source with a non-zero count.
    bool Set(const uint8_t* source, uint16_t count);
    bool Assign(const BACnetPrimitiveOctSTRING* source);

    uint8_t data[kBACnetStringCapacity] = {};
    uint16_t length = 0;
};

class BACnetPrimitiveCharSTRING : public BACnetPrimitiveBase
{
  public:
    BACnetPrimitiveCharSTRING() { BACnetPrimitiveCharSTRING::Reset(); }
    BACnetPrimitiveCharSTRING(const char* source, uint16_t count);
    BACnetPrimitiveCharSTRING(const BACnetPrimitiveCharSTRING&) = default;
    BACnetPrimitiveCharSTRING& operator=(const BACnetPrimitiveCharSTRING&) = default;

    void Reset() override;
    // Its own dump: the length attribute and the characters, escaped for XML.
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Keeps the character-set octet and the characters as received.
    uint16_t Decode(const uint8_t* octets, uint16_t len) override;
    // Fails for an empty string.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // The characters and a terminator; 0 when not valid or length is not below len.
    int ToString(char* buf, int len) override;

    // Leaves characterSet unchanged.
    bool Set(const char* source, uint16_t count);
    bool Assign(const BACnetPrimitiveCharSTRING* source);

    char text[kBACnetStringCapacity] = {};
    uint8_t characterSet = 0;
    uint16_t length = 0;

  private:
    // The characters an encoding carries: the held length, and beyond it, up to the first zero character,
    // text a caller wrote directly into the field. Nothing past the held length is read unless the
    // character right behind it is not zero.
    uint16_t CharactersToEncode() const;
};

class BACnetPrimitiveBitSTRING : public BACnetPrimitiveBase
{
  public:
    BACnetPrimitiveBitSTRING() { BACnetPrimitiveBitSTRING::Reset(); }
    BACnetPrimitiveBitSTRING(const int32_t* source, uint16_t bitCount);
    BACnetPrimitiveBitSTRING(const BACnetPrimitiveBitSTRING&) = default;
    BACnetPrimitiveBitSTRING& operator=(const BACnetPrimitiveBitSTRING&) = default;

    void Reset() override;
    uint16_t Decode(const uint8_t* octets, uint16_t len) override;
    // Fails for more bits than the capacity, and for no bits unless the value is valid (set or decoded).
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // Each bit as "T." or "F."; 0 when the text and its terminator do not fit.
    int ToString(char* buf, int len) override;

    bool Set(const int32_t* source, uint16_t bitCount);
    bool Assign(const BACnetPrimitiveBitSTRING* source);

    int32_t bits[kBACnetStringCapacity] = {};
    uint16_t count = 0;
};

} // namespace HCWBACnetAPI
