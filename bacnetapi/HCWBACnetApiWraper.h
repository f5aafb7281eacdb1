// Flat entry point of the stack: requests and the local device responder through plain numbers.
#pragma once

#include <cstdint>

#include "bacnetapi/CBACnetAPI.h"

namespace HCWBACnetAPI
{

// Identity the wrapper gives its local device.
struct HCWBACnetApiWraperIdentity
{
    static constexpr uint32_t kDeviceInstance = 102;
    static constexpr const char* kObjectName = "HCW BACnet API Device";
    static constexpr uint16_t kNetworkNumber = 2;
    static constexpr const char* kModelName = "HCW BACnet API";
    static constexpr const char* kFirmwareRevision = "1.01";
    static constexpr const char* kApplicationSoftwareVersion = "1.01";
    static constexpr const char* kVendorName = "Halvorn Control Works";
};

class HCWBACnetApiWraper
{
  public:
    HCWBACnetApiWraper();
    ~HCWBACnetApiWraper();
    HCWBACnetApiWraper(const HCWBACnetApiWraper&) = delete;
    HCWBACnetApiWraper& operator=(const HCWBACnetApiWraper&) = delete;

    // Stores value (ownership taken) in the local device under the identifier.
    bool SetLocalProperty(uint16_t propertyIdentifier, BACnetAbstractSyntaxType* value);
    // Decodes a received message as the last message; invokeId receives its invoke id (255 for none).
    bool Decode(const uint8_t* npdu, uint16_t length, uint8_t* invokeId);
    // The answer of the local device to the last message; 0 when it is not valid or needs no answer.
    uint16_t HandleRequest(uint8_t* buf, uint16_t size);

    uint16_t ReadProperty(uint8_t* buf, uint16_t size, uint16_t network, const uint8_t* stationAddress,
                          uint8_t stationAddressLength, uint32_t objectType, uint32_t instance,
                          uint16_t propertyIdentifier, bool hasArrayIndex, uint16_t arrayIndex,
                          uint8_t* invokeId);
    uint16_t ReadPropertyMultiple(uint8_t* buf, uint16_t size, uint16_t network,
                                  const uint8_t* stationAddress, uint8_t stationAddressLength,
                                  uint32_t objectType, uint32_t instance, uint16_t propertyIdentifier);
    uint16_t WhoIs(uint8_t* buf, uint16_t size, uint32_t lowLimit, uint32_t highLimit, uint16_t network);
    uint16_t WriteProperty(uint8_t* buf, uint16_t size, uint16_t network, const uint8_t* stationAddress,
                           uint8_t stationAddressLength, uint32_t objectType, uint32_t instance,
                           uint16_t propertyIdentifier, const BACnetAbstractSyntaxType* value,
                           uint32_t priority);
    // The invoke id of the request built last: the API's counter minus one (-1 while it is 0).
    int GetLastInvokeID() const { return static_cast<int>(api.GetInvokeID()) - 1; }
    // The octets as an XML document, decoded apart from the last message.
    int ToXML(const uint8_t* npdu, uint16_t length, char* buf, int size);

  private:
    CBACnetAPI api;
    CBACnetAPIResponce lastMessage;
    BACnetObjectDevice* localDevice = nullptr;
};

} // namespace HCWBACnetAPI
