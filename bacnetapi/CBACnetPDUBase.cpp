// Header-octet helpers shared by the application-layer PDU classes.
#include "bacnetapi/CBACnetPDUBase.h"

#include <cstring>
#include <iterator>

#include "bacnetapi/BACnetTag.h"
#include "bacnetapi/CBACnetAckPDUs.h"
#include "bacnetapi/CBACnetErrorPDUs.h"
#include "bacnetapi/CBACnetRequestPDUs.h"

namespace HCWBACnetAPI
{

namespace
{

// A PDU of class T, made in room when one is given, else on the heap.
template <class T> CBACnetPDUBase* MakePDU(BACnetPDURoom* room)
{
    // A PDU class that outgrows the room stops the build here; kBACnetPDURoomSize then has to grow
    // with it.
    static_assert(BACnetPDURoom::kFits<T>, "every PDU class fits the room");
    return room != nullptr ? room->Make<T>() : new T();
}

// The PDU class of each APDU type, indexed by the type.
constexpr CBACnetPDUBase* (*kPDUMakers[])(BACnetPDURoom*) = {
    MakePDU<CBACnetConfirmedRequestPDU>,   // 0
    MakePDU<CBACnetUnconfirmedRequestPDU>, // 1
    MakePDU<CBACnetSimpleAckPDU>,          // 2
    MakePDU<CBACnetComplexAckPDU>,         // 3
    MakePDU<CBACnetSegmentAckPDU>,         // 4
    MakePDU<CBACnetErrorPDU>,              // 5
    MakePDU<CBACnetRejectPDU>,             // 6
    MakePDU<CBACnetAbortPDU>,              // 7
};

CBACnetPDUBase* MakePDUOfType(uint8_t type, BACnetPDURoom* room)
{
    // The table has eight entries, so types 8 to 15, which four bits can still carry, give null
    // here instead of reading past its end.
    if (type >= std::size(kPDUMakers) || kPDUMakers[type] == nullptr)
        return nullptr;
    return kPDUMakers[type](room);
}

} // namespace

CBACnetPDUBase* CreateBACnetPDU(uint8_t type)
{
    return MakePDUOfType(type, nullptr);
}

CBACnetPDUBase* CreateBACnetPDU(uint8_t type, BACnetPDURoom& room)
{
    return MakePDUOfType(type, &room);
}

bool ReadPDUFirstOctet(ByteReader& in, PDUFirstOctet& out)
{
    TagHeader header;
    if (!ReadTagHeader(in, header))
        return false;
    out.type = header.tagNumber;
    out.bit3 = header.contextSpecific;
    out.lvt = static_cast<uint16_t>(header.lengthValueType);
    return true;
}

bool WritePDUFirstOctet(OctetSink& out, uint8_t type, bool bit3, uint32_t lvt)
{
    if (type > 15)
        return false;
    WriteTagHeader(out, type, bit3, lvt, false);
    return true;
}

uint16_t EncodedSize(const OctetSink& out)
{
    // The sink goes on counting past the end of its buffer, so Size alone does not prove that the
    // octets were written. The second test guards the cast: 65537 octets would otherwise be
    // reported as 1.
    if (out.Overflow() || out.Size() > 0xFFFF)
        return 0;
    return static_cast<uint16_t>(out.Size());
}

uint16_t ReadFixedPDU(const uint8_t* data, uint16_t len, PDUFirstOctet& first,
                      std::initializer_list<uint8_t*> fields)
{
    ByteReader in(data, len);
    if (!ReadPDUFirstOctet(in, first))
        return 0;
    // Fields are stored as they are read, so a short input leaves the earlier ones changed;
    // DecodeFixedPDU clears the PDU when it gets the 0.
    for (uint8_t* field : fields)
        if (!in.Get(*field))
            return 0;
    return static_cast<uint16_t>(in.Consumed());
}

uint16_t WriteFixedPDU(uint8_t* buf, uint16_t len, uint8_t type, uint32_t lvt,
                       std::initializer_list<uint8_t> fields)
{
    if (buf == nullptr)
        return 0;
    OctetSink out(buf, len);
    if (!WritePDUFirstOctet(out, type, false, lvt))
        return 0;
    // Put needs no check of its own here. With len 2 and two fields, the third octet is only
    // counted, Size becomes 3, and EncodedSize returns 0.
    for (uint8_t field : fields)
        out.Put(field);
    return EncodedSize(out);
}

uint16_t EncodeHeaderAndBody(uint8_t* buf, uint16_t len, const OctetSink& header, BACnetDataTypesBase* body)
{
    const uint16_t head = EncodedSize(header);
    if (head == 0)
        return 0;
    if (body == nullptr)
        return head;
    // The subtraction cannot wrap as long as header was built over this same buf and len, because
    // a header longer than len has already given 0. With len 50 and a header of 4, the body gets
    // 46 octets.
    const uint16_t rest = static_cast<uint16_t>(len - head);
    const uint16_t written = body->Encode(buf + head, rest);
    // A body that reports more octets than it was given counts as failed, which also keeps the sum
    // below within len.
    if (written == 0 || written > rest)
        return 0;
    return static_cast<uint16_t>(head + written);
}

int WritePDUTypeName(char* buf, int len, const char* name)
{
    const int n = FormatText(buf, len, "%s", name);
    // A name cut to fit counts the characters that were written.
    if (n < 0)
        return static_cast<int>(std::strlen(buf));
    return n;
}

} // namespace HCWBACnetAPI
