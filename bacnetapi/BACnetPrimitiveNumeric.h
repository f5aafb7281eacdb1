// Numeric primitive values: NULL, BOOLEAN, Unsigned, Signed, REAL, Double and ENUMERATED.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetPrimitiveBase.h"

namespace HCWBACnetAPI
{

// The parts every numeric value class shares: one public value, Set, Reset and Assign.
template <class T, uint8_t AppType> class BACnetPrimitiveScalar : public BACnetPrimitiveBase
{
  public:
    using ValueType = T;

    BACnetPrimitiveScalar() { BACnetPrimitiveScalar::Reset(); }
    BACnetPrimitiveScalar(const BACnetPrimitiveScalar&) = default;
    BACnetPrimitiveScalar& operator=(const BACnetPrimitiveScalar&) = default;

    // Slot 0: default value, not valid, encoding tag (application, own type).
    void Reset() override
    {
        value = T{};
        BACnetPrimitiveBase::Reset();
        SetApplicationType(AppType);
    }

    // No value is refused.
    bool Set(T newValue)
    {
        value = newValue;
        valid = true;
        return true;
    }

    bool Assign(const BACnetPrimitiveScalar* source) { return AssignFrom(*this, source); }

    T value{};

  protected:
    // Decode (after the virtual Reset) of a value whose content is minOctets..maxOctets octets;
    // convert(raw, octets) gives the value.
    template <class Convert>
    uint16_t DecodeValue(const uint8_t* data, uint16_t len, uint16_t minLen, size_t minOctets,
                         size_t maxOctets, const DecodeTexts& texts, Convert&& convert)
    {
        this->Reset();
        uint64_t raw = 0;
        size_t octets = 0;
        const uint16_t used =
            DecodeNumberContent(data, len, minLen, minOctets, maxOctets, texts, raw, octets);
        if (used == 0)
            return 0;
        value = convert(raw, octets);
        valid = true;
        return used;
    }
};

class BACnetPrimitiveNULL : public BACnetPrimitiveBase
{
  public:
    // A NULL carries no value, so a new one is complete and valid: the
    // program writes it as is to relinquish a priority slot.
    BACnetPrimitiveNULL()
    {
        BACnetPrimitiveNULL::Reset();
        SetValid(true);
    }
    BACnetPrimitiveNULL(const BACnetPrimitiveNULL&) = default;
    BACnetPrimitiveNULL& operator=(const BACnetPrimitiveNULL&) = default;

    void Reset() override
    {
        BACnetPrimitiveBase::Reset();
        SetApplicationType(kAppTagNull);
    }
    // Accepts only the octet 0x00.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // Always the single octet 0x00 under the application tag; validity is kept.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // "NULL", valid or not.
    int ToString(char* buf, int len) override;

    bool Assign(const BACnetPrimitiveNULL* source) { return AssignFrom(*this, source); }
};

// 0 is false, any other value true; it is always written as 0 or 1.
class BACnetPrimitiveBOOL : public BACnetPrimitiveScalar<int32_t, kAppTagBoolean>
{
  public:
    BACnetPrimitiveBOOL() = default;
    explicit BACnetPrimitiveBOOL(int32_t newValue) { Set(newValue); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToString(char* buf, int len) override;
};

class BACnetPrimitiveUINT : public BACnetPrimitiveScalar<uint32_t, kAppTagUnsigned>
{
  public:
    BACnetPrimitiveUINT() = default;
    explicit BACnetPrimitiveUINT(uint32_t newValue) { Set(newValue); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // Refuses an object that is not valid.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToString(char* buf, int len) override;
};

class BACnetPrimitiveINT : public BACnetPrimitiveScalar<int32_t, kAppTagSigned>
{
  public:
    BACnetPrimitiveINT() = default;
    explicit BACnetPrimitiveINT(int32_t newValue) { Set(newValue); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToString(char* buf, int len) override;
};

class BACnetPrimitiveREAL : public BACnetPrimitiveScalar<float, kAppTagReal>
{
  public:
    BACnetPrimitiveREAL() = default;
    explicit BACnetPrimitiveREAL(float newValue) { Set(newValue); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToString(char* buf, int len) override;
};

class BACnetPrimitiveDOUBLE : public BACnetPrimitiveScalar<double, kAppTagDouble>
{
  public:
    BACnetPrimitiveDOUBLE() = default;
    explicit BACnetPrimitiveDOUBLE(double newValue) { Set(newValue); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToString(char* buf, int len) override;
};

// Base of the enumerated classes; encodes like an Unsigned, also when not valid.
class BACnetPrimitiveENUM : public BACnetPrimitiveScalar<uint32_t, kAppTagEnumerated>
{
  public:
    BACnetPrimitiveENUM() = default;
    explicit BACnetPrimitiveENUM(uint32_t newValue) { Set(newValue); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToString(char* buf, int len) override;
};

} // namespace HCWBACnetAPI
