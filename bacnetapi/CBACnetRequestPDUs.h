// Confirmed-request and unconfirmed-request PDUs (clauses 20.1.2 and 20.1.3) with their service objects.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetServiceFactory.h"
#include "bacnetapi/CBACnetPDUBase.h"

namespace HCWBACnetAPI
{

class CBACnetConfirmedRequestPDU : public CBACnetPDUBase
{
  public:
    CBACnetConfirmedRequestPDU() { Clear(); }
    ~CBACnetConfirmedRequestPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    // Field defaults, not valid, type 0; a held service object is deleted.
    void Clear();
    // Takes ownership of request; a null request is refused.
    bool Set(uint8_t invokeId, uint8_t serviceChoice, BACnetDataTypesBase* request);
    int GetTypeName(char* buf, int len) const;

    int32_t segmented_message = 0;
    int32_t more_follows = 0;
    int32_t segmented_response_accepted = 0;
    uint8_t max_segments_accepted = 0;
    uint8_t max_apdu_length_accepted = 5;
    uint8_t invoke_id = 1;
    uint8_t sequence_number = 0;
    uint8_t proposed_window_size = 0;
    uint8_t service_choice = 0;
    BACnetDataTypesBase* service_request = nullptr;

  private:
    // Where the decode makes the request object; one handed over on the heap (Set) is deleted as before.
    BACnetServiceRoom serviceRoom;
};

class CBACnetUnconfirmedRequestPDU : public CBACnetPDUBase
{
  public:
    CBACnetUnconfirmedRequestPDU() { Clear(); }
    ~CBACnetUnconfirmedRequestPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    // Choice 0, no service object, not valid, type 1.
    void Clear();
    int GetTypeName(char* buf, int len) const;

    uint8_t service_choice = 0;
    BACnetDataTypesBase* service_request = nullptr;

  private:
    // Where the decode makes the request object; one handed over on the heap is deleted as before.
    BACnetServiceRoom serviceRoom;
};

} // namespace HCWBACnetAPI
