// The request builder: whole Who-Is, I-Am, ReadProperty, ReadPropertyMultiple and WriteProperty messages with
// invoke ids, and the responder through which the program's own device object answers requests.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetObjectDevice.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultiple.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "bacnetapi/BACnetWriteProperty.h"
#include "bacnetapi/CBACnetAPIResponce.h"

namespace HCWBACnetAPI
{

// Service choices the builders send and the responder answers.
enum CBACnetAPIService : uint8_t
{
    kServiceIAm = 0,
    kServiceWhoIs = 8,
    kServiceReadProperty = 12,
    kServiceReadPropertyMultiple = 14,
    kServiceWriteProperty = 15,
};

// The largest message, network header and APDU, that a builder writes unless told otherwise.
constexpr uint16_t kDefaultMaxMessage = 1497;

class CBACnetAPI
{
  public:
    CBACnetAPI();
    ~CBACnetAPI();
    CBACnetAPI(const CBACnetAPI&) = delete;
    CBACnetAPI& operator=(const CBACnetAPI&) = delete;

    // Invoke id 0, maximum message 1497, message part cleared, the local device's defaults reloaded.
    void Reset();
    void SetInvokeID(uint8_t id) { invokeID = id; }
    // The invoke id the next confirmed request will carry.
    uint8_t GetInvokeID() const { return invokeID; }
    void SetMaxAPDU(uint16_t size) { maxAPDU = size; }
    uint16_t GetMaxAPDU() const { return maxAPDU; }
    // The maximum-APDU code (0..7) confirmed requests claim to accept: what one
    // frame of the link they go out on can carry. 5 (1476 octets) by default.
    void SetMaxAPDUAccepted(uint8_t code) { maxAPDUAccepted = code & 0x07; }
    uint8_t GetMaxAPDUAccepted() const { return maxAPDUAccepted; }
    // Adopts device when it is not null and has every required property; otherwise false, and the device
    // stays with the caller while the API keeps the one it had.
    bool SetLocalDevice(BACnetObjectDevice* device);
    BACnetObjectDevice* GetLocalDevice() { return localDevice; }

    // Two class-level constants kept for callers of the library.
    static int GetAPIVersion() { return 1; }
    static int GetAPIRevision() { return 15; }

    // ---- builders: octets written, 0 on failure --------------------------------------------------------
    uint16_t WhoIs(uint8_t* buf, uint16_t size, uint32_t lowLimit, uint32_t highLimit, uint16_t network);
    // The same Who-Is for one station of a remote network: the network header names the
    // network and the station (DNET and DADR) instead of a broadcast there.
    uint16_t WhoIs(uint8_t* buf, uint16_t size, uint32_t lowLimit, uint32_t highLimit, uint16_t network,
                   const uint8_t* stationAddress, uint8_t stationAddressLength);
    uint16_t IAm(uint8_t* buf, uint16_t size, const BACnetPrimitiveObjectIdentifier* deviceIdentifier,
                 uint16_t vendorId, uint16_t maxAPDULengthAccepted, bool segmented);
    uint16_t ReadProperty(uint8_t* buf, uint16_t size, uint16_t network, const uint8_t* stationAddress,
                          uint8_t stationAddressLength,
                          const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                          uint32_t propertyIdentifier, bool hasArrayIndex, uint32_t arrayIndex);
    uint16_t ReadPropertyMultiple(uint8_t* buf, uint16_t size, uint16_t network,
                                  const uint8_t* stationAddress, uint8_t stationAddressLength,
                                  const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                                  uint32_t propertyIdentifier);
    // priority 0 sends the request without priority; 1..16 is sent; any other value fails the build.
    uint16_t WriteProperty(uint8_t* buf, uint16_t size, uint16_t network, const uint8_t* stationAddress,
                           uint8_t stationAddressLength,
                           const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                           uint32_t propertyIdentifier, const BACnetAbstractSyntaxType* value,
                           uint32_t priority);
    // The network header alone; shared by the builders and the responder.
    uint16_t BuildNPDU(uint8_t* buf, uint16_t size, uint16_t network, const uint8_t* stationAddress,
                       uint8_t stationAddressLength, bool expectingReply, bool withDestination);

    // ---- responder: octets of the answer, 0 when nothing is answered ------------------------------------
    uint16_t HandleRequest(uint8_t* buf, uint16_t size, const CBACnetAPIResponce* message);
    uint16_t HandleConfirmedRequest(uint8_t* buf, uint16_t size, const CBACnetAPIResponce* message);
    uint16_t HandleUnconfirmedRequest(uint8_t* buf, uint16_t size, const CBACnetAPIResponce* message);
    uint16_t AnswerWhoIs(uint8_t* buf, uint16_t size, const CBACnetUnconfirmedRequestPDU* request);
    uint16_t AnswerReadProperty(uint8_t* buf, uint16_t size, const CBACnetConfirmedRequestPDU* pdu,
                                const BACnetReadPropertyRequest* request);
    uint16_t AnswerReadPropertyMultiple(uint8_t* buf, uint16_t size, const CBACnetConfirmedRequestPDU* pdu,
                                        const BACnetReadPropertyMultipleRequest* request);
    uint16_t AnswerWriteProperty(uint8_t* buf, uint16_t size, const CBACnetConfirmedRequestPDU* pdu,
                                 const BACnetWritePropertyRequest* request);

    // ---- answer PDUs behind the header 01 00 -------------------------------------------------------------
    uint16_t SimpleAckPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t serviceAckChoice);
    // The ack is lent for the encoding and stays the caller's.
    uint16_t ComplexAckPDU(uint8_t* buf, uint16_t size, uint8_t invokeId,
                           BACnetReadPropertyConditionalAck* ack);
    // arrayIndex, when not null, is sent as the acknowledgement's property array index.
    uint16_t ReadPropertyAckPDU(uint8_t* buf, uint16_t size, uint8_t invokeId,
                                const BACnetPrimitiveObjectIdentifier* objectIdentifier,
                                uint32_t propertyIdentifier, const BACnetAbstractSyntaxType* value,
                                const uint32_t* arrayIndex = nullptr);
    // Takes ownership of error.
    uint16_t ErrorPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t errorChoice, BACnetError* error);
    uint16_t RejectPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t reason);
    uint16_t AbortPDU(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t reason);

  private:
    // Size clamped to the maximum message.
    uint16_t Clamp(uint16_t size) const { return size < maxAPDU ? size : maxAPDU; }
    // Header 01 00, then the encoded PDU; 0 when either does not fit.
    uint16_t EncodeAnswer(uint8_t* buf, uint16_t size, CBACnetPDUBase& pdu);
    // Header, then the confirmed-request PDU with request (ownership taken) and the current invoke id.
    uint16_t EncodeConfirmed(uint8_t* buf, uint16_t size, uint16_t network, const uint8_t* stationAddress,
                             uint8_t stationAddressLength, uint8_t serviceChoice,
                             BACnetDataTypesBase* request);
    uint16_t Error(uint8_t* buf, uint16_t size, uint8_t invokeId, uint8_t errorChoice, uint8_t errorClass,
                   uint8_t errorCode)
    {
        return ErrorPDU(buf, size, invokeId, errorChoice, new BACnetError(errorClass, errorCode));
    }
    // The value of property of object: the device's object list is built anew (owned through holder).
    BACnetAbstractSyntaxType* ValueOf(BACnetObjectBase* object, uint16_t property,
                                      linked_ptr<BACnetAbstractSyntaxType>& holder);
    // What one property reference reads into value: the whole value, or with a valid array index the number
    // of elements (index 0) or one element. False, with the error class and code to answer, when there is
    // nothing to read (class 0, code 0 when the value cannot be copied).
    bool ReadReference(BACnetObjectBase* object, uint32_t property, const BACnetPrimitiveUINT& arrayIndex,
                       BACnetAbstractSyntaxType& value, uint8_t& errorClass, uint8_t& errorCode);
    // Adds the result of property (at arrayIndex when that is given and valid) to the read access result,
    // a value or the error of that one property; false when it holds no value.
    bool AddPropertyResult(BACnetReadAccessResult& result, BACnetObjectBase* object, uint16_t property,
                           const BACnetPrimitiveUINT* arrayIndex);
    // One read access specification answered into ack, an unknown object with an unknown-object error for
    // each of its references; false when the object is unknown.
    bool AnswerSpecification(BACnetReadPropertyConditionalAck& ack, BACnetReadAccessSpecification& spec);

    CBACnetAPIResponce message;
    BACnetObjectDevice* localDevice = nullptr;
    uint8_t invokeID = 0;
    uint16_t maxAPDU = kDefaultMaxMessage;
    uint8_t maxAPDUAccepted = 5;
};

} // namespace HCWBACnetAPI
