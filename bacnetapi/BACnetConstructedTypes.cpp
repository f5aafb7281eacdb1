// Constructed types shared by services and PDUs: address, date-time, device-object-property reference, error.
#include "bacnetapi/BACnetConstructedTypes.h"

#include "bacnetapi/BACnetMemberCodec.h"

namespace HCWBACnetAPI
{

// ---------------------------------------------------------------------------------------------
// BACnetAddress

void BACnetAddress::Reset()
{
    BACnetDataTypesBase::Reset();
    network_number.Reset();
    mac_address.Reset();
}

// The parameters are copies, and their addresses are passed on because Assign takes pointers. If
// the second assignment fails, the network number is already replaced and valid keeps its earlier
// value.
bool BACnetAddress::Set(BACnetPrimitiveUINT networkNumber, BACnetPrimitiveOctSTRING macAddress)
{
    if (!network_number.Assign(&networkNumber) || !mac_address.Assign(&macAddress))
        return false;
    valid = true;
    return true;
}

bool BACnetAddress::Assign(const BACnetAddress* source)
{
    // The base is asked first, and the members of source are touched only if it succeeds.
    return BACnetDataTypesBase::Assign(source) && network_number.Assign(&source->network_number) &&
           mac_address.Assign(&source->mac_address);
}

int BACnetAddress::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", "address");
}

// Reads the enclosed form: opening tag, network number, MAC address, closing tag. For example, 0E
// 21 05 61 0A 0F gives network 5 and the one-octet address 0A, and all six octets count as
// consumed. An address without the tags is refused; the RequestKey service reads that form with
// its own helper.
uint16_t BACnetAddress::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return TraceFailure("BACnetAddress::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    // No tag number is passed, so the caller has to make sure that this opening tag belongs to the
    // address.
    if (!in.SkipOpeningTag())
        return TraceFailure("BACnetAddress::Decode - Could not decode opening tag");
    if (!in.Decode({&network_number, &mac_address}))
        return TraceFailure("BACnetAddress::Decode - Could not decode member");
    if (!in.SkipClosingTag())
        return TraceFailure("BACnetAddress::Decode - Could not decode closing tag");
    // Reached only once the closing tag was found, so a truncated address never becomes valid
    // through this decode.
    valid = true;
    return in.Consumed();
}

// Writes only the two values, without the enclosing tags that Decode reads. The address from the
// example there becomes 21 05 61 0A, and a caller who needs the enclosed form writes the tags
// around it.
uint16_t BACnetAddress::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    out.Members({&network_number, &mac_address});
    return out.Result();
}

int BACnetAddress::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "address", valid,
                               {{&network_number, "network_number"}, {&mac_address, "mac_address"}});
}

// ---------------------------------------------------------------------------------------------
// BACnetDateTime

void BACnetDateTime::Reset()
{
    BACnetDataTypesBase::Reset();
    date.Reset();
    time.Reset();
}

bool BACnetDateTime::Assign(const BACnetDateTime* source)
{
    return BACnetDataTypesBase::Assign(source) && date.Assign(&source->date) && time.Assign(&source->time);
}

int BACnetDateTime::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", "date_time");
}

// Reads a date and then a time as plain application values, without enclosing tags. Each takes one
// tag octet and four value octets, so a complete date-time consumes ten.
uint16_t BACnetDateTime::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return TraceFailure("BACnetDateTime::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    if (!in.Decode({&date, &time}))
        return TraceFailure("BACnetDateTime::Decode - Could not decode member");
    valid = true;
    return in.Consumed();
}

uint16_t BACnetDateTime::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    // The order must stay date, then time, because Decode reads by position.
    out.Members({&date, &time});
    return out.Result();
}

int BACnetDateTime::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "date_time", valid, {{&date, "date"}, {&time, "time"}});
}

// ---------------------------------------------------------------------------------------------
// BACnetDeviceObjectPropertyReference

void BACnetDeviceObjectPropertyReference::Reset()
{
    BACnetDataTypesBase::Reset();
    property_array_index.Reset();
    object_identifier.Reset();
    property_identifier.Reset();
    device_identifier.Reset();
}

bool BACnetDeviceObjectPropertyReference::Assign(const BACnetDeviceObjectPropertyReference* source)
{
    // Stops at the first failure, leaving the members before it already copied.
    return BACnetDataTypesBase::Assign(source) &&
           property_array_index.Assign(&source->property_array_index) &&
           object_identifier.Assign(&source->object_identifier) &&
           property_identifier.Assign(&source->property_identifier) &&
           device_identifier.Assign(&source->device_identifier);
}

int BACnetDeviceObjectPropertyReference::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", "device_object_property_reference");
}

// Goes by context tag instead of position, so members may come in any order and optional ones may
// be missing. The loop ends at the end of the data or at a closing tag.
uint16_t BACnetDeviceObjectPropertyReference::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return TraceFailure("BACnetDeviceObjectPropertyReference::Decode - Invalid prameters");
    Reset();
    // The index is the context tag number: 0 object, 1 property, 2 array index, 3 device.
    // Reordering the entries would decode values into the wrong members.
    BACnetDataTypesBase* const byTag[] = {&object_identifier, &property_identifier, &property_array_index,
                                          &device_identifier};
    MemberReader in(data, len);
    while (!in.AtEnd())
    {
        TagHeader tag;
        // Peeking leaves the reader in front of the tag, which the member's own decode still
        // needs.
        if (!in.PeekTag(tag))
            return TraceFailure("BACnetDeviceObjectPropertyReference::Decode - Could not extract BACnet Tag");
        // A closing tag here belongs to the construct around the reference. It is consumed, so it
        // is included in the returned length and the caller must not skip it again.
        if (in.SkipClosingTag())
            break;
        // Also guards the array access below: the table has four entries, so context tag 3 is the
        // last one accepted and 4 is refused. Application tags are refused whatever their number.
        if (!tag.contextSpecific || tag.tagNumber >= sizeof byTag / sizeof byTag[0])
            return TraceFailure("BACnetDeviceObjectPropertyReference::Decode - Unexpected tag");
        // A tag that occurs twice is decoded into the same member again.
        if (!in.Decode(*byTag[tag.tagNumber]))
            return TraceFailure("BACnetDeviceObjectPropertyReference::Decode - Could not decode member");
    }
    // Says that everything present was decoded, not that particular members were present; code
    // that needs one has to check that member itself.
    valid = true;
    return in.Consumed();
}

// Writes the members in ascending tag order. Object and property are written unconditionally, the
// other two only if valid: a reference with a device but no array index carries tags 0, 1 and 3,
// which Decode accepts because it goes by tag.
uint16_t BACnetDeviceObjectPropertyReference::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    out.ContextMember(object_identifier, 0);
    out.ContextMember(property_identifier, 1);
    if (property_array_index.IsValid())
        out.ContextMember(property_array_index, 2);
    if (device_identifier.IsValid())
        out.ContextMember(device_identifier, 3);
    return out.Result();
}

int BACnetDeviceObjectPropertyReference::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // Uses a callback instead of a fixed member list so that the array index and the device can be
    // left out when they are not valid, as in Encode.
    return WriteConstructedXML(buf, len, elementName, "device_object_property_reference", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, object_identifier, "object_identifier");
                                   AddMemberXML(xml, property_identifier, "property_identifier");
                                   if (property_array_index.IsValid())
                                       AddMemberXML(xml, property_array_index, "property_array_index");
                                   if (device_identifier.IsValid())
                                       AddMemberXML(xml, device_identifier, "device_identifier");
                               });
}

// ---------------------------------------------------------------------------------------------
// BACnetError

void BACnetError::Reset()
{
    BACnetDataTypesBase::Reset();
    error_class.Reset();
    error_code.Reset();
}

// The class is set before the code, so if the code is refused the new class stays and valid keeps
// its earlier value.
bool BACnetError::Set(uint8_t errorClass, uint8_t errorCode)
{
    if (!error_class.Set(errorClass) || !error_code.Set(errorCode))
        return false;
    valid = true;
    return true;
}

bool BACnetError::Assign(const BACnetError* source)
{
    return BACnetDataTypesBase::Assign(source) && error_class.Assign(&source->error_class) &&
           error_code.Assign(&source->error_code);
}

int BACnetError::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", "error");
}

uint16_t BACnetError::Decode(const uint8_t* data, uint16_t len)
{
    // A zero length reaches the members, whose decodes refuse it.
    if (data == nullptr)
        return TraceFailure("BACnetError::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    // Class and code are told apart only by position, so this order has to match the one in
    // Encode.
    if (!in.Decode({&error_class, &error_code}))
        return TraceFailure("BACnetError::Decode - Could not decode member");
    valid = true;
    return in.Consumed();
}

uint16_t BACnetError::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    out.Members({&error_class, &error_code});
    return out.Result();
}

int BACnetError::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "error", valid,
                               {{&error_class, "error_class"}, {&error_code, "error_code"}});
}

} // namespace HCWBACnetAPI
