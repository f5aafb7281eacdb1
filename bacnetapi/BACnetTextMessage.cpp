// Confirmed and unconfirmed text messages: bounded decodes, one encoder for both, dumps.
#include "bacnetapi/BACnetTextMessage.h"

#include "bacnetapi/BACnetServiceCodec.h"
#include "bacnetapi/BACnetServiceMembers.h"

namespace HCWBACnetAPI
{

namespace
{

// Reads, writes and dumps the confirmed and the unconfirmed text message, which share one layout:
// source under tag 0, an optional message class between opening and closing tag 1, priority under
// tag 2 and text under tag 3. Inside the class the numbering starts again, with 0 for a numeric
// and 1 for a character value. The confirmed decode lets each tag number pick its member, while
// the unconfirmed one walks a fixed sequence. Both use ReadMessageClass for the class, and both
// encoders pass references to their members to EncodeTextMessage.
enum TextMessageTag : uint8_t
{
    kTMSource = 0,
    kTMClass = 1,
    kTMPriority = 2,
    kTMMessage = 3,
    kTMNumeric = 0,
    kTMCharacter = 1,
};

// The message class from its opening tag 1 (at the position) through its closing tag 1.
bool ReadMessageClass(DecodeCursor& at, BACnetPrimitiveUINT& numeric, BACnetPrimitiveCharSTRING& character,
                      int32_t& choice)
{
    // Numeric class 5 arrives as 0x1E, 0x09, 0x05, 0x1F: opening tag 1, context tag 0 with one
    // octet, the value, closing tag 1. The opening tag is skipped, but the inner tag is only
    // peeked at, because the member decodes its own tag.
    BACnetTag tag;
    if (!at.SkipOpening(kTMClass) || at.Peek(tag) == 0)
        return false;
    // choice is set before the value is decoded, so it can already be changed when the function
    // returns false.
    if (tag.tagNumber == kTMNumeric)
        choice = kTextMessageClassNumeric;
    else if (tag.tagNumber == kTMCharacter)
        choice = kTextMessageClassCharacter;
    else
        return false;
    const ContextMemberRow row = choice == kTextMessageClassNumeric
                                     ? ContextMemberRow{kTMNumeric, &numeric, "numeric"}
                                     : ContextMemberRow{kTMCharacter, &character, "character"};
    // The closing tag must follow the one value directly; a second value inside the class makes
    // the decode fail.
    return DecodeContextRow(row, at) && at.SkipClosing(kTMClass);
}

// The members of either text message, in the order of the wire.
struct TextMessageMembers
{
    // The members are references, so building this copies no message data and the objects must
    // outlive the encode call. Callers fill it by position, and character and message have the
    // same type, so swapping those two would still compile.
    BACnetPrimitiveObjectIdentifier& source;
    BACnetPrimitiveUINT& numeric;
    BACnetPrimitiveCharSTRING& character;
    BACnetPrimitiveENUM& priority;
    BACnetPrimitiveCharSTRING& message;
};

uint16_t EncodeTextMessage(const TextMessageMembers& m, uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("TextMessage::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // The results of the single writes are not looked at here; the outcome is taken once, from
    // out.Result() at the end.
    out.ContextMember(m.source, kTMSource);
    // Whether a class is written depends on the validity of the two values, not on the stored
    // class choice. With neither valid, the tag 1 pair is left out altogether; with both valid,
    // the numeric one is written.
    if (m.numeric.IsValid() || m.character.IsValid())
    {
        out.OpeningTag(kTMClass);
        if (m.numeric.IsValid())
            out.ContextMember(m.numeric, kTMNumeric);
        else
            out.ContextMember(m.character, kTMCharacter);
        out.ClosingTag(kTMClass);
    }
    out.ContextMember(m.priority, kTMPriority);
    out.ContextMember(m.message, kTMMessage);
    return out.Result();
}

} // namespace

// ---- confirmed ----

void BACnetConfirmedTextMessageRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    text_message_source_device.Reset();
    numeric.Reset();
    character.Reset();
    message_str.Reset();
    message_priority.Reset();
}

int BACnetConfirmedTextMessageRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "confirmed_text_message_request");
}

bool BACnetConfirmedTextMessageRequest::Assign(const BACnetConfirmedTextMessageRequest* source)
{
    // The base part is assigned first, and the chain stops at the first false. Members before the
    // failing one then hold the new values and those after it still hold the old ones.
    return BACnetDataTypesBase::Assign(source) &&
           text_message_source_device.Assign(&source->text_message_source_device) &&
           numeric.Assign(&source->numeric) && character.Assign(&source->character) &&
           message_str.Assign(&source->message_str) && message_priority.Assign(&source->message_priority);
}

uint16_t BACnetConfirmedTextMessageRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetConfirmedTextMessageRequest::Decode - Invalid prameters");
    // Clears the results of an earlier decode, so that a message without a class does not keep the
    // previous numeric or character value, which would then be encoded and dumped with it.
    Reset();
    // Tag 1 has no row, since its content is a choice between two members; the handler below takes
    // it. The loop finds rows by number, so their order here does not matter, and a repeated tag
    // decodes into the same member again.
    const ContextMemberRow rows[] = {{kTMSource, &text_message_source_device, "text_message_source_device"},
                                     {kTMPriority, &message_priority, "message_priority"},
                                     {kTMMessage, &message_str, "message_str"}};
    DecodeCursor at{data, len, 0};
    // The handler sees the tag before it is consumed, so the cursor still stands on opening tag 1,
    // as ReadMessageClass expects. A tag 1 that is not an opening tag fails the decode.
    const auto messageClass = [this](const BACnetTag& tag, DecodeCursor& cursor)
    {
        if (tag.tagNumber != kTMClass)
            return TagOutcome::NotMine;
        return tag.IsOpeningTag() && ReadMessageClass(cursor, numeric, character, message_class_choice)
                   ? TagOutcome::Taken
                   : TagOutcome::Failed;
    };
    if (!DecodeContextLoop(at, rows, {}, messageClass))
        return ServiceFail("BACnetConfirmedTextMessageRequest::Decode - Could not decode member");
    // The default rules end the loop at a closing tag that belongs to the surrounding structure
    // and leave it unread. If that is the very first tag, nothing was decoded, and the position of
    // 0 is reported as a failure.
    if (at.pos == 0)
        return ServiceFail("BACnetConfirmedTextMessageRequest::Decode - Nothing before the closing tag");
    valid = true;
    return at.pos;
}

uint16_t BACnetConfirmedTextMessageRequest::Encode(uint8_t* buf, uint16_t len)
{
    // The list follows the field order of TextMessageMembers, with the priority ahead of the text.
    return EncodeTextMessage({text_message_source_device, numeric, character, message_priority, message_str},
                             buf, len);
}

int BACnetConfirmedTextMessageRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "confirmed_text_message_request", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, text_message_source_device,
                                                "text_message_source_device");
                                   // The class values are optional and get an element only when
                                   // valid; the other three members are added without that test.
                                   if (numeric.IsValid())
                                       AddMemberXML(xml, numeric, "numeric");
                                   if (character.IsValid())
                                       AddMemberXML(xml, character, "character");
                                   AddMemberXML(xml, message_priority, "message_priority");
                                   AddMemberXML(xml, message_str, "message_str");
                               });
}

// ---- unconfirmed ----

void BACnetUnconfirmedTextMessage::Reset()
{
    BACnetDataTypesBase::Reset();
    sendPriority.Reset();
    messageText.Reset();
    textMessageSourceDevice.Reset();
    numeric.Reset();
    character.Reset();
    // These two are plain numbers without a validity of their own, so they get explicit start
    // values. The class value set here is what remains after decoding a message that has no class.
    messagePriority = 0;
    messageClass = kTextMessageNoClass;
}

int BACnetUnconfirmedTextMessage::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "unconfirmed_text_message");
}

uint16_t BACnetUnconfirmedTextMessage::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr)
        return ServiceFail("BACnetUnconfirmedTextMessage::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    // The order is fixed here: each step expects its member at the position where the previous one
    // stopped, so a member out of place fails the decode.
    if (!DecodeContextRow({kTMSource, &textMessageSourceDevice, "textMessageSourceDevice"}, at))
        return ServiceFail("BACnetUnconfirmedTextMessage::Decode - Could not decode the source device");
    BACnetTag tag;
    // Looks ahead without moving, because the next tag decides whether there is a class. If it is
    // not opening tag 1, the position is unchanged and the priority is decoded from that same tag.
    if (at.Peek(tag) == 0)
        return ServiceFail("BACnetUnconfirmedTextMessage::Decode - Invalid tag");
    if (tag.IsOpeningTag() && tag.tagNumber == kTMClass &&
        !ReadMessageClass(at, numeric, character, messageClass))
        return ServiceFail("BACnetUnconfirmedTextMessage::Decode - Could not decode the message class");
    // The priority is taken only from its own tag, and only as a value that fits its octet.
    BACnetPrimitiveENUM priority;
    if (!DecodeContextRow({kTMPriority, &priority, "messagePriority"}, at) || priority.value > 0xFF)
        return ServiceFail("BACnetUnconfirmedTextMessage::Decode - Could not decode the priority");
    // The range test has to come before this cast: a priority of 256 would otherwise be narrowed
    // to 0.
    messagePriority = static_cast<uint8_t>(priority.value);
    if (!DecodeContextRow({kTMMessage, &messageText, "messageText"}, at))
        return ServiceFail("BACnetUnconfirmedTextMessage::Decode - Could not decode the message");
    // Set only after the text, the last member, has been decoded. Octets behind it are not
    // examined, so the returned count can be smaller than len.
    valid = true;
    return at.pos;
}

uint16_t BACnetUnconfirmedTextMessage::Encode(uint8_t* buf, uint16_t len)
{
    // The priority written is sendPriority, whereas Decode stores the received one in
    // messagePriority; neither is copied to the other, and Decode resets sendPriority.
    return EncodeTextMessage({textMessageSourceDevice, numeric, character, sendPriority, messageText}, buf,
                             len);
}

int BACnetUnconfirmedTextMessage::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "unconfirmed_text_message", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, textMessageSourceDevice, "textMessageSourceDevice");
                                   AddMemberXML(xml, messageText, "messageText");
                                   // Plain numbers have no dump of their own, so their elements
                                   // are formatted straight into the builder's remaining space,
                                   // and only while no earlier piece has failed. The class appears
                                   // as its choice number, without the numeric or character value.
                                   if (xml.Ok())
                                       xml.AddRequired(FormatText(xml.Cursor(), xml.Left(),
                                                                  "<messageClass>0x%02X</messageClass>",
                                                                  static_cast<unsigned>(messageClass)));
                                   // The priority shown is the received octet, always with two
                                   // hexadecimal digits: 1 is dumped as 0x01.
                                   if (xml.Ok())
                                       xml.AddRequired(FormatText(xml.Cursor(), xml.Left(),
                                                                  "<messagePriority>0x%02X</messagePriority>",
                                                                  static_cast<unsigned>(messagePriority)));
                               });
}

} // namespace HCWBACnetAPI
