// Name conversions of the BACnet enumerations: value to name, name to value and bit
// names, one family of functions per enumeration over its value-name table.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetEnumTables.h"

namespace HCWBACnetAPI
{

class BACnetPrimitiveBitSTRING;

// The text of a value that has no row in its table.
inline constexpr const char* kBACnetUndefinedValueText = "Not an ASHRAE defined value";
// The name of a bit that has no row in a bit-name table.
inline constexpr const char* kBACnetUnknownBitText = "unknown";

// Shared conversions over any table; every family below is one of these over its table.
// Texts go into buf with at most len - 1 characters and a terminating zero; a text that
// does not fit leaves buf holding it cut short and gives -1; a null buf or len 0 gives 0.

// The value of the row FindName picks for text (see BACnetEnumTable), or 0.
uint32_t BACnetEnumFromString(const BACnetEnumTable& table, const char* text);
// The name of the first row with value, else "Not an ASHRAE defined value".
int BACnetEnumToString(const BACnetEnumTable& table, uint32_t value, char* buf, int len);
// The name of the row for bit, else "unknown"; a name that does not fit (with its
// terminator) is not written and gives 0.
int BACnetEnumBitToString(const BACnetEnumTable& table, uint16_t bit, char* buf, int len);

uint32_t BACnetAbortReasonFromString(const char* text);
int BACnetAbortReasonToString(uint32_t value, char* buf, int len);
uint32_t BACnetTagClassFromString(const char* text);
int BACnetTagClassToString(uint32_t value, char* buf, int len);
uint32_t BACnetPDUTypeFromDisplayString(const char* text);
int BACnetPDUTypeToDisplayString(uint32_t value, char* buf, int len);
uint32_t BACnetPDUTypeFromString(const char* text);
int BACnetPDUTypeToString(uint32_t value, char* buf, int len);
// Application tags by their display names ("UnsignedInteger").
uint32_t BACnetApplicationTagFromString(const char* text);
int BACnetApplicationTagToString(uint32_t value, char* buf, int len);
uint32_t BACnetConfirmedServiceChoiceFromString(const char* text);
int BACnetConfirmedServiceChoiceToString(uint32_t value, char* buf, int len);
int BACnetDaysOfWeekBitToString(uint16_t bit, char* buf, int len);
uint32_t BACnetDeviceStatusFromString(const char* text);
int BACnetDeviceStatusToString(uint32_t value, char* buf, int len);
uint32_t BACnetEngineeringUnitsFromString(const char* text);
int BACnetEngineeringUnitsToString(uint32_t value, char* buf, int len);
uint32_t BACnetErrorChoiceFromString(const char* text);
int BACnetErrorChoiceToString(uint32_t value, char* buf, int len);
uint32_t BACnetErrorClassFromString(const char* text);
int BACnetErrorClassToString(uint32_t value, char* buf, int len);
uint32_t BACnetErrorCodeFromString(const char* text);
int BACnetErrorCodeToString(uint32_t value, char* buf, int len);
uint32_t BACnetEventStateFromString(const char* text);
int BACnetEventStateToString(uint32_t value, char* buf, int len);
int BACnetEventTransitionBitsBitToString(uint16_t bit, char* buf, int len);
uint32_t BACnetEventTypeFromString(const char* text);
int BACnetEventTypeToString(uint32_t value, char* buf, int len);
uint32_t BACnetLifeSafetyModeFromString(const char* text);
int BACnetLifeSafetyModeToString(uint32_t value, char* buf, int len);
uint32_t BACnetLifeSafetyOperationFromString(const char* text);
int BACnetLifeSafetyOperationToString(uint32_t value, char* buf, int len);
uint32_t BACnetLifeSafetyStateFromString(const char* text);
int BACnetLifeSafetyStateToString(uint32_t value, char* buf, int len);
int BACnetLimitEnableBitToString(uint16_t bit, char* buf, int len);
int BACnetLogStatusBitToString(uint16_t bit, char* buf, int len);
uint32_t BACnetMaintenanceFromString(const char* text);
int BACnetMaintenanceToString(uint32_t value, char* buf, int len);
uint32_t BACnetNotifyTypeFromString(const char* text);
int BACnetNotifyTypeToString(uint32_t value, char* buf, int len);
uint32_t BACnetObjectTypesSupportedFromString(const char* text);
int BACnetObjectTypesSupportedToString(uint32_t value, char* buf, int len);
// Names a bit like ToString, so a bit without a row is "Not an ASHRAE defined value".
int BACnetObjectTypesSupportedBitToString(uint16_t bit, char* buf, int len);
uint32_t BACnetProgramErrorFromString(const char* text);
int BACnetProgramErrorToString(uint32_t value, char* buf, int len);
uint32_t BACnetPropertyStatesFromString(const char* text);
int BACnetPropertyStatesToString(uint32_t value, char* buf, int len);
uint32_t BACnetRejectReasonFromString(const char* text);
int BACnetRejectReasonToString(uint32_t value, char* buf, int len);
uint32_t BACnetReliabilityFromString(const char* text);
int BACnetReliabilityToString(uint32_t value, char* buf, int len);
int BACnetResultFlagsBitToString(uint16_t bit, char* buf, int len);
uint32_t BACnetSegmentationFromString(const char* text);
int BACnetSegmentationToString(uint32_t value, char* buf, int len);
uint32_t BACnetServiceAckChoiceFromString(const char* text);
int BACnetServiceAckChoiceToString(uint32_t value, char* buf, int len);
uint32_t BACnetServicesSupportedFromString(const char* text);
int BACnetServicesSupportedToString(uint32_t value, char* buf, int len);
// Names a bit like ToString, so a bit without a row is "Not an ASHRAE defined value".
int BACnetServicesSupportedBitToString(uint16_t bit, char* buf, int len);
uint32_t BACnetSilencedStateFromString(const char* text);
int BACnetSilencedStateToString(uint32_t value, char* buf, int len);
int BACnetStatusFlagsBitToString(uint16_t bit, char* buf, int len);
uint32_t BACnetUnconfirmedServiceChoiceFromString(const char* text);
int BACnetUnconfirmedServiceChoiceToString(uint8_t serviceChoice, char* buf, int len);
uint32_t BACnetVTClassFromString(const char* text);
int BACnetVTClassToString(uint32_t value, char* buf, int len);

// Object types: a text in which no name occurs is read back as the number of the
// fall-back text "(%d) Not an ASHRAE defined object" (low 16 bits); 0 when none reads.
uint16_t BACnetObjectTypeFromString(const char* text);
// The name, else "(%d) Not an ASHRAE defined object" with the number.
int BACnetObjectTypeToString(uint32_t objectType, char* buf, int len);

// Property identifiers match whole names only (trailing blanks included); 0 when none.
uint16_t BACnetPropertyIdentifierFromString(const char* text);
// The name of the first row; 0 with nothing written when there is none, when buf is
// null or when len is 5 or less.
int BACnetPropertyIdentifierToString(uint16_t propertyId, char* buf, uint32_t len);

// Bit-string texts: for each bit of bits, its name from the family's bit-name function,
// then " (state), " with the state 0 or 1 (the last piece included). 0 when bits or buf
// is null, len is 0, a piece cannot be formatted or the text does not fit; a bit string
// without bits gives the empty text and 0.
int BACnetEnumBitsToString(int (*bitName)(uint16_t, char*, int), const BACnetPrimitiveBitSTRING* bits,
                           char* buf, int len);
int BACnetDaysOfWeekBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
int BACnetEventTransitionBitsBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
int BACnetLimitEnableBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
int BACnetLogStatusBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
int BACnetObjectTypesSupportedBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
int BACnetResultFlagsBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
int BACnetServicesSupportedBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
int BACnetStatusFlagsBitsToString(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);

} // namespace HCWBACnetAPI
