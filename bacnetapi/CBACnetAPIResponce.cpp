// Received message: header and PDU decode, typed getters, one-line description and XML document.
#include "bacnetapi/CBACnetAPIResponce.h"

#include <iterator>

#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"
#include "bacnetapi/BACnetXMLWriter.h"

namespace HCWBACnetAPI
{

namespace
{

// An invoke id is one octet, so the wider signed result keeps -1 apart from the ids 0 to 255.
template <class T> int16_t InvokeIdOf(const T* pdu)
{
    return pdu != nullptr ? pdu->original_invoke_id : -1;
}

} // namespace

char CBACnetAPIResponce::description[1024];

// Runs from the constructor, the destructor and the start of Decode, so one object can take
// message after message without keeping an earlier PDU.
void CBACnetAPIResponce::Clear()
{
    valid = false;
    npdu.Clear();
    pduType = 0;
    if (pdu != nullptr)
        pdu->valid = false;
    pduRoom.Release(pdu);
}

uint16_t CBACnetAPIResponce::Decode(const uint8_t* data, uint16_t len)
{
    Clear();
    const uint16_t header = npdu.Decode(data, len);
    if (header == 0 || !npdu.IsValid())
        return 0;
    // A message may end with its header. It is valid without a PDU, so pduType stays 0 and the
    // typed getters return null. This test also has to precede the read of data[header] below.
    if (header >= len)
    {
        valid = true;
        return header;
    }
    if (IsBitSet(npdu.control, kNPDUBitNetworkMessage))
    {
        // Network-layer messages carry no APDU; proprietary ones count as consumed whole.
        valid = true;
        return npdu.message_type >= kFirstProprietaryMessage ? len : header;
    }
    // The APDU type is the high half of the first octet: 0x30 gives 3, a ComplexACK.
    pduType = static_cast<uint8_t>(data[header] >> 4);
    pdu = CreateBACnetPDU(pduType, pduRoom);
    if (pdu == nullptr)
    {
        BACnetTrace("CBACnetAPIResponce::Decode - undefined APDU type");
        return 0;
    }
    const uint16_t rest = static_cast<uint16_t>(len - header);
    // The PDU sees only the octets behind the header: with len 20 and a header of 2, rest is 18.
    // Refusing used above rest keeps the returned sum within len. When this step fails, pduType is
    // already set but valid is not, so GetPDU returns null.
    const uint16_t used = pdu->Decode(data + header, rest);
    if (used == 0 || used > rest || !pdu->IsValid())
        return 0;
    valid = true;
    return static_cast<uint16_t>(header + used);
}

int16_t CBACnetAPIResponce::GetInvokeID()
{
    if (!IsValid())
        return -1;
    // Requests fall to the default and give -1; the id of a confirmed request is read from its own
    // PDU instead.
    switch (pduType)
    {
    case kPDUSimpleAck:
        return InvokeIdOf(GetPDUSimpleAck());
    case kPDUComplexAck:
        return InvokeIdOf(GetPDUComplexAck());
    case kPDUSegmentAck:
        return InvokeIdOf(GetPDUSegmentAck());
    case kPDUError:
        return InvokeIdOf(GetPDUError());
    case kPDUReject:
        return InvokeIdOf(GetPDUReject());
    case kPDUAbort:
        return InvokeIdOf(GetPDUAbort());
    default:
        return -1;
    }
}

CBACnetPDUBase* CBACnetAPIResponce::GetPDU()
{
    if (!IsValid() || pdu == nullptr || !pdu->IsValid())
        return nullptr;
    return pdu;
}

const char* CBACnetAPIResponce::GetDescription()
{
    static constexpr const char* kFixed[] = {
        "BACnet_Confirmed_Request_PDU",
        "BACnet_Unconfirmed_Request_PDU",
        "BACnet_SimpleACK_PDU",
        "BACnet_ComplexACK_PDU",
        "BACnet_SegmentACK_PDU",
        "BACnet_Error_PDU",
        "BACnet_Reject_PDU",
        "BACnet_Abort_PDU",
    };
    // Starts empty, so a type beyond the table returns an empty string. An error or reject whose
    // PDU is not available falls through to its fixed name.
    description[0] = 0;
    const int len = static_cast<int>(sizeof description);
    const CBACnetErrorPDU* error = pduType == kPDUError ? GetPDUError() : nullptr;
    if (error != nullptr && error->error != nullptr)
        FormatText(description, len, "ErrorPDU->error_choice[%d], error_class[%d], error_code[%d]",
                   error->error_choice, static_cast<int>(error->error->error_class.value),
                   static_cast<int>(error->error->error_code.value));
    else if (error != nullptr)
        FormatText(description, len, "ErrorPDU->error_choice[%d]", error->error_choice);
    else if (pduType == kPDUReject && GetPDUReject() != nullptr)
        FormatText(description, len, "BACnet_Reject_PDU->reject_reason = [%d]",
                   GetPDUReject()->reject_reason);
    else if (pduType < std::size(kFixed))
        FormatText(description, len, "%s", kFixed[pduType]);
    return description;
}

int CBACnetAPIResponce::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "api_responce");
}

int CBACnetAPIResponce::ToXML(char* buf, int len, const char* elementName)
{
    char typeName[100];
    if (buf == nullptr || len <= 0 || GetTypeName(typeName, sizeof typeName) <= 0)
        return 0;
    if (!IsValid())
    {
        const int n = WriteXMLEmptyElement(buf, len, elementName, typeName);
        return n > 0 && n < len ? n : 0;
    }
    XMLDumpBuilder out(buf, len);
    out.AddRequired(FormatText(out.Cursor(), out.Left(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    out.Open(elementName);
    out.Open("bacnet_message");
    // A valid message without a PDU still gives a document, with nothing inside bacnet_message.
    CBACnetPDUBase* held = GetPDU();
    if (held != nullptr && out.Ok())
        out.AddRequired(held->ToXML(out.Cursor(), out.Left(), nullptr));
    out.Close("bacnet_message");
    out.Close(elementName);
    return out.Result();
}

} // namespace HCWBACnetAPI
