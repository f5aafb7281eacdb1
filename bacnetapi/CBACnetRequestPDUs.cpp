// Confirmed-request and unconfirmed-request PDUs: header codec, service object by choice, XML dump.
#include "bacnetapi/CBACnetRequestPDUs.h"

#include "bacnetapi/BACnetServiceFactory.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

namespace
{

// These are bit positions, not masks: bit 2 has the value 4 and bit 1 the value 2, the same values
// Encode combines into its flags. A change here must be made there too.
constexpr uint8_t kMoreFollowsBit = 2;
constexpr uint8_t kSegmentedResponseAcceptedBit = 1;

} // namespace

// ---- confirmed request --------------------------------------------------------------------------

void CBACnetConfirmedRequestPDU::Clear()
{
    // These values repeat the member initialisers in the class, and the constructor runs this as
    // well, so a new default has to be changed in both places.
    segmented_message = 0;
    more_follows = 0;
    segmented_response_accepted = 0;
    max_segments_accepted = 0;
    max_apdu_length_accepted = 5;
    invoke_id = 1;
    sequence_number = 0;
    proposed_window_size = 0;
    service_choice = 0;
    // The object may live inside serviceRoom or on the heap, so it is ended through the room; a
    // plain delete would be wrong for one that a decode placed there.
    serviceRoom.Release(service_request);
    valid = false;
    pduType = kPDUConfirmedRequest;
}

// Neither the valid flag nor the segmentation fields are touched. Encode does not look at the
// flag, but ToXML writes just an empty element while it is false. A refused null leaves the
// request already held in place.
bool CBACnetConfirmedRequestPDU::Set(uint8_t invokeId, uint8_t serviceChoice, BACnetDataTypesBase* request)
{
    if (request == nullptr)
        return false;
    invoke_id = invokeId;
    service_choice = serviceChoice;
    // Setting the request that is already held must not release it, or the pointer stored next
    // would refer to an ended object.
    if (service_request != request)
        serviceRoom.Release(service_request);
    service_request = request;
    return true;
}

int CBACnetConfirmedRequestPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "confirmed_request_pdu");
}

uint16_t CBACnetConfirmedRequestPDU::Decode(const uint8_t* data, uint16_t len)
{
    // These arguments are refused before Clear, so the result of an earlier decode survives them;
    // any later failure leaves the PDU cleared.
    if (data == nullptr || len == 0)
        return 0;
    Clear();
    ByteReader in(data, len);
    PDUFirstOctet first;
    if (!ReadPDUFirstOctet(in, first))
        return 0;
    pduType = first.type;
    segmented_message = first.bit3 ? 1 : 0;
    more_follows = IsBitSet(first.lvt, kMoreFollowsBit) ? 1 : 0;
    segmented_response_accepted = IsBitSet(first.lvt, kSegmentedResponseAcceptedBit) ? 1 : 0;

    // Octet 1: max segments in bits 7-4 (a following octet when they are 1111), max APDU in bits 2-0.
    const size_t at = in.Consumed();
    // This octet is split like a tag octet, hence the tag helper: 0x24 gives max segments 2 and
    // max APDU 4. It reads from data directly, so the reader has to skip the used octets
    // afterwards.
    const uint8_t used = DecodeTagOctet(data + at, static_cast<uint32_t>(len - at), &max_segments_accepted,
                                        nullptr, &max_apdu_length_accepted);
    // The reads follow the order on the wire, and the first one that fails stops the rest.
    bool ok = used > 0 && in.Skip(used) && in.Get(invoke_id);
    // These two octets are present just in a segmented message. Otherwise they keep the 0 from
    // Clear, and Encode leaves them out by the same test.
    if (ok && segmented_message)
        ok = in.Get(sequence_number) && in.Get(proposed_window_size);
    ok = ok && in.Get(service_choice);
    // A broken header and an unknown choice both end as a null row, so one branch below handles
    // every failure.
    const BACnetServiceRow* row = ok ? FindConfirmedRequestService(service_choice) : nullptr;
    // The position goes in as the start of the service body and comes back as its end. With a
    // one-octet first field and a one-octet second field, it starts at 4, or at 6 when segmented.
    uint16_t pos = static_cast<uint16_t>(in.Consumed());
    if (row == nullptr || !DecodeServiceBody(*row, data, len, &pos, &service_request, serviceRoom))
    {
        BACnetTrace("CBACnetConfirmedRequestPDU::Decode - header or service request does not decode");
        Clear();
        return 0;
    }
    valid = true;
    return pos;
}

uint16_t CBACnetConfirmedRequestPDU::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0 || max_segments_accepted > 15)
        return 0;
    // Every header octet goes through the sink, so extended forms are bounded like the others.
    OctetSink out(buf, len);
    // Both flags set give 6, which Decode takes apart again with the bit positions at the top.
    const uint32_t flags = (more_follows ? 4u : 0u) | (segmented_response_accepted ? 2u : 0u);
    if (!WritePDUFirstOctet(out, pduType, segmented_message != 0, flags))
        return 0;
    WriteTagHeader(out, max_segments_accepted, false, max_apdu_length_accepted, false);
    out.Put(invoke_id);
    if (segmented_message)
    {
        out.Put(sequence_number);
        out.Put(proposed_window_size);
    }
    out.Put(service_choice);
    // A null service_request is allowed and yields the header alone.
    return EncodeHeaderAndBody(buf, len, out, service_request);
}

int CBACnetConfirmedRequestPDU::ToXML(char* buf, int len, const char* elementName)
{
    return WritePDUXML(
        *this, buf, len, elementName,
        [&](XMLDumpBuilder& out, const char* typeName)
        {
            out.AddRequired(FormatText(
                out.Cursor(), out.Left(),
                "<confirmed_request_pdu segmented_message='%d' more_follows='%d' "
                "segmented_response_accepted='%d' max_segments_accepted='%02X' "
                "max_apdu_length_accepted='%02X' invoke_id='%02X' sequence_number='%02X' "
                "proposed_window_size='%02X' service_choice='%02X'>",
                segmented_message, more_follows, segmented_response_accepted, max_segments_accepted,
                max_apdu_length_accepted, invoke_id, sequence_number, proposed_window_size, service_choice));
            // Cursor and Left follow the pieces added so far, so the body has to come after the
            // opening tag and before the closing one.
            if (service_request != nullptr && out.Ok())
                out.AddRequired(
                    service_request->ToXML(out.Cursor(), static_cast<uint32_t>(out.Left()), nullptr));
            // The closing tag comes from GetTypeName while the opening one is spelled out in the
            // format, so a renamed element must change in both.
            out.Close(typeName);
        });
}

// ---- unconfirmed request ------------------------------------------------------------------------

void CBACnetUnconfirmedRequestPDU::Clear()
{
    service_choice = 0;
    serviceRoom.Release(service_request);
    valid = false;
    pduType = kPDUUnconfirmedRequest;
}

int CBACnetUnconfirmedRequestPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "unconfirmed_request_pdu");
}

uint16_t CBACnetUnconfirmedRequestPDU::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return 0;
    Clear();
    ByteReader in(data, len);
    PDUFirstOctet first;
    if (!ReadPDUFirstOctet(in, first) || !in.Get(service_choice))
    {
        Clear();
        return 0;
    }
    pduType = first.type;
    uint16_t pos = static_cast<uint16_t>(in.Consumed());
    // Without parameters every choice is accepted, an undefined one as well.
    if (pos == len)
    {
        // The octets 0x10 0x08 end here with pos 2: the PDU is valid while service_request stays
        // null, so users of a valid PDU must still test the pointer.
        valid = true;
        return pos;
    }
    const BACnetServiceRow* row = FindUnconfirmedRequestService(service_choice);
    if (row == nullptr)
        BACnetTrace("CBACnetUnconfirmedRequestPDU::Decode - undefined service_choice");
    // The null test comes first because the row is dereferenced in the call; an undefined choice
    // followed by parameters therefore fails.
    if (row == nullptr || !DecodeServiceBody(*row, data, len, &pos, &service_request, serviceRoom))
    {
        Clear();
        return 0;
    }
    valid = true;
    return pos;
}

uint16_t CBACnetUnconfirmedRequestPDU::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len < 2)
        return 0;
    OctetSink out(buf, len);
    // An unconfirmed request has no segmentation flags, so bit 3 and the low bits are written as
    // 0.
    if (!WritePDUFirstOctet(out, pduType, false, 0))
        return 0;
    out.Put(service_choice);
    return EncodeHeaderAndBody(buf, len, out, service_request);
}

int CBACnetUnconfirmedRequestPDU::ToXML(char* buf, int len, const char* elementName)
{
    return WritePDUXML(
        *this, buf, len, elementName,
        [&](XMLDumpBuilder& out, const char* typeName)
        {
            out.AddRequired(FormatText(out.Cursor(), out.Left(),
                                       "<unconfirmed_request_pdu service_choice='%02X' >", service_choice));
            // The body is given an element name here, whereas the confirmed dump passes null; a
            // reader of the XML has to expect that difference.
            if (service_request != nullptr && out.Ok())
                out.AddRequired(service_request->ToXML(out.Cursor(), static_cast<uint32_t>(out.Left()),
                                                       "service_request"));
            out.Close(typeName);
        });
}

} // namespace HCWBACnetAPI
