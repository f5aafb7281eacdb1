// The local device responder: answers Who-Is, ReadProperty, ReadPropertyMultiple and WriteProperty from the
// program's own device object, and writes the answer PDUs.
#include "bacnetapi/BACnetPropertyDictionary.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/CBACnetAPI.h"

#include <iterator>
#include <vector>

namespace HCWBACnetAPI
{

namespace
{

// Error classes and codes the responder answers with.
enum : uint8_t
{
    // This class doubles as an internal signal: when ReadReference fails with it,
    // AnswerReadProperty returns 0 and HandleConfirmedRequest sends the device error.
    kClassDevice = 0,
    kClassObject = 1,
    kClassProperty = 2,
};
enum : uint8_t
{
    kCodeOther = 0,
    kCodeInvalidDataType = 9,
    kCodeUnknownObject = 31,
    kCodeUnknownProperty = 32,
    kCodeWriteAccessDenied = 40,
    kCodeInvalidArrayIndex = 42,
    kCodePropertyIsNotAnArray = 50,
};
constexpr uint8_t kRejectUnrecognizedService = 9;
constexpr uint8_t kAbortSegmentationNotSupported = 4;

// Property results one object of a ReadPropertyMultiple acknowledgement holds at most.
constexpr uint16_t kMaxPropertyResults = 50;

// The network header in front of every answer (01 00).
constexpr uint16_t kAnswerHeader = 2;

// The largest APDU a requester accepts, from the code in its confirmed request; reserved codes are
// taken as the largest one defined.
uint16_t MaxAPDUOctets(uint8_t code)
{
    // Indexed by the code in the request: code 3 gives 480, and codes from 6 up give 1476.
    constexpr uint16_t kOctets[] = {50, 128, 206, 480, 1024, 1476};
    return code < std::size(kOctets) ? kOctets[code] : kOctets[std::size(kOctets) - 1];
}

// These identifiers name a set of properties and have no value of their own. AnswerSpecification
// expands them; AnswerReadProperty refuses them, since its answer holds one property.
bool IsListIdentifier(uint32_t property)
{
    return property == kPropAll || property == kPropRequired || property == kPropOptional;
}

// Properties whose values are BACnetARRAYs, read element by element with an array index.
bool IsArrayProperty(uint32_t property)
{
    // ReadReference refuses an array index on a property not named here, even when its value holds
    // several elements.
    return property == kPropObjectList || property == 87 /* priority_array */ ||
           property == 110 /* state_text */;
}

// A new primitive equal to element index of value, with its data type; null when it cannot be copied.
BACnetPrimitiveBase* CopyElement(const BACnetAbstractSyntaxType& value, uint16_t index, uint8_t& dataType)
{
    // index counts from 0 here, unlike the array index of a request. dataType is set even when
    // null is returned.
    dataType = value.GetDataType(index);
    // Takes the element's class from the pointer type, so each case below copies its exact class.
    // The copy belongs to the caller; a null element gives null.
    auto copy = [](const auto* element) -> BACnetPrimitiveBase*
    {
        using Class = std::remove_cv_t<std::remove_pointer_t<decltype(element)>>;
        return element == nullptr ? nullptr : new Class(*element);
    };
    switch (dataType)
    {
    case kAppTagNull:
        return copy(value.GetPrimitiveNULL(index));
    case kAppTagBoolean:
        return copy(value.GetPrimitiveBOOL(index));
    case kAppTagUnsigned:
        return copy(value.GetPrimitiveUINT(index));
    case kAppTagSigned:
        return copy(value.GetPrimitiveINT(index));
    case kAppTagReal:
        return copy(value.GetPrimitiveREAL(index));
    case kAppTagDouble:
        return copy(value.GetPrimitiveDOUBLE(index));
    case kAppTagOctetString:
        return copy(value.GetPrimitiveOctSTRING(index));
    case kAppTagCharacterString:
        return copy(value.GetPrimitiveCharSTRING(index));
    case kAppTagBitString:
        return copy(value.GetPrimitiveBitSTRING(index));
    case kAppTagEnumerated:
        return copy(value.GetPrimitiveENUM(index));
    case kAppTagDate:
        return copy(value.GetPrimitiveDATE(index));
    case kAppTagTime:
        return copy(value.GetPrimitiveTIME(index));
    case kAppTagObjectIdentifier:
        return copy(value.GetPrimitiveObjectIdentifier(index));
    default:
        return nullptr;
    }
}

} // namespace

// ---- dispatch -------------------------------------------------------------------------------------------

uint16_t CBACnetAPI::HandleRequest(uint8_t* buf, uint16_t size, const CBACnetAPIResponce* received)
{
    if (buf == nullptr || size == 0 || received == nullptr || localDevice == nullptr || !received->IsValid())
        return 0;
    size = Clamp(size);
    // A result of 0 means there is nothing to send. Acknowledgements, errors, rejects and aborts
    // are answers themselves and get none.
    switch (received->GetPDUType())
    {
    case kPDUConfirmedRequest:
        return HandleConfirmedRequest(buf, size, received);
    case kPDUUnconfirmedRequest:
        return HandleUnconfirmedRequest(buf, size, received);
    default:
        return 0;
    }
}

uint16_t CBACnetAPI::HandleConfirmedRequest(uint8_t* buf, uint16_t size, const CBACnetAPIResponce* received)
{
    if (buf == nullptr || size == 0 || received == nullptr || localDevice == nullptr)
        return 0;
    // Without a valid confirmed request there is no invoke id to answer to, so the result is 0 and
    // not an error PDU.
    const auto* pdu = dynamic_cast<const CBACnetConfirmedRequestPDU*>(received->pdu);
    if (pdu == nullptr || !pdu->IsValid() || pdu->GetPDUType() != kPDUConfirmedRequest)
        return 0;
    const uint8_t id = pdu->invoke_id;
    // Asked before the switch, so a service the device reports as unsupported is rejected even
    // where a handler for it exists below.
    if (localDevice->IsServiceSupported(pdu->service_choice) == 0)
        return RejectPDU(buf, size, id, kRejectUnrecognizedService);
    uint16_t answer = 0;
    switch (pdu->service_choice)
    {
    case kServiceReadProperty:
        // If service_request holds another class, the cast gives null, the handler returns 0 and
        // the device error below goes out. The same holds for the other two services.
        answer = AnswerReadProperty(buf, size, pdu,
                                    dynamic_cast<const BACnetReadPropertyRequest*>(pdu->service_request));
        break;
    case kServiceReadPropertyMultiple:
        answer = AnswerReadPropertyMultiple(
            buf, size, pdu, dynamic_cast<const BACnetReadPropertyMultipleRequest*>(pdu->service_request));
        break;
    case kServiceWriteProperty:
        answer = AnswerWriteProperty(buf, size, pdu,
                                     dynamic_cast<const BACnetWritePropertyRequest*>(pdu->service_request));
        break;
    default:
        return RejectPDU(buf, size, id, kRejectUnrecognizedService);
    }
    // A confirmed request waits for a reply, so a handler that produced nothing is turned into a
    // general device error carrying the same invoke id.
    return answer != 0 ? answer : Error(buf, size, id, pdu->service_choice, kClassDevice, kCodeOther);
}

uint16_t CBACnetAPI::HandleUnconfirmedRequest(uint8_t* buf, uint16_t size, const CBACnetAPIResponce* received)
{
    if (buf == nullptr || size == 0 || received == nullptr || localDevice == nullptr)
        return 0;
    const auto* pdu = dynamic_cast<const CBACnetUnconfirmedRequestPDU*>(received->pdu);
    if (pdu == nullptr || !pdu->IsValid() || pdu->GetPDUType() != kPDUUnconfirmedRequest ||
        pdu->service_choice != kServiceWhoIs)
        return 0;
    return AnswerWhoIs(buf, size, pdu);
}

// ---- answers --------------------------------------------------------------------------------------------

uint16_t CBACnetAPI::AnswerWhoIs(uint8_t* buf, uint16_t size, const CBACnetUnconfirmedRequestPDU* request)
{
    if (buf == nullptr || size == 0 || request == nullptr || !request->IsValid() || localDevice == nullptr ||
        request->service_choice != kServiceWhoIs)
        return 0;
    const BACnetPrimitiveUINT* vendor = localDevice->GetPrimitiveUINT(kPropVendorIdentifier);
    const BACnetPrimitiveObjectIdentifier* device =
        localDevice->GetPrimitiveObjectIdentifier(kPropObjectIdentifier);
    if (vendor == nullptr || device == nullptr)
        return 0;
    const auto* range = dynamic_cast<const BACnetWhoIsRequest*>(request->service_request);
    // Each limit is tested only when it is valid, and a request without limits is answered by the
    // device whatever its instance. With limits 100 and 200, instance 150 answers and instance 201
    // stays silent.
    if (range != nullptr)
    {
        const BACnetPrimitiveUINT& low = range->device_instance_range_low_limit;
        const BACnetPrimitiveUINT& high = range->device_instance_range_high_limit;
        if ((low.IsValid() && low.value > device->instance) ||
            (high.IsValid() && high.value < device->instance))
            return 0;
    }
    return IAm(buf, size, device, static_cast<uint16_t>(vendor->value), kMaxAPDULengthAccepted, false);
}

// Gives a property's value for reading. The returned pointer may refer to what holder owns, so
// holder must live as long as the pointer is used; callers declare it next to the pointer for that
// reason.
BACnetAbstractSyntaxType* CBACnetAPI::ValueOf(BACnetObjectBase* object, uint16_t property,
                                              linked_ptr<BACnetAbstractSyntaxType>& holder)
{
    const BACnetPrimitiveObjectIdentifier* id = object->GetPrimitiveObjectIdentifier(kPropObjectIdentifier);
    // The object list is asked of localDevice and handed to holder. Other properties come straight
    // from the object and leave holder untouched.
    if (property == kPropObjectList && id != nullptr && id->objectType == kObjectTypeDevice &&
        localDevice != nullptr)
    {
        holder.reset(localDevice->GetProperty(static_cast<uint32_t>(kPropObjectList)));
        return holder.get();
    }
    return object->GetProperty(property);
}

// Reads one property, or one array element, into value for both read services. On true, value is
// filled; on false, errorClass and errorCode say why. The codes are not touched on success.
bool CBACnetAPI::ReadReference(BACnetObjectBase* object, uint32_t property,
                               const BACnetPrimitiveUINT& arrayIndex, BACnetAbstractSyntaxType& value,
                               uint8_t& errorClass, uint8_t& errorCode)
{
    // Returns false, so it can stand behind || below: a failed Set or Insert records the error and
    // yields false in one expression.
    auto fail = [&](uint8_t newClass, uint8_t newCode)
    {
        errorClass = newClass;
        errorCode = newCode;
        return false;
    };
    linked_ptr<BACnetAbstractSyntaxType> list;
    // ValueOf takes 16 bits. Without this test, property 0x10055 would be cut to 0x55 and another
    // property's value returned.
    const BACnetAbstractSyntaxType* whole =
        property > 0xFFFF ? nullptr : ValueOf(object, static_cast<uint16_t>(property), list);
    if (whole == nullptr || whole->GetCount() == 0)
        return fail(kClassProperty, kCodeUnknownProperty);
    if (!arrayIndex.IsValid())
        return value.Set(whole) || fail(kClassDevice, kCodeOther);

    // One element of an array: index 0 is the number of elements, 1..n the elements themselves.
    const uint32_t index = arrayIndex.value;
    // The array test comes before the range test, so an index on a plain property is reported as
    // not an array even if the number would be in range.
    if (!IsArrayProperty(property))
        return fail(kClassProperty, kCodePropertyIsNotAnArray);
    // Equal to the count is allowed because elements count from 1: with 5 elements, index 5 is the
    // last one and index 6 is refused.
    if (index > whole->GetCount())
        return fail(kClassProperty, kCodeInvalidArrayIndex);
    if (index == 0)
        return value.Insert(new BACnetPrimitiveUINT(whole->GetCount()), kAppTagUnsigned) ||
               fail(kClassDevice, kCodeOther);
    uint8_t dataType = 0;
    // Request index 3 copies element 2. The copy is needed because Insert is given an element to
    // keep, while whole still belongs to the object or to list.
    BACnetPrimitiveBase* copy = CopyElement(*whole, static_cast<uint16_t>(index - 1), dataType);
    if (copy == nullptr)
        return fail(kClassDevice, kCodeOther);
    return value.Insert(copy, dataType) || fail(kClassDevice, kCodeOther);
}

uint16_t CBACnetAPI::AnswerReadProperty(uint8_t* buf, uint16_t size, const CBACnetConfirmedRequestPDU* pdu,
                                        const BACnetReadPropertyRequest* request)
{
    if (buf == nullptr || size == 0 || pdu == nullptr || request == nullptr || !request->IsValid() ||
        localDevice == nullptr)
        return 0;
    const uint8_t id = pdu->invoke_id;
    const uint32_t property = request->propertyIdentifier.value;
    if (IsListIdentifier(property))
        return Error(buf, size, id, kServiceReadProperty, kClassDevice, kCodeOther);
    BACnetObjectBase* object = localDevice->FindObject(&request->objectIdentifier);
    if (object == nullptr)
        return Error(buf, size, id, kServiceReadProperty, kClassObject, kCodeUnknownObject);
    BACnetAbstractSyntaxType value;
    uint8_t errorClass = 0, errorCode = 0;
    // A device-class failure returns 0 and leaves the error PDU to HandleConfirmedRequest. The
    // other failures name the property's own problem and are answered here.
    if (!ReadReference(object, property, request->propertyArrayIndex, value, errorClass, errorCode))
        return errorClass == kClassDevice ? 0
                                          : Error(buf, size, id, kServiceReadProperty, errorClass, errorCode);
    const uint32_t index = request->propertyArrayIndex.value;
    // The answer names the object read by its own identifier: a read of the wildcard
    // device instance is answered with the device's real one.
    const BACnetPrimitiveObjectIdentifier* own = object->GetPrimitiveObjectIdentifier(kPropObjectIdentifier);
    // A null index pointer says that the request had no index. The number 0 could not say so,
    // since index 0 asks for the element count.
    return ReadPropertyAckPDU(buf, size, id, own != nullptr ? own : &request->objectIdentifier,
                              static_cast<uint16_t>(property), &value,
                              request->propertyArrayIndex.IsValid() ? &index : nullptr);
}

// Appends one entry to result, holding either the value or the error of reading it, so one bad
// property does not spoil the others. False covers both an entry with an error and no entry at
// all, when the result is full or the object has no identifier.
bool CBACnetAPI::AddPropertyResult(BACnetReadAccessResult& result, BACnetObjectBase* object,
                                   uint16_t property, const BACnetPrimitiveUINT* arrayIndex)
{
    if (result.count >= kMaxPropertyResults ||
        object->GetPrimitiveObjectIdentifier(kPropObjectIdentifier) == nullptr)
        return false;
    BACnetReadAccessResultStack entry;
    entry.propertyIdentifier.Set(property);
    // ReadReference takes the index by reference, so this stands for an index that was not given.
    const BACnetPrimitiveUINT noIndex;
    if (arrayIndex != nullptr && arrayIndex->IsValid())
        entry.propertyArrayIndex.Set(arrayIndex->value);
    BACnetAbstractSyntaxType value;
    uint8_t errorClass = 0, errorCode = 0;
    const bool hasValue = ReadReference(object, property, arrayIndex != nullptr ? *arrayIndex : noIndex,
                                        value, errorClass, errorCode);
    if (hasValue)
    {
        entry.readResultChoice = BACnetReadAccessResultStack::kValueChoice;
        entry.propertyValue.Set(&value);
    }
    else
    {
        entry.readResultChoice = BACnetReadAccessResultStack::kErrorChoice;
        entry.propertyAccessError.Set(errorClass, errorCode);
    }
    // The entry and the counter must change together: the limit of 50 is checked against count and
    // not against the list.
    result.listOfResults.push_back(entry);
    ++result.count;
    return hasValue;
}

// Turns one object's part of the request into one BACnetReadAccessResult and appends it to ack,
// even when the object is unknown. The return value tells only whether the object exists, not
// whether its properties could be read.
bool CBACnetAPI::AnswerSpecification(BACnetReadPropertyConditionalAck& ack,
                                     BACnetReadAccessSpecification& spec)
{
    BACnetObjectBase* object = localDevice->FindObject(&spec.objectIdentifier);
    BACnetReadAccessResult result;
    result.objectIdentifier.Set(spec.objectIdentifier.objectType, spec.objectIdentifier.instance);
    for (const BACnetPropertyReference& reference : spec.listOfPropertyReferences)
    {
        // A full result takes nothing more, so there is nothing more to look up either.
        if (result.count >= kMaxPropertyResults)
            break;
        const uint32_t property = reference.propertyIdentifier.value;
        // A number too large for 16 bits becomes 0xFFFF; a plain cast would turn it into some
        // lower identifier.
        const uint16_t identifier = static_cast<uint16_t>(property > 0xFFFF ? 0xFFFF : property);
        if (object == nullptr)
        {
            // An object the device does not have: each of its references answers with that error.
            BACnetReadAccessResultStack entry;
            entry.propertyIdentifier.Set(identifier);
            if (reference.propertyArrayIndex.IsValid())
                entry.propertyArrayIndex.Set(reference.propertyArrayIndex.value);
            entry.readResultChoice = BACnetReadAccessResultStack::kErrorChoice;
            entry.propertyAccessError.Set(kClassObject, kCodeUnknownObject);
            result.listOfResults.push_back(entry);
            ++result.count;
            continue;
        }
        if (!IsListIdentifier(property))
        {
            AddPropertyResult(result, object, identifier, &reference.propertyArrayIndex);
            continue;
        }
        // One flag for each property identifier, so the index is the identifier itself. The array
        // starts at zero for every reference, so flags from an earlier list do not carry over.
        uint8_t flags[kPropertyListSize] = {};
        if (!GetObjectPropertyList(static_cast<uint16_t>(property),
                                   static_cast<uint16_t>(spec.objectIdentifier.objectType), flags,
                                   kPropertyListSize))
            continue;
        for (uint16_t listed = 0; listed < kPropertyListSize && result.count < kMaxPropertyResults; ++listed)
        {
            linked_ptr<BACnetAbstractSyntaxType> list;
            const BACnetAbstractSyntaxType* value = flags[listed] ? ValueOf(object, listed, list) : nullptr;
            // A listed property that the object does not hold is left out; AddPropertyResult would
            // enter it as an unknown-property error. A property asked for by name does get that
            // error, above.
            if (value != nullptr && value->GetCount() > 0)
                AddPropertyResult(result, object, listed, nullptr);
        }
    }
    // Marked valid before it is stored, because the list gets its own copy.
    result.SetValid(true);
    ack.listOfReadAccessResults.push_back(result);
    ++ack.count;
    return object != nullptr;
}

uint16_t CBACnetAPI::AnswerReadPropertyMultiple(uint8_t* buf, uint16_t size,
                                                const CBACnetConfirmedRequestPDU* pdu,
                                                const BACnetReadPropertyMultipleRequest* request)
{
    if (buf == nullptr || size == 0 || pdu == nullptr || request == nullptr || !request->IsValid() ||
        localDevice == nullptr)
        return 0;
    const uint8_t id = pdu->invoke_id;
    BACnetReadPropertyConditionalAck ack;
    bool anyObject = false;
    // The call stands left of || so that it runs for every specification. The other way round, the
    // first known object would end the evaluation and later objects would be missing from the
    // answer.
    for (const BACnetReadAccessSpecification& spec : request->listOfReadAccessSpecs)
        anyObject = AnswerSpecification(ack, const_cast<BACnetReadAccessSpecification&>(spec)) || anyObject;
    // Objects the device does not have are answered inside the acknowledgement, unless it has none of them.
    if (!anyObject)
        return Error(buf, size, id, kServiceReadPropertyMultiple, kClassObject, kCodeUnknownObject);
    ack.SetValid(true);

    // The answer goes in one APDU no larger than the requester accepts: this device does not segment.
    size = Clamp(size);
    // The requester's limit covers the APDU alone, so the network header is added: code 2 allows
    // 206 octets, which makes 208 in buf.
    const uint32_t limit = kAnswerHeader + MaxAPDUOctets(pdu->max_apdu_length_accepted);
    const uint16_t written = ComplexAckPDU(buf, size < limit ? size : static_cast<uint16_t>(limit), id, &ack);
    if (written != 0)
        return written;
    // Only an answer that could be built but does not fit is aborted; one that cannot be built at all is
    // left to the caller's device error.
    std::vector<uint8_t> scratch(0xFFFF);
    // Each result is encoded alone into 65535 octets, where lack of room should not be the cause
    // of a failure. A 0 here therefore counts as a result that cannot be built.
    for (BACnetReadAccessResult& result : ack.listOfReadAccessResults)
        if (result.Encode(scratch.data(), static_cast<uint16_t>(scratch.size())) == 0)
            return 0;
    // Sent by the answering side, so the abort carries the server flag.
    CBACnetAbortPDU abort;
    abort.Set(1, id, kAbortSegmentationNotSupported);
    // Uses the full size and not the limit above, since the abort is short.
    return EncodeAnswer(buf, size, abort);
}

// Writes the present value of one object and answers with a SimpleACK. The checks run from object
// to property to value, and the first to fail picks the error. Nothing in the device changes
// before the last of them has passed.
uint16_t CBACnetAPI::AnswerWriteProperty(uint8_t* buf, uint16_t size, const CBACnetConfirmedRequestPDU* pdu,
                                         const BACnetWritePropertyRequest* request)
{
    if (buf == nullptr || size == 0 || pdu == nullptr || request == nullptr || !pdu->IsValid() ||
        !request->IsValid() || localDevice == nullptr)
        return 0;
    const uint8_t id = pdu->invoke_id;
    auto fail = [&](uint8_t errorClass, uint8_t errorCode)
    { return Error(buf, size, id, kServiceWriteProperty, errorClass, errorCode); };
    BACnetObjectBase* object = localDevice->FindObject(&request->object_identifier);
    if (object == nullptr)
        return fail(kClassObject, kCodeUnknownObject);
    const uint32_t property = request->property_identifier.value;
    // Taken from the object itself and not through ValueOf, because the Set below has to change
    // the value the object holds.
    BACnetAbstractSyntaxType* current =
        property > 0xFFFF ? nullptr : object->GetProperty(static_cast<uint16_t>(property));
    if (current == nullptr)
        return fail(kClassProperty, kCodeUnknownProperty);
    if (request->property_value.GetCount() == 0)
        return fail(kClassProperty, kCodeInvalidDataType);
    // Comes after the lookup, so a property the object lacks is reported as unknown and one it has
    // as write-protected.
    if (property != kPropPresentValue)
        return fail(kClassProperty, kCodeWriteAccessDenied);
    // The new value must have the data type the property already has, judged by the first element:
    // a Real cannot replace an Unsigned.
    if (current->GetDataType(0) != request->property_value.GetDataType(0) ||
        !request->property_value.IsValueValid())
        return fail(kClassProperty, kCodeInvalidDataType);
    if (!current->Set(&request->property_value))
        return fail(kClassProperty, kCodeInvalidDataType);
    return SimpleAckPDU(buf, size, id, kServiceWriteProperty);
}

// ---- answer PDUs ----------------------------------------------------------------------------------------

uint16_t CBACnetAPI::EncodeAnswer(uint8_t* buf, uint16_t size, CBACnetPDUBase& pdu)
{
    if (buf == nullptr || size == 0)
        return 0;
    size = Clamp(size);
    const uint16_t headerLength = BuildNPDU(buf, size, 0, nullptr, 0, false, false);
    // At least one octet must be left for the APDU before its address and room are worked out.
    if (headerLength == 0 || headerLength >= size)
        return 0;
    const uint16_t apduLength = pdu.Encode(buf + headerLength, static_cast<uint16_t>(size - headerLength));
    return apduLength == 0 ? 0 : static_cast<uint16_t>(headerLength + apduLength);
}

uint16_t CBACnetAPI::SimpleAckPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t serviceAckChoice)
{
    CBACnetSimpleAckPDU pdu;
    pdu.original_invoke_id = invokeId;
    pdu.service_ack_choice = serviceAckChoice;
    return EncodeAnswer(buf, size, pdu);
}

uint16_t CBACnetAPI::ComplexAckPDU(uint8_t* buf, uint16_t size, uint8_t invokeId,
                                   BACnetReadPropertyConditionalAck* ack)
{
    if (ack == nullptr || ack->GetResultCount() == 0)
        return 0;
    CBACnetComplexAckPDU pdu;
    pdu.original_invoke_id = invokeId;
    pdu.service_ack_choice = kServiceReadPropertyMultiple;
    // The PDU would otherwise delete ack, which AnswerReadPropertyMultiple holds as a local and
    // reads again when the answer does not fit. Do not add a return between here and the reset
    // below.
    pdu.service_ack = ack;
    const uint16_t written = EncodeAnswer(buf, size, pdu);
    pdu.service_ack = nullptr; // lent: the caller keeps it
    return written;
}

uint16_t CBACnetAPI::ReadPropertyAckPDU(uint8_t* buf, uint16_t size, uint8_t invokeId,
                                        const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                                        uint32_t propertyIdentifier, const BACnetAbstractSyntaxType* value,
                                        const uint32_t* arrayIndex)
{
    if (objectIdentifier == nullptr || value == nullptr || value->GetCount() == 0)
        return 0;
    CBACnetComplexAckPDU pdu;
    pdu.original_invoke_id = invokeId;
    pdu.service_ack_choice = kServiceReadProperty;
    // Handed to the PDU at once, so the early return below does not leak it.
    auto* ack = new BACnetReadPropertyAck();
    pdu.service_ack = ack; // owned by the PDU
    ack->propertyIdentifier.Set(propertyIdentifier);
    if (!ack->objectIdentifier.Set(objectIdentifier->objectType, objectIdentifier->instance))
        return 0;
    // The pointer is tested and not the number, so an index of 0 is written into the answer too.
    if (arrayIndex != nullptr)
        ack->propertyArrayIndex.Set(*arrayIndex);
    ack->propertyValue.Set(value);
    ack->SetValid(true);
    return EncodeAnswer(buf, size, pdu);
}

// Takes over error, which must come from new and must not be used by the caller after this call,
// whether or not the encoding succeeds.
uint16_t CBACnetAPI::ErrorPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t errorChoice,
                              BACnetError* error)
{
    CBACnetErrorPDU pdu;
    pdu.original_invoke_id = invokeId;
    pdu.error_choice = errorChoice;
    pdu.error = error; // owned by the PDU
    return EncodeAnswer(buf, size, pdu);
}

uint16_t CBACnetAPI::RejectPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t reason)
{
    CBACnetRejectPDU pdu;
    pdu.original_invoke_id = invokeId;
    pdu.reject_reason = reason;
    return EncodeAnswer(buf, size, pdu);
}

uint16_t CBACnetAPI::AbortPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t reason)
{
    CBACnetAbortPDU pdu;
    pdu.original_invoke_id = invokeId;
    pdu.abort_reason = reason;
    return EncodeAnswer(buf, size, pdu);
}

} // namespace HCWBACnetAPI
