// Notification parameters: the variant layouts, the decode of the one variant present, encode and dump.
#include "bacnetapi/BACnetNotificationParameters.h"

namespace HCWBACnetAPI
{

namespace
{

// Two of these numbers are 0 but sit at different depths. The outer 0 brackets the new value, and
// inside it 0 means changed_bits while 1 means changed_value. Decode also uses kNewValueTag for
// the bracket around new_state.
constexpr uint8_t kNewValueTag = 0;
constexpr uint8_t kChangedBitsTag = 0;
constexpr uint8_t kChangedValueTag = 1;

} // namespace

// The pointers lead into this object, so the array must not outlive it. A new member has to be
// listed here, with the array size raised, and also added to Assign. Left out here, it would keep
// its old value through Reset, and with it perhaps its claim to be the variant in use.
std::array<BACnetDataTypesBase*, 31> BACnetNotificationParameters::Members()
{
    return {&referenced_bitstring,
            &bitstring_status_flags,
            &new_state,
            &state_status_flags,
            &value_status_flags,
            &changed_bits,
            &changed_value,
            &command_value,
            &command_status_flags,
            &feedback_value,
            &reference_value,
            &limit_status_flags,
            &setpoint_value,
            &error_limit,
            &exceeding_value,
            &range_status_flags,
            &deadband,
            &exceeded_limit,
            &complex_property_value,
            &life_safety_new_state,
            &new_mode,
            &life_safety_status_flags,
            &operation_expected,
            &extended_vendor_id,
            &extended_event_type,
            &buffer_property,
            &previous_notification,
            &current_notification,
            &unsigned_exceeding_value,
            &unsigned_status_flags,
            &unsigned_exceeded_limit};
}

// Decode, Encode and ToXML all walk this one table, so a row changed here changes all three
// together. It is built anew on each call because its rows point at the members of this very
// object; a shared static table would lead to another object's members. The row order is the order
// on the wire, and count tells how many of the four row slots are filled. There is no entry for
// number 9, so Decode refuses that variant as unknown.
std::array<BACnetNotificationParameters::VariantLayout, 10> BACnetNotificationParameters::Layouts()
{
    using F = MemberForm;
    return {{
        {kChangeOfBitstring,
         {{{0, &referenced_bitstring, "referenced_bitstring"},
           {1, &bitstring_status_flags, "bitstring_status_flags"}}},
         2},
        {kChangeOfState,
         {{{0, &new_state, "new_state", false, F::Wrapped}, {1, &state_status_flags, "state_status_flags"}}},
         2},
        {kChangeOfValue, {{{1, &value_status_flags, "value_status_flags"}}}, 1},
        {kCommandFailure,
         {{{0, &command_value, "command_value", false, F::Enclosing},
           {1, &command_status_flags, "command_status_flags"},
           {2, &feedback_value, "feedback_value", false, F::Enclosing}}},
         3},
        {kFloatingLimit,
         {{{0, &reference_value, "reference_value"},
           {1, &limit_status_flags, "limit_status_flags"},
           {2, &setpoint_value, "setpoint_value"},
           {3, &error_limit, "error_limit"}}},
         4},
        {kOutOfRange,
         {{{0, &exceeding_value, "exceeding_value"},
           {1, &range_status_flags, "range_status_flags"},
           {2, &deadband, "deadband"},
           {3, &exceeded_limit, "exceeded_limit"}}},
         4},
        {kComplexEventType, {{{0, &complex_property_value, "complex_property_value", false, F::Bare}}}, 1},
        {kChangeOfLifeSafety,
         {{{0, &life_safety_new_state, "life_safety_new_state"},
           {1, &new_mode, "new_mode"},
           {2, &life_safety_status_flags, "life_safety_status_flags"},
           {3, &operation_expected, "operation_expected"}}},
         4},
        {kBufferReady,
         {{{0, &buffer_property, "buffer_property", false, F::ClosedByMember},
           {1, &previous_notification, "previous_notification"},
           {2, &current_notification, "current_notification"}}},
         3},
        {kUnsignedRange,
         {{{0, &unsigned_exceeding_value, "unsigned_exceeding_value"},
           {1, &unsigned_status_flags, "unsigned_status_flags"},
           {2, &unsigned_exceeded_limit, "unsigned_exceeded_limit"}}},
         3},
    }};
}

// The tests run from top to bottom and the first hit wins, so members left valid from an earlier
// use can hide a later variant. For example, with referenced_bitstring and bitstring_status_flags
// still valid, filling in the four out-of-range members gives 0 and not 5. Call Reset before
// filling in another variant by hand.
uint8_t BACnetNotificationParameters::VariantInUse() const
{
    if (referenced_bitstring.IsValid() && bitstring_status_flags.IsValid())
        return kChangeOfBitstring;
    if (state_status_flags.IsValid())
        return kChangeOfState;
    if (value_status_flags.IsValid() && (changed_bits.IsValid() || changed_value.IsValid()))
        return kChangeOfValue;
    if (command_value.IsValueValid() && feedback_value.IsValueValid() && command_status_flags.IsValid())
        return kCommandFailure;
    if (reference_value.IsValid() && limit_status_flags.IsValid() && setpoint_value.IsValid() &&
        error_limit.IsValid())
        return kFloatingLimit;
    if (exceeding_value.IsValid() && range_status_flags.IsValid() && deadband.IsValid() &&
        exceeded_limit.IsValid())
        return kOutOfRange;
    if (complex_property_value.IsValid())
        return kComplexEventType;
    if (new_mode.IsValid() && life_safety_status_flags.IsValid() && operation_expected.IsValid())
        return kChangeOfLifeSafety;
    if (buffer_property.IsValid() && previous_notification.IsValid() && current_notification.IsValid())
        return kBufferReady;
    if (unsigned_exceeding_value.IsValid() && unsigned_status_flags.IsValid() &&
        unsigned_exceeded_limit.IsValid())
        return kUnsignedRange;
    return kNoVariant;
}

// When both are valid, changed_bits wins. ToXML and Encode repeat the changed_bits.IsValid() test
// to pick the element name and the tag, so the preference here and in those two places must stay
// the same, or a value would be written under the other one's name or tag.
BACnetDataTypesBase* BACnetNotificationParameters::ChangedValue()
{
    if (changed_bits.IsValid())
        return &changed_bits;
    return changed_value.IsValid() ? &changed_value : nullptr;
}

void BACnetNotificationParameters::Reset()
{
    BACnetDataTypesBase::Reset();
    for (BACnetDataTypesBase* member : Members())
        member->Reset();
}

// The base Assign must stay first in the chain, since the members of s are touched only after it
// has returned true. The chain stops at the first failure, and the members before that point then
// already hold the new values, so after false this object can be a mixture of old and new.
bool BACnetNotificationParameters::Assign(const BACnetNotificationParameters* source)
{
    const BACnetNotificationParameters* s = source;
    return BACnetDataTypesBase::Assign(s) && referenced_bitstring.Assign(&s->referenced_bitstring) &&
           bitstring_status_flags.Assign(&s->bitstring_status_flags) && new_state.Assign(&s->new_state) &&
           state_status_flags.Assign(&s->state_status_flags) &&
           value_status_flags.Assign(&s->value_status_flags) && changed_bits.Assign(&s->changed_bits) &&
           changed_value.Assign(&s->changed_value) && command_value.Assign(&s->command_value) &&
           command_status_flags.Assign(&s->command_status_flags) &&
           feedback_value.Assign(&s->feedback_value) && reference_value.Assign(&s->reference_value) &&
           limit_status_flags.Assign(&s->limit_status_flags) && setpoint_value.Assign(&s->setpoint_value) &&
           error_limit.Assign(&s->error_limit) && exceeding_value.Assign(&s->exceeding_value) &&
           range_status_flags.Assign(&s->range_status_flags) && deadband.Assign(&s->deadband) &&
           exceeded_limit.Assign(&s->exceeded_limit) &&
           complex_property_value.Assign(&s->complex_property_value) &&
           life_safety_new_state.Assign(&s->life_safety_new_state) && new_mode.Assign(&s->new_mode) &&
           life_safety_status_flags.Assign(&s->life_safety_status_flags) &&
           operation_expected.Assign(&s->operation_expected) &&
           extended_vendor_id.Assign(&s->extended_vendor_id) &&
           extended_event_type.Assign(&s->extended_event_type) &&
           buffer_property.Assign(&s->buffer_property) &&
           previous_notification.Assign(&s->previous_notification) &&
           current_notification.Assign(&s->current_notification) &&
           unsigned_exceeding_value.Assign(&s->unsigned_exceeding_value) &&
           unsigned_status_flags.Assign(&s->unsigned_status_flags) &&
           unsigned_exceeded_limit.Assign(&s->unsigned_exceeded_limit);
}

int BACnetNotificationParameters::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "notification_parameters");
}

int BACnetNotificationParameters::ToXML(char* buf, uint32_t len, const char* elementName)
{
    const uint8_t inUse = VariantInUse();
    return WriteContainerXML(buf, len, elementName, "notification_parameters", valid,
                             [this, inUse](XMLDumpBuilder& xml)
                             {
                                 // The dereference relies on VariantInUse, which gives
                                 // kChangeOfValue only when changed_bits or changed_value is
                                 // valid, so ChangedValue is not null here. The new value is added
                                 // before the rows because the layout table does not list it.
                                 if (inUse == kChangeOfValue)
                                     AddMemberXML(xml, *ChangedValue(),
                                                  changed_bits.IsValid() ? "changed_bits" : "changed_value");
                                 // kNoVariant (0xFF) equals no layout number, so in that case no
                                 // member is added.
                                 for (const VariantLayout& layout : Layouts())
                                     if (layout.number == inUse)
                                         AddContextRowsXML(xml, layout.Rows());
                             });
}

// Works inwards through the enclosing tag, the variant tag and the fields, then checks the closing
// tags outwards. For instance CE 2E 0E, then 1C with four octets of a REAL, then 0F, 1A 04 00, 2F
// CF is a change of value under tag 12: the new value, then the status flags. The result is 14,
// the octets used with both closing tags counted. Each failure returns through ServiceFail, and
// members decoded before it keep their values.
uint16_t BACnetNotificationParameters::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetNotificationParameters::Decode - Invalid prameters");
    // Clears what an earlier decode or caller left, since a stale valid member could make
    // VariantInUse choose a variant other than the one decoded here.
    Reset();
    DecodeCursor at{data, len, 0};
    // The enclosing number is taken from the data and not compared with tagNumber. It is kept so
    // that the last closing tag can be matched against it.
    BACnetTag enclosing;
    if (at.Peek(enclosing) == 0 || !at.SkipOpening(enclosing.tagNumber))
        return ServiceFail("BACnetNotificationParameters::Decode - No opening tag");
    BACnetTag choice;
    if (at.Peek(choice) == 0 || !at.SkipOpening(choice.tagNumber))
        return ServiceFail("BACnetNotificationParameters::Decode - No variant tag");
    // The table needs a name of its own because layout points into it until the rows are decoded.
    // Looping over the temporary from Layouts() would leave that pointer dangling.
    const std::array<VariantLayout, 10> layouts = Layouts();
    const VariantLayout* layout = nullptr;
    for (const VariantLayout& candidate : layouts)
        if (candidate.number == choice.tagNumber)
            layout = &candidate;
    if (layout == nullptr)
        return ServiceFail("BACnetNotificationParameters::Decode - Unknown variant");
    if (layout->number == kChangeOfValue)
    {
        // The inner tag is only peeked at, so that DecodeContextRow still finds the member with
        // its tag in front.
        BACnetTag newValue;
        if (!at.SkipOpening(kNewValueTag) || at.Peek(newValue) == 0)
            return ServiceFail("BACnetNotificationParameters::Decode - No new value");
        // Tag 0 selects changed_bits. Every other number selects the changed_value row, which
        // carries tag 1.
        const ContextMemberRow row =
            newValue.tagNumber == kChangedBitsTag
                ? ContextMemberRow{kChangedBitsTag, &changed_bits, "changed_bits"}
                : ContextMemberRow{kChangedValueTag, &changed_value, "changed_value"};
        if (!DecodeContextRow(row, at) || !at.SkipClosing(kNewValueTag))
            return ServiceFail("BACnetNotificationParameters::Decode - Could not decode the new value");
    }
    // The new state keeps the tag that tells its kind of state, so that it is written back under it.
    DecodeCursor stateAt = at;
    // stateAt is a copy of the cursor, so looking ahead leaves at before the bracket, where
    // DecodeContextSequence has to start.
    BACnetTag stateTag;
    // The short circuit leaves the other variants unread. With 0E 19 05 0F the look-ahead steps
    // over 0E and finds context tag 1 in 19.
    const bool stateTagRead =
        layout->number == kChangeOfState && stateAt.SkipOpening(kNewValueTag) && stateAt.Peek(stateTag) != 0;
    if (!DecodeContextSequence(at, layout->Rows()))
        return ServiceFail("BACnetNotificationParameters::Decode - Could not decode member");
    // Set after the rows are decoded, so that decoding new_state cannot replace the tag again.
    if (stateTagRead)
        new_state.SetTag(stateTag.tagClass, stateTag.tagNumber);
    // The inner bracket closes first, and each closing tag must carry the number of its opening
    // tag.
    if (!at.SkipClosing(choice.tagNumber) || !at.SkipClosing(enclosing.tagNumber))
        return ServiceFail("BACnetNotificationParameters::Decode - Variant not closed");
    // Reached only once both brackets are closed, so a value cut short is not marked valid by this
    // decode.
    valid = true;
    return at.pos;
}

// Writes the same nesting that Decode reads. The writer's calls are not checked one by one,
// because its first failure blocks all later writes and makes Result 0. The buffer may then
// already hold some octets, so only the returned count tells whether they may be used.
uint16_t BACnetNotificationParameters::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetNotificationParameters::Encode - Invalid prameters");
    const uint8_t inUse = VariantInUse();
    // Tested before anything is written, because kNoVariant is a marker and not a number to put in
    // a tag.
    if (inUse == kNoVariant)
        return ServiceFail("BACnetNotificationParameters::Encode - No variant in use");
    MemberWriter out(buf, len);
    out.OpeningTag(tagNumber);
    out.OpeningTag(inUse);
    if (inUse == kChangeOfValue)
    {
        out.OpeningTag(kNewValueTag);
        // ContextMember sets the member's own tag to context 0 or 1, so encoding changes the tag
        // stored in that member.
        out.ContextMember(*ChangedValue(), changed_bits.IsValid() ? kChangedBitsTag : kChangedValueTag);
        out.ClosingTag(kNewValueTag);
    }
    for (const VariantLayout& layout : Layouts())
        if (layout.number == inUse)
            EncodeContextRows(out, layout.Rows());
    out.ClosingTag(inUse);
    out.ClosingTag(tagNumber);
    return out.Result();
}

} // namespace HCWBACnetAPI
