// Any-value container: decode from between tags, encode back, text and XML forms, typed access.
#include "bacnetapi/BACnetAbstractSyntaxType.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "bacnetapi/BACnetEnumLookup.h"

namespace HCWBACnetAPI
{

namespace
{

// Turns a tagged BACnet value into a list of value objects and back into octets, text or XML.
// Decoding walks the octets between a paired opening and closing tag, makes one object per
// application-tagged primitive through a factory table, and recurses for nested pairs. Objects and
// their records come from a value pool, and shared holders return them to it. Octets of a value
// with nested or context-tagged data are kept beside the list, and the enumerated text is read
// from them until the list changes. Decoding resets the encoding tag, so a context tag has to be
// set after it and before encoding.
constexpr const char* kTypeName = "abstract_syntax_type";
// Opening and closing tags are told apart by the three-bit length field of a context tag: 0x3E
// opens tag 3 and 0x3F closes it.
constexpr uint8_t kOpeningTag = 6;
constexpr uint8_t kClosingTag = 7;

// Gives every pool.Make<T> the same signature and return type, so that the factories fit in one
// table of function pointers.
template <class T> BACnetPrimitiveBase* Make(BACnetValuePool& pool)
{
    return pool.Make<T>();
}

// The class of each application tag number, by number.
using PrimitiveFactory = BACnetPrimitiveBase* (*)(BACnetValuePool& pool);
// The position in this table is the tag number, so rows must stay in tag order: octet 0x91 has tag
// number 9 and picks the tenth row, BACnetPrimitiveENUM.
constexpr PrimitiveFactory kPrimitiveFactories[] = {
    Make<BACnetPrimitiveNULL>,
    Make<BACnetPrimitiveBOOL>,
    Make<BACnetPrimitiveUINT>,
    Make<BACnetPrimitiveINT>,
    Make<BACnetPrimitiveREAL>,
    Make<BACnetPrimitiveDOUBLE>,
    Make<BACnetPrimitiveOctSTRING>,
    Make<BACnetPrimitiveCharSTRING>,
    Make<BACnetPrimitiveBitSTRING>,
    Make<BACnetPrimitiveENUM>,
    Make<BACnetPrimitiveDATE>,
    Make<BACnetPrimitiveTIME>,
    Make<BACnetPrimitiveObjectIdentifier>,
};
// Catches a missing or surplus row at compile time, but not two rows in the wrong order. Code that
// indexes the table checks only against kAppTagObjectIdentifier and relies on this length.
static_assert(sizeof kPrimitiveFactories / sizeof kPrimitiveFactories[0] == kAppTagObjectIdentifier + 1);

// A value object made in a pool, held so that its last holder hands it back to the pool.
linked_ptr<BACnetPrimitiveBase> PoolHeld(BACnetPrimitiveBase* value)
{
    // Pool objects need this release function. Values passed to Insert and Set come as plain owned
    // pointers and are held without it, so the two kinds of holder must not be swapped.
    return linked_ptr<BACnetPrimitiveBase>(value, BACnetValuePool::Release<BACnetPrimitiveBase>);
}

// How the value of a property is named: its bit string's bits, or its enumerated value.
struct PropertyNaming
{
    // A row fills one of the two function pointers and leaves the other null, so callers test the
    // pointer they need as well as the row.
    uint16_t propertyId;
    int (*bitNames)(const BACnetPrimitiveBitSTRING* bits, char* buf, int len);
    int (*valueName)(uint32_t value, char* buf, int len);
};

constexpr PropertyNaming kPropertyNamings[] = {
    {35, BACnetEventTransitionBitsBitsToString, nullptr},  // event_enable
    {52, BACnetLimitEnableBitsToString, nullptr},          // limit_enable
    {96, BACnetObjectTypesSupportedBitsToString, nullptr}, // protocol_object_types_supported
    {97, BACnetServicesSupportedBitsToString, nullptr},    // protocol_services_supported
    {111, BACnetStatusFlagsBitsToString, nullptr},         // status_flags
    {36, nullptr, BACnetEventStateToString},               // event_state
    {37, nullptr, BACnetEventTypeToString},                // event_type
    {79, nullptr, BACnetObjectTypeToString},               // object_type
    {100, nullptr, BACnetProgramErrorToString},            // reason_for_halt
    {103, nullptr, BACnetReliabilityToString},             // reliability
    {112, nullptr, BACnetDeviceStatusToString},            // system_status
    {117, nullptr, BACnetEngineeringUnitsToString},        // units
    {122, nullptr, BACnetVTClassToString},                 // vt_classes_supported
    {158, nullptr, BACnetMaintenanceToString},             // maintenance_required
    {160, nullptr, BACnetLifeSafetyModeToString},          // mode
    {161, nullptr, BACnetLifeSafetyOperationToString},     // operation_expected
    {163, nullptr, BACnetSilencedStateToString},           // silenced
};

const PropertyNaming* FindNaming(uint32_t propertyId)
{
    // The 16-bit row id is widened for the comparison, so a propertyId above 65535 matches no row
    // instead of wrapping onto one.
    for (const PropertyNaming& row : kPropertyNamings)
        if (row.propertyId == propertyId)
            return &row;
    return nullptr;
}

// Octet 0 of a tag header: application class, a tag number below 15 and an inline length.
bool IsOneOctetApplicationTag(uint8_t first)
{
    // Tests class bit, tag number and length in turn. 0x21 passes (application, number 2, length
    // 1); 0x29 fails as context class, 0x25 because its length follows in further octets, and 0xF1
    // because its tag number does.
    return (first & 0x08) == 0 && (first >> 4) != 0x0F && (first & 0x07) != 5;
}

bool IsPairedTag(const TagHeader& tag, uint8_t lvt)
{
    // The extendedLength test matters because ordinary context data of 6 or 7 octets carries its
    // length in an extra octet, and its lengthValueType would then equal an opening or closing
    // mark.
    return tag.contextSpecific && !tag.extendedLength && tag.lengthValueType == lvt;
}

// The text of one primitive as a value shows it; a bit string of no bits is an empty text, not "NULL".
void AppendPrimitiveText(BACnetPrimitiveBase& value, std::string& out)
{
    if (const auto* bits = dynamic_cast<const BACnetPrimitiveBitSTRING*>(&value);
        bits != nullptr && bits->count == 0)
        return;
    char text[2 * kBACnetStringCapacity + 64];
    // A result of zero or below adds nothing, so the caller's separators stay in place around an
    // empty text.
    const int written = value.ToString(text, sizeof text);
    if (written > 0)
        out.append(text, static_cast<size_t>(written));
}

// The received octets of a constructed value from pos (after its opening tag) as text: elements joined by
// ",", context-tagged data as "[tag] octets in hex", nested values in braces. Stops after the matching
// closing tag or where nothing more can be read; the octets were decoded once already, so nothing here fails.
void AppendReceivedText(const uint8_t* data, size_t len, size_t& pos, int depth, std::string& out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    bool first = true;
    while (pos < len)
    {
        // The header is read with a separate reader and pos stays on the tag, because a
        // primitive's Decode below wants to read that header itself.
        ByteReader ahead(data + pos, len - pos);
        TagHeader tag;
        if (!ReadTagHeader(ahead, tag))
            return;
        const size_t header = ahead.Consumed();
        // Tested before the comma is written, so no separator is left hanging before the end of a
        // group.
        if (IsPairedTag(tag, kClosingTag))
        {
            pos += header;
            return;
        }
        if (!first)
            out += ',';
        first = false;
        if (IsPairedTag(tag, kOpeningTag))
        {
            pos += header;
            out += '{';
            // Uses the same limit as DecodeNestedElement, so data that decoded successfully has
            // its nested groups followed down to the last level. The recursive call moves pos past
            // the matching closing tag.
            if (depth < BACnetAbstractSyntaxType::kMaxNesting)
                AppendReceivedText(data, len, pos, depth + 1, out);
            out += '}';
            continue;
        }
        if (tag.contextSpecific)
        {
            // Compared by subtraction, since the header was read from the remaining octets and so
            // cannot exceed len - pos; adding a large length to pos could overflow instead.
            if (tag.lengthValueType > len - pos - header)
                return;
            // Context tag 2 with the octets 0x0A 0xFF becomes "[2] 0AFF"; with no data it is just
            // "[2]", without the trailing space.
            out += '[' + std::to_string(tag.tagNumber) + ']';
            if (tag.lengthValueType > 0)
                out += ' ';
            for (size_t i = pos + header; i < pos + header + tag.lengthValueType; ++i)
            {
                out += kHex[data[i] >> 4];
                out += kHex[data[i] & 0x0F];
            }
            pos += header + tag.lengthValueType;
            continue;
        }
        if (tag.tagNumber > kAppTagObjectIdentifier)
            return;
        BACnetValuePool pool(len - pos);
        BACnetPrimitiveBase* value = kPrimitiveFactories[tag.tagNumber](pool);
        if (value == nullptr)
            return;
        const linked_ptr<BACnetPrimitiveBase> held = PoolHeld(value);
        // Decode takes a 16-bit length, so a longer remainder is capped at 65535 rather than
        // truncated by the cast, which would turn 65536 into 0.
        const size_t rest = std::min<size_t>(len - pos, UINT16_MAX);
        const uint16_t used = value->Decode(data + pos, static_cast<uint16_t>(rest));
        if (used == 0 || used > rest)
            return;
        AppendPrimitiveText(*value, out);
        pos += used;
    }
}

// text into buf as far as it fits: its length, or -1 when it was cut.
int CopyText(const std::string& text, char* buf, int len)
{
    // Strictly less, to leave room for the terminator: 7 characters fit in a len of 8 and return
    // 7, while 8 characters are cut to 7 and return -1. len must be at least 1, which callers
    // check first.
    if (text.size() < static_cast<size_t>(len))
    {
        std::memcpy(buf, text.data(), text.size());
        buf[text.size()] = '\0';
        return static_cast<int>(text.size());
    }
    std::memcpy(buf, text.data(), static_cast<size_t>(len - 1));
    buf[len - 1] = '\0';
    return -1;
}

} // namespace

void BACnetAbstractSyntaxType::ElementList::push_back(const linked_ptr<Record>& record)
{
    // The inline slot is filled first, and size() reports 0 while it is empty, so rest must never
    // hold records when first is null.
    if (!first)
        first = record;
    else
        rest.push_back(record);
}

void BACnetAbstractSyntaxType::ElementList::clear()
{
    first.reset();
    rest.clear();
}

// The result of Insert is not reported here; a caller that needs to know whether the value was
// stored can check GetCount.
BACnetAbstractSyntaxType::BACnetAbstractSyntaxType(BACnetPrimitiveBase* value, uint8_t dataType)
{
    BACnetAbstractSyntaxType::Reset();
    if (value != nullptr)
        Insert(value, dataType);
}

// constructedSeen is not copied: it only carries a finding from DecodeNested to DecodeTop within
// one decode, and each decode clears it first.
BACnetAbstractSyntaxType::BACnetAbstractSyntaxType(const BACnetAbstractSyntaxType& other)
    : BACnetPrimitiveBase(other), elements(other.elements), received(other.received)
{
}

BACnetAbstractSyntaxType& BACnetAbstractSyntaxType::operator=(const BACnetAbstractSyntaxType& other)
{
    Assign(&other);
    return *this;
}

// Drops only this container's hold on the records; copies that share them keep theirs. The
// encoding tag goes back to application class, which Encode refuses, so the owner must set a
// context tag again afterwards.
void BACnetAbstractSyntaxType::Reset()
{
    BACnetPrimitiveBase::Reset();
    elements.clear();
    received.reset();
    constructedSeen = false;
}

// Looks at the elements alone and not at this container's own valid flag, which a successful
// decode sets.
bool BACnetAbstractSyntaxType::IsValueValid() const
{
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const BACnetPrimitiveBase* value = elements[i]->value.get();
        if (value == nullptr || !value->IsValid())
            return false;
    }
    return true;
}

bool BACnetAbstractSyntaxType::Insert(BACnetPrimitiveBase* value, uint8_t dataType)
{
    // Ownership is taken before any check, so each failing return below also releases the value.
    linked_ptr<BACnetPrimitiveBase> owned(value);
    if (value == nullptr)
        return Fail("BACnetAbstractSyntaxType::Insert - Invalid prameters");
    // Indexes and GetCount are 16-bit, so the list stops at 65535 elements; one more would make
    // GetCount wrap to 0.
    if (elements.size() >= UINT16_MAX)
        return Fail("BACnetAbstractSyntaxType::Insert - Too many elements");
    linked_ptr<Record> record(new (std::nothrow) Record);
    if (!record)
        return Fail("BACnetAbstractSyntaxType::Insert - Out of memory");
    record->value = std::move(owned);
    record->dataType = dataType;
    elements.push_back(record);
    // The kept octets no longer match the list. From here on the enumerated text is built from the
    // elements, and context-tagged data from an earlier decode no longer shows.
    received.reset();
    return true;
}

// Replaces an element in place, with the data type taken from the value itself rather than from
// the caller. With two elements, index 0 or 1 replaces; index 2 deletes the value and returns
// false.
bool BACnetAbstractSyntaxType::Set(BACnetPrimitiveBase* value, uint16_t index)
{
    if (value == nullptr)
        return Fail("BACnetAbstractSyntaxType::Insert - Invalid prameters");
    // A nested container is recorded as one, never under its own application type 0 (NULL).
    const uint8_t dataType = dynamic_cast<const BACnetAbstractSyntaxType*>(value) != nullptr
                                 ? static_cast<uint8_t>(kAppTagAbstractSyntax)
                                 : value->GetApplicationType();
    if (elements.size() == 0 && index == 0)
        return Insert(value, dataType);
    if (index >= elements.size())
    {
        delete value;
        return Fail("BACnetAbstractSyntaxType::Set - Out of range");
    }
    // The record is shared with copies of this container, so both assignments below are seen
    // through them too.
    Record& record = *elements[index];
    record.dataType = dataType;
    received.reset();
    // When the object already at this index is passed in again, its holder must not be given the
    // same pointer a second time; only the data type is refreshed.
    if (record.value.get() != value)
        record.value.reset(value);
    return true;
}

// Unlike Assign, takes neither validity nor the encoding tag from source: both are left as Reset
// puts them.
bool BACnetAbstractSyntaxType::Set(const BACnetAbstractSyntaxType* source)
{
    if (source == nullptr)
        return Fail("BACnetAbstractSyntaxType::Set - Invalid prameters.");
    // Taken before the reset, which may release the last holder of source itself (a nested element of this).
    ElementList shared = source->elements;
    auto sharedText = source->received;
    Reset();
    elements = std::move(shared);
    received = std::move(sharedText);
    return true;
}

bool BACnetAbstractSyntaxType::Assign(const BACnetAbstractSyntaxType* source)
{
    if (source == nullptr || !BACnetPrimitiveBase::Assign(source))
        return false;
    // Both members are copied out before either is replaced, because replacing elements may
    // release source when it is nested in this container. The local copies also make assigning a
    // container to itself harmless.
    ElementList shared = source->elements;
    auto sharedText = source->received;
    elements = std::move(shared);
    received = std::move(sharedText);
    return true;
}

// The common gate for the typed getters, GetDataType and IsDataType: an index past the end, an
// empty record and an invalid value all give null.
const BACnetAbstractSyntaxType::Record* BACnetAbstractSyntaxType::ValidRecord(uint16_t index) const
{
    if (index >= elements.size())
        return nullptr;
    const Record* record = elements[index].get();
    if (!record->value || !record->value->IsValid())
        return nullptr;
    return record;
}

// 0 is also the data type of a NULL element, so the result alone cannot tell NULL from nothing
// there; IsDataType(0, index) can.
uint8_t BACnetAbstractSyntaxType::GetDataType(uint16_t index) const
{
    const Record* record = ValidRecord(index);
    return record == nullptr ? 0 : record->dataType;
}

bool BACnetAbstractSyntaxType::IsDataType(uint8_t dataType, uint16_t index) const
{
    const Record* record = ValidRecord(index);
    return record != nullptr && record->dataType == dataType;
}

int BACnetAbstractSyntaxType::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", kTypeName);
}

uint16_t BACnetAbstractSyntaxType::Decode(const uint8_t* data, uint16_t len)
{
    // The elements outlive this local pool object; each goes back later through the release
    // function stored in its holder.
    BACnetValuePool pool(len);
    return DecodeTop(data, len, pool);
}

uint16_t BACnetAbstractSyntaxType::Decode(const uint8_t* data, uint16_t len, BACnetValuePool& pool)
{
    return DecodeTop(data, len, pool);
}

uint16_t BACnetAbstractSyntaxType::DecodeTop(const uint8_t* data, uint16_t len, BACnetValuePool& pool)
{
    // Only the outermost value passes through here. Nested containers are decoded by DecodeNested
    // directly and keep no octets of their own, since the outer copy covers them, tags included.
    const uint16_t used = DecodeNested(data, len, 0, pool);
    // Most values are plain application-tagged data, which the elements show whole; only a value with
    // nested or context-tagged data keeps its octets for its text.
    if (used > 0 && constructedSeen)
        received = std::make_shared<const std::vector<uint8_t>>(data, data + used);
    return used;
}

// The value is moved only once a record exists, so on failure it stays with the caller's holder,
// which releases it. The kept octets need no clearing, as the decode's Reset has done that.
bool BACnetAbstractSyntaxType::InsertDecoded(linked_ptr<BACnetPrimitiveBase>&& value, uint8_t dataType,
                                             BACnetValuePool& pool)
{
    if (elements.size() >= UINT16_MAX)
        return Fail("BACnetAbstractSyntaxType::Insert - Too many elements");
    Record* made = pool.Make<Record>();
    if (made == nullptr)
        return Fail("BACnetAbstractSyntaxType::Insert - Out of memory");
    linked_ptr<Record> record(made, BACnetValuePool::Release<Record>);
    record->value = std::move(value);
    record->dataType = dataType;
    elements.push_back(record);
    return true;
}

// Walks one level, with each element reporting how many octets it used. For 3E 21 05 1E 91 02 1F
// 3F it reads the opening tag, a 2-octet unsigned 5, a 4-octet nested value and the closing tag,
// and returns 8. On failure it returns 0 with valid still false from the Reset, though elements
// decoded so far stay in the list.
uint16_t BACnetAbstractSyntaxType::DecodeNested(const uint8_t* data, uint16_t len, int depth,
                                                BACnetValuePool& pool)
{
    if (data == nullptr)
        return Fail("BACnetAbstractSyntaxType::Decode - Invalid prameters.");
    Reset();
    ByteReader in(data, len);
    TagHeader opening;
    if (!ReadTagHeader(in, opening))
        return Fail("BACnetAbstractSyntaxType::Decode - Could not extract BACnet Tag");
    if (!IsPairedTag(opening, kOpeningTag))
        return Fail("BACnetAbstractSyntaxType::Decode - Could not decode opening tag");

    while (in.Remaining() > 0)
    {
        // Fits in 16 bits and is a readable index, because octets remain and len is itself 16-bit.
        const uint16_t pos = static_cast<uint16_t>(in.Consumed());
        // An application tag whose header is this one octet (number below 15, length inline) is left to the
        // element, which reads its header itself: the header is read once.
        const uint8_t first = data[pos];
        if (IsOneOctetApplicationTag(first))
        {
            const uint16_t used =
                DecodeElement(data + pos, static_cast<uint16_t>(len - pos), first >> 4, pool);
            if (used == 0 || !in.Skip(used))
                return 0;
            continue;
        }
        // Looks ahead on a copy. The element decoders need data from the tag onward, so in moves
        // past the tag only for a closing tag or context data, or by the count an element reports.
        ByteReader ahead = in;
        TagHeader tag;
        if (!ReadTagHeader(ahead, tag))
            break; // the value ends where no tag can be read
        uint16_t used = 0;
        if (IsPairedTag(tag, kClosingTag))
        {
            // Nested pairs are consumed whole by the recursive call, so a closing tag met here can
            // only belong to this level and must carry its number.
            if (tag.tagNumber != opening.tagNumber)
                return Fail("BACnetAbstractSyntaxType::Decode - Closing tag does not match the opening tag");
            in = ahead;
            break;
        }
        if (IsPairedTag(tag, kOpeningTag))
        {
            // Set on this level for any nested pair, so the outermost container learns of
            // constructed data however deep it lies.
            constructedSeen = true;
            used =
                DecodeNestedElement(data + pos, static_cast<uint16_t>(len - pos), tag.tagNumber, depth, pool);
        }
        else if (tag.contextSpecific)
        {
            // Context-tagged data inside a value is no element (only the value's text shows it), but it is
            // never skipped past the octets given.
            constructedSeen = true;
            if (!ahead.Skip(tag.lengthValueType))
                return Fail("BACnetAbstractSyntaxType::Decode - Context tag runs past the end of the data");
            in = ahead;
            continue;
        }
        else
        {
            // Reached by application tags whose length or number takes extra octets, such as a
            // character string longer than 4 octets.
            used = DecodeElement(data + pos, static_cast<uint16_t>(len - pos), tag.tagNumber, pool);
        }
        // Failure in the element has already been reported, so 0 is passed on; zero progress must
        // also never loop.
        if (used == 0 || !in.Skip(used))
            return 0;
    }
    // An empty pair such as 3E 3F arrives here too: it is a valid value with no elements, and 2
    // octets are consumed.
    valid = true;
    return static_cast<uint16_t>(in.Consumed());
}

uint16_t BACnetAbstractSyntaxType::DecodeElement(const uint8_t* data, uint16_t len, uint8_t tagNumber,
                                                 BACnetValuePool& pool)
{
    // Must come before the table lookup, since tagNumber comes from the received data and is used
    // as the index.
    if (tagNumber > kAppTagObjectIdentifier)
        return Fail("BACnetAbstractSyntaxType::Decode - Unknown data type");
    BACnetPrimitiveBase* value = kPrimitiveFactories[tagNumber](pool);
    if (value == nullptr)
        return Fail("BACnetAbstractSyntaxType::Decode - Out of memory ");
    linked_ptr<BACnetPrimitiveBase> held = PoolHeld(value);
    const uint16_t used = value->Decode(data, len);
    // A count beyond len is refused as well, so the caller's position cannot leave the data.
    if (used == 0 || used > len)
        return Fail("BACnetAbstractSyntaxType::Decode - Could not decode property data type");
    return InsertDecoded(std::move(held), tagNumber, pool) ? used : 0;
}

uint16_t BACnetAbstractSyntaxType::DecodeNestedElement(const uint8_t* data, uint16_t len, uint8_t tagNumber,
                                                       int depth, BACnetValuePool& pool)
{
    // The outermost value has depth 0, so 32 levels can lie beneath it; a pair inside the
    // container at depth 32 fails the whole decode.
    if (depth >= kMaxNesting)
        return Fail("BACnetAbstractSyntaxType::Decode - Constructed value nested too deeply");
    auto* nested = pool.Make<BACnetAbstractSyntaxType>();
    if (nested == nullptr)
        return Fail("BACnetAbstractSyntaxType::Decode - Can not create BACnetAbstractSyntaxType sub object.");
    linked_ptr<BACnetPrimitiveBase> held = PoolHeld(nested);
    // Has to run before the tag is set below, because DecodeNested starts with a Reset that would
    // wipe it.
    const uint16_t used = nested->DecodeNested(data, len, depth + 1, pool);
    if (used == 0 || used > len)
        return Fail("BACnetAbstractSyntaxType::Decode - Can not decode BACnetAbstractSyntaxType sub object.");
    // The nested value keeps the tag it came with, so the whole value encodes back as it was received.
    nested->SetTag(1, tagNumber);
    return InsertDecoded(std::move(held), kAppTagAbstractSyntax, pool) ? used : 0;
}

// Writes only what is in the element list; the kept octets play no part. Nested containers write
// their own tag pair through the virtual Encode, under the tag set when they were decoded.
uint16_t BACnetAbstractSyntaxType::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return Fail("BACnetAbstractSyntaxType::Encode - Invalid prameters ");
    if (elements.size() == 0)
        return Fail("BACnetAbstractSyntaxType::Encode - No data to encode");
    // Opening and closing tags exist only in context class, so a container still holding its reset
    // tag cannot be encoded.
    if (tagClass == 0)
        return Fail(
            "BACnetAbstractSyntaxType::Encode - Varaible data types can not be of class application ");
    uint16_t pos = EncodeTagHeader(buf, len, tagNumber, true, kOpeningTag, false);
    if (pos == 0)
        return Fail("BACnetAbstractSyntaxType::Encode - Could not Encode BACnet Tag, Opening tag");
    for (size_t i = 0; i < elements.size(); ++i)
    {
        BACnetPrimitiveBase* value = elements[i]->value.get();
        if (value == nullptr)
            continue;
        const uint16_t written = value->Encode(buf + pos, static_cast<uint16_t>(len - pos));
        // Stops at the first element that fails, leaving a partly written buffer that the caller
        // must discard when 0 is returned.
        if (written == 0 || written > len - pos)
            return Fail("BACnetAbstractSyntaxType::Encode - Could not Encode data type");
        pos = static_cast<uint16_t>(pos + written);
    }
    const uint16_t closing =
        EncodeTagHeader(buf + pos, static_cast<uint16_t>(len - pos), tagNumber, true, kClosingTag, false);
    if (closing == 0)
        return Fail("BACnetAbstractSyntaxType::Encode - Could not Encode BACnet Tag, Closing tag");
    return static_cast<uint16_t>(pos + closing);
}

int BACnetAbstractSyntaxType::ToString(char* buf, int len)
{
    const size_t count = elements.size();
    if (!IsValueValid() || buf == nullptr || len <= 0 || count == 0)
        return 0;
    int used = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const int written = elements[i]->value->ToString(buf + used, len - used);
        // A length equal to the space left counts as cut, because the terminator would have no
        // room.
        if (written < 0 || written >= len - used)
        {
            buf[len - 1] = '\0';
            return -1;
        }
        used += written;
        if (i + 1 < count)
        {
            // Needs room for the comma and a terminator. The elements "5" and "7" give "5,7" in a
            // len of 4; with 3 the comma still fits, but the second element then fails.
            if (len - used < 2)
            {
                buf[used] = '\0';
                return -1;
            }
            buf[used++] = ',';
        }
    }
    buf[used] = '\0';
    return used;
}

// Follows the containers themselves rather than received octets, so it also serves values built
// with Insert or Set. The elements 5 and a nested 1 and 2 read "5,{1,2}".
void BACnetAbstractSyntaxType::AppendElementsText(std::string& text) const
{
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (i > 0)
            text += ',';
        BACnetPrimitiveBase* value = elements[i]->value.get();
        if (const auto* nested = dynamic_cast<const BACnetAbstractSyntaxType*>(value); nested != nullptr)
        {
            text += '{';
            nested->AppendElementsText(text);
            text += '}';
        }
        else if (value != nullptr)
        {
            AppendPrimitiveText(*value, text);
        }
    }
}

int BACnetAbstractSyntaxType::ToEnumeratedString(char* buf, int len, uint32_t propertyId)
{
    if (!IsValueValid() || buf == nullptr || len <= 0)
        return 0;
    // Kept octets take precedence over property names, since the element list does not hold the
    // context-tagged data they show.
    if (received)
    {
        std::string text;
        const std::vector<uint8_t>& octets = *received;
        ByteReader in(octets.data(), octets.size());
        TagHeader opening;
        if (ReadTagHeader(in, opening))
        {
            // Starts after the opening tag: the walker expects to be inside the value and ends at
            // its closing tag.
            size_t pos = in.Consumed();
            AppendReceivedText(octets.data(), octets.size(), pos, 0, text);
        }
        return CopyText(text, buf, len);
    }
    if (elements.size() == 0)
        return FormatText(buf, len, "%s", "NULL {Empty}");
    const PropertyNaming* naming = FindNaming(propertyId);
    // Element 0 alone decides, and a named bit string is the whole result; further elements are
    // not added.
    if (const BACnetPrimitiveBitSTRING* bits = GetPrimitiveBitSTRING(0);
        bits != nullptr && naming != nullptr && naming->bitNames != nullptr)
        return naming->bitNames(bits, buf, len);
    if (const BACnetPrimitiveENUM* enumerated = GetPrimitiveENUM(0); enumerated != nullptr)
    {
        if (naming != nullptr && naming->valueName != nullptr)
        {
            const int name = naming->valueName(enumerated->value, buf, len);
            if (name > 0)
            {
                // A named value 3 is followed by " (0x3)". If the name or this suffix gives no
                // positive length, control falls through and the plain element text overwrites
                // buf.
                const int number = FormatText(buf + name, len - name, " (0x%X)", enumerated->value);
                if (number > 0)
                    return name + number;
            }
        }
        else
        {
            // Only traces; the value is still shown, as plain text, by the code below.
            BACnetTrace("BACnetAbstractSyntaxType::ToEnumeratedString - Undefined enumerated type.");
        }
    }
    std::string text;
    AppendElementsText(text);
    return CopyText(text, buf, len);
}

int BACnetAbstractSyntaxType::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    char typeName[100];
    if (GetTypeName(typeName, sizeof typeName) <= 0)
        return 0;
    // The XML helpers take an int size, so a larger len is clamped rather than turned negative.
    const int cap = len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
    // An invalid element makes the whole value an empty XML element, so a reader never gets a
    // partial list.
    if (!IsValueValid())
    {
        const int n = WriteXMLEmptyElement(buf, cap, elementName, typeName);
        return n < 0 ? 0 : n;
    }
    XMLDumpBuilder xml(buf, cap);
    xml.Open(elementName);
    xml.Open(typeName);
    // Stops once the builder has failed, so no element is asked to write at a cursor that is no
    // longer good.
    for (size_t i = 0; i < elements.size() && xml.Ok(); ++i)
    {
        BACnetPrimitiveBase* value = elements[i]->value.get();
        // Each element writes straight into the space left in buf, and its returned length goes to
        // the builder before the next cursor is taken.
        if (value != nullptr)
            xml.AddRequired(value->ToXML(xml.Cursor(), static_cast<uint32_t>(xml.Left()), nullptr));
    }
    xml.Close(typeName);
    xml.Close(elementName);
    return xml.Result();
}

} // namespace HCWBACnetAPI
