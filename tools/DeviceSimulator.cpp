// A simulated BACnet/IP device answering through the stack's local device responder.
#include "tools/DeviceSimulator.h"

#include <cstdio>
#include <cstring>

#include "bacnetapi/BACnetVirtualLinkLayer.h"

using namespace HCWBACnetAPI;

namespace
{

constexpr uint8_t kRejectUnrecognizedService = 9;
constexpr uint8_t kAbortSegmentationNotSupported = 4;
constexpr uint16_t kNPDUAnswerHeader = 2; // 01 00
constexpr size_t kBVLCHeader = 4;

// Properties of the simulated objects.
enum : uint16_t
{
    kPropEventState = 36,
    kPropOutOfService = 81,
    kPropPolarity = 84,
    kPropPriorityArray = 87,
    kPropRelinquishDefault = 104,
    kPropStatusFlags = 111,
    kPropUnits = 117,
};
constexpr uint32_t kUnitsDegreesCelsius = 62;
constexpr uint32_t kUnitsPercent = 98;

BACnetPrimitiveCharSTRING* Text(const std::string& text)
{
    return new BACnetPrimitiveCharSTRING(text.c_str(), static_cast<uint16_t>(text.size()));
}

// Identifier, name, type, status flags (all clear), event state normal, not out of service.
BACnetObjectBase* NewObject(uint32_t type, uint32_t instance, const char* prefix)
{
    auto* object = new BACnetObjectBase();
    object->SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(type, instance));
    object->SetProperty(kPropObjectName, Text(std::string(prefix) + std::to_string(instance)));
    object->SetProperty(kPropObjectType, new BACnetPrimitiveENUM(type));
    object->SetProperty(kPropDescription, Text(std::string("Simulated ") + prefix + std::to_string(instance)));
    const int32_t flags[4] = {0, 0, 0, 0};
    object->SetProperty(kPropStatusFlags, new BACnetPrimitiveBitSTRING(flags, 4));
    object->SetProperty(kPropEventState, new BACnetPrimitiveENUM(0));
    object->SetProperty(kPropOutOfService, new BACnetPrimitiveBOOL(0));
    return object;
}

// Sixteen empty priority slots.
BACnetAbstractSyntaxType* NewPriorityArray()
{
    auto* slots = new BACnetAbstractSyntaxType();
    for (int i = 0; i < 16; ++i)
    {
        auto* empty = new BACnetPrimitiveNULL();
        empty->SetValid(true);
        slots->Insert(empty, kAppTagNull);
    }
    return slots;
}

} // namespace

DeviceSimulator::DeviceSimulator(const Options& newOptions) : options(newOptions)
{
    BACnetObjectDevice* device = api.GetLocalDevice();
    device->SetIdentity(options.instance, options.name.c_str(), 0);
    device->SetVendor(options.vendor, "Halvorn Control Works");
    device->SetVersions("bacnet-sim", "1.0", "1.0");
    device->SetProperty(kPropLocation, Text("Test bench"));
    device->SetProperty(kPropDescription, Text("Simulated BACnet/IP device"));
    AddObjects();
}

void DeviceSimulator::AddObjects()
{
    BACnetObjectDevice* device = api.GetLocalDevice();
    for (int i = 1; i <= options.analogInputs; ++i)
    {
        BACnetObjectBase* object = NewObject(0, static_cast<uint32_t>(i), "AI-");
        object->SetProperty(kPropPresentValue, new BACnetPrimitiveREAL(20.0f + static_cast<float>(i) / 2));
        object->SetProperty(kPropUnits, new BACnetPrimitiveENUM(kUnitsDegreesCelsius));
        device->AddObject(object, 0);
    }
    for (int i = 1; i <= options.analogOutputs; ++i)
    {
        BACnetObjectBase* object = NewObject(1, static_cast<uint32_t>(i), "AO-");
        object->SetProperty(kPropPresentValue, new BACnetPrimitiveREAL(0.0f));
        object->SetProperty(kPropUnits, new BACnetPrimitiveENUM(kUnitsPercent));
        object->SetProperty(kPropPriorityArray, NewPriorityArray());
        object->SetProperty(kPropRelinquishDefault, new BACnetPrimitiveREAL(0.0f));
        device->AddObject(object, 0);
    }
    for (int i = 1; i <= options.binaryInputs; ++i)
    {
        BACnetObjectBase* object = NewObject(3, static_cast<uint32_t>(i), "BI-");
        object->SetProperty(kPropPresentValue, new BACnetPrimitiveENUM(static_cast<uint32_t>(i % 2)));
        object->SetProperty(kPropPolarity, new BACnetPrimitiveENUM(0));
        device->AddObject(object, 0);
    }
    for (int i = 1; i <= options.binaryValues; ++i)
    {
        BACnetObjectBase* object = NewObject(5, static_cast<uint32_t>(i), "BV-");
        object->SetProperty(kPropPresentValue, new BACnetPrimitiveENUM(0));
        device->AddObject(object, 0);
    }
}

std::string DeviceSimulator::Describe(CBACnetAPIResponce& message)
{
    char line[160];
    if (CBACnetUnconfirmedRequestPDU* pdu = message.GetPDUUnconfirmedRequest())
    {
        const char* name = pdu->service_choice == 8 ? "who-is" : pdu->service_choice == 0 ? "i-am" : "unconfirmed";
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
    long property = -1, index = -1;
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
    }
    int n = std::snprintf(line, sizeof line, "%s service=%u invoke=%u", name, pdu->service_choice, pdu->invoke_id);
    if (object != nullptr)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " object=%u,%u", object->objectType,
                           object->instance);
    if (property >= 0)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " property=%ld", property);
    if (index >= 0)
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " index=%ld", index);
    return line;
}

uint16_t DeviceSimulator::Answer(CBACnetAPIResponce& message, uint8_t* buf, uint16_t size)
{
    CBACnetConfirmedRequestPDU* confirmed = message.GetPDUConfirmedRequest();
    if (confirmed != nullptr && options.noReadPropertyMultiple &&
        confirmed->service_choice == kServiceReadPropertyMultiple)
        return api.RejectPDU(buf, size, confirmed->invoke_id, kRejectUnrecognizedService);
    const uint16_t n = api.HandleRequest(buf, size, &message);
    if (confirmed != nullptr && options.abortAbove > 0 && n > kNPDUAnswerHeader + options.abortAbove)
    {
        // A device without segmentation gives up on an answer larger than it can send in one piece.
        CBACnetAbortPDU abort;
        abort.Set(1, confirmed->invoke_id, kAbortSegmentationNotSupported);
        const uint16_t header = api.BuildNPDU(buf, size, 0, nullptr, 0, false, false);
        const uint16_t apdu = abort.Encode(buf + header, static_cast<uint16_t>(size - header));
        return apdu == 0 ? 0 : static_cast<uint16_t>(header + apdu);
    }
    return n;
}

std::vector<uint8_t> DeviceSimulator::Handle(const uint8_t* datagram, size_t length, std::string& logLine)
{
    if (datagram == nullptr || length < kBVLCHeader || length > 0xFFFF)
    {
        logLine = "ignored not-bvlc";
        return {};
    }
    BACnetVirtualLinkLayer bvlc;
    const uint16_t skip = bvlc.Decode(datagram, static_cast<uint16_t>(length));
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
    if (options.silent)
        return {};
    std::vector<uint8_t> answer(kBVLCHeader + kDefaultMaxMessage);
    const uint16_t n = Answer(message, answer.data() + kBVLCHeader, kDefaultMaxMessage);
    if (n == 0)
        return {};
    const size_t total = kBVLCHeader + n;
    answer.resize(total);
    answer[0] = kBVLCTypeBACnetIP;
    answer[1] = kOriginalUnicastNPDU;
    answer[2] = static_cast<uint8_t>(total >> 8);
    answer[3] = static_cast<uint8_t>(total & 0xFF);
    return answer;
}
