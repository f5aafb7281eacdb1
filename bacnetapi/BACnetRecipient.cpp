// BACnetRecipient and BACnetRecipientProcess: decode, encode and dump between their own enclosing tags.
#include "bacnetapi/BACnetRecipient.h"

#include "bacnetapi/BACnetMemberCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Reads, writes, copies and dumps an event recipient and the pair of recipient and process
// identifier. Decoding clears the object, steps over its opening tag, reads the members and
// demands the closing tag, so a nested recipient takes up its whole enclosed stretch before the
// process identifier is read. Encoding writes the same nesting under the tag number the object
// holds, which must therefore be set beforehand. A recipient carries one choice, and the validity
// of its members, not a stored selector, says which.
enum RecipientChoice : uint8_t
{
    kChoiceDevice = 0,
    kChoiceAddress = 1,
};

enum RecipientProcessMember : uint8_t
{
    kMemberRecipient = 0,
    kMemberProcessIdentifier = 1,
};

} // namespace

// ---------------------------------------------------------------------------------------------
// BACnetRecipient

void BACnetRecipient::Reset()
{
    BACnetDataTypesBase::Reset();
    device.Reset();
    address.Reset();
}

bool BACnetRecipient::Assign(const BACnetRecipient* source)
{
    return BACnetDataTypesBase::Assign(source) && device.Assign(&source->device) &&
           address.Assign(&source->address);
}

int BACnetRecipient::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", "recipient");
}

uint16_t BACnetRecipient::Decode(const uint8_t* data, uint16_t len)
{
    // This test comes before Reset, so a call without octets leaves the earlier contents in place;
    // later failures leave a cleared or partly filled object.
    if (data == nullptr || len == 0)
        return TraceFailure("BACnetRecipient::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    if (!in.SkipOpeningTag())
        return TraceFailure("BACnetRecipient::Decode - Could not decode opening tag");
    // The tag is only peeked, because the chosen member decodes its own tag.
    TagHeader tag;
    if (!in.PeekTag(tag))
        return TraceFailure("BACnetRecipient::Decode - Could not extract BACnet Tag");
    // Any other choice decodes no member; the closing tag must then follow at once.
    if ((tag.tagNumber == kChoiceDevice && !in.Decode(device)) ||
        (tag.tagNumber == kChoiceAddress && !in.Decode(address)))
        return TraceFailure("BACnetRecipient::Decode - Could not decode member");
    if (!in.SkipClosingTag())
        return TraceFailure("BACnetRecipient::Decode - Could not decode closing tag");
    // Set only once the closing tag has been read, so a truncated choice does not get this far.
    valid = true;
    return in.Consumed();
}

uint16_t BACnetRecipient::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    out.OpeningTag(tagNumber);
    // The choice rests on the members alone, not on this object's own valid flag. With both
    // members valid, the device is written and the address ignored.
    if (device.IsValid())
    {
        out.ContextMember(device, kChoiceDevice);
    }
    else if (address.IsValid())
    {
        out.OpeningTag(kChoiceAddress);
        out.Member(address);
        out.ClosingTag(kChoiceAddress);
    }
    else
    {
        // A choice with no valid member has no encoding, so the writer is told to refuse rather
        // than leave an empty pair of tags.
        out.Refuse();
    }
    out.ClosingTag(tagNumber);
    return out.Result();
}

int BACnetRecipient::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "recipient", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   // Same precedence as in Encode, so the dump shows the member
                                   // that would be sent.
                                   if (device.IsValid())
                                       AddMemberXML(xml, device, "device");
                                   else if (address.IsValid())
                                       AddMemberXML(xml, address, "address");
                               });
}

// ---------------------------------------------------------------------------------------------
// BACnetRecipientProcess

void BACnetRecipientProcess::Reset()
{
    BACnetDataTypesBase::Reset();
    recipient.Reset();
    process_identifier.Reset();
}

bool BACnetRecipientProcess::Assign(const BACnetRecipientProcess* source)
{
    return BACnetDataTypesBase::Assign(source) && recipient.Assign(&source->recipient) &&
           process_identifier.Assign(&source->process_identifier);
}

int BACnetRecipientProcess::GetTypeName(char* buf, int len) const
{
    return FormatText(buf, len, "%s", "recipient_process");
}

uint16_t BACnetRecipientProcess::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return TraceFailure("BACnetRecipientProcess::Decode - Invalid prameters");
    Reset();
    MemberReader in(data, len);
    if (!in.SkipOpeningTag())
        return TraceFailure("BACnetRecipientProcess::Decode - Could not decode opening tag");
    // Both members are required and read in this order; the process identifier starts where the
    // recipient's closing tag ended.
    if (!in.Decode(recipient) || !in.Decode(process_identifier))
        return TraceFailure("BACnetRecipientProcess::Decode - Could not decode member");
    if (!in.SkipClosingTag())
        return TraceFailure("BACnetRecipientProcess::Decode - Could not decode closing tag");
    valid = true;
    return in.Consumed();
}

uint16_t BACnetRecipientProcess::Encode(uint8_t* buf, uint16_t len)
{
    MemberWriter out(buf, len);
    out.OpeningTag(tagNumber);
    // No tag pair is written around the recipient here, because its own Encode writes one.
    out.ContextMember(recipient, kMemberRecipient);
    out.ContextMember(process_identifier, kMemberProcessIdentifier);
    out.ClosingTag(tagNumber);
    return out.Result();
}

int BACnetRecipientProcess::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "recipient_process", valid,
                               {{&recipient, "recipient"}, {&process_identifier, "process_identifier"}});
}

} // namespace HCWBACnetAPI
