// Who-Is, I-Am, Who-Has and I-Have parameters: bounded decode walks, encodes and XML dumps.
#include "bacnetapi/BACnetDiscoveryServices.h"

#include <iterator>

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Reads and writes the parameters of the four discovery requests and dumps them as XML. Two ways
// of telling members apart are used: Who-Is and Who-Has accept context tags, whose number names
// the member, while I-Am and I-Have accept application tags, which name only a data type, so two
// values of one type are told apart by their order. Each decode clears the request first, peeks at
// a tag, lets the matching member read from that same position, and marks the request valid after
// the loop. When a request is encoded, the order of the writes is therefore part of the format.
constexpr uint16_t kMinApplicationSequence = 6;

// The walk of I-Am and I-Have: application tags only; select(tagNumber) names the member that decodes
// from that tag, or null to pass over the tag header alone. Resets the owner first and marks it valid.
template <class Select>
uint16_t DecodeApplicationSequence(BACnetDataTypesBase& owner, const uint8_t* data, uint16_t len,
                                   const char* failText, Select&& select)
{
    if (data == nullptr || len < kMinApplicationSequence)
        return ServiceFail(failText);
    // A virtual call: it runs the Reset of the request itself, so its members are cleared along
    // with the base part.
    owner.Reset();
    uint16_t pos = 0;
    while (pos < len)
    {
        BACnetTag tag;
        // Peeking leaves pos on the tag, because the member chosen below decodes its own tag again
        // from there.
        const uint16_t header = PeekTag(data, len, pos, tag);
        if (header == 0 || IsContextTag(tag))
            return ServiceFail(failText);
        // Called exactly once for each tag read. The callbacks of I-Am and I-Have remember what
        // they have already seen, so a second call for the same tag would shift a value to the
        // wrong member.
        BACnetDataTypesBase* member = select(tag.tagNumber);
        if (member == nullptr)
            pos = static_cast<uint16_t>(pos + header);
        else if (!DecodeMemberAt(*member, data, len, pos))
            return ServiceFail(failText);
    }
    // Valid here means that the octets were walked to their end without an error. It does not say
    // that each member was present; the validity of the member itself tells that.
    owner.SetValid(true);
    return pos;
}

} // namespace

// ---- Who-Is ----

void BACnetWhoIsRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    device_instance_range_low_limit.Reset();
    device_instance_range_high_limit.Reset();
}

bool BACnetWhoIsRequest::Set(uint32_t lowLimit, uint32_t highLimit)
{
    // Both limits are tested before either is stored, so a refused call leaves the request as it
    // was. A limit equal to kMaxDeviceInstance is accepted.
    if (lowLimit > kMaxDeviceInstance || highLimit > kMaxDeviceInstance)
        return false;
    device_instance_range_low_limit.Set(lowLimit);
    device_instance_range_high_limit.Set(highLimit);
    valid = true;
    return true;
}

int BACnetWhoIsRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "who_is_request");
}

int BACnetWhoIsRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(
        buf, len, elementName, "who_is_request", valid,
        [this](XMLDumpBuilder& xml)
        {
            AddMemberXML(xml, device_instance_range_low_limit, "device_instance_range_low_limit");
            AddMemberXML(xml, device_instance_range_high_limit, "device_instance_range_high_limit");
        });
}

uint16_t BACnetWhoIsRequest::Decode(const uint8_t* data, uint16_t len)
{
    // A limit needs at least one tag octet and one value octet, so fewer than 2 octets cannot hold
    // one.
    if (data == nullptr || len < 2)
        return ServiceFail("BACnetWhoIsRequest::Decode - Invalid prameters");
    Reset();
    uint16_t pos = 0;
    while (pos < len)
    {
        uint8_t number = 0;
        int context = 0;
        // The length passed is what remains from pos, not len, so the tag is not read beyond the
        // end of the data. A context of 0 is an application tag, which has no place in this
        // request.
        const uint8_t tagOctets = DecodeTagOctet(data + pos, len - pos, &number, &context, nullptr);
        if (tagOctets == 0 || context == 0)
            return ServiceFail("BACnetWhoIsRequest::Decode - Invalid tag");
        // Example: the octets 09 05 19 0A hold tag 0 with length 1 and value 5, then tag 1 with
        // length 1 and value 10. The low limit becomes 5, the high limit 10, and Decode returns 4.
        BACnetPrimitiveUINT* limit = number == 0   ? &device_instance_range_low_limit
                                     : number == 1 ? &device_instance_range_high_limit
                                                   : nullptr;
        if (limit == nullptr)
            pos = static_cast<uint16_t>(pos + tagOctets);
        else if (!DecodeMemberAt(*limit, data, len, pos))
            return ServiceFail("BACnetWhoIsRequest::Decode - Could not decode limit");
    }
    valid = true;
    return pos;
}

uint16_t BACnetWhoIsRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetWhoIsRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    if (device_instance_range_low_limit.IsValid())
        out.ContextMember(device_instance_range_low_limit, 0);
    out.ContextMember(device_instance_range_high_limit, 1);
    return out.Result();
}

// ---- I-Am ----

void BACnetIAmRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    i_am_device_identifier.Reset();
    max_apdu_length_accepted.Reset();
    segmentation_supported.Reset();
    vendor_id.Reset();
}

bool BACnetIAmRequest::Assign(const BACnetIAmRequest* source)
{
    // The base copy must stay first: it is false for a null source, and the members of source are
    // then never touched.
    return BACnetDataTypesBase::Assign(source) &&
           i_am_device_identifier.Assign(&source->i_am_device_identifier) &&
           max_apdu_length_accepted.Assign(&source->max_apdu_length_accepted) &&
           segmentation_supported.Assign(&source->segmentation_supported) &&
           vendor_id.Assign(&source->vendor_id);
}

int BACnetIAmRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "i_am_request");
}

int BACnetIAmRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "i_am_request", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, i_am_device_identifier, "i_am_device_identifier");
                                   AddMemberXML(xml, max_apdu_length_accepted, "max_apdu_length_accepted");
                                   AddMemberXML(xml, segmentation_supported, "segmentation_supported");
                                   AddMemberXML(xml, vendor_id, "vendor_id");
                               });
}

uint16_t BACnetIAmRequest::Decode(const uint8_t* data, uint16_t len)
{
    // I-Am carries two unsigned values with the same application tag. The flag starts afresh for
    // each Decode and is captured by reference, so it keeps its state from one tag to the next.
    bool firstUnsigned = true;
    return DecodeApplicationSequence(*this, data, len, "BACnetIAmRequest::Decode - Invalid format",
                                     [&](uint8_t number) -> BACnetDataTypesBase*
                                     {
                                         switch (number)
                                         {
                                         // Object identifier and enumerated each occur once in an
                                         // I-Am, so the type alone names the member.
                                         case kAppTagObjectIdentifier:
                                             return &i_am_device_identifier;
                                         case kAppTagUnsigned:
                                             // Example: an unsigned 480 followed later by an
                                             // unsigned 999 gives max_apdu_length_accepted 480 and
                                             // vendor_id 999. Any further unsigned would be
                                             // decoded into vendor_id again.
                                             if (!firstUnsigned)
                                                 return &vendor_id;
                                             firstUnsigned = false;
                                             return &max_apdu_length_accepted;
                                         case kAppTagEnumerated:
                                             return &segmentation_supported;
                                         default:
                                             return nullptr;
                                         }
                                     });
}

uint16_t BACnetIAmRequest::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    // The maximum length has to be written before the vendor id. Both go out as unsigned, and
    // Decode knows them only by which comes first, so swapping the two lines would swap their
    // meaning.
    ApplicationMember(out, i_am_device_identifier, kAppTagObjectIdentifier);
    ApplicationMember(out, max_apdu_length_accepted, kAppTagUnsigned);
    ApplicationMember(out, segmentation_supported, kAppTagEnumerated);
    ApplicationMember(out, vendor_id, kAppTagUnsigned);
    return out.Result();
}

// ---- Who-Has ----

void BACnetWhoHasRequest::Reset()
{
    // Encode and ToXML go by the validity of the members, so all of them must be cleared: an
    // object_identifier left from an earlier request would push out a newly set object_name.
    BACnetDataTypesBase::Reset();
    device_instance_range_low_limit.Reset();
    device_instance_range_high_limit.Reset();
    object_identifier.Reset();
    object_name.Reset();
}

bool BACnetWhoHasRequest::Assign(const BACnetWhoHasRequest* source)
{
    // Stops at the base copy for a null source. If a later member fails to copy, those before it
    // have already been replaced.
    return BACnetDataTypesBase::Assign(source) &&
           device_instance_range_low_limit.Assign(&source->device_instance_range_low_limit) &&
           device_instance_range_high_limit.Assign(&source->device_instance_range_high_limit) &&
           object_identifier.Assign(&source->object_identifier) && object_name.Assign(&source->object_name);
}

int BACnetWhoHasRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "who_has_request");
}

int BACnetWhoHasRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(
        buf, len, elementName, "who_has_request", valid,
        [this](XMLDumpBuilder& xml)
        {
            // The limits are dumped as a pair or not at all, the same condition that Encode uses.
            // With only the low limit valid, neither appears.
            if (device_instance_range_low_limit.IsValid() && device_instance_range_high_limit.IsValid())
            {
                AddMemberXML(xml, device_instance_range_low_limit, "device_instance_range_low_limit");
                AddMemberXML(xml, device_instance_range_high_limit, "device_instance_range_high_limit");
            }
            // The identifier takes precedence: if both it and the name are valid, which Decode can
            // bring about with tags 2 and 3 in one request, only the identifier is dumped.
            if (object_identifier.IsValid())
                AddMemberXML(xml, object_identifier, "object_identifier");
            else if (object_name.IsValid())
                AddMemberXML(xml, object_name, "object_name");
            else
                xml.AddRequired(0); // a Who-Has names an object
        });
}

uint16_t BACnetWhoHasRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetWhoHasRequest::Decode - Invalid prameters");
    Reset();
    // The position in this array is the context tag number, 0 to 3. It has to agree with the
    // numbers that Encode writes, so a reordering here would decode values into the wrong members.
    BACnetDataTypesBase* const members[] = {&device_instance_range_low_limit,
                                            &device_instance_range_high_limit, &object_identifier,
                                            &object_name};
    uint16_t pos = 0;
    while (pos < len)
    {
        BACnetTag tag;
        if (PeekTag(data, len, pos, tag) == 0)
            break; // a header cut short ends the parameters here
        // The bound protects the array access below: tag 3 is the last that has an entry, and tag
        // 4 or higher fails the whole request instead of being passed over.
        if (!IsContextTag(tag) || tag.tagNumber >= std::size(members))
            return ServiceFail("BACnetWhoHasRequest::Decode - Invalid tag");
        // A tag number that occurs twice is decoded into the same member again.
        if (!DecodeMemberAt(*members[tag.tagNumber], data, len, pos))
            return ServiceFail("BACnetWhoHasRequest::Decode - Could not decode member");
    }
    // After a header cut short, pos still points at that header, so the returned count is smaller
    // than len.
    valid = true;
    return pos;
}

uint16_t BACnetWhoHasRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetWhoHasRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // Half a range is not sent: unless both limits are valid, the request goes out without a
    // range.
    if (device_instance_range_low_limit.IsValid() && device_instance_range_high_limit.IsValid())
    {
        out.ContextMember(device_instance_range_low_limit, 0);
        out.ContextMember(device_instance_range_high_limit, 1);
    }
    // At most one of the two is written, the identifier before the name, so that the request names
    // its object in a single way and matches the dump.
    if (object_identifier.IsValid())
        out.ContextMember(object_identifier, 2);
    else if (object_name.IsValid())
        out.ContextMember(object_name, 3);
    return out.Result();
}

// ---- I-Have ----

void BACnetIHaveRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    device_identifier.Reset();
    object_identifier.Reset();
    object_name.Reset();
}

bool BACnetIHaveRequest::Assign(const BACnetIHaveRequest* source)
{
    // As the base copy refuses a null source, the remaining operands are evaluated only with a
    // source that can be read.
    return BACnetDataTypesBase::Assign(source) && device_identifier.Assign(&source->device_identifier) &&
           object_identifier.Assign(&source->object_identifier) && object_name.Assign(&source->object_name);
}

int BACnetIHaveRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "i_have_request");
}

int BACnetIHaveRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "i_have_request", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, device_identifier, "device_identifier");
                                   AddMemberXML(xml, object_identifier, "object_identifier");
                                   AddMemberXML(xml, object_name, "object_name");
                               });
}

uint16_t BACnetIHaveRequest::Decode(const uint8_t* data, uint16_t len)
{
    // Both identifiers of an I-Have share one application tag, so the first is taken as the device
    // and the next as the object. The flag lives for one Decode call and is changed by the
    // callback through its reference capture.
    bool firstIdentifier = true;
    return DecodeApplicationSequence(*this, data, len, "BACnetIHaveRequest::Decode - Invalid format",
                                     [&](uint8_t number) -> BACnetDataTypesBase*
                                     {
                                         // The name is the only character string, so it is
                                         // recognised by type and its place among the identifiers
                                         // does not matter when reading.
                                         if (number == kAppTagCharacterString)
                                             return &object_name;
                                         if (number != kAppTagObjectIdentifier)
                                             return nullptr;
                                         // Example: identifiers (device, 100) and then
                                         // (analog-input, 3) give device_identifier 100 and
                                         // object_identifier 3. A third one would be decoded into
                                         // object_identifier again.
                                         if (!firstIdentifier)
                                             return &object_identifier;
                                         firstIdentifier = false;
                                         return &device_identifier;
                                     });
}

uint16_t BACnetIHaveRequest::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    // The device identifier must go out before the object identifier, since the decoding side has
    // only their order to tell them apart.
    ApplicationMember(out, device_identifier, kAppTagObjectIdentifier);
    ApplicationMember(out, object_identifier, kAppTagObjectIdentifier);
    ApplicationMember(out, object_name, kAppTagCharacterString);
    return out.Result();
}

} // namespace HCWBACnetAPI
