// One BACnet object held in memory: storing, guarding and reading its property values.
#include "bacnetapi/BACnetObjectBase.h"

#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

namespace
{

// The list identifiers and the object list are never stored or returned by an object.
bool IsReadOnlyIdentifier(uint16_t propertyIdentifier)
{
    // SetProperty and GetProperty both ask this, so for these four identifiers storing fails,
    // reading gives null and HasProperty is false.
    return propertyIdentifier == kPropAll || propertyIdentifier == kPropObjectList ||
           propertyIdentifier == kPropOptional || propertyIdentifier == kPropRequired;
}

// The data type element 0 must have for the identifier, or -1 when any type is taken.
int RequiredDataType(uint16_t propertyIdentifier)
{
    // Only identifiers with a fixed type are listed. An object name given as a REAL is refused,
    // for example, while an identifier not named here passes with any type.
    switch (propertyIdentifier)
    {
    case kPropDescription:
    case kPropObjectName:
        return kAppTagCharacterString;
    case kPropObjectIdentifier:
        return kAppTagObjectIdentifier;
    default:
        return -1;
    }
}

} // namespace

// Pointers handed out earlier by GetProperty or the typed getters must not be used after this,
// since the object gives up its hold on the values.
void BACnetObjectBase::Clear()
{
    valid = false;
    properties.clear();
}

// Wraps the primitive as a one-type value and sends it through the general SetProperty, so typed
// values meet the same checks. The wrapper belongs to that call whether it succeeds or not, so
// nothing is deleted here.
bool BACnetObjectBase::StorePrimitive(uint16_t propertyIdentifier, BACnetPrimitiveBase* primitive,
                                      uint8_t dataType)
{
    return SetProperty(propertyIdentifier, new BACnetAbstractSyntaxType(primitive, dataType));
}

// Each overload ties a primitive class to its application tag, so the caller cannot name a type
// that does not fit the class. Passing a BACnetPrimitiveREAL, for example, stores it with
// kAppTagReal.
#define QUARROW_TYPED_SET(Class, dataType)                                                                   \
    bool BACnetObjectBase::SetProperty(uint16_t propertyIdentifier, Class* value)                            \
    {                                                                                                        \
        return StorePrimitive(propertyIdentifier, value, dataType);                                          \
    }
QUARROW_TYPED_SET(BACnetPrimitiveUINT, kAppTagUnsigned)
QUARROW_TYPED_SET(BACnetPrimitiveTIME, kAppTagTime)
QUARROW_TYPED_SET(BACnetPrimitiveREAL, kAppTagReal)
QUARROW_TYPED_SET(BACnetPrimitiveDOUBLE, kAppTagDouble)
QUARROW_TYPED_SET(BACnetPrimitiveOctSTRING, kAppTagOctetString)
QUARROW_TYPED_SET(BACnetPrimitiveObjectIdentifier, kAppTagObjectIdentifier)
QUARROW_TYPED_SET(BACnetPrimitiveINT, kAppTagSigned)
QUARROW_TYPED_SET(BACnetPrimitiveENUM, kAppTagEnumerated)
QUARROW_TYPED_SET(BACnetPrimitiveDATE, kAppTagDate)
QUARROW_TYPED_SET(BACnetPrimitiveCharSTRING, kAppTagCharacterString)
QUARROW_TYPED_SET(BACnetPrimitiveBOOL, kAppTagBoolean)
QUARROW_TYPED_SET(BACnetPrimitiveBitSTRING, kAppTagBitString)
QUARROW_TYPED_SET(BACnetPrimitiveNULL, kAppTagNull)
#undef QUARROW_TYPED_SET

bool BACnetObjectBase::SetProperty(uint16_t propertyIdentifier, BACnetAbstractSyntaxType* value)
{
    // Tested before the holder exists, as there is nothing to own yet and the checks below call
    // through value.
    if (value == nullptr)
    {
        BACnetTrace("BACnetObjectBase::SetProperty - Invalid prameters");
        return false;
    }
    // Owned from here on: a refused value goes when this holder leaves.
    linked_ptr<BACnetAbstractSyntaxType> holder(value);
    if (!value->IsValueValid())
    {
        BACnetTrace("BACnetObjectBase::SetProperty - Invalid value");
        return false;
    }
    // An empty value is refused because the type check below and the typed getters look at element
    // 0.
    if (value->GetCount() == 0)
    {
        BACnetTrace("BACnetObjectBase::SetProperty - value.size == 0 ");
        return false;
    }
    if (IsReadOnlyIdentifier(propertyIdentifier))
    {
        BACnetTrace("BACnetObjectBase::SetProperty - Read only.");
        return false;
    }
    // The test for >= 0 has to come before the cast, which would turn -1 into 255 and ask for a
    // data type of that number.
    const int required = RequiredDataType(propertyIdentifier);
    if (required >= 0 && !value->IsDataType(static_cast<uint8_t>(required), 0))
    {
        BACnetTrace("BACnetObjectBase::SetProperty - Invalid data type");
        return false;
    }
    // Replaces a value already held under this identifier, and pointers to the old one must then
    // no longer be used. A refused value never gets this far, so the earlier one stays in place.
    properties[propertyIdentifier] = std::move(holder);
    return true;
}

// The object keeps ownership, so the caller must not delete the result.
BACnetAbstractSyntaxType* BACnetObjectBase::GetProperty(uint16_t propertyIdentifier)
{
    if (IsReadOnlyIdentifier(propertyIdentifier))
        return nullptr;
    // Looks up with find because operator[] would add an empty entry for an identifier that was
    // only asked about.
    const auto found = properties.find(propertyIdentifier);
    return found == properties.end() ? nullptr : found->second.get();
}

// Name serves twice, as the getter here and as the accessor of the same name on the stored value.
// Only element 0 is returned, so further elements have to be reached through GetProperty.
#define QUARROW_TYPED_GET(Name, Class)                                                                       \
    Class* BACnetObjectBase::Name(uint16_t propertyIdentifier)                                               \
    {                                                                                                        \
        BACnetAbstractSyntaxType* value = GetProperty(propertyIdentifier);                                   \
        return value == nullptr ? nullptr : value->Name(0);                                                  \
    }
QUARROW_TYPED_GET(GetPrimitiveNULL, BACnetPrimitiveNULL)
QUARROW_TYPED_GET(GetPrimitiveBitSTRING, BACnetPrimitiveBitSTRING)
QUARROW_TYPED_GET(GetPrimitiveBOOL, BACnetPrimitiveBOOL)
QUARROW_TYPED_GET(GetPrimitiveCharSTRING, BACnetPrimitiveCharSTRING)
QUARROW_TYPED_GET(GetPrimitiveDATE, BACnetPrimitiveDATE)
QUARROW_TYPED_GET(GetPrimitiveENUM, BACnetPrimitiveENUM)
QUARROW_TYPED_GET(GetPrimitiveINT, BACnetPrimitiveINT)
QUARROW_TYPED_GET(GetPrimitiveObjectIdentifier, BACnetPrimitiveObjectIdentifier)
QUARROW_TYPED_GET(GetPrimitiveOctSTRING, BACnetPrimitiveOctSTRING)
QUARROW_TYPED_GET(GetPrimitiveDOUBLE, BACnetPrimitiveDOUBLE)
QUARROW_TYPED_GET(GetPrimitiveREAL, BACnetPrimitiveREAL)
QUARROW_TYPED_GET(GetPrimitiveTIME, BACnetPrimitiveTIME)
QUARROW_TYPED_GET(GetPrimitiveUINT, BACnetPrimitiveUINT)
#undef QUARROW_TYPED_GET

bool BACnetObjectBase::HasProperty(uint16_t propertyIdentifier)
{
    // Validity is asked again although SetProperty checked it, because GetProperty hands out a
    // pointer through which the stored value can be changed later.
    const BACnetAbstractSyntaxType* value = GetProperty(propertyIdentifier);
    return value != nullptr && value->IsValueValid();
}

} // namespace HCWBACnetAPI
