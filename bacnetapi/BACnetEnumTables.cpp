// Value-name tables of the smaller BACnet enumerations, rows in stored order.
#include "bacnetapi/BACnetEnumTables.h"

namespace HCWBACnetAPI
{

// One row per line, in stored order, so each table can be checked row by row.
// clang-format off
// "Other" is both the first and the last row.
constexpr BACnetEnumRow kAbortReasonRows[] = {
    {0, "Other"},
    {1, "buffer_overflow"},
    {2, "invalid_apdu_in_this_state"},
    {3, "preempted_by_higher_priority_task"},
    {4, "segmentation_not_supported"},
    {0, "Other"},
    {0, nullptr},
};
// constinit makes the build fail unless the table is initialised at compile time, so code that
// runs during static initialisation elsewhere can already use it. The rows end at the null name,
// not at the value 0, which real rows use too. Both "Other" rows hold 0, so a value lookup that
// takes the first match gives the same text with either.
constinit const BACnetEnumTable BACnetAbortReasonNames{"abort_reason", kAbortReasonRows};

// With a buffer of 8 bytes, BACnetTagClassToString for 0 leaves "applica" and gives -1, because
// "application" needs 11 characters and a terminator.
constexpr BACnetEnumRow kTagClassRows[] = {
    {0, "application"},
    {1, "content"},
    {0, nullptr},
};
// The first argument is null here, while most tables pass a string such as "abort_reason"; code
// that uses that string has to allow for null.
constinit const BACnetEnumTable BACnetTagClassNames{nullptr, kTagClassRows};

// Values are plain type numbers, not the packed first octet of a PDU. An octet of 0x30 must be
// shifted down to 3 before it finds "complexACK"; 48 itself has no row.
constexpr BACnetEnumRow kPDUTypeRows[] = {
    {0, "confirmed_request"},
    {1, "unconfirmed_request"},
    {2, "simpleACK"},
    {3, "complexACK"},
    {4, "segmentAck"},
    {5, "error"},
    {6, "reject"},
    {7, "abort"},
    {0, nullptr},
};
// "confirmed_request" also occurs inside "unconfirmed_request", so row order counts for any lookup
// that searches for names within a text.
constinit const BACnetEnumTable BACnetPDUTypeNames{"pdu", kPDUTypeRows};

// Same eight values as kPDUTypeRows with spaced, capitalised texts. A change of value must be made
// in both arrays, or the two function families disagree about the same PDU.
constexpr BACnetEnumRow kPDUTypeDisplayRows[] = {
    {0, "Confirmed Request"},
    {1, "Unconfirmed Request"},
    {2, "Simple Ack"},
    {3, "Complex Ack"},
    {4, "Segment Ack"},
    {5, "Error"},
    {6, "Reject"},
    {7, "Abort"},
    {0, nullptr},
};
// A text written through this table should be read back through BACnetPDUTypeFromDisplayString,
// since "Simple Ack" here is "simpleACK" in BACnetPDUTypeNames.
constinit const BACnetEnumTable BACnetPDUTypeDisplayNames{nullptr, kPDUTypeDisplayRows};

// Numbers jump from 12 to 16, so 13, 14 and 15 come out as "Not an ASHRAE defined value". The
// value in each row is what counts; the array index cannot stand in for it.
constexpr BACnetEnumRow kApplicationTagDisplayRows[] = {
    {0, "Null"},
    {1, "Boolean"},
    {2, "UnsignedInteger"},
    {3, "SignedInteger"},
    {4, "Real"},
    {5, "Double"},
    {6, "OctetString"},
    {7, "CharacterString"},
    {8, "BitString"},
    {9, "Enumerated"},
    {10, "Date"},
    {11, "Time"},
    {12, "ObjectIdentifier"},
    {16, "AbstractSyntaxType"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetApplicationTagDisplayNames{nullptr, kApplicationTagDisplayRows};

// The services numbered 26 to 29 sit among the older ones.
constexpr BACnetEnumRow kConfirmedServiceChoiceRows[] = {
    {0, "acknowledgeAlarm"},
    {1, "confirmedCOVNotification"},
    {2, "confirmedEventNotification"},
    {3, "getAlarmSummary"},
    {4, "getEnrollmentSummary"},
    {29, "getEventInformation"},
    {5, "subscribeCOV"},
    {28, "subscribeCOVProperty"},
    {27, "lifeSafetyOperation"},
    {6, "atomicReadFile"},
    {7, "atomicWriteFile"},
    {8, "addListElement"},
    {9, "removeListElement"},
    {10, "createObject"},
    {11, "deleteObject"},
    {12, "readProperty"},
    {13, "readPropertyConditional"},
    {14, "readPropertyMultiple"},
    {26, "readRange"},
    {15, "writeProperty"},
    {16, "writePropertyMultiple"},
    {17, "deviceCommunicationControl"},
    {18, "confirmedPrivateTransfer"},
    {19, "confirmedTextMessage"},
    {20, "reinitializeDevice"},
    {21, "vtOpen"},
    {22, "vtClose"},
    {23, "vtData"},
    {24, "authenticate"},
    {25, "requestKey"},
    {0, nullptr},
};
// These rows also serve BACnetErrorChoiceNames below, so an added, renamed or reordered row
// changes both families. The value is not the row index: index 5 holds 29, "getEventInformation".
constinit const BACnetEnumTable BACnetConfirmedServiceChoiceNames{"confirmed_service_choice", kConfirmedServiceChoiceRows};

// Values are bit numbers counted from Monday. A two-bit string with the first bit set and the
// second clear becomes "monday (1), tuesday (0), ", and bit 7 would be named "unknown".
constexpr BACnetEnumRow kDaysOfWeekRows[] = {
    {0, "monday"},
    {1, "tuesday"},
    {2, "wednesday"},
    {3, "thursday"},
    {4, "friday"},
    {5, "saturday"},
    {6, "sunday"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetDaysOfWeekNames{"days_of_week", kDaysOfWeekRows};

// BACnetDeviceStatusFromString gives 0 both for "operational" and for a text with no match, so a
// caller that must tell them apart has to check the text itself.
constexpr BACnetEnumRow kDeviceStatusRows[] = {
    {0, "operational"},
    {1, "operational_read_only"},
    {2, "download_required"},
    {3, "download_in_progress"},
    {4, "non_operational"},
    {5, "backup_in_progress"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetDeviceStatusNames{"device_status", kDeviceStatusRows};

// The confirmed service of a failed request: the rows of the confirmed service choices.
constinit const BACnetEnumTable BACnetErrorChoiceNames{"error_choice", kConfirmedServiceChoiceRows};

// Error classes and error codes are numbered separately: 2 is "property" here but
// "configuration_in_progress" in kErrorCodeRows, so a class and code pair needs one lookup in each
// table.
constexpr BACnetEnumRow kErrorClassRows[] = {
    {0, "device"},
    {1, "object"},
    {2, "property"},
    {3, "resources"},
    {4, "security"},
    {5, "services"},
    {6, "vt"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetErrorClassNames{nullptr, kErrorClassRows};

// "other" first, then alphabetical, then the two COV codes; no row for 33.
constexpr BACnetEnumRow kErrorCodeRows[] = {
    {0, "other"},
    {1, "authentication_failed"},
    {41, "character_set_not_supported"},
    {2, "configuration_in_progress"},
    {47, "datatype_not_supported"},
    {3, "device_busy"},
    {48, "duplicate_name"},
    {49, "duplicate_object_id"},
    {4, "dynamic_creation_not_supported"},
    {5, "file_access_denied"},
    {6, "incompatible_security_levels"},
    {7, "inconsistent_parameters"},
    {8, "inconsistent_selection_criterion"},
    {42, "invalid_array_index"},
    {46, "invalid_configuration_data"},
    {9, "invalid_data_type"},
    {10, "invalid_file_access_method"},
    {11, "invalid_file_start_position"},
    {12, "invalid_operator_name"},
    {13, "invalid_parameter_data_type"},
    {14, "invalid_time_stamp"},
    {15, "key_generation_error"},
    {16, "missing_required_parameter"},
    {17, "no_objects_of_specified_type"},
    {18, "no_space_for_object"},
    {19, "no_space_to_add_list_element"},
    {20, "no_space_to_write_property"},
    {21, "no_vt_sessions_available"},
    {23, "object_deletion_not_permitted"},
    {24, "object_identifier_already_exists"},
    {25, "operational_problem"},
    {45, "optional_functionality_not_supported"},
    {26, "password_failure"},
    {22, "property_is_not_a_list"},
    {50, "property_is_not_an_array"},
    {27, "read_access_denied"},
    {28, "security_not_supported"},
    {29, "service_request_denied"},
    {30, "timeout"},
    {31, "unknown_object"},
    {32, "unknown_property"},
    {34, "unknown_vt_class"},
    {35, "unknown_vt_session"},
    {36, "unsupported_object_type"},
    {37, "value_out_of_range"},
    {38, "vt_session_already_closed"},
    {39, "vt_session_termination_failure"},
    {40, "write_access_denied"},
    {43, "cov_subscription_failed"},
    {44, "not_cov_property"},
    {0, nullptr},
};
// Name order scatters the numbers: 22 "property_is_not_a_list" stands between 26 and 50. A binary
// search by value would therefore miss rows, and lookups have to scan from the start. Value 33
// gives "Not an ASHRAE defined value", while 0 is the real code "other".
constinit const BACnetEnumTable BACnetErrorCodeNames{"error_code", kErrorCodeRows};

// The high limit comes before the low one here, 3 then 4, whereas kLimitEnableRows puts the low
// limit at bit 0 and the high limit at bit 1.
constexpr BACnetEnumRow kEventStateRows[] = {
    {0, "normal"},
    {1, "fault"},
    {2, "offnormal"},
    {3, "highLimit"},
    {4, "lowLimit"},
    {5, "lifeSafetyAlarm"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetEventStateNames{"event_state", kEventStateRows};

// Bit numbers do not follow the event state values. State 0 is "normal", but the transition to
// normal is bit 2, and the transition to offnormal is bit 0 although that state is 2. Using a
// state directly as a bit number would swap the two.
constexpr BACnetEnumRow kEventTransitionBitsRows[] = {
    {0, "to_offnormal"},
    {1, "to_fault"},
    {2, "to_normal"},
    {0, nullptr},
};
// A bit name is written whole or not at all: "to_offnormal" has 12 characters and needs a 13-byte
// buffer; with 12 bytes the bit function gives 0.
constinit const BACnetEnumTable BACnetEventTransitionBitsNames{"event_transition_bits", kEventTransitionBitsRows};

// No rows for 6 and 7.
constexpr BACnetEnumRow kEventTypeRows[] = {
    {0, "changeOfBitstring"},
    {1, "changeOfState"},
    {2, "changeOfValue"},
    {3, "commandFailure"},
    {4, "floatingLimit"},
    {5, "outOfRange"},
    {8, "changeOfLifeSafety"},
    {9, "extended"},
    {10, "bufferReady"},
    {11, "unsignedRange"},
    {0, nullptr},
};
// Values 6 and 7 fall through to the undefined text. An unmatched name reads as 0, the same number
// as "changeOfBitstring".
constinit const BACnetEnumTable BACnetEventTypeNames{"event_type", kEventTypeRows};

// Some names lie inside others: "on" in "disconnected", "manned" in "unmanned", "armed" in
// "disarmed" and "prearmed". A search for names within a text depends on how it chooses between
// such rows, so keep this in mind when adding or moving one.
constexpr BACnetEnumRow kLifeSafetyModeRows[] = {
    {0, "off"},
    {1, "on"},
    {2, "test"},
    {3, "manned"},
    {4, "unmanned"},
    {5, "armed"},
    {6, "disarmed"},
    {7, "prearmed"},
    {8, "slow"},
    {9, "fast"},
    {10, "disconnected"},
    {11, "enabled"},
    {12, "disabled"},
    {13, "automatic_release_disabled"},
    {14, "default"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetLifeSafetyModeNames{"life_safety_mode", kLifeSafetyModeRows};

// "silence" occurs in five other names, among them "unsilence" and "silence_audible", so the
// overlap matters here as it does for the life safety modes.
constexpr BACnetEnumRow kLifeSafetyOperationRows[] = {
    {0, "none"},
    {1, "silence"},
    {2, "silence_audible"},
    {3, "silence_visual"},
    {4, "reset"},
    {5, "reset_alarm"},
    {6, "reset_fault"},
    {7, "unsilence"},
    {8, "unsilence_audible"},
    {9, "unsilence_visual"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetLifeSafetyOperationNames{"life_safety_operation", kLifeSafetyOperationRows};

// 17 to 23 carry the names ANSI/ASHRAE 135 gives these values in
// BACnetLifeSafetyState: emergency-power, delayed, blocked, local-alarm,
// general-alarm, supervisory, test-supervisory.
constexpr BACnetEnumRow kLifeSafetyStateRows[] = {
    {0, "quiet"},
    {1, "pre_alarm"},
    {2, "alarm"},
    {3, "fault"},
    {4, "fault_pre_alarm"},
    {5, "fault_alarm"},
    {6, "not_ready"},
    {7, "active"},
    {8, "tamper"},
    {9, "test_alarm"},
    {10, "test_active"},
    {11, "test_fault"},
    {12, "test_fault_alarm"},
    {13, "holdup"},
    {14, "duress"},
    {15, "tamper_alarm"},
    {16, "abnormal"},
    {17, "emergency_power"},
    {18, "delayed"},
    {19, "blocked"},
    {20, "local_alarm"},
    {21, "general_alarm"},
    {22, "supervisory"},
    {23, "test_supervisory"},
    {0, nullptr},
};
// 24 and above have no row and give the undefined text. Short names such as "alarm", "fault" and
// "active" recur inside longer ones, for example "test_fault_alarm".
constinit const BACnetEnumTable BACnetLifeSafetyStateNames{"life_safety_state", kLifeSafetyStateRows};

constexpr BACnetEnumRow kLimitEnableRows[] = {
    {0, "lowLimitEnable"},
    {1, "highLimitEnable"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetLimitEnableNames{"limit_enable", kLimitEnableRows};

// Three bits are named; a longer bit string still converts, with bit 3 and up each named
// "unknown". The longest name, "log_interrupted", takes 16 bytes with its terminator.
constexpr BACnetEnumRow kLogStatusRows[] = {
    {0, "log_disabled"},
    {1, "buffer_purged"},
    {2, "log_interrupted"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetLogStatusNames{"log_status", kLogStatusRows};

// Text that matches nothing is read as 0, which is also "none", so a misspelt request looks like
// no maintenance.
constexpr BACnetEnumRow kMaintenanceRows[] = {
    {0, "none"},
    {1, "periodic_test"},
    {2, "need_service_operational"},
    {3, "need_service_inoperative"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetMaintenanceNames{"maintenance", kMaintenanceRows};

constexpr BACnetEnumRow kNotifyTypeRows[] = {
    {0, "alarmNotifyType"},
    {1, "eventNotifyType"},
    {2, "ack_notificationNotifyType"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetNotifyTypeNames{nullptr, kNotifyTypeRows};

// In name order; no row for 26.
constexpr BACnetEnumRow kObjectTypeRows[] = {
    {30, "access_door"},
    {23, "accumulator"},
    {0, "analog_input"},
    {1, "analog_output"},
    {2, "analog_value"},
    {18, "averaging"},
    {3, "binary_input"},
    {4, "binary_output"},
    {5, "binary_value"},
    {6, "calendar"},
    {7, "command"},
    {8, "device"},
    {9, "event_enrollment"},
    {25, "event_log"},
    {10, "file"},
    {11, "group"},
    {21, "life_safety_point"},
    {22, "life_safety_zone"},
    {28, "load_control"},
    {12, "loop"},
    {13, "multi_state_input"},
    {14, "multi_state_output"},
    {19, "multi_state_value"},
    {15, "notification_class"},
    {16, "program"},
    {24, "pulse_converter"},
    {17, "schedule"},
    {29, "structured_view"},
    {20, "trend_log"},
    {27, "trend_log_multiple"},
    {0, nullptr},
};
// Type 26 is written as "(26) Not an ASHRAE defined object" and read back as 26 because no name
// occurs in that text. A new row must keep this true: one named "object" would be found in the
// fall-back text and break the round trip. Only the low 16 bits return, so 65562 also reads back
// as 26.
constinit const BACnetEnumTable BACnetObjectTypeNames{"object_type", kObjectTypeRows};

// In value order; no row for 26; 5 "binary_value" is repeated after 10.
constexpr BACnetEnumRow kObjectTypesSupportedRows[] = {
    {0, "analog_input"},
    {1, "analog_output"},
    {2, "analog_value"},
    {3, "binary_input"},
    {4, "binary_output"},
    {5, "binary_value"},
    {6, "calendar"},
    {7, "command"},
    {8, "device"},
    {9, "event_enrollment"},
    {10, "file"},
    {5, "binary_value"},
    {11, "group"},
    {12, "loop"},
    {13, "multi_state_input"},
    {14, "multi_state_output"},
    {15, "notification_class"},
    {16, "program"},
    {17, "schedule"},
    {18, "averaging"},
    {19, "multi_state_value"},
    {20, "trend_log"},
    {21, "life_safety_point"},
    {22, "life_safety_zone"},
    {23, "accumulator"},
    {24, "pulse_converter"},
    {25, "event_log"},
    {27, "trend_log_multiple"},
    {28, "load_control"},
    {29, "structured_view"},
    {30, "access_door"},
    {0, nullptr},
};
// The repeated row changes no value lookup, as 5 is found at its first place, but it shifts later
// rows: "group" is 11 at index 12. Bit 26 gets the undefined text here, not "unknown" as in the
// plain bit families.
constinit const BACnetEnumTable BACnetObjectTypesSupportedNames{"object_types_supported", kObjectTypesSupportedRows};

// "other" is 4 in this table and 0 in the error codes and reject reasons. An unmatched text gives
// 0, which here means "normal".
constexpr BACnetEnumRow kProgramErrorRows[] = {
    {0, "normal"},
    {1, "load_failed"},
    {2, "internal"},
    {3, "program"},
    {4, "other"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetProgramErrorNames{"program_error", kProgramErrorRows};

// "binary_value" is 1 here but 5 among the object types, so a name has to be looked up through its
// own family.
constexpr BACnetEnumRow kPropertyStatesRows[] = {
    {0, "boolean_value"},
    {1, "binary_value"},
    {2, "event_type"},
    {3, "polarity"},
    {4, "program_change"},
    {5, "program_state"},
    {6, "reason_for_halt"},
    {7, "reliability"},
    {8, "state"},
    {9, "system_status"},
    {10, "units"},
    {11, "unsigned_value"},
    {12, "life_safety_mode"},
    {13, "life_safety_state"},
    {14, "restart_reason"},
    {15, "door_alarm_state"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetPropertyStatesNames{nullptr, kPropertyStatesRows};

// Several names recur in kErrorCodeRows under other numbers: "inconsistent_parameters" is 2 here
// and 7 there, "missing_required_parameter" 5 and 16. A reject reason cannot be passed on as an
// error code without a mapping.
constexpr BACnetEnumRow kRejectReasonRows[] = {
    {0, "other"},
    {1, "buffer_overflow"},
    {2, "inconsistent_parameters"},
    {3, "invalid_parameter_data_type"},
    {4, "invalid_tag"},
    {5, "missing_required_parameter"},
    {6, "parameter_out_of_range"},
    {7, "too_many_arguments"},
    {8, "undefined_enumeration"},
    {9, "unrecognized_service"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetRejectReasonNames{"reject_reason", kRejectReasonRows};

// Zero is the healthy state "no_fault_detected" and also the result for an unmatched text, so
// BACnetReliabilityFromString alone cannot show that a reading failed.
constexpr BACnetEnumRow kReliabilityRows[] = {
    {0, "no_fault_detected"},
    {1, "no_sensor"},
    {2, "over_range"},
    {3, "under_range"},
    {4, "open_loop"},
    {5, "shorted_loop"},
    {6, "no_output"},
    {7, "unreliable_other"},
    {8, "process_error"},
    {9, "multi_state_fault"},
    {10, "configuration_error"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetReliabilityNames{"reliability", kReliabilityRows};

constexpr BACnetEnumRow kResultFlagsRows[] = {
    {0, "first_item"},
    {1, "last_item"},
    {2, "more_items"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetResultFlagsNames{"result_flags", kResultFlagsRows};

// The values form a plain enumeration, not flags: 3 is "no_segmentation", not transmit and receive
// together, which is 0. An unmatched text also gives 0 and so reads as "segmented_both".
constexpr BACnetEnumRow kSegmentationRows[] = {
    {0, "segmented_both"},
    {1, "segmented_transmit"},
    {2, "segmented_receive"},
    {3, "no_segmentation"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetSegmentationNames{"segmentation", kSegmentationRows};

// Display texts, for the confirmed services that have an acknowledgement.
constexpr BACnetEnumRow kServiceAckChoiceRows[] = {
    {3, "Get Alarm Summary"},
    {4, "Get Enrollment Summary"},
    {29, "Get Event Information"},
    {6, "Atomic Read File"},
    {7, "Atomic Write File"},
    {10, "Create Object"},
    {12, "Read Property"},
    {13, "Read Property Conditional"},
    {14, "Read Property Multiple"},
    {15, "Write Property"},
    {16, "Write Property Multiple"},
    {26, "Read Range"},
    {18, "Confirmed Private Transfer"},
    {21, "vt Open"},
    {23, "vt Data"},
    {24, "Authenticate"},
    {0, nullptr},
};
// No row has the value 0, so a 0 from BACnetServiceAckChoiceFromString can only mean that no name
// matched, unlike in the tables that define 0.
constinit const BACnetEnumTable BACnetServiceAckChoiceNames{"service_ack_choice", kServiceAckChoiceRows};

// These are bit positions, and they equal the confirmed service choices only from 0 to 25.
// "readRange" is bit 35 but choice 26. Unconfirmed choices 0 to 8 sit at choice plus 26, so
// "who_Is", 8, is bit 34; "utcTimeSynchronization", 9, breaks the pattern at bit 36. Converting a
// choice to a bit needs a mapping by name.
constexpr BACnetEnumRow kServicesSupportedRows[] = {
    {0, "acknowledgeAlarm"},
    {1, "confirmedCOVNotification"},
    {2, "confirmedEventNotification"},
    {3, "getAlarmSummary"},
    {4, "getEnrollmentSummary"},
    {5, "subscribeCOV"},
    {6, "atomicReadFile"},
    {7, "atomicWriteFile"},
    {8, "addListElement"},
    {9, "removeListElement"},
    {10, "createObject"},
    {11, "deleteObject"},
    {12, "readProperty"},
    {13, "readPropertyConditional"},
    {14, "readPropertyMultiple"},
    {15, "writeProperty"},
    {16, "writePropertyMultiple"},
    {17, "deviceCommunicationControl"},
    {18, "confirmedPrivateTransfer"},
    {19, "confirmedTextMessage"},
    {20, "reinitializeDevice"},
    {21, "vtOpen"},
    {22, "vtClose"},
    {23, "vtData"},
    {24, "authenticate"},
    {25, "requestKey"},
    {26, "i_Am"},
    {27, "i_Have"},
    {28, "unconfirmedCOVNotification"},
    {29, "unconfirmedEventNotification"},
    {30, "unconfirmedPrivateTransfer"},
    {31, "unconfirmedTextMessage"},
    {32, "timeSynchronization"},
    {33, "who_Has"},
    {34, "who_Is"},
    {35, "readRange"},
    {36, "utcTimeSynchronization"},
    {37, "lifeSafetyOperation"},
    {38, "subscribeCOVProperty"},
    {39, "getEventInformation"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetServicesSupportedNames{"services_supported", kServicesSupportedRows};

// 3 is looked up as one whole value, "all_silenced"; the rows for 1 and 2 are not combined.
constexpr BACnetEnumRow kSilencedStateRows[] = {
    {0, "unsilenced"},
    {1, "audible_silenced"},
    {2, "visible_silenced"},
    {3, "all_silenced"},
    {0, nullptr},
};
constinit const BACnetEnumTable BACnetSilencedStateNames{"silenced_state", kSilencedStateRows};

constexpr BACnetEnumRow kStatusFlagsRows[] = {
    {0, "in_alarm"},
    {1, "fault"},
    {2, "overridden"},
    {3, "out_of_service"},
    {0, nullptr},
};
// A four-bit string with the first and last bits set gives "in_alarm (1), fault (0), overridden
// (0), out_of_service (1), ". That is 61 characters, so the buffer needs at least 62 bytes; a
// shorter one makes BACnetStatusFlagsBitsToString give 0.
constinit const BACnetEnumTable BACnetStatusFlagsNames{"status_flags", kStatusFlagsRows};

// 5 "unconfirmedTextMessage" is repeated.
constexpr BACnetEnumRow kUnconfirmedServiceChoiceRows[] = {
    {0, "i_Am"},
    {1, "i_Have"},
    {2, "unconfirmedCOVNotification"},
    {3, "unconfirmedEventNotification"},
    {4, "unconfirmedPrivateTransfer"},
    {5, "unconfirmedTextMessage"},
    {5, "unconfirmedTextMessage"},
    {6, "timeSynchronization"},
    {7, "who_Has"},
    {8, "who_Is"},
    {9, "utcTimeSynchronization"},
    {0, nullptr},
};
// BACnetUnconfirmedServiceChoiceToString takes a uint8_t, so a wider number is cut to its low 8
// bits before the lookup: 264 becomes 8 and is named "who_Is".
constinit const BACnetEnumTable BACnetUnconfirmedServiceChoiceNames{"unconfirmed_service_choice", kUnconfirmedServiceChoiceRows};

constexpr BACnetEnumRow kVTClassRows[] = {
    {0, "default_terminal"},
    {1, "ansi_x3_64"},
    {2, "dec_vt52"},
    {3, "dec_vt100"},
    {4, "dec_vt220"},
    {5, "hp_700_94"},
    {6, "ibm_3130"},
    {0, nullptr},
};
// 7 and above give the undefined text; an unmatched name reads as 0, "default_terminal".
constinit const BACnetEnumTable BACnetVTClassNames{"vt_class", kVTClassRows};
// clang-format on

} // namespace HCWBACnetAPI
