// Error, reject and abort texts, each naming the code and describing it in the
// words of the standard's clause on error codes and reasons.
#include "app/road/ReplyTexts.h"

#include "app/tree/DeviceTree.h"
#include "app/tree/TreeObject.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/CBACnetAPIResponce.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

// clang-format off
const char* const kErrorTexts[] = {
    /* 0 */ "Error:OTHER - This error code is returned for a reason other than any of those previously enumerated for this Error Class.",
    /* 1 */ "Error:AUTHENTICATION_FAILED - The authentication of a message or of the requester has failed.",
    /* 2 */ "Error:CONFIGURATION_IN_PROGRESS - A service request has been temporarily declined because the addressed",
    /* 3 */ "Error:DEVICE_BUSY - A service request has been temporarily declined because the addressed BACnet device expects to be busy for an indeterminate period of time.",
    /* 4 */ "Error:DYNAMIC_CREATION_NOT_SUPPORTED - The addressed device does not support the dynamic creation of objects of the requested type.",
    /* 5 */ "Error:FILE_ACCESS_DENIED - The file named in the request may not be read or written by the requester.",
    /* 6 */ "Error:INCOMPATIBLE_SECURITY_LEVELS - The requesting and the responding device do not have compatible security levels.",
    /* 7 */ "Error:INCONSISTENT_PARAMETERS - A conditional service argument that should be present is missing, or one that should not be present is present.",
    /* 8 */ "Error:INCONSISTENT_SELECTION_CRITERION - The selection criteria of the request do not fit the data types of the properties they reference.",
    /* 9 */ "Error:INVALID_DATA_TYPE - The data type of a value given in the request does not match the data type of the property it is meant for.",
    /* 10 */ "Error:INVALID_FILE_ACCESS_METHOD - The access method of the request does not match the access method of the file.",
    /* 11 */ "Error:INVALID_FILE_START_POSITION - The start position of the request is not a valid position in the file.",
    /* 12 */ "Error:INVALID_OPERATOR_NAME - The operator name given in the request is not valid.",
    /* 13 */ "Error:INVALID_PARAMETER_DATA_TYPE - The encoding of one or more service parameters does not follow their type specification.",
    /* 14 */ "Error:INVALID_TIME_STAMP - The time stamp of an acknowledgement does not match the time stamp of the most recent event.",
    /* 15 */ "Error:KEY_GENERATION_ERROR - The responding device could not generate a session key.",
    /* 16 */ "Error:MISSING_REQUIRED_PARAMETER - The request lacks at least one mandatory service argument.",
    /* 17 */ "Error:NO_OBJECTS_OF_SPECIFIED_TYPE - The addressed device holds no object of the specified type.",
    /* 18 */ "Error:NO_SPACE_FOR_OBJECT - An object could not be created because the addressed device lacks the memory for it.",
    /* 19 */ "Error:NO_SPACE_TO_ADD_LIST_ELEMENT - An element could not be added to a list because the addressed device lacks the memory for it.",
    /* 20 */ "Error:NO_SPACE_TO_WRITE_PROPERTY - A property could not be written because the addressed device lacks the memory for the value.",
    /* 21 */ "Error:NO_VT_SESSIONS_AVAILABLE - No virtual terminal session could be opened because the addressed device has none free.",
    /* 22 */ "Error:PROPERTY_IS_NOT_A_LIST - An element was to be added to or removed from a property that is not a list.",
    /* 23 */ "Error:OBJECT_DELETION_NOT_PERMITTED - The object may not be deleted, or is currently protected from deletion.",
    /* 24 */ "Error:OBJECT_IDENTIFIER_ALREADY_EXISTS - An object was to be created with an object identifier that is already in use.",
    /* 25 */ "Error:OPERATIONAL_PROBLEM - The request could not be carried out because of an operational problem of the addressed device.",
    /* 26 */ "Error:PASSWORD_FAILURE - The password given in the request is not correct.",
    /* 27 */ "Error:READ_ACCESS_DENIED - The property may not be read by the requester.",
    /* 28 */ "Error:SECURITY_NOT_SUPPORTED - security_not_supported - The remote client does not support any BACnet security mechanisms.",
    /* 29 */ "Error:SERVICE_REQUEST_DENIED - The addressed device declined the request for a reason other than those enumerated for the service.",
    /* 30 */ "Error:TIMEOUT - The APDU with the expected Invoke ID was not received before the waiting time expired.",
    /* 31 */ "Error:UNKNOWN_OBJECT - An Object_Identifier has been specified for an object that does not exist in the object database of the addressed BACnet device.",
    /* 32 */ "Error:UNKNOWN_PROPERTY - The property specified in the request does not exist in the referenced object.",
    /* 33 */ nullptr,
    /* 34 */ "Error:UNKNOWN_VT_CLASS - The virtual terminal class specified in the request is not known to the addressed device.",
    /* 35 */ "Error:UNKNOWN_VT_SESSION - The virtual terminal session specified in the request does not exist.",
    /* 36 */ "Error:UNSUPPORTED_OBJECT_TYPE - The object type specified in the request is not supported by the addressed device.",
    /* 37 */ "Error:VALUE_OUT_OF_RANGE - A value was to be written to a property that is outside the range of values defined for that property.",
    /* 38 */ "Error:VT_SESSION_ALREADY_CLOSED - A virtual terminal session was to be closed that is already closed.",
    /* 39 */ "Error:VT_SESSION_TERMINATION_FAILURE - One of the virtual terminal sessions to be closed could not be closed.",
    /* 40 */ "Error:WRITE_ACCESS_DENIED - The property may not be written by the requester.",
    /* 41 */ "Error:CHARACTER_SET_NOT_SUPPORTED - A character string was encoded in a character set that the addressed device does not support.",
    /* 42 */ "Error:INVALID_ARRAY_INDEX - An array element was accessed with an index outside the bounds of the array.",
    /* 43 */ "Error:COV_SUBSCRIPTION_FAILED - COV Subscription failed for some reason.",
    /* 44 */ "Error:NOT_COV_PROPERTY - The property is not conveyed by COV notification.",
    /* 45 */ "Error:OPTIONAL_FUNCTIONALITY_NOT_SUPPORTED - The request uses an optional functionality of the service that the addressed device does not support.",
    /* 46 */ "Error:INVALID_CONFIGURATION_DATA - The configuration data given in the request are not valid.",
    /* 47 */ "Error:DATATYPE_NOT_SUPPORTED - The data type of a value given in the request is not supported by the addressed device for that property.",
    /* 48 */ "Error:DUPLICATE_NAME - An object was to be given a name that another object of the device already carries.",
    /* 49 */ "Error:DUPLICATE_OBJECT_ID - An object was to be given an identifier that another object of the device already carries.",
    /* 50 */ "Error:PROPERTY_IS_NOT_AN_ARRAY - An array index was given for a property that is not an array.",
};

// Reason 0 is the "other" row.
const char* const kRejectTexts[] = {
    "Reject::other received\nGenerated in response to a confirmed request APDU that contains a syntax error for which an error code has not been explicitly defined",
    "Reject::buffer_overflow received\nAn input buffer capacity has been exceeded.",
    "Reject::inconsistent_parameters\nGenerated in response to a confirmed request APDU that omits a conditional service argument that should be present or contains a conditional service argument that should not be present.",
    "Reject::invalid_parameter_data_type\nGenerated in response to a confirmed request APDU in which the encoding of one or more of the service parameters does not follow the correct type specification.",
    "Reject::invalid_tag\nWhile parsing a message, an invalid tag was encountered.",
    "Reject::missing_required_parameter\nGenerated in response to a confirmed request APDU that is missing at least one mandatory service argument.",
    "Reject::parameter_out_of_range\nGenerated in response to a confirmed request APDU that conveys a parameter whose value is outside the range defined for this service.",
    "Reject::too_many_arguments\nGenerated in response to a confirmed request APDU in which the total number of service arguments is greater than specified for the service.",
    "Reject::undefined_enumeration\nGenerated in response to a confirmed request APDU in which one or more of the service parameters is decoded as an enumeration that is not defined by the type specification of this parameter.",
    "Reject::unrecognized_service\nGenerated in response to a confirmed request APDU in which the Service Choice field specifies an unknown or unsupported service.",
};

// A row's position is the reason number itself, so rows can be neither reordered nor left out, and
// a further reason belongs at the end. Row 0 also stands in for each reason past the last row. The
// rows go straight into a std::string, so none of them may be null.
const char* const kAbortTexts[] = {
    "Abort::other received\nUnable to continue",
    "Abort::buffer_overflow received\nA buffer capacity has been exceeded.",
    "Abort::invalid_apdu_in_this_state received\nGenerated in response to an APDU that is not expected in the present state of the Transaction State Machine.",
    "Abort::preempted_by_higher_priority_task received\nThe transaction shall be aborted to permit higher priority processing.",
    "Abort::segmentation_not_supported received\nGenerated in response to an APDU that has its segmentation bit set to TRUE when the receiving device does not support segmentation.",
};
// clang-format on

template <size_t N> const char* Row(const char* const (&table)[N], uint32_t index, uint32_t fallback)
{
    // The fallback is not range-checked, so it has to be a valid row of the table passed in; 0
    // fits whatever the table's size. N comes from the array type, so a table that gains a row
    // needs no change here.
    return table[index < N ? index : fallback];
}

} // namespace

const char* ErrorCodeText(uint32_t code)
{
    // The table has 51 rows, so 50 gives the last text and 51 gives null by the range test. Code
    // 33 passes the range test and gives null from its own row, which must stay so that the rows
    // after it keep their numbers.
    return code < std::size(kErrorTexts) ? kErrorTexts[code] : nullptr;
}

// Gives a text for any number, so callers need no check of their own. An unlisted reason reads the
// same as reason 0, and a caller that wants to show the number has to add it.
std::string RejectReasonText(uint32_t reason)
{
    // With ten rows, reason 9 gives unrecognized_service, while 10 and above give row 0.
    return Row(kRejectTexts, reason, 0);
}

std::string AbortReasonText(uint32_t reason)
{
    // With five rows, reason 4 gives segmentation_not_supported, while 5 and above give row 0.
    return Row(kAbortTexts, reason, 0);
}

// Writes the value into a small stack buffer first and turns to a large heap buffer only when that
// yields nothing. The caller's text is changed only on the way to true, so after false it still
// holds whatever it held before.
bool PropertyValueText(HCWBACnetAPI::BACnetAbstractSyntaxType* value, uint32_t property, std::string& text)
{
    if (value == nullptr)
        return false;
    char small[1024];
    const int written = value->ToEnumeratedString(small, sizeof small, property);
    // Zero and negative results both lead to the second attempt, since neither tells here whether
    // a larger buffer would have helped. A value that is really empty therefore costs one large
    // allocation as well.
    if (written > 0)
    {
        // The returned count sets the length, so this path does not look for a terminator.
        text.assign(small, static_cast<size_t>(written));
    }
    else
    {
        // 0 is an empty value as well as one whose names did not fit.
        std::vector<char> large(HCWBACnetAPI::kBACnetStringCapacity * 100 + 1, '\0');
        // The buffer starts out all zeros, so whatever this call leaves unwritten ends the text.
        // That is also what makes the look at the first character below meaningful when the call
        // fails.
        const int again = value->ToEnumeratedString(large.data(), static_cast<int>(large.size()), property);
        large.back() = '\0';
        // Only a negative result with nothing written counts as failure. A negative result with
        // some text keeps that part, and a zero result with an empty buffer is an empty value,
        // which returns true with an empty text.
        if (again < 0 && large[0] == '\0')
            return false;
        // Copies up to the first zero character; the last element was set to zero just before, so
        // the copy ends inside the buffer even if the call filled it.
        text = large.data();
    }
    // Older Microsoft C runtimes print infinity as 1.#INF, which becomes 1.#IO when rounded to
    // three decimals. Only a text that is exactly this is replaced; a negative infinity, or one
    // inside a longer list, stays as printed.
    if (text == "1.#IO")
        text = "Infinite! (1.#IO)";
    return true;
}

// Each test guards the next access: the PDU type before the ComplexACK is fetched, the service
// choice before the cast, the cast before the value is read. Any failure returns false with text
// unchanged.
bool ReadPropertyReplyText(const uint8_t* npdu, uint16_t length, std::string& text)
{
    using namespace HCWBACnetAPI;
    // ReadProperty's service choice among BACnet's confirmed services; acknowledgements of other
    // services are also ComplexACKs and have to be turned away.
    constexpr uint8_t kAckReadProperty = 12;
    if (npdu == nullptr || length == 0)
        return false;
    CBACnetAPIResponce reply;
    // The decoder must use up exactly the octets given, so an answer with octets left over is
    // rejected just like one cut short.
    if (reply.Decode(npdu, length) != length || !reply.IsValid() || reply.GetPDUType() != kPDUComplexAck)
        return false;
    CBACnetComplexAckPDU* pdu = reply.GetPDUComplexAck();
    if (pdu == nullptr || !pdu->IsValid() || pdu->service_ack_choice != kAckReadProperty)
        return false;
    // The cast yields null both for a missing service_ack and for one of another class, so the
    // single test below covers both.
    auto* ack = dynamic_cast<BACnetReadPropertyAck*>(pdu->service_ack);
    if (ack == nullptr || !ack->IsValid())
        return false;
    // The property number comes from the acknowledgement itself, so the caller need not remember
    // what was asked. The value is reached through the local reply, so its text has to be made
    // before this function returns.
    return PropertyValueText(&ack->propertyValue, ack->propertyIdentifier.value, text);
}

// Runs the same chain of checks as ReadPropertyReplyText, but for an Error PDU. It does not look
// at which service failed, so an Error answer to a write is accepted as well as one to a read.
bool ErrorReplyText(const uint8_t* npdu, uint16_t length, std::string& text)
{
    using namespace HCWBACnetAPI;
    if (npdu == nullptr || length == 0)
        return false;
    CBACnetAPIResponce reply;
    if (reply.Decode(npdu, length) != length || !reply.IsValid() || reply.GetPDUType() != kPDUError)
        return false;
    CBACnetErrorPDU* pdu = reply.GetPDUError();
    if (pdu == nullptr || !pdu->IsValid() || pdu->error == nullptr || !pdu->error->IsValid())
        return false;
    // Takes the class and code as numbers and does not go through ErrorCodeText, so codes without
    // a row in the table above need no special case here.
    text = AccessErrorText(pdu->error->error_class.value, pdu->error->error_code.value);
    return true;
}

std::string RequestStatusText(const char* call, const BACnetTreeObject& object)
{
    char typeName[100];
    // A result of zero or less means no usable name, so the buffer is overwritten with the decimal
    // number and holds a text either way.
    if (HCWBACnetAPI::BACnetObjectTypeToString(object.objectType, typeName, sizeof typeName) <= 0)
        std::snprintf(typeName, sizeof typeName, "%d", object.objectType);
    char propertyName[100];
    // The range test must come before the cast: property 70000 would otherwise shrink to 4464 and
    // could be shown under another property's name. As it stands, the lookup is skipped and the
    // number appears twice, as in [70000 (70000)].
    if (object.property > UINT16_MAX ||
        HCWBACnetAPI::BACnetPropertyIdentifierToString(static_cast<uint16_t>(object.property), propertyName,
                                                       sizeof propertyName) <= 0)
        std::snprintf(propertyName, sizeof propertyName, "%u", object.property);
    char status[400];
    // The two names take up to 99 characters each, the two numbers up to 10 each and the fixed
    // text 31, which leaves 150 of the 399 for the call name. A longer call name would cut off the
    // end of the line, not overrun the buffer.
    std::snprintf(status, sizeof status, "%s() %s:%u, property_identifier=[%s (%u)]", call, typeName,
                  object.objectInstance, propertyName, object.property);
    return status;
}
