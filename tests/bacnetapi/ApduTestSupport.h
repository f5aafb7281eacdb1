// Helpers of the PDU and received-message tests: PDUs by type, a one-line field summary, a stub service.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetXMLWriter.h"
#include "bacnetapi/CBACnetAckPDUs.h"
#include "bacnetapi/CBACnetErrorPDUs.h"
#include "bacnetapi/CBACnetRequestPDUs.h"

namespace QuarrowTest
{

using namespace HCWBACnetAPI;

// A service object with fixed octets: it encodes them and dumps "<stub/>".
class StubService : public BACnetDataTypesBase
{
  public:
    // Valid from the start, so code that checks validity before encoding accepts the stub. With
    // the default of no octets, Encode returns 0, which looks the same as a refusal.
    explicit StubService(Octets bytes = {}) : octets(std::move(bytes)) { valid = true; }
    void Reset() override { valid = false; }
    // A null element name leaves out the surrounding element. A negative formatting result, such
    // as for a buffer that is too small, is turned into 0.
    int ToXML(char* buf, uint32_t len, const char* elementName) override
    {
        const int n =
            elementName ? FormatText(buf, static_cast<int>(len), "<%s><stub/></%s>", elementName, elementName)
                        : FormatText(buf, static_cast<int>(len), "<stub/>");
        return n > 0 ? n : 0;
    }
    // Uses up no octets whatever it is given: the stub serves encoding and dumping, not decoding.
    uint16_t Decode(const uint8_t*, uint16_t) override { return 0; }
    // Copies the octets or writes nothing at all. A buffer of exactly the right size is accepted;
    // one octet less returns 0. As the size is at most len by then, the cast cannot cut it.
    uint16_t Encode(uint8_t* buf, uint16_t len) override
    {
        if (buf == nullptr || len < octets.size())
            return 0;
        std::memcpy(buf, octets.data(), octets.size());
        return static_cast<uint16_t>(octets.size());
    }

  private:
    Octets octets;
};

// The fields of a decoded PDU in one line, so that one table checks every class.
inline std::string Describe(CBACnetPDUBase& pdu)
{
    // Starts empty, so a PDU of a class not tested below gives an empty line rather than stray
    // characters.
    char text[256] = "";
    // The first class that matches decides the line. Flags print as 0 or 1, and obj tells whether
    // a service object is attached, not what it holds. An error PDU without an error object prints
    // class=-1 code=-1, to tell it from real values of 0. A simple acknowledgement with invoke 5
    // and choice 15 gives: simple invoke=5 choice=15.
    if (auto* p = dynamic_cast<CBACnetConfirmedRequestPDU*>(&pdu))
        std::snprintf(
            text, sizeof text,
            "confirmed seg=%d mor=%d sa=%d segs=%d apdu=%d invoke=%d seq=%d win=%d choice=%d obj=%d",
            p->segmented_message, p->more_follows, p->segmented_response_accepted, p->max_segments_accepted,
            p->max_apdu_length_accepted, p->invoke_id, p->sequence_number, p->proposed_window_size,
            p->service_choice, p->service_request != nullptr);
    else if (auto* p = dynamic_cast<CBACnetUnconfirmedRequestPDU*>(&pdu))
        std::snprintf(text, sizeof text, "unconfirmed choice=%d obj=%d", p->service_choice,
                      p->service_request != nullptr);
    else if (auto* p = dynamic_cast<CBACnetSimpleAckPDU*>(&pdu))
        std::snprintf(text, sizeof text, "simple invoke=%d choice=%d", p->original_invoke_id,
                      p->service_ack_choice);
    else if (auto* p = dynamic_cast<CBACnetComplexAckPDU*>(&pdu))
        std::snprintf(text, sizeof text, "complex seg=%d mor=%d invoke=%d seq=%d win=%d choice=%d obj=%d",
                      p->segmented_message, p->more_follows, p->original_invoke_id, p->sequence_number,
                      p->proposed_window_size, p->service_ack_choice, p->service_ack != nullptr);
    else if (auto* p = dynamic_cast<CBACnetSegmentAckPDU*>(&pdu))
        std::snprintf(text, sizeof text, "segment nak=%d srv=%d invoke=%d seq=%d win=%d", p->negative_ack,
                      p->server, p->original_invoke_id, p->sequence_number, p->actual_window_size);
    else if (auto* p = dynamic_cast<CBACnetErrorPDU*>(&pdu))
        std::snprintf(text, sizeof text, "error invoke=%d choice=%d class=%d code=%d", p->original_invoke_id,
                      p->error_choice, p->error ? static_cast<int>(p->error->error_class.value) : -1,
                      p->error ? static_cast<int>(p->error->error_code.value) : -1);
    else if (auto* p = dynamic_cast<CBACnetRejectPDU*>(&pdu))
        std::snprintf(text, sizeof text, "reject invoke=%d reason=%d", p->original_invoke_id,
                      p->reject_reason);
    else if (auto* p = dynamic_cast<CBACnetAbortPDU*>(&pdu))
        std::snprintf(text, sizeof text, "abort srv=%d invoke=%d reason=%d", p->server, p->original_invoke_id,
                      p->abort_reason);
    return text;
}

// Dumps a PDU into a buffer of len octets and returns the text. A small len lets a test see what
// happens when the dump does not fit; a result of zero or less becomes an empty string.
inline std::string PDUXml(CBACnetPDUBase& pdu, const char* element, int len = 8192)
{
    std::vector<char> buf(static_cast<size_t>(len));
    const int n = pdu.ToXML(buf.data(), len, element);
    // The string takes its length from the returned count and not from a terminator, so a wrong
    // count shows up in the comparison.
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

} // namespace QuarrowTest
