// Error, Reject and Abort PDUs (clauses 20.1.7 to 20.1.9): the negative answers to a confirmed request.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetConstructedTypes.h"
#include "bacnetapi/BACnetInlineRoom.h"
#include "bacnetapi/CBACnetPDUBase.h"

namespace HCWBACnetAPI
{

class CBACnetErrorPDU : public CBACnetPDUBase
{
  public:
    CBACnetErrorPDU() { Clear(); }
    ~CBACnetErrorPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    // Fields 0, not valid, type 5; a held error is deleted.
    void Clear();
    int GetTypeName(char* buf, int len) const;
    // Copies the validity flag alone; false for a null source.
    bool Assign(const CBACnetErrorPDU* source) { return CBACnetBase::Assign(source); }

    uint8_t original_invoke_id = 0;
    uint8_t error_choice = 0;
    BACnetError* error = nullptr;

  private:
    // Where the decode makes the error; a caller's own error on the heap is deleted as before.
    BACnetInlineRoom<BACnetError, sizeof(BACnetError)> errorRoom;
};

class CBACnetRejectPDU : public CBACnetPDUBase
{
  public:
    CBACnetRejectPDU() { Clear(); }
    ~CBACnetRejectPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    void Clear();
    int GetTypeName(char* buf, int len) const;
    // Copies the validity flag alone; false for a null source.
    bool Assign(const CBACnetRejectPDU* source) { return CBACnetBase::Assign(source); }

    uint8_t original_invoke_id = 0;
    uint8_t reject_reason = 0;
};

class CBACnetAbortPDU : public CBACnetPDUBase
{
  public:
    CBACnetAbortPDU() { Clear(); }
    ~CBACnetAbortPDU() override { Clear(); }

    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    int ToXML(char* buf, int len, const char* elementName) override;

    // All fields 0, type 7, not valid.
    void Clear();
    // Stores the fields, type 7, valid.
    bool Set(int32_t serverFlag, uint8_t originalInvokeId, uint8_t abortReason);
    int GetTypeName(char* buf, int len) const;

    int32_t server = 0;
    uint8_t original_invoke_id = 0;
    uint8_t abort_reason = 0;
};

} // namespace HCWBACnetAPI
