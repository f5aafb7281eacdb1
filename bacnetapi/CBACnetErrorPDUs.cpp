// Error, Reject and Abort PDUs: header codec and XML dump.
#include "bacnetapi/CBACnetErrorPDUs.h"

#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

// ---- Error --------------------------------------------------------------------------------------

void CBACnetErrorPDU::Clear()
{
    original_invoke_id = 0;
    error_choice = 0;
    // Returns the error object to the room that Decode makes it in. The failure path in Decode
    // relies on this to get rid of a partly read error.
    errorRoom.Release(error);
    valid = false;
    pduType = kPDUError;
}

int CBACnetErrorPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "error_pdu");
}

uint16_t CBACnetErrorPDU::Decode(const uint8_t* data, uint16_t len)
{
    PDUFirstOctet first;
    // Only the three header octets are read here. The error itself starts right after them, at
    // data + head.
    const uint16_t head = DecodeFixedPDU(*this, data, len, 3, first, {&original_invoke_id, &error_choice});
    if (head == 0)
        return 0;
    // A good header alone does not make the PDU valid, so the flag stays down until the error body
    // has been read too.
    valid = false;
    error = errorRoom.Make<BACnetError>();
    // The body may use only what the header left over. For a 7-octet input with a 3-octet header
    // that is 4 octets, and for a bare header it is 0.
    const uint16_t rest = static_cast<uint16_t>(len - head);
    const uint16_t used = error->Decode(data + head, rest);
    // A count of 0 means the body failed, and a count above rest would claim octets past the end
    // of the input. Both reject the whole PDU, header fields included.
    if (used == 0 || used > rest)
    {
        BACnetTrace("CBACnetErrorPDU::Decode - error does not decode");
        Clear();
        return 0;
    }
    valid = true;
    // The total covers header and body, so 3 and 4 octets give 7. Octets left after the error are
    // not treated as a failure; the caller can see them by comparing the result with len.
    return static_cast<uint16_t>(head + used);
}

uint16_t CBACnetErrorPDU::Encode(uint8_t* buf, uint16_t len)
{
    // The error object is mandatory, and three octets is the least that the header alone takes up.
    if (buf == nullptr || len < 3 || error == nullptr)
        return 0;
    OctetSink out(buf, len);
    if (!WritePDUFirstOctet(out, pduType, false, 0))
        return 0;
    out.Put(original_invoke_id);
    out.Put(error_choice);
    return EncodeHeaderAndBody(buf, len, out, error);
}

int CBACnetErrorPDU::ToXML(char* buf, int len, const char* elementName)
{
    return WritePDUXML(
        *this, buf, len, elementName,
        [&](XMLDumpBuilder& out, const char* typeName)
        {
            // The opening tag is spelled out while the closing one uses typeName, so the two names
            // must stay the same for the XML to be well formed.
            out.AddRequired(FormatText(out.Cursor(), out.Left(),
                                       "<error_pdu original_invoke_id='%02X' error_choice='%02X'>",
                                       original_invoke_id, error_choice));
            if (error != nullptr && out.Ok())
                out.AddRequired(error->ToXML(out.Cursor(), static_cast<uint32_t>(out.Left()), nullptr));
            out.Close(typeName);
        });
}

// ---- Reject -------------------------------------------------------------------------------------

void CBACnetRejectPDU::Clear()
{
    original_invoke_id = 0;
    reject_reason = 0;
    valid = false;
    pduType = kPDUReject;
}

int CBACnetRejectPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "reject_pdu");
}

uint16_t CBACnetRejectPDU::Decode(const uint8_t* data, uint16_t len)
{
    PDUFirstOctet first;
    // Same three-octet layout as a SimpleACK, with the reason in place of the service choice. The
    // low bits of the first octet are not kept.
    return DecodeFixedPDU(*this, data, len, 3, first, {&original_invoke_id, &reject_reason});
}

uint16_t CBACnetRejectPDU::Encode(uint8_t* buf, uint16_t len)
{
    return WriteFixedPDU(buf, len, pduType, 0, {original_invoke_id, reject_reason});
}

int CBACnetRejectPDU::ToXML(char* buf, int len, const char* elementName)
{
    return WritePDUXML(*this, buf, len, elementName,
                       [&](XMLDumpBuilder& out, const char*)
                       {
                           out.AddRequired(
                               FormatText(out.Cursor(), out.Left(),
                                          "<reject_pdu original_invoke_id='%02X' reject_reason='%02X' />",
                                          original_invoke_id, reject_reason));
                       });
}

// ---- Abort --------------------------------------------------------------------------------------

void CBACnetAbortPDU::Clear()
{
    valid = false;
    // Set also restores the Abort type, but it raises the validity flag, so the flag has to be
    // lowered again afterwards.
    Set(0, 0, 0);
    valid = false;
}

// Fills the PDU for sending and marks it valid in one step. Values are stored without a range
// check and the result is always true.
bool CBACnetAbortPDU::Set(int32_t serverFlag, uint8_t originalInvokeId, uint8_t abortReason)
{
    server = serverFlag;
    original_invoke_id = originalInvokeId;
    abort_reason = abortReason;
    pduType = kPDUAbort;
    valid = true;
    return true;
}

int CBACnetAbortPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "abort_pdu");
}

uint16_t CBACnetAbortPDU::Decode(const uint8_t* data, uint16_t len)
{
    // Input that is null or too short leaves the earlier contents alone, while a failure after
    // this point leaves the PDU cleared.
    if (data == nullptr || len < 3)
        return 0;
    Clear();
    PDUFirstOctet first;
    uint8_t invokeId = 0, reason = 0;
    // The octets go into locals first, so the fields change only through Set once the whole header
    // has been read. With 71 05 04, Set receives server 1, invoke id 5 and reason 4.
    const uint16_t used = ReadFixedPDU(data, len, first, {&invokeId, &reason});
    if (used == 0)
        return 0;
    // The low bits of the first octet are the server flag (only bit 0 in a well-formed Abort).
    Set(first.lvt, invokeId, reason);
    return used;
}

uint16_t CBACnetAbortPDU::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len < 3)
        return 0;
    // The type is forced before writing, so an Abort goes out whatever pduType held; the Error and
    // Reject encoders write pduType as it stands.
    pduType = kPDUAbort;
    // server is passed on whole as the flag bits, not reduced to 0 or 1, so it should hold one of
    // those two values for a well-formed Abort.
    return WriteFixedPDU(buf, len, pduType, static_cast<uint32_t>(server),
                         {original_invoke_id, abort_reason});
}

int CBACnetAbortPDU::ToXML(char* buf, int len, const char* elementName)
{
    return WritePDUXML(*this, buf, len, elementName,
                       [&](XMLDumpBuilder& out, const char*)
                       {
                           out.AddRequired(FormatText(
                               out.Cursor(), out.Left(),
                               "<abort_pdu server='%02X' original_invoke_id='%02X' abort_reason='%02X' />",
                               server, original_invoke_id, abort_reason));
                       });
}

} // namespace HCWBACnetAPI
