// A simulated BACnet/IP device answering through the stack's local device responder.
#include "tools/DeviceSimulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "tools/SimulatedObject.h"

using namespace HCWBACnetAPI;

namespace
{

constexpr uint8_t kRejectMissingRequiredParameter = 5;
constexpr uint8_t kRejectUnrecognizedService = 9;
constexpr uint8_t kAbortSegmentationNotSupported = 4;
// Length of the network header in front of an answer. Answer adds it to abortAbove because the
// limit counts the octets after that header.
constexpr uint16_t kNPDUAnswerHeader = 2; // 01 00
// Type, function and a two-octet length; Handle leaves this room in front of the answer and fills
// it last.
constexpr size_t kBVLCHeader = 4;
constexpr uint32_t kDeviceType = 8;

// Object types of the simulated objects.
enum : uint32_t
{
    // These numbers go out in object identifiers and also serve as bit positions in
    // protocol_object_types_supported, so they must be the standard ones.
    kAnalogInput = 0,
    kAnalogOutput = 1,
    kAnalogValue = 2,
    kBinaryInput = 3,
    kBinaryOutput = 4,
    kBinaryValue = 5,
    kMultiStateValue = 19,
    kSchedule = 17,
    kTrendLog = 20,
};

// Properties of the simulated objects.
enum : uint16_t
{
    kPropEffectivePeriod = 32,
    kPropNumberOfStates = 74,
    kPropPolarity = 84,
    kPropPriorityForWriting = 88,
    kPropStateText = 110,
    kPropUnits = 117,
    kPropWeeklySchedule = 123,
    kPropBufferSize = 126,
    kPropLogEnable = 133,
    kPropLogInterval = 134,
    kPropStartTime = 142,
    kPropStopTime = 143,
    kPropStopWhenFull = 144,
    kPropRecordCount = 141,
    kPropTotalRecordCount = 145,
    kPropScheduleDefault = 174,
    kPropLoggingType = 197,
};
constexpr uint32_t kUnitsDegreesCelsius = 62;
constexpr uint32_t kUnitsPercent = 98;
// Covers types 0 to 23, which is enough for the highest type simulated here, the trend log with
// 20.
constexpr int kObjectTypesSupportedBits = 24;
// Object types a current device names: its protocol_object_types_supported has one bit more than 64.
constexpr int kOddObjectTypesSupportedBits = 65;
constexpr int kServiceReadPropertyMultipleBit = 14;

// The odd trend log and its unusual properties.
constexpr uint32_t kOddInstance = 100;
// Needs 32 bits, unlike the property list above: 65613 does not fit into 16.
enum : uint32_t
{
    kPropLogBuffer = 131,
    kPropLogDeviceObjectProperty = 132,
    kPropWithoutName = 4194,
    kPropProprietary = 65613,
};
constexpr uint8_t kClassProperty = 2;
constexpr uint8_t kCodeReadAccessDenied = 27;

using Value = SimulatedObject::Value;

// Returns a new object that the callers hand on to a property or a value. The length is passed as
// 16 bits, so a text may have at most 65535 octets.
BACnetPrimitiveCharSTRING* Text(const std::string& text)
{
    return new BACnetPrimitiveCharSTRING(text.c_str(), static_cast<uint16_t>(text.size()));
}

// A BACnetDateTime: a date (year since 1900, month, day, weekday 1 = Monday) and a time.
BACnetAbstractSyntaxType* DateTime(uint8_t year, uint8_t month, uint8_t day, uint8_t weekday, uint8_t hour,
                                   uint8_t minute)
{
    // The year counts from 1900, so 124 means 2024. Date and time are two elements of one value,
    // in this order; seconds and hundredths are zero.
    auto* value =
        new BACnetAbstractSyntaxType(new BACnetPrimitiveDATE(year, month, day, weekday), kAppTagDate);
    value->Insert(new BACnetPrimitiveTIME(hour, minute, 0, 0), kAppTagTime);
    return value;
}

// Seven BACnetDailySchedules: each day [0] { 07:00 comfort, 18:00 setback }.
BACnetAbstractSyntaxType* WeeklySchedule(float comfort, float setback)
{
    auto* week = new BACnetAbstractSyntaxType();
    for (int day = 0; day < 7; ++day)
    {
        // A day is a flat list of time, value, time, value, in which each value holds from the
        // time before it.
        auto* daily = new BACnetAbstractSyntaxType(new BACnetPrimitiveTIME(7, 0, 0, 0), kAppTagTime);
        daily->Insert(new BACnetPrimitiveREAL(comfort), kAppTagReal);
        daily->Insert(new BACnetPrimitiveTIME(18, 0, 0, 0), kAppTagTime);
        daily->Insert(new BACnetPrimitiveREAL(setback), kAppTagReal);
        // Context tag 0 encloses the list of one day. Without it the seven days would run together
        // and a reader could not tell where one ends.
        daily->SetTag(1, 0);
        daily->SetValid(true);
        week->Insert(daily, kAppTagAbstractSyntax);
    }
    return week;
}

// A BACnetDeviceObjectPropertyReference: [0] object, [1] property, [3] device, each context-tagged.
BACnetAbstractSyntaxType* DevicePropertyReference(uint32_t device)
{
    auto* object = new BACnetPrimitiveObjectIdentifier(kAnalogInput, 1);
    object->SetTag(1, 0);
    auto* property = new BACnetPrimitiveENUM(85);
    property->SetTag(1, 1);
    auto* owner = new BACnetPrimitiveObjectIdentifier(kObjectTypeDevice, device);
    // The tags jump from 1 to 3 because 2 belongs to the optional array index, which is left out
    // here.
    owner->SetTag(1, 3);
    auto* value = new BACnetAbstractSyntaxType(object, kAppTagObjectIdentifier);
    value->Insert(property, kAppTagEnumerated);
    value->Insert(owner, kAppTagObjectIdentifier);
    return value;
}

// One result of the odd trend log: a value, or the error of a property that refuses reading.
void AddOddResult(BACnetReadAccessResult& result, uint32_t property, BACnetAbstractSyntaxType* value)
{
    BACnetReadAccessResultStack entry;
    entry.propertyIdentifier.Set(property);
    if (value == nullptr)
    {
        entry.readResultChoice = BACnetReadAccessResultStack::kErrorChoice;
        entry.propertyAccessError.Set(kClassProperty, kCodeReadAccessDenied);
    }
    else
    {
        entry.propertyValue.Set(value);
        entry.propertyValue.SetValid(true);
        delete value;
    }
    // The count is kept beside the list by hand and has to grow with it.
    result.listOfResults.push_back(entry);
    ++result.count;
}

// The unusual value of the odd trend log's property; null for log_buffer, which refuses reading.
BACnetAbstractSyntaxType* OddValue(uint32_t property, uint32_t device)
{
    switch (property)
    {
    case kPropLogDeviceObjectProperty:
        return DevicePropertyReference(device);
    case kPropWithoutName:
        return new BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(7), kAppTagUnsigned);
    case kPropProprietary:
        return new BACnetAbstractSyntaxType(new BACnetPrimitiveREAL(100.0f), kAppTagReal);
    default:
        return nullptr;
    }
}

bool IsOddProperty(uint32_t property)
{
    return property == kPropLogBuffer || property == kPropLogDeviceObjectProperty ||
           property == kPropWithoutName || property == kPropProprietary;
}

} // namespace

// Fills the local device in a fixed order: identity first, then the objects, then the bit string
// of object types, which is built from objectTypes and would miss any type added after it. The
// lists of services and types are changed here so that the device claims what it does.
DeviceSimulator::DeviceSimulator(const Options& newOptions) : options(newOptions)
{
    BACnetObjectDevice* device = api.GetLocalDevice();
    device->SetIdentity(options.instance, options.name.c_str(), 0);
    device->SetVendor(options.vendor, "Halvorn Control Works");
    device->SetVersions("bacnet-sim", "1.0", "1.0");
    device->SetProperty(kPropLocation, Text("Test bench"));
    device->SetProperty(kPropDescription, Text("Simulated BACnet/IP device"));
    // The device object does not pass through Add, so its type is entered by hand.
    objectTypes.push_back(kObjectTypeDevice);
    AddObjects();
    AddMoreTypes();
    if (options.oddValues)
    {
        auto* odd = new SimulatedObject(kTrendLog, kOddInstance, "ODD-", Value::None, false, 0);
        Add(odd, kTrendLog);
    }
    // The object types supported are the ones the device holds.
    const int typeBits = options.oddValues ? kOddObjectTypesSupportedBits : kObjectTypesSupportedBits;
    // Sized for the longer of the two lists; typeBits decides how many are sent. With a device and
    // analog inputs only, bits 8 and 0 are set. A type at or above typeBits is skipped, which
    // keeps the index inside the array.
    int32_t bits[kOddObjectTypesSupportedBits] = {};
    for (uint32_t type : objectTypes)
        if (type < static_cast<uint32_t>(typeBits))
            bits[type] = 1;
    device->SetProperty(kPropProtocolObjectTypesSupported,
                        new BACnetPrimitiveBitSTRING(bits, static_cast<uint16_t>(typeBits)));
    // A device without ReadPropertyMultiple does not list it among its services.
    if (options.noReadPropertyMultiple)
    {
        if (const BACnetPrimitiveBitSTRING* services =
                device->GetPrimitiveBitSTRING(kPropProtocolServicesSupported))
        {
            // The device gives out its bit string as const, so a copy is changed and set in its
            // place. The length check keeps the write inside the bits in use; a shorter string has
            // no such bit to clear.
            auto* cleared = new BACnetPrimitiveBitSTRING(*services);
            if (cleared->count > kServiceReadPropertyMultipleBit)
                cleared->bits[kServiceReadPropertyMultipleBit] = 0;
            device->SetProperty(kPropProtocolServicesSupported, cleared);
        }
    }
}

// Hands the object to the local device and notes its type once, however many objects share it.
// Objects added past this method would be missing from the supported types.
void DeviceSimulator::Add(BACnetObjectBase* object, uint32_t type)
{
    api.GetLocalDevice()->AddObject(object, 0);
    if (std::find(objectTypes.begin(), objectTypes.end(), type) == objectTypes.end())
        objectTypes.push_back(type);
}

void DeviceSimulator::AddObjects()
{
    // Analog and binary objects: inputs follow their process, outputs and values are commanded.
    struct Kind
    {
        int count;
        uint32_t type;
        const char* prefix;
        Value value;
        bool commandable;
    };
    // One row per object type: adding a type of this sort needs a new row and a count in the
    // options. A count of zero or less adds nothing.
    const Kind kinds[] = {
        {options.analogInputs, kAnalogInput, "AI-", Value::Real, false},
        {options.analogOutputs, kAnalogOutput, "AO-", Value::Real, true},
        {options.analogValues, kAnalogValue, "AV-", Value::Real, true},
        {options.binaryInputs, kBinaryInput, "BI-", Value::Binary, false},
        {options.binaryOutputs, kBinaryOutput, "BO-", Value::Binary, true},
        {options.binaryValues, kBinaryValue, "BV-", Value::Binary, true},
    };
    for (const Kind& kind : kinds)
    {
        for (int i = 1; i <= kind.count; ++i)
        {
            // Inputs start with differing values so that they can be told apart: AI-1 has 20.5 and
            // AI-2 has 21.0, while binary inputs with odd numbers start at 1 and even ones at 0.
            // The commanded objects start at 0.
            double initial = 0;
            if (kind.type == kAnalogInput)
                initial = 20.0 + i / 2.0;
            else if (kind.type == kBinaryInput)
                initial = i % 2;
            auto* object = new SimulatedObject(kind.type, static_cast<uint32_t>(i), kind.prefix, kind.value,
                                               kind.commandable, initial);
            if (kind.value == Value::Real)
                object->SetProperty(kPropUnits,
                                    new BACnetPrimitiveENUM(kind.type == kAnalogInput ? kUnitsDegreesCelsius
                                                                                      : kUnitsPercent));
            // Polarity belongs to the physical inputs and outputs; a binary value has none.
            if (kind.type == kBinaryInput || kind.type == kBinaryOutput)
                object->SetProperty(kPropPolarity, new BACnetPrimitiveENUM(0));
            Add(object, kind.type);
        }
    }
}

void DeviceSimulator::AddMoreTypes()
{
    for (int i = 1; i <= options.moreTypes; ++i)
    {
        const auto instance = static_cast<uint32_t>(i);
        // A commanded multi-state value of three states; its state texts are an array.
        auto* states = new SimulatedObject(kMultiStateValue, instance, "MSV-", Value::MultiState, true, 1);
        // Must match the number of state texts inserted below, three here.
        states->SetProperty(kPropNumberOfStates, new BACnetPrimitiveUINT(3));
        auto* texts = new BACnetAbstractSyntaxType(Text("Off"), kAppTagCharacterString);
        texts->Insert(Text("Low"), kAppTagCharacterString);
        texts->Insert(Text("High"), kAppTagCharacterString);
        states->SetProperty(kPropStateText, texts);
        Add(states, kMultiStateValue);

        // A trend log logging every minute over 2024-01-01 .. 2034-12-31; its buffer is read with ReadRange,
        // which this device does not offer, so it holds no log buffer.
        auto* log = new SimulatedObject(kTrendLog, instance, "TL-", Value::None, false, 0);
        log->SetProperty(kPropLogEnable, new BACnetPrimitiveBOOL(1));
        log->SetProperty(kPropStartTime, DateTime(124, 1, 1, 1, 0, 0));
        log->SetProperty(kPropStopTime, DateTime(134, 12, 31, 7, 23, 59));
        // 6000 hundredths are 60 seconds, the minute named above.
        log->SetProperty(kPropLogInterval, new BACnetPrimitiveUINT(6000)); // hundredths of a second
        log->SetProperty(kPropStopWhenFull, new BACnetPrimitiveBOOL(0));
        log->SetProperty(kPropBufferSize, new BACnetPrimitiveUINT(1000));
        log->SetProperty(kPropRecordCount, new BACnetPrimitiveUINT(0));
        log->SetProperty(kPropTotalRecordCount, new BACnetPrimitiveUINT(0));
        log->SetProperty(kPropLoggingType, new BACnetPrimitiveENUM(0)); // polled
        Add(log, kTrendLog);

        // A schedule of a REAL: comfort by day, setback by night, every day of the week.
        auto* schedule = new SimulatedObject(kSchedule, instance, "SCH-", Value::Real, false, 16.0);
        // The effective period is a pair of dates, start before end, held as two elements of one
        // value.
        auto* period = new BACnetAbstractSyntaxType(new BACnetPrimitiveDATE(124, 1, 1, 1), kAppTagDate);
        period->Insert(new BACnetPrimitiveDATE(134, 12, 31, 7), kAppTagDate);
        schedule->SetProperty(kPropEffectivePeriod, period);
        schedule->SetProperty(kPropWeeklySchedule, WeeklySchedule(21.0f, 16.0f));
        schedule->SetProperty(kPropScheduleDefault, new BACnetPrimitiveREAL(16.0f));
        schedule->SetProperty(kPropPriorityForWriting, new BACnetPrimitiveUINT(16));
        Add(schedule, kSchedule);
    }
}

// Builds the log line for a decoded message. The kind of request is found by the type of its
// decoded body, so a service without one of the three known bodies is logged as plain confirmed.
// Fields that a request lacks are left out of the line.
std::string DeviceSimulator::Describe(CBACnetAPIResponce& message)
{
    char line[256];
    if (CBACnetUnconfirmedRequestPDU* pdu = message.GetPDUUnconfirmedRequest())
    {
        const char* name = pdu->service_choice == 8   ? "who-is"
                           : pdu->service_choice == 0 ? "i-am"
                                                      : "unconfirmed";
        std::snprintf(line, sizeof line, "%s service=%u", name, pdu->service_choice);
        return line;
    }
    CBACnetConfirmedRequestPDU* pdu = message.GetPDUConfirmedRequest();
    if (pdu == nullptr)
    {
        std::snprintf(line, sizeof line, "pdu-type=%u", message.GetPDUType());
        return line;
    }
    const char* name = "confirmed";
    const BACnetPrimitiveObjectIdentifier* object = nullptr;
    // -1 marks a field as absent; a property, index or priority of 0 is still printed.
    long property = -1, index = -1, priority = -1;
    char value[96] = "";
    if (auto* rp = dynamic_cast<BACnetReadPropertyRequest*>(pdu->service_request))
    {
        name = "read-property";
        object = &rp->objectIdentifier;
        property = rp->propertyIdentifier.value;
        index = rp->propertyArrayIndex.IsValid() ? static_cast<long>(rp->propertyArrayIndex.value) : -1;
    }
    else if (auto* rpm = dynamic_cast<BACnetReadPropertyMultipleRequest*>(pdu->service_request))
    {
        name = "read-property-multiple";
        // A request for several objects is described by its first object and that object's first
        // property; an empty list leaves both out.
        if (!rpm->listOfReadAccessSpecs.empty())
        {
            object = &rpm->listOfReadAccessSpecs[0].objectIdentifier;
            if (!rpm->listOfReadAccessSpecs[0].listOfPropertyReferences.empty())
                property = rpm->listOfReadAccessSpecs[0].listOfPropertyReferences[0].propertyIdentifier.value;
        }
    }
    else if (auto* wp = dynamic_cast<BACnetWritePropertyRequest*>(pdu->service_request))
    {
        name = "write-property";
        object = &wp->object_identifier;
        property = wp->property_identifier.value;
        index = wp->property_array_index.IsValid() ? static_cast<long>(wp->property_array_index.value) : -1;
        priority = wp->priority.IsValid() ? static_cast<long>(wp->priority.value) : -1;
        // The value as written, on the request's one line, so that the log alone shows what arrived.
        if (wp->property_value.IsValid() && wp->property_value.ToString(value, sizeof value) < 0)
            std::snprintf(value + sizeof value - 4, 4, "...");
        // Control characters, line breaks among them, would split the entry, so each is replaced
        // by a question mark.
        for (char* c = value; *c != '\0'; ++c)
            if (static_cast<unsigned char>(*c) < 0x20)
                *c = '?';
    }
    // n collects the length so far and is the offset of the next part. Because snprintf returns
    // the length it wanted to write, this holds only while the line fits its 256 octets; the
    // value, the longest part, is limited to 95 and comes last. A new field has to fit as well.
    int n = std::snprintf(line, sizeof line, "%s service=%u invoke=%u", name, pdu->service_choice,
                          pdu->invoke_id);
    if (object != nullptr)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " object=%u,%u",
                           object->objectType, object->instance);
    if (property >= 0)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " property=%ld", property);
    if (index >= 0)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " index=%ld", index);
    if (priority >= 0)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " priority=%ld", priority);
    if (value[0] != '\0')
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " value=%s", value);
    return line;
}

// Answers reads of the odd trend log that the stack would not answer in this way. Returning 0
// means not handled here, and Answer then passes the request to the stack.
uint16_t DeviceSimulator::AnswerOddRead(CBACnetConfirmedRequestPDU& pdu, uint8_t* buf, uint16_t size)
{
    if (!options.oddValues)
        return 0;
    const uint32_t device = options.instance;
    if (auto* rp = dynamic_cast<BACnetReadPropertyRequest*>(pdu.service_request))
    {
        const uint32_t property = rp->propertyIdentifier.value;
        // Ordinary properties of the object, and reads with an array index, are left to the stack.
        if (rp->objectIdentifier.objectType != kTrendLog || rp->objectIdentifier.instance != kOddInstance ||
            !IsOddProperty(property) || rp->propertyArrayIndex.IsValid())
            return 0;
        BACnetAbstractSyntaxType* value = OddValue(property, device);
        // Null can only mean log_buffer here, since IsOddProperty has let the property through.
        if (value == nullptr)
            return api.ErrorPDU(buf, size, pdu.invoke_id, kServiceReadProperty,
                                new BACnetError(kClassProperty, kCodeReadAccessDenied));
        const uint16_t n =
            api.ReadPropertyAckPDU(buf, size, pdu.invoke_id, &rp->objectIdentifier, property, value);
        delete value;
        return n;
    }
    // A multiple read is taken over only if it asks one object for one of the group properties
    // all, required or optional. These three get the same list; other combinations go to the
    // stack.
    auto* rpm = dynamic_cast<BACnetReadPropertyMultipleRequest*>(pdu.service_request);
    if (rpm == nullptr || rpm->listOfReadAccessSpecs.size() != 1)
        return 0;
    BACnetReadAccessSpecification& spec = rpm->listOfReadAccessSpecs[0];
    if (spec.objectIdentifier.objectType != kTrendLog || spec.objectIdentifier.instance != kOddInstance ||
        spec.listOfPropertyReferences.size() != 1)
        return 0;
    const uint32_t asked = spec.listOfPropertyReferences[0].propertyIdentifier.value;
    if (asked != kPropAll && asked != kPropRequired && asked != kPropOptional)
        return 0;
    BACnetReadAccessResult result;
    result.objectIdentifier.Set(kTrendLog, kOddInstance);
    AddOddResult(result, kPropObjectIdentifier,
                 new BACnetAbstractSyntaxType(new BACnetPrimitiveObjectIdentifier(kTrendLog, kOddInstance),
                                              kAppTagObjectIdentifier));
    // Repeats the prefix and instance given to the object in the constructor, so the three have to
    // be changed together.
    AddOddResult(result, kPropObjectName,
                 new BACnetAbstractSyntaxType(Text("ODD-100"), kAppTagCharacterString));
    AddOddResult(result, kPropObjectType,
                 new BACnetAbstractSyntaxType(new BACnetPrimitiveENUM(kTrendLog), kAppTagEnumerated));
    // In a multiple read the refusal of log_buffer is one entry among the results: the reader gets
    // an acknowledgement with six values and one error, not a failed request.
    for (const uint32_t property :
         {kPropLogDeviceObjectProperty, kPropLogBuffer, kPropWithoutName, kPropProprietary})
        AddOddResult(result, property, OddValue(property, device));
    result.SetValid(true);
    BACnetReadPropertyConditionalAck ack;
    ack.listOfReadAccessResults.push_back(result);
    // Like the count of the results, this one must agree with the list, which holds a single
    // object.
    ack.count = 1;
    ack.SetValid(true);
    return api.ComplexAckPDU(buf, size, pdu.invoke_id, &ack);
}

// Answers a WriteProperty to a simulated object and returns 0 for anything else, which leaves the
// request to the stack.
uint16_t DeviceSimulator::AnswerWrite(CBACnetConfirmedRequestPDU& pdu, uint8_t* buf, uint16_t size)
{
    const auto* request = dynamic_cast<const BACnetWritePropertyRequest*>(pdu.service_request);
    if (pdu.service_choice != kServiceWriteProperty || request == nullptr || !request->IsValid())
        return 0;
    // A request without the value to write misses a required parameter: a device rejects it.
    if (!request->property_value.IsValid())
        return api.RejectPDU(buf, size, pdu.invoke_id, kRejectMissingRequiredParameter);
    // The cast gives null both for an unknown object and for one that is no SimulatedObject, such
    // as the device itself; the stack answers those writes.
    auto* object =
        dynamic_cast<SimulatedObject*>(api.GetLocalDevice()->FindObject(&request->object_identifier));
    if (object == nullptr)
        return 0;
    // The object decides on the write. Its verdict becomes a simple acknowledgement or an error
    // with the class and code it chose.
    const SimulatedObject::WriteResult result = object->Write(*request);
    if (result.accepted)
        return api.SimpleAckPDU(buf, size, pdu.invoke_id, kServiceWriteProperty);
    return api.ErrorPDU(buf, size, pdu.invoke_id, kServiceWriteProperty,
                        new BACnetError(result.errorClass, result.errorCode));
}

// Tries the sources of an answer in turn: the rejection of an unsupported service, a write, the
// odd trend log, and last the stack. A 0 passes the request on, and a final 0 means that nothing
// is sent. The size limit comes after these, so it also applies to acknowledged writes and odd
// reads.
uint16_t DeviceSimulator::Answer(CBACnetAPIResponce& message, uint8_t* buf, uint16_t size)
{
    CBACnetConfirmedRequestPDU* confirmed = message.GetPDUConfirmedRequest();
    if (confirmed != nullptr && options.noReadPropertyMultiple &&
        confirmed->service_choice == kServiceReadPropertyMultiple)
        return api.RejectPDU(buf, size, confirmed->invoke_id, kRejectUnrecognizedService);
    uint16_t n = confirmed != nullptr ? AnswerWrite(*confirmed, buf, size) : 0;
    if (n == 0 && confirmed != nullptr)
        n = AnswerOddRead(*confirmed, buf, size);
    if (n == 0)
        n = api.HandleRequest(buf, size, &message);
    // With abortAbove at 480, an answer of 482 octets still goes out and one of 483 is replaced.
    // Unconfirmed requests are exempt, as an abort needs the invoke ID of a request.
    if (confirmed != nullptr && options.abortAbove > 0 && n > kNPDUAnswerHeader + options.abortAbove)
    {
        // A device without segmentation gives up on an answer larger than it can send in one piece.
        CBACnetAbortPDU abort;
        abort.Set(1, confirmed->invoke_id, kAbortSegmentationNotSupported);
        // Starts again at the front of buf, so the abort overwrites the answer that was too long.
        const uint16_t header = api.BuildNPDU(buf, size, 0, nullptr, 0, false, false);
        const uint16_t apdu = abort.Encode(buf + header, static_cast<uint16_t>(size - header));
        return apdu == 0 ? 0 : static_cast<uint16_t>(header + apdu);
    }
    return n;
}

// Takes one UDP datagram and returns the one to send back, or an empty vector for no reply. Every
// path sets logLine, so requests left unanswered can be seen in the log too.
std::vector<uint8_t> DeviceSimulator::Handle(const uint8_t* datagram, size_t length, std::string& logLine)
{
    // The upper limit matters because the length is narrowed to 16 bits below; 65540 would
    // otherwise turn into 4.
    if (datagram == nullptr || length < kBVLCHeader || length > 0xFFFF)
    {
        logLine = "ignored not-bvlc";
        return {};
    }
    BACnetVirtualLinkLayer bvlc;
    const uint16_t skip = bvlc.Decode(datagram, static_cast<uint16_t>(length));
    // Only plain unicast and broadcast frames carry a request here; other functions of the link
    // layer are logged and dropped.
    if (skip == 0 || bvlc.bvlcType != kBVLCTypeBACnetIP ||
        (bvlc.bvlcFunction != kOriginalUnicastNPDU && bvlc.bvlcFunction != kOriginalBroadcastNPDU))
    {
        logLine = "ignored bvlc";
        return {};
    }
    CBACnetAPIResponce message;
    const uint16_t npduLength = static_cast<uint16_t>(length - skip);
    if (message.Decode(datagram + skip, npduLength) == 0 || !message.IsValid())
    {
        logLine = "undecodable";
        return {};
    }
    logLine = Describe(message);
    // Checked after Describe, so a silent device still logs what it received.
    if (options.silent)
        return {};
    // Concerns only ReadProperty requests for a device object with another instance; reads of
    // other object types are answered as usual.
    if (options.ignoreOtherDevices)
        if (CBACnetConfirmedRequestPDU* pdu = message.GetPDUConfirmedRequest())
            if (auto* rp = dynamic_cast<BACnetReadPropertyRequest*>(pdu->service_request))
                if (rp->objectIdentifier.objectType == kDeviceType &&
                    rp->objectIdentifier.instance != options.instance)
                    return {};
    // The answer is encoded behind four free octets, because its length is needed for the link
    // header and is known only afterwards.
    std::vector<uint8_t> answer(kBVLCHeader + kDefaultMaxMessage);
    const uint16_t n = Answer(message, answer.data() + kBVLCHeader, kDefaultMaxMessage);
    if (n == 0)
        return {};
    const size_t total = kBVLCHeader + n;
    answer.resize(total);
    answer[0] = kBVLCTypeBACnetIP;
    // The reply is marked as unicast even if the request came as a broadcast.
    answer[1] = kOriginalUnicastNPDU;
    // The length counts the header itself and goes out high octet first: an answer of 300 gives
    // 304, sent as 01 30.
    answer[2] = static_cast<uint8_t>(total >> 8);
    answer[3] = static_cast<uint8_t>(total & 0xFF);
    return answer;
}
