// AddListElement, RemoveListElement, CreateObject and DeleteObject requests: bounded decodes, encodes, dumps.
#include "bacnetapi/BACnetListObjectServices.h"

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Converts the requests that change lists and objects between octets, members and XML. The two
// list-element requests supply only their row table and their copy, through templates shared by
// both, and take the rest from their table service bases. CreateObject is written out by hand
// because it holds a nested choice and a counted array, and DeleteObject because its one
// identifier is not context tagged. Both hand-written decoders reset the object first and set
// valid last, so a decode that fails partway leaves it not valid.
enum ListElementTag : uint8_t
{
    kLEObject = 0,
    kLEProperty = 1,
    kLEArrayIndex = 2,
    kLEList = 3,
};

// Tag numbers restart inside the specifier, so 0 and 1 each occur twice and only the nesting level
// tells them apart. A request by type without initial values is opening tag 0, the object type
// under context tag 0, closing tag 0.
enum CreateObjectTag : uint8_t
{
    kCOSpecifier = 0,
    kCOInitialValues = 1,
    kCOObjectType = 0,
    kCOObjectIdentifier = 1,
};

// The rows of either list-element request, its array index under the name the class gives it.
template <class Request>
std::array<ContextMemberRow, 4> ListElementRows(Request& r, BACnetPrimitiveUINT& arrayIndex,
                                                const char* indexName)
{
    // The rows point into r and arrayIndex, so they must not outlive the request. Only the array
    // index is marked optional.
    return {{{kLEObject, &r.object_identifier, "object_identifier"},
             {kLEProperty, &r.property_identifier, "property_identifier"},
             {kLEArrayIndex, &arrayIndex, indexName, true},
             {kLEList, &r.list_of_elements, "list_of_elements", false, MemberForm::Enclosing}}};
}

// The base copy, then each member in declared order; false at the first that fails.
template <class Request>
bool AssignListElement(Request& to, const Request* from, BACnetPrimitiveUINT Request::*arrayIndex)
{
    // The base is named explicitly because a plain Assign would find the request's own Assign,
    // which calls this template again without end. The array index comes as a member pointer since
    // the two classes spell that field differently.
    return to.BACnetDataTypesBase::Assign(from) && to.object_identifier.Assign(&from->object_identifier) &&
           to.property_identifier.Assign(&from->property_identifier) &&
           (to.*arrayIndex).Assign(&(from->*arrayIndex)) &&
           to.list_of_elements.Assign(&from->list_of_elements);
}

} // namespace

// ---- AddListElement and RemoveListElement ----

std::array<ContextMemberRow, 4> BACnetAddListElementRequest::Rows()
{
    return ListElementRows(*this, property_arrayIndex, "property_arrayIndex");
}

bool BACnetAddListElementRequest::Assign(const BACnetAddListElementRequest* source)
{
    return AssignListElement(*this, source, &BACnetAddListElementRequest::property_arrayIndex);
}

std::array<ContextMemberRow, 4> BACnetRemoveListElementRequest::Rows()
{
    return ListElementRows(*this, propertyArrayIndex, "propertyArrayIndex");
}

bool BACnetRemoveListElementRequest::Assign(const BACnetRemoveListElementRequest* source)
{
    return AssignListElement(*this, source, &BACnetRemoveListElementRequest::propertyArrayIndex);
}

// ---- CreateObject ----

void BACnetCreateObjectRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
    object_type.Reset();
    // All ten slots are reset, not just the counted ones, so a later decode never starts from an
    // old value.
    for (BACnetPropertyValue& value : list_of_initial_values)
        value.Reset();
    initial_value_count = 0;
    // The empty state needs its own value, -1, because 0 already means a specifier by object type.
    object_specifier_choice = kNoObjectSpecifier;
}

int BACnetCreateObjectRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "create_object_request");
}

bool BACnetCreateObjectRequest::Assign(const BACnetCreateObjectRequest* source)
{
    // The source's count is checked before it becomes the bound of the loop below; a count of 11
    // would index past the ten slots. A false return from that loop leaves the object partly
    // copied.
    if (!BACnetDataTypesBase::Assign(source) || !object_identifier.Assign(&source->object_identifier) ||
        !object_type.Assign(&source->object_type) || !source->InitialValueCountValid())
        return false;
    object_specifier_choice = source->object_specifier_choice;
    initial_value_count = source->initial_value_count;
    for (int i = 0; i < initial_value_count; ++i)
        if (!list_of_initial_values[i].Assign(&source->list_of_initial_values[i]))
            return false;
    return true;
}

uint16_t BACnetCreateObjectRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetCreateObjectRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    if (!at.SkipOpening(kCOSpecifier))
        return ServiceFail("BACnetCreateObjectRequest::Decode - No object specifier");
    // The specifier's closing tag is looked for first: an empty specifier names no object.
    BACnetTag tag;
    if (at.Peek(tag) == 0)
        return ServiceFail("BACnetCreateObjectRequest::Decode - Object specifier cut short");
    // The closing test has to come with the number test: closing tag 0 has the same number as the
    // object type, so an empty specifier would otherwise be decoded as one. A tag with any other
    // number is left in place, and the closing check below then fails on it.
    if (!tag.IsClosingTag() && (tag.tagNumber == kCOObjectType || tag.tagNumber == kCOObjectIdentifier))
    {
        const bool byType = tag.tagNumber == kCOObjectType;
        const ContextMemberRow row =
            byType ? ContextMemberRow{kCOObjectType, &object_type, "object_type"}
                   : ContextMemberRow{kCOObjectIdentifier, &object_identifier, "object_identifier"};
        if (!DecodeContextRow(row, at))
            return ServiceFail("BACnetCreateObjectRequest::Decode - Could not decode the object specifier");
        // Set only after the member has decoded, so a failed specifier leaves the choice at
        // kNoObjectSpecifier.
        object_specifier_choice = byType ? kByObjectType : kByObjectIdentifier;
    }
    if (!at.SkipClosing(kCOSpecifier))
        return ServiceFail("BACnetCreateObjectRequest::Decode - Object specifier not closed");
    // The list is optional: octets that end right after the specifier make a complete request with
    // a count of 0.
    if (!at.AtEnd())
    {
        if (!at.SkipOpening(kCOInitialValues))
            return ServiceFail("BACnetCreateObjectRequest::Decode - Initial values not opened");
        // The bound protects the array and also enforces the limit. After ten values the cursor
        // should stand on closing tag 1; with an eleventh it stands on that value's tag instead,
        // and SkipClosing fails.
        while (!at.AtEnd() && initial_value_count < kMaxInitialValues)
        {
            if (at.Peek(tag) == 0)
                return ServiceFail("BACnetCreateObjectRequest::Decode - Invalid tag");
            if (tag.IsClosingTag())
                break;
            if (!at.Decode(list_of_initial_values[initial_value_count]))
                return ServiceFail("BACnetCreateObjectRequest::Decode - Could not decode an initial value");
            // Counted after the decode succeeds, so the count covers only values that were read in
            // full.
            ++initial_value_count;
        }
        if (!at.SkipClosing(kCOInitialValues))
            return ServiceFail("BACnetCreateObjectRequest::Decode - Initial values not closed");
    }
    valid = true;
    return at.pos;
}

uint16_t BACnetCreateObjectRequest::Encode(uint8_t* buf, uint16_t len)
{
    // The count is a public field that callers can set directly, so it is checked here before it
    // bounds the loop over the array.
    if (buf == nullptr || len == 0 || !InitialValueCountValid())
        return ServiceFail("BACnetCreateObjectRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // The specifier's tag pair is written for every choice. With kNoObjectSpecifier nothing goes
    // between the tags, the form that Decode reads back as no specifier.
    out.OpeningTag(kCOSpecifier);
    if (object_specifier_choice == kByObjectType)
        out.ContextMember(object_type, kCOObjectType);
    else if (object_specifier_choice == kByObjectIdentifier)
        out.ContextMember(object_identifier, kCOObjectIdentifier);
    out.ClosingTag(kCOSpecifier);
    // With a count of 0 the list's tags are left out altogether, matching the early end that
    // Decode accepts.
    if (initial_value_count > 0)
    {
        out.OpeningTag(kCOInitialValues);
        for (int i = 0; i < initial_value_count; ++i)
            out.Member(list_of_initial_values[i]);
        out.ClosingTag(kCOInitialValues);
    }
    // The steps above are not checked one by one; the writer's outcome is read once, here.
    return out.Result();
}

int BACnetCreateObjectRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // An empty specifier and no initial values leave the type element empty.
    return WriteContainerXML(buf, len, elementName, "create_object_request",
                             valid && InitialValueCountValid(),
                             [this](XMLDumpBuilder& xml)
                             {
                                 // Only the member that the choice names is dumped, even if the
                                 // other one also holds a value.
                                 if (object_specifier_choice == kByObjectType)
                                     AddMemberXML(xml, object_type, "object_type");
                                 else if (object_specifier_choice == kByObjectIdentifier)
                                     AddMemberXML(xml, object_identifier, "object_identifier");
                                 // Each value gets its own element and all of them carry the same
                                 // name, so three values give three list_of_initial_values
                                 // elements in stored order.
                                 for (int i = 0; i < initial_value_count; ++i)
                                     AddMemberXML(xml, list_of_initial_values[i], "list_of_initial_values");
                             });
}

// ---- DeleteObject ----

void BACnetDeleteObjectRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    object_identifier.Reset();
}

int BACnetDeleteObjectRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "delete_object_request");
}

bool BACnetDeleteObjectRequest::Assign(const BACnetDeleteObjectRequest* source)
{
    // The base copy runs first, and the source's member is touched only when it succeeds.
    return BACnetDataTypesBase::Assign(source) && object_identifier.Assign(&source->object_identifier);
}

uint16_t BACnetDeleteObjectRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetDeleteObjectRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    // The identifier is the request's sole parameter and carries an application tag, so it is read
    // with the application helper and not through a context row.
    if (!DecodeApplicationMember(at, object_identifier))
        return ServiceFail("BACnetDeleteObjectRequest::Decode - Could not decode object identifier");
    valid = true;
    return at.pos;
}

uint16_t BACnetDeleteObjectRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetDeleteObjectRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // The tag is given as the application type, the counterpart of the application decode above; a
    // context tag here would give octets in a different form from the one Decode reads.
    ApplicationMember(out, object_identifier, kAppTagObjectIdentifier);
    return out.Result();
}

int BACnetDeleteObjectRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "delete_object_request", valid,
                               {{&object_identifier, "object_identifier"}});
}

} // namespace HCWBACnetAPI
