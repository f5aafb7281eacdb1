// Root of the BACnet stack's classes: carries the validity flag that a successful set or decode raises.
#pragma once

namespace HCWBACnetAPI
{

class CBACnetBase
{
  public:
    CBACnetBase() = default;
    CBACnetBase(const CBACnetBase&) = default;
    CBACnetBase& operator=(const CBACnetBase&) = default;
    ~CBACnetBase() { valid = false; }

    void Clear() { valid = false; }
    void SetValid(bool isValid) { valid = isValid; }
    bool IsValid() const { return valid; }

    // Copies the flag; a null source changes nothing.
    bool Assign(const CBACnetBase* source)
    {
        if (source == nullptr)
            return false;
        valid = source->valid;
        return true;
    }

    bool valid = false;
};

} // namespace HCWBACnetAPI
