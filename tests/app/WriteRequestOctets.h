// The octets of the WriteProperty request that carries a value, as the program
// builds it for Send: what a written value is compared by, in the tests and the
// value-text fuzz target. Empty when the request does not build.
#pragma once

#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/CBACnetAPI.h"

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
