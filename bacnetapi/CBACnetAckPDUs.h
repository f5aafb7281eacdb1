// SimpleACK, ComplexACK and Segment-ACK PDUs (clauses 20.1.4 to 20.1.6).
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetServiceFactory.h"
#include "bacnetapi/CBACnetPDUBase.h"

namespace HCWBACnetAPI
{

class CBACnetSimpleAckPDU : public CBACnetPDUBase
{
  public:
    CBACnetSimpleAckPDU() { Clear(); }
    ~CBACnetSimpleAckPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    void Clear();
    int GetTypeName(char* buf, int len) const;

    uint8_t original_invoke_id = 0;
    uint8_t service_ack_choice = 0;
};

class CBACnetComplexAckPDU : public CBACnetPDUBase
{
  public:
    CBACnetComplexAckPDU() { Clear(); }
    ~CBACnetComplexAckPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    // Fields 0, not valid, type 3; a held acknowledgement object is deleted.
    void Clear();
    int GetTypeName(char* buf, int len) const;
    // Copies the validity flag alone; false for a null source.
    bool Assign(const CBACnetComplexAckPDU* source) { return CBACnetBase::Assign(source); }

    int32_t segmented_message = 0;
    int32_t more_follows = 0;
    uint8_t original_invoke_id = 0;
    uint8_t sequence_number = 0;
    uint8_t proposed_window_size = 0;
    uint8_t service_ack_choice = 0;
    BACnetDataTypesBase* service_ack = nullptr;

  private:
    // Where the decode makes the acknowledgement object; one handed over on the heap is deleted as before.
    BACnetServiceRoom serviceRoom;
};

class CBACnetSegmentAckPDU : public CBACnetPDUBase
{
  public:
    CBACnetSegmentAckPDU() { Clear(); }
    ~CBACnetSegmentAckPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    void Clear();
    int GetTypeName(char* buf, int len) const;

    int32_t negative_ack = 0;
    int32_t server = 0;
    uint8_t original_invoke_id = 0;
    uint8_t sequence_number = 0;
    uint8_t actual_window_size = 0;
};

} // namespace HCWBACnetAPI
