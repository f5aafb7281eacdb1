// Diagnostic hook of the stack (records nothing).
#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

const char* BACnetTrace(const char* text)
{
    return text;
}

} // namespace HCWBACnetAPI
