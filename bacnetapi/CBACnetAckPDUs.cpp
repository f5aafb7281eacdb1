// SimpleACK, ComplexACK and Segment-ACK PDUs: header codec, acknowledgement object by choice, XML dump.
#include "bacnetapi/CBACnetAckPDUs.h"

#include "bacnetapi/BACnetServiceFactory.h"
#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/BACnetTrace.h"

namespace HCWBACnetAPI
{

namespace
{

// Bit positions are counted in the low bits of the first octet, which the decoders receive as
// first.lvt. Position 2 has the value 4, so it has to agree with the 4u that the ComplexACK
// encoder passes.
constexpr uint8_t kMoreFollowsBit = 2;
constexpr uint8_t kNegativeAckBit = 1;
constexpr uint8_t kServerBit = 0;

} // namespace

// ---- SimpleACK ----------------------------------------------------------------------------------

void CBACnetSimpleAckPDU::Clear()
{
    original_invoke_id = 0;
    service_ack_choice = 0;
    valid = false;
    // The constructor and destructor also come through here, so a new object already has the type
    // that Encode writes.
    pduType = kPDUSimpleAck;
}

int CBACnetSimpleAckPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "simple_ack_pdu");
}

uint16_t CBACnetSimpleAckPDU::Decode(const uint8_t* data, uint16_t len)
{
    PDUFirstOctet first;
    // The three octets are the first octet, the invoke id and the service choice, and the list
    // must name the fields in wire order. With 20 05 0F, original_invoke_id becomes 5 and
    // service_ack_choice 15.
    return DecodeFixedPDU(*this, data, len, 3, first, {&original_invoke_id, &service_ack_choice});
}

uint16_t CBACnetSimpleAckPDU::Encode(uint8_t* buf, uint16_t len)
{
    // The field order must match the list in Decode. A SimpleACK has no flags, hence the 0.
    return WriteFixedPDU(buf, len, pduType, 0, {original_invoke_id, service_ack_choice});
}

int CBACnetSimpleAckPDU::ToXML(char* buf, int len, const char* elementName)
{
    if (buf == nullptr)
    {
        BACnetTrace("CBACnetSimpleAckPDU::ToXML -> Invalid prameters");
        return 0;
    }
    return WritePDUXML(*this, buf, len, elementName,
                       [&](XMLDumpBuilder& out, const char*)
                       {
                           // Both numbers are written as two hex digits, so invoke id 26 appears
                           // as '1A', whereas the ComplexACK dump writes it in decimal as '26'. A
                           // failed write is only traced here.
                           if (!out.AddRequired(FormatText(
                                   out.Cursor(), out.Left(),
                                   "<simple_ack_pdu original_invoke_id='%02X' service_ack_choice='%02X' />",
                                   original_invoke_id, service_ack_choice)))
                               BACnetTrace("CBACnetSimpleAckPDU::ToXML -> Could not write <simple_ack_pdu> ");
                       });
}

// ---- ComplexACK ---------------------------------------------------------------------------------

void CBACnetComplexAckPDU::Clear()
{
    segmented_message = 0;
    more_follows = 0;
    original_invoke_id = 0;
    sequence_number = 0;
    proposed_window_size = 0;
    service_ack_choice = 0;
    // The acknowledgement goes back through the room that Decode builds it in, so reusing or
    // destroying the PDU does not leave the old object behind.
    serviceRoom.Release(service_ack);
    valid = false;
    pduType = kPDUComplexAck;
}

int CBACnetComplexAckPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "complex_ack_pdu");
}

uint16_t CBACnetComplexAckPDU::Decode(const uint8_t* data, uint16_t len)
{
    // Null or empty input returns before Clear, so the PDU keeps its earlier contents and
    // validity. Later failures leave it cleared.
    if (data == nullptr || len == 0)
        return 0;
    Clear();
    ByteReader in(data, len);
    PDUFirstOctet first;
    bool ok = ReadPDUFirstOctet(in, first) && in.Get(original_invoke_id);
    segmented_message = first.bit3 ? 1 : 0;
    more_follows = IsBitSet(first.lvt, kMoreFollowsBit) ? 1 : 0;
    // The sequence number and window size are on the wire only in a segmented message, which moves
    // the service choice. In 30 05 0C it is the third octet and the body starts at offset 3; in 3C
    // 05 00 04 0C it is the fifth and the body starts at offset 5.
    if (ok && segmented_message)
        ok = in.Get(sequence_number) && in.Get(proposed_window_size);
    ok = ok && in.Get(service_ack_choice);
    // A header that ends too early gives a null row, so it takes the same failure path as a
    // service choice that has no row.
    const BACnetServiceRow* row = ok ? FindComplexAckService(service_ack_choice) : nullptr;
    // The position starts just past the header and is handed on by address for the body decoder to
    // advance. Its final value is the return value, so it counts header and body together.
    uint16_t pos = static_cast<uint16_t>(in.Consumed());
    if (row == nullptr || !DecodeServiceBody(*row, data, len, &pos, &service_ack, serviceRoom))
    {
        BACnetTrace("CBACnetComplexAckPDU::Decode - service_ACK ");
        // Drops header fields already read and whatever the body decoder had built, so a caller
        // never sees a half-filled PDU.
        Clear();
        return 0;
    }
    pduType = first.type;
    valid = true;
    return pos;
}

uint16_t CBACnetComplexAckPDU::Encode(uint8_t* buf, uint16_t len)
{
    // A ComplexACK has to carry a body, so without an acknowledgement object nothing is written
    // and the result is 0.
    if (buf == nullptr || len == 0 || service_ack == nullptr)
        return 0;
    OctetSink out(buf, len);
    if (!WritePDUFirstOctet(out, pduType, segmented_message != 0, more_follows ? 4u : 0u))
        return 0;
    out.Put(original_invoke_id);
    // This must be the same condition as in Decode, otherwise the reader would take the sequence
    // number for the service choice.
    if (segmented_message)
    {
        out.Put(sequence_number);
        out.Put(proposed_window_size);
    }
    out.Put(service_ack_choice);
    return EncodeHeaderAndBody(buf, len, out, service_ack);
}

int CBACnetComplexAckPDU::ToXML(char* buf, int len, const char* elementName)
{
    return WritePDUXML(
        *this, buf, len, elementName,
        [&](XMLDumpBuilder& out, const char* typeName)
        {
            out.AddRequired(
                FormatText(out.Cursor(), out.Left(),
                           "<%s segmented_message='%d' more_follows='%d' original_invoke_id='%d' "
                           "sequence_number='%d' proposed_window_size='%d' service_ack_choice='%d' >",
                           typeName, segmented_message, more_follows, original_invoke_id, sequence_number,
                           proposed_window_size, service_ack_choice));
            // The body is nested only if the opening tag was written. Without an acknowledgement
            // object the element simply has no content.
            if (service_ack != nullptr && out.Ok())
                out.AddRequired(service_ack->ToXML(out.Cursor(), static_cast<uint32_t>(out.Left()), nullptr));
            out.Close(typeName);
        });
}

// ---- Segment-ACK --------------------------------------------------------------------------------

void CBACnetSegmentAckPDU::Clear()
{
    negative_ack = 0;
    server = 0;
    original_invoke_id = 0;
    sequence_number = 0;
    actual_window_size = 0;
    valid = false;
    pduType = kPDUSegmentAck;
}

int CBACnetSegmentAckPDU::GetTypeName(char* buf, int len) const
{
    return WritePDUTypeName(buf, len, "segment_ack_pdu");
}

uint16_t CBACnetSegmentAckPDU::Decode(const uint8_t* data, uint16_t len)
{
    PDUFirstOctet first;
    // Four octets are needed here, one more than for a SimpleACK, because both the sequence number
    // and the window size always follow the invoke id.
    const uint16_t used = DecodeFixedPDU(*this, data, len, 4, first,
                                         {&original_invoke_id, &sequence_number, &actual_window_size});
    if (used == 0)
        return 0;
    // The two flags share the first octet, so they are unpacked separately once the fixed fields
    // have been read. Low bits of 2 mean a negative acknowledgement with server 0; 3 sets both.
    negative_ack = IsBitSet(first.lvt, kNegativeAckBit) ? 1 : 0;
    server = IsBitSet(first.lvt, kServerBit) ? 1 : 0;
    return used;
}

uint16_t CBACnetSegmentAckPDU::Encode(uint8_t* buf, uint16_t len)
{
    // Any nonzero field counts as set. negative_ack 1 with server 0 gives flags 2, and both set
    // give 3, which Decode splits again.
    uint8_t flags = SetBit(0, kNegativeAckBit, negative_ack != 0);
    flags = SetBit(flags, kServerBit, server != 0);
    return WriteFixedPDU(buf, len, pduType, flags, {original_invoke_id, sequence_number, actual_window_size});
}

int CBACnetSegmentAckPDU::ToXML(char* buf, int len, const char* elementName)
{
    return WritePDUXML(
        *this, buf, len, elementName,
        [&](XMLDumpBuilder& out, const char*)
        {
            if (!out.AddRequired(FormatText(
                    out.Cursor(), out.Left(),
                    "<segment_ack_pdu negative_ack='%d' server='%d' original_invoke_id='%02X' "
                    "sequence_number='%02X' actual_window_size='%02X' />",
                    negative_ack, server, original_invoke_id, sequence_number, actual_window_size)))
                BACnetTrace("CBACnetSegmentAckPDU::ToXML -> Could not write <segment_ack_pdu> ");
        });
}

} // namespace HCWBACnetAPI
