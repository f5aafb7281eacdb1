// ReadPropertyMultiple request: Add, bounded decode walks of specifications and references, encodes, dumps.
#include "bacnetapi/BACnetReadPropertyMultiple.h"

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Builds and reads a ReadPropertyMultiple request of three levels: the request holds
// specifications, each an object with a list of property references, each a property with an
// optional array index. For sending, Add groups properties under their object and Encode writes
// level by level. For receiving, each Decode passes the next level to DecodeMemberAt, which
// advances a shared position. Each count must change together with its list, because limits are
// tested on the count and emptiness on the list. Tag numbers repeat because a context tag has
// meaning only within its own level.
constexpr uint8_t kReferencePropertyTag = 0;
constexpr uint8_t kReferenceIndexTag = 1;
constexpr uint8_t kObjectTag = 0;
constexpr uint8_t kListTag = 1;

} // namespace

// ---- property reference ----

void BACnetPropertyReference::Reset()
{
    BACnetDataTypesBase::Reset();
    propertyIdentifier.Reset();
    propertyArrayIndex.Reset();
}

bool BACnetPropertyReference::Assign(const BACnetPropertyReference* source)
{
    return BACnetDataTypesBase::Assign(source) && propertyIdentifier.Assign(&source->propertyIdentifier) &&
           propertyArrayIndex.Assign(&source->propertyArrayIndex);
}

int BACnetPropertyReference::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "property_reference");
}

int BACnetPropertyReference::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "property_reference", valid,
                               [this](XMLDumpBuilder& xml)
                               { AddMemberXML(xml, propertyIdentifier, nullptr); });
}

uint16_t BACnetPropertyReference::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetPropertyReference::Decode - Invalid prameters");
    Reset();
    uint16_t pos = 0;
    // Read without a peek, because a reference has to begin with its property.
    if (!DecodeMemberAt(propertyIdentifier, data, len, pos))
        return ServiceFail("BACnetPropertyReference::Decode - Could not decode propertyIdentifier");
    // The optional array index belongs to this reference, not to the next one.
    BACnetTag tag;
    // Number 1 is also the tag of the list around the references, so the opening and closing tests
    // keep the list's end from being read as an index. In the octets 09 55 19 02 1F, the first two
    // give property 85, the next two index 2, and 1F is left for the list. If any test fails, also
    // at the end of the data, the reference is complete without an index.
    if (PeekTag(data, len, pos, tag) != 0 && IsContextTag(tag) && tag.tagNumber == kReferenceIndexTag &&
        !tag.IsOpeningTag() && !tag.IsClosingTag() && !DecodeMemberAt(propertyArrayIndex, data, len, pos))
        return ServiceFail("BACnetPropertyReference::Decode - Could not decode propertyArrayIndex");
    valid = true;
    return pos;
}

uint16_t BACnetPropertyReference::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetPropertyReference::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(propertyIdentifier, kReferencePropertyTag);
    if (propertyArrayIndex.IsValid())
        out.ContextMember(propertyArrayIndex, kReferenceIndexTag);
    return out.Result();
}

// ---- read access specification ----

void BACnetReadAccessSpecification::Reset()
{
    BACnetDataTypesBase::Reset();
    objectIdentifier.Reset();
    listOfPropertyReferences.clear();
    count = 0;
}

bool BACnetReadAccessSpecification::Add(uint32_t property)
{
    // Looks for the property before testing the limit, so one already listed succeeds even when
    // the list is full. Only the property number is compared: an entry with an array index counts
    // as a match too.
    for (const BACnetPropertyReference& reference : listOfPropertyReferences)
        if (reference.propertyIdentifier.value == property)
            return true;
    if (count >= kMaxReferences)
        return false;
    listOfPropertyReferences.emplace_back();
    // Only the number: the identifier becomes valid when it is encoded.
    listOfPropertyReferences.back().propertyIdentifier.value = property;
    ++count;
    return true;
}

bool BACnetReadAccessSpecification::Assign(const BACnetReadAccessSpecification* source)
{
    // The lists are replaced only after both copies succeeded; on failure the old references and
    // count stay together.
    if (!BACnetDataTypesBase::Assign(source) || !objectIdentifier.Assign(&source->objectIdentifier))
        return false;
    listOfPropertyReferences = source->listOfPropertyReferences;
    count = source->count;
    return true;
}

int BACnetReadAccessSpecification::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "read_access_specification");
}

int BACnetReadAccessSpecification::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "read_access_specification", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, objectIdentifier, "object_identifier");
                                   for (BACnetPropertyReference& reference : listOfPropertyReferences)
                                       AddMemberXML(xml, reference, nullptr);
                               });
}

uint16_t BACnetReadAccessSpecification::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetReadAccessSpecification::Decode - Invalid prameters");
    Reset();
    // The first reference is read whatever follows the opening tag, so an empty list fails.
    const uint16_t used = DecodeObjectAndList(
        objectIdentifier, data, len, "BACnetReadAccessSpecification::Decode - Invalid tag",
        [&](uint16_t& pos)
        {
            // Declared outside the loop body because the loop condition fills and tests it.
            BACnetTag tag;
            do
            {
                // A full list does not fail the walk: break leads to the return of true, with the
                // references so far kept and pos in front of the one that found no room.
                // DecodeObjectAndList carries on from there.
                if (count >= kMaxReferences)
                {
                    BACnetTrace("BACnetReadAccessSpecification::Decode - Error not enugh storage space");
                    break;
                }
                // Enters the list only after it has decoded, so a broken reference is never
                // stored, though those read before it remain.
                BACnetPropertyReference reference;
                if (!DecodeMemberAt(reference, data, len, pos))
                {
                    BACnetTrace(
                        "BACnetReadAccessSpecification::Decode - Invalid BACnetPropertyReference tag");
                    return false;
                }
                listOfPropertyReferences.push_back(reference);
                // The walk stops in front of a closing tag without consuming it, or where no
                // further tag can be read.
                ++count;
            } while (PeekTag(data, len, pos, tag) != 0 && !tag.IsClosingTag());
            return true;
        });
    // An object with at least one reference takes up octets, so 0 can only mean failure.
    valid = used != 0;
    return used;
}

uint16_t BACnetReadAccessSpecification::Encode(uint8_t* buf, uint16_t len)
{
    // An empty list is refused here just as Decode refuses one, so what is sent can be read back.
    if (buf == nullptr || len == 0 || listOfPropertyReferences.empty())
        return ServiceFail("BACnetReadAccessSpecification::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // Object type 0, instance 1 with property 85 gives 0C 00 00 00 01 for the object, 1E to open
    // the list, 09 55 for the reference and 1F to close it: nine octets.
    out.ContextMember(objectIdentifier, kObjectTag);
    out.OpeningTag(kListTag);
    for (BACnetPropertyReference& reference : listOfPropertyReferences)
        out.Member(reference);
    out.ClosingTag(kListTag);
    return out.Result();
}

// ---- request ----

void BACnetReadPropertyMultipleRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    listOfReadAccessSpecs.clear();
    count = 0;
}

bool BACnetReadPropertyMultipleRequest::Add(const BACnetPrimitiveObjectIdentifier* object, uint32_t property)
{
    // Here the limit comes before the search, so a full request also refuses a further property
    // for an object it already holds.
    if (object == nullptr || count >= kMaxSpecifications)
        return false;
    // One specification per object: adding property 85, then 28, for one object and 85 for a
    // second yields two specifications, the first with two references, and a count of 2.
    for (BACnetReadAccessSpecification& access : listOfReadAccessSpecs)
        if (access.objectIdentifier.objectType == object->objectType &&
            access.objectIdentifier.instance == object->instance)
            return access.Add(property);
    BACnetReadAccessSpecification access;
    // Built in a local first, so a refused object or property leaves the request unchanged. The
    // wildcard device instance gets no special treatment here, unlike in
    // BACnetReadPropertyRequest::Set.
    if (!access.objectIdentifier.Set(object->objectType, object->instance) || !access.Add(property))
        return false;
    listOfReadAccessSpecs.push_back(access);
    ++count;
    return true;
}

bool BACnetReadPropertyMultipleRequest::Assign(const BACnetReadPropertyMultipleRequest* source)
{
    if (!BACnetDataTypesBase::Assign(source))
        return false;
    listOfReadAccessSpecs = source->listOfReadAccessSpecs;
    count = source->count;
    return true;
}

int BACnetReadPropertyMultipleRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    // The builder takes a signed size, so a length above 2147483647 is capped; a plain cast could
    // turn it negative.
    XMLDumpBuilder xml(buf, len > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(len));
    xml.Open(elementName);
    // Written by hand because this start tag carries the count; its name must match the one closed
    // below. Cursor and Left are used only while the builder reports no error.
    if (xml.Ok())
        xml.AddRequired(
            FormatText(xml.Cursor(), xml.Left(), "<read_property_multiple_request count='%d' >", count));
    for (BACnetReadAccessSpecification& access : listOfReadAccessSpecs)
        AddMemberXML(xml, access, "list_of_read_access_specs");
    xml.Close("read_property_multiple_request");
    xml.Close(elementName);
    return xml.Result();
}

uint16_t BACnetReadPropertyMultipleRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetReadPropertyMultipleRequest::Decode - Invalid prameters");
    Reset();
    uint16_t pos = 0;
    // Stops at the limit even if octets remain; the request is then still valid, and a result
    // below len is the sign that some were not read.
    while (pos < len && count < kMaxSpecifications)
    {
        BACnetReadAccessSpecification access;
        // After a failure the specifications already read stay in the list, so callers must go by
        // the result or by valid, not by the count.
        if (!DecodeMemberAt(access, data, len, pos))
            return ServiceFail(
                "BACnetReadPropertyMultipleRequest::Decode - Could not decode ReadAccessSpecification");
        listOfReadAccessSpecs.push_back(access);
        ++count;
    }
    valid = true;
    return pos;
}

uint16_t BACnetReadPropertyMultipleRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0 || listOfReadAccessSpecs.empty())
        return ServiceFail("BACnetReadPropertyMultipleRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // Specifications follow each other with no tag around them, so the receiver finds the end only
    // by the length of the data, as the loop in Decode does.
    for (BACnetReadAccessSpecification& access : listOfReadAccessSpecs)
        out.Member(access);
    return out.Result();
}

} // namespace HCWBACnetAPI
