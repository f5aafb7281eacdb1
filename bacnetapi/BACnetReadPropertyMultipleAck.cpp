// ReadPropertyMultiple acknowledgement: growable lists of results decoded within the octets given,
// encodes and dumps.
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"

#include <climits>

#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Turns the acknowledgement of a multi-property read into lists and back into octets or XML.
// Decoding runs inward: the acknowledgement takes one read access result after another until its
// octets are used up, each result reads its object identifier, and DecodeResults then collects the
// tagged parts of each property result in a scratch record that is stored once complete. Encoding
// and dumping walk the same lists through WriteResultStack and DumpResultStack. The count fields
// are kept by hand beside the vectors, so code that changes a list must change its count too. The
// ReadPropertyConditional request at the end only dumps an empty element.
enum ReadAccessResultTag : uint8_t
{
    kObjectTag = 0,
    kListTag = 1,
    kPropertyTag = 2,
    kArrayIndexTag = 3,
    kValueTag = 4,
    kErrorTag = 5,
};

// The fewest octets a property result takes (identifier [2] of one octet, then an empty value between
// opening and closing tag 4) and a read access result (object identifier [0], opening and closing tag 1):
// the lists reserve room for as many as the octets can hold.
constexpr uint16_t kSmallestPropertyResult = 4;
// The object identifier takes five octets, its tag and four of content, and the two list tags make
// seven. An acknowledgement of 1400 octets therefore reserves room for 200 results.
constexpr uint16_t kSmallestReadAccessResult = 7;

// The dump builder takes an int length. A plain cast of a length above INT_MAX would turn
// negative, so 3000000000 becomes 2147483647 instead.
int Capped(uint32_t len)
{
    return len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
}

// One property result written through the owner's writer.
void WriteResultStack(MemberWriter& out, BACnetReadAccessResultStack& result)
{
    // The order matters to DecodeResults, which closes a property result as soon as its value or
    // error is read: an array index written after the value would be counted to the next property.
    out.ContextMember(result.propertyIdentifier, kPropertyTag);
    // The index is optional, and its validity alone decides whether tag 3 is written.
    if (result.propertyArrayIndex.IsValid())
        out.ContextMember(result.propertyArrayIndex, kArrayIndexTag);
    if (result.readResultChoice == BACnetReadAccessResultStack::kValueChoice)
        out.ContextMember(result.propertyValue, kValueTag);
    else if (result.readResultChoice == BACnetReadAccessResultStack::kErrorChoice)
    {
        // The error is written without a context tag of its own, so the pair of tags 5 is put
        // around it here; DecodeAccessError takes the same pair off again.
        out.OpeningTag(kErrorTag);
        out.Member(result.propertyAccessError);
        out.ClosingTag(kErrorTag);
    }
}

void DumpResultStack(XMLDumpBuilder& xml, BACnetReadAccessResultStack& result, const char* elementName)
{
    xml.Open(elementName);
    xml.Open("result");
    AddMemberXML(xml, result.propertyIdentifier, nullptr);
    if (result.readResultChoice != BACnetReadAccessResultStack::kValueChoice)
        AddMemberXML(xml, result.propertyAccessError, nullptr);
    else
        AddMemberXML(xml, result.propertyValue, nullptr);
    xml.Close("result");
    xml.Close(elementName);
}

// The value container at data[pos] within len, its elements made in pool; pos moves past it.
bool DecodeValueAt(BACnetAbstractSyntaxType& value, const uint8_t* data, uint16_t len, uint16_t& pos,
                   BACnetValuePool& pool)
{
    // The value gets only the octets left after pos, so its own length checks work against the
    // real end of the data.
    const uint16_t used = value.Decode(data + pos, static_cast<uint16_t>(len - pos), pool);
    // With len 20 and pos 12 there are 8 octets left: a result of 9 is refused, as is 0, and pos
    // stays where it was. This keeps pos from passing len, which would make the later len - pos
    // negative.
    if (used == 0 || used > len - pos)
        return false;
    pos = static_cast<uint16_t>(pos + used);
    return true;
}

// The access error between its opening and closing tag 5, both checked within len.
bool DecodeAccessError(BACnetError& error, const uint8_t* data, uint16_t len, uint16_t& pos)
{
    BACnetTag tag;
    // Peeking leaves pos alone and gives the size of the tag, which is added by hand below.
    const uint16_t opening = PeekTag(data, len, pos, tag);
    // Only the kind of tag is tested, because the switch in DecodeResults has already matched the
    // number 5.
    if (opening == 0 || !tag.IsOpeningTag())
        return false;
    // A local position is moved through the three parts; pos follows only when the closing tag has
    // been accepted, so a failure leaves it at the opening tag.
    uint16_t at = static_cast<uint16_t>(pos + opening);
    if (!DecodeMemberAt(error, data, len, at))
        return false;
    const uint16_t closing = PeekTag(data, len, at, tag);
    if (closing == 0 || !IsClosingTag(tag, kErrorTag))
        return false;
    pos = static_cast<uint16_t>(at + closing);
    return true;
}

} // namespace

// ---- property result ----

void BACnetReadAccessResultStack::Reset()
{
    propertyIdentifier.Reset();
    propertyArrayIndex.Reset();
    propertyValue.Reset();
    propertyAccessError.Reset();
    // A fresh record counts as a value, so code that stores an error must set the choice as well.
    readResultChoice = kValueChoice;
}

// Stops at the first member that fails, and the choice is copied last. After false the target can
// hold a mix of old and new members.
bool BACnetReadAccessResultStack::Assign(const BACnetReadAccessResultStack* source)
{
    if (source == nullptr || !propertyIdentifier.Assign(&source->propertyIdentifier) ||
        !propertyArrayIndex.Assign(&source->propertyArrayIndex) ||
        !propertyAccessError.Assign(&source->propertyAccessError) ||
        !propertyValue.Assign(&source->propertyValue))
        return false;
    readResultChoice = source->readResultChoice;
    return true;
}

// Uses the same writer function as the list encoder, so a record encoded alone gives the same
// octets as inside its list.
uint16_t BACnetReadAccessResultStack::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetReadAccessResultStack::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    WriteResultStack(out, *this);
    return out.Result();
}

// The length is a signed int here, unlike in the classes below, so negative values are refused too
// and no capping is needed.
int BACnetReadAccessResultStack::ToXML(char* buf, int len, const char* elementName)
{
    if (buf == nullptr || len <= 0)
        return 0;
    XMLDumpBuilder xml(buf, len);
    DumpResultStack(xml, *this, elementName);
    return xml.Result();
}

// ---- read access result ----

void BACnetReadAccessResult::Reset()
{
    BACnetDataTypesBase::Reset();
    objectIdentifier.Reset();
    listOfResults.clear();
    count = 0;
}

bool BACnetReadAccessResult::Assign(const BACnetReadAccessResult* source)
{
    if (!BACnetDataTypesBase::Assign(source) || !objectIdentifier.Assign(&source->objectIdentifier))
        return false;
    // The list is first sized with blank records and then filled through Assign, so the elements
    // follow the copying rules of that method. The old results are gone by then: a failure in the
    // loop leaves a partly filled list and the old count.
    listOfResults.assign(source->listOfResults.size(), BACnetReadAccessResultStack());
    for (size_t i = 0; i < listOfResults.size(); ++i)
        if (!listOfResults[i].Assign(&source->listOfResults[i]))
            return false;
    count = source->count;
    return true;
}

int BACnetReadAccessResult::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    XMLDumpBuilder xml(buf, Capped(len));
    xml.Open(elementName);
    AddMemberXML(xml, objectIdentifier, nullptr);
    xml.Open("list_of_results");
    for (BACnetReadAccessResultStack& result : listOfResults)
        DumpResultStack(xml, result, nullptr);
    xml.Close("list_of_results");
    xml.Close(elementName);
    return xml.Result();
}

// Null data returns before Reset, so earlier contents survive that call; any other failure comes
// after they have been cleared.
uint16_t BACnetReadAccessResult::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetReadAccessResult::Decode - Invalid prameters");
    Reset();
    // The helper reads the object identifier and hands the list to DecodeResults, which moves the
    // shared position through the entries.
    const uint16_t used =
        DecodeObjectAndList(objectIdentifier, data, len, "BACnetReadAccessResult::Decode - Invalid tag",
                            [&](uint16_t& pos) { return DecodeResults(data, len, pos); });
    valid = used != 0;
    return used;
}

// A property result is complete once its identifier (tag 2) and its result (tag 4 or 5) have come.
bool BACnetReadAccessResult::DecodeResults(const uint8_t* data, uint16_t len, uint16_t& pos)
{
    // For 100 octets left this reserves 25 records. It is only a bound on reallocation, set by the
    // octets received and not by a number read from them.
    listOfResults.reserve((len - pos) / kSmallestPropertyResult);
    // The values of all results share the blocks of one pool.
    BACnetValuePool pool(len - pos);
    // The parts of one property result arrive as separate tags and gather here; the two marks
    // record which of the required parts have come.
    BACnetReadAccessResultStack current;
    bool identifierMark = false;
    bool resultMark = false;
    BACnetTag tag;
    // Closing tags of values and errors are consumed by their own decoders, so a closing tag seen
    // here ends the list. It is left unread, with pos in front of it.
    while (PeekTag(data, len, pos, tag) != 0 && !tag.IsClosingTag())
    {
        const char* failure = nullptr;
        switch (tag.tagNumber)
        {
        case kPropertyTag:
            identifierMark = true;
            if (!DecodeMemberAt(current.propertyIdentifier, data, len, pos))
                failure = "BACnetReadAccessResult::Decode - Could not decode BACnetReadAccessResultStack "
                          "propertyIdentifier";
            break;
        case kArrayIndexTag:
            // An index without its property identifier names no property: it does not
            // complete a result, so a value after it is dropped as a stray one.
            if (!DecodeMemberAt(current.propertyArrayIndex, data, len, pos))
                failure = "BACnetReadAccessResult::Decode - Could not decode BACnetReadAccessResultStack "
                          "propertyArrayIndex";
            break;
        case kValueTag:
            resultMark = true;
            current.readResultChoice = BACnetReadAccessResultStack::kValueChoice;
            if (!DecodeValueAt(current.propertyValue, data, len, pos, pool))
                failure = "BACnetReadAccessResult::Decode - Could not decode BACnetReadAccessResultStack "
                          "propertyValue";
            break;
        case kErrorTag:
            resultMark = true;
            current.readResultChoice = BACnetReadAccessResultStack::kErrorChoice;
            if (!DecodeAccessError(current.propertyAccessError, data, len, pos))
                failure = "BACnetReadAccessResult::Decode - Could not decode BACnetReadAccessResultStack "
                          "propertyAccessError";
            break;
        default:
            // Tag numbers other than 2 to 5 fail the whole list instead of being skipped.
            failure = "BACnetReadAccessResult::Decode - Invalid tag";
        }
        // Results stored before the failure stay in the list until the next Reset, so the return
        // value has to be checked before the list is used.
        if (failure != nullptr)
        {
            BACnetTrace(failure);
            return false;
        }
        // For the tags 4, 2, 4 the first value is dropped, and the second is stored with the
        // identifier that came before it.
        if (resultMark && !identifierMark)
        {
            // A value or error before any property identifier belongs to no
            // property: kept, it would be reported under the next identifier.
            current.Reset();
            resultMark = false;
        }
        else if (identifierMark && resultMark)
        {
            // The record is copied into the list and then cleared. Without the Reset, the array
            // index of one result would carry over to a following result that has none.
            listOfResults.push_back(current);
            ++count;
            current.Reset();
            identifierMark = resultMark = false;
        }
    }
    // An identifier still waiting for its value or error at this point is not stored and not
    // counted.
    return true;
}

// The list tags are written even without results, which gives the object identifier followed by an
// empty list.
uint16_t BACnetReadAccessResult::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetReadAccessResult::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    out.ContextMember(objectIdentifier, kObjectTag);
    out.OpeningTag(kListTag);
    for (BACnetReadAccessResultStack& result : listOfResults)
        WriteResultStack(out, result);
    out.ClosingTag(kListTag);
    return out.Result();
}

// ---- acknowledgement ----

void BACnetReadPropertyConditionalAck::Reset()
{
    BACnetDataTypesBase::Reset();
    listOfReadAccessResults.clear();
    count = 0;
}

int BACnetReadPropertyConditionalAck::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    XMLDumpBuilder xml(buf, Capped(len));
    xml.Open(elementName);
    xml.Open("read_property_conditional_ack");
    for (BACnetReadAccessResult& result : listOfReadAccessResults)
        AddMemberXML(xml, result, nullptr);
    xml.Close("read_property_conditional_ack");
    xml.Close(elementName);
    return xml.Result();
}

uint16_t BACnetReadPropertyConditionalAck::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetReadPropertyConditionalAck::Decode - Invalid prameters");
    Reset();
    // Seven octets per result make 9362 the most that 65535 octets can hold, well within the
    // 16-bit count.
    listOfReadAccessResults.reserve(len / kSmallestReadAccessResult);
    uint16_t pos = 0;
    // There is no closing tag at this level: results are read until the octets run out, so
    // trailing octets that form no result fail the whole decode. With len 0 the loop does not run,
    // and the acknowledgement is valid with 0 octets used.
    while (pos < len)
    {
        BACnetReadAccessResult result;
        if (!DecodeMemberAt(result, data, len, pos))
            return ServiceFail(
                "BACnetReadPropertyConditionalAck::Decode - Could not decode ReadAccessResult");
        // Moving hands over the vector of property results instead of copying each record; result
        // is made anew on the next pass.
        listOfReadAccessResults.push_back(std::move(result));
        ++count;
    }
    valid = true;
    return pos;
}

uint16_t BACnetReadPropertyConditionalAck::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0 || listOfReadAccessResults.empty())
        return ServiceFail("BACnetReadPropertyConditionalAck::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    for (BACnetReadAccessResult& result : listOfReadAccessResults)
        out.Member(result);
    // The writer is asked once after all results, as a result of 0 stands for a failed encoding.
    if (out.Result() == 0)
        return ServiceFail("BACnetReadPropertyConditionalAck::Encode - Could not encode ReadAccessResult");
    return out.Result();
}

// ---- ReadPropertyConditional request ----

int BACnetReadPropertyConditionalRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "read_property_conditional_request");
}

int BACnetReadPropertyConditionalRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    if (buf == nullptr || len == 0)
        return 0;
    const int n = WriteXMLEmptyElement(buf, Capped(len), elementName, "read_property_conditional_request");
    // A negative result from the writer becomes 0, the value the other dumps give when nothing is
    // written.
    return n < 0 ? 0 : n;
}

uint16_t BACnetReadPropertyConditionalRequest::Decode(const uint8_t*, uint16_t)
{
    // Clears the base state even though decoding then fails, so nothing from earlier use remains.
    Reset();
    return ServiceFail("BACnetReadPropertyConditionalRequest::Decode - Not supported");
}

uint16_t BACnetReadPropertyConditionalRequest::Encode(uint8_t*, uint16_t)
{
    return ServiceFail("BACnetReadPropertyConditionalRequest::Encode - Not supported");
}

} // namespace HCWBACnetAPI
