// Which service object a PDU creates for a service choice: one table per kind of PDU body.
#pragma once

#include <cstdint>

#include "bacnetapi/BACnetDataTypesBase.h"
#include "bacnetapi/BACnetInlineRoom.h"

namespace HCWBACnetAPI
{

// The room a PDU keeps for the service object its decode creates: large enough for the services of the
// common messages (ReadProperty and its acknowledgement, I-Am, Who-Is, WriteProperty, the
// ReadPropertyMultiple acknowledgement); larger ones go to the heap.
constexpr size_t kBACnetServiceRoomSize = 256;
using BACnetServiceRoom = BACnetInlineRoom<BACnetDataTypesBase, kBACnetServiceRoomSize>;

using BACnetServiceMaker = BACnetDataTypesBase* (*)();
using BACnetServicePlacer = BACnetDataTypesBase* (*)(BACnetServiceRoom& room);

template <class T> BACnetDataTypesBase* MakeBACnetService()
{
    return new T();
}

// A new T in the room when it fits there, else on the heap.
template <class T> BACnetDataTypesBase* PlaceBACnetService(BACnetServiceRoom& room)
{
    return room.Make<T>();
}

// Whether octets follow the service choice.
enum class BACnetServiceBody : uint8_t
{
    Required, // the service has parameters
    None,     // the service has none: octets after the choice refuse the PDU
    Optional, // the parameters may be absent
};

// One service choice the stack understands. A null maker means there is no service object for the
// choice: the PDU decodes its header and leaves the parameters that follow it unread (a caller
// that demands the whole message be consumed refuses it).
struct BACnetServiceRow
{
    uint8_t choice;
    BACnetServiceBody body;
    BACnetServiceMaker make;
    BACnetServicePlacer place = nullptr; // the same class, made in a PDU's room
};

// The row of a choice, or null for a choice the stack does not understand (the PDU is refused).
const BACnetServiceRow* FindConfirmedRequestService(uint8_t choice);
const BACnetServiceRow* FindUnconfirmedRequestService(uint8_t choice);
const BACnetServiceRow* FindComplexAckService(uint8_t choice);

// Creates the object of row and decodes it from data[*pos, len), moving *pos past it. The object
// (null when the row has none or nothing follows an optional body) goes to *out, which the caller
// owns. False, with *out null, when the body breaks the row's rule or the object fails to decode.
bool DecodeServiceBody(const BACnetServiceRow& row, const uint8_t* data, uint16_t len, uint16_t* pos,
                       BACnetDataTypesBase** out);
// As above, the object made in room when it fits there (room.Release ends it either way).
bool DecodeServiceBody(const BACnetServiceRow& row, const uint8_t* data, uint16_t len, uint16_t* pos,
                       BACnetDataTypesBase** out, BACnetServiceRoom& room);

} // namespace HCWBACnetAPI
