// Polymorphic base of every encodable BACnet type: reset, XML dump, decode, encode and the encoding tag.
#pragma once

#include <cstdint>

#include "bacnetapi/CBACnetBase.h"

namespace HCWBACnetAPI
{

class BACnetDataTypesBase : public CBACnetBase
{
  public:
    BACnetDataTypesBase() { BACnetDataTypesBase::Reset(); }
    BACnetDataTypesBase(const BACnetDataTypesBase&) = default;
    BACnetDataTypesBase& operator=(const BACnetDataTypesBase&) = default;

    // Slot 0: not valid, encoding tag (application, 0).
    virtual void Reset()
    {
        valid = false;
        SetTag(0, 0);
    }
    // Slot 1: every destroyed object ends not valid.
    virtual ~BACnetDataTypesBase()
    {
        BACnetDataTypesBase::Reset();
        valid = false;
    }
    // Slot 2: XML dump into buf of len characters; characters written, 0 on failure.
    virtual int ToXML(char* buf, uint32_t len, const char* elementName) = 0;
    // Slot 3: octets consumed, 0 on failure (the object is then reset and not valid).
    virtual uint16_t Decode(const uint8_t* data, uint16_t len) = 0;
    // Slot 4: octets written, 0 on failure.
    virtual uint16_t Encode(uint8_t* buf, uint16_t len) = 0;

    // How the object will be encoded: class 0 application, 1 context specific, and the tag number.
    void SetTag(int cls, uint8_t number)
    {
        tagClass = cls;
        tagNumber = number;
    }

    // Copies validity and encoding tag; a null source changes nothing.
    bool Assign(const BACnetDataTypesBase* source)
    {
        if (source == nullptr)
            return false;
        valid = source->valid;
        tagNumber = source->tagNumber;
        tagClass = source->tagClass;
        return true;
    }

    int32_t tagClass = 0;
    uint8_t tagNumber = 0;
};

// The Assign of a class whose copy assignment copies all it holds (validity, encoding tag, value):
// false and nothing changed for a null source.
template <class T> bool AssignFrom(T& target, const T* source)
{
    if (source == nullptr)
        return false;
    target = *source;
    return true;
}

} // namespace HCWBACnetAPI
