// One received BACnet message: its network-layer header and the PDU of its APDU type.
#pragma once

#include <cstdint>

#include "bacnetapi/CBACnetAPINPDU.h"
#include "bacnetapi/CBACnetAckPDUs.h"
#include "bacnetapi/CBACnetBase.h"
#include "bacnetapi/CBACnetErrorPDUs.h"
#include "bacnetapi/CBACnetPDUBase.h"
#include "bacnetapi/CBACnetRequestPDUs.h"

namespace HCWBACnetAPI
{

class CBACnetAPIResponce : public CBACnetBase
{
  public:
    CBACnetAPIResponce() { Clear(); }
    CBACnetAPIResponce(const CBACnetAPIResponce&) = delete;
    CBACnetAPIResponce& operator=(const CBACnetAPIResponce&) = delete;
    ~CBACnetAPIResponce() { Clear(); }

    // Not valid, header cleared, type 0, the held PDU deleted.
    void Clear();
    // Octets consumed, 0 on failure. Reads nothing outside data[0, len); the caller accepts the
    // message only when the result equals the received length and IsValid holds.
    uint16_t Decode(const uint8_t* data, uint16_t len);

    // The header and the message decoded.
    bool IsValid() const { return valid && npdu.IsValid(); }
    uint8_t GetPDUType() const { return pduType; }
    // The original invoke id of an answer (types 2 to 7), else -1.
    int16_t GetInvokeID();
    CBACnetAPINPDU* GetNPDU() { return npdu.IsValid() ? &npdu : nullptr; }
    // The PDU of a valid message, when it holds a valid one.
    CBACnetPDUBase* GetPDU();

    CBACnetConfirmedRequestPDU* GetPDUConfirmedRequest()
    {
        return Typed<CBACnetConfirmedRequestPDU>(kPDUConfirmedRequest);
    }
    CBACnetUnconfirmedRequestPDU* GetPDUUnconfirmedRequest()
    {
        return Typed<CBACnetUnconfirmedRequestPDU>(kPDUUnconfirmedRequest);
    }
    CBACnetSimpleAckPDU* GetPDUSimpleAck() { return Typed<CBACnetSimpleAckPDU>(kPDUSimpleAck); }
    CBACnetComplexAckPDU* GetPDUComplexAck() { return Typed<CBACnetComplexAckPDU>(kPDUComplexAck); }
    CBACnetSegmentAckPDU* GetPDUSegmentAck() { return Typed<CBACnetSegmentAckPDU>(kPDUSegmentAck); }
    CBACnetErrorPDU* GetPDUError() { return Typed<CBACnetErrorPDU>(kPDUError); }
    CBACnetRejectPDU* GetPDUReject() { return Typed<CBACnetRejectPDU>(kPDUReject); }
    CBACnetAbortPDU* GetPDUAbort() { return Typed<CBACnetAbortPDU>(kPDUAbort); }

    // A one-line text of the message in the one description buffer of the program (overwritten
    // by every call, on any message object).
    const char* GetDescription();
    int GetTypeName(char* buf, int len) const;
    // The message as an XML document; characters written, 0 on failure.
    int ToXML(char* buf, int len, const char* elementName);

    uint8_t pduType = 0;
    CBACnetAPINPDU npdu;
    CBACnetPDUBase* pdu = nullptr;

  private:
    // Where Decode makes the PDU, so that a message costs no heap allocation for it.
    BACnetPDURoom pduRoom;

    template <class T> T* Typed(uint8_t type)
    {
        return pduType == type ? dynamic_cast<T*>(GetPDU()) : nullptr;
    }

    static char description[1024];
};

} // namespace HCWBACnetAPI
