// Tests of the any-value container: decode tables, encode, sharing of elements, typed getters, text and XML.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetEnumerated.h"

using namespace HCWBACnetAPI;
using namespace QuarrowTest;

namespace
{

// ---------------------------------------------------------------------------------------------
// Decode: known-answer rows. `types` lists the data type of each element; `reencoded` is what the
// decoded value encodes to under context tag 3 ("" = the input itself, "-" = it does not encode).

struct DecodeRow
{
    // Also becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    // The input octets, including the opening tag and, where the row has one, the closing tag of
    // the value.
    std::string hex;
    int consumed; // 0: the decode fails
    // Numbers joined by commas as Types() builds them: 0 to 12 are the application types, 16 is a
    // nested container. "0,16" is a Null followed by a nested value.
    std::string types;
    // What ToString gives. Rows that fail leave this column and the two beside it empty, because
    // the test returns before it reads them.
    std::string text;
    std::string reencoded;
};

// GoogleTest finds this function by argument type and prints the row's name in messages instead of
// the raw bytes of the struct.
void PrintTo(const DecodeRow& row, std::ostream* os)
{
    *os << row.name;
}

// GetDataType also answers 0 for an element that is not valid, so a 0 in the list does not by
// itself prove a Null.
std::string Types(const BACnetAbstractSyntaxType& value)
{
    std::string out;
    for (uint16_t i = 0; i < value.GetCount(); ++i)
    {
        if (i > 0)
            out += ',';
        out += std::to_string(value.GetDataType(i));
    }
    return out;
}

// ToString returns 0 for no text and -1 for a text that does not fit; both come back from here as
// an empty string.
std::string Text(BACnetAbstractSyntaxType& value, int len = 4096)
{
    std::vector<char> buf(static_cast<size_t>(len));
    const int n = value.ToString(buf.data(), len);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

std::string Enumerated(BACnetAbstractSyntaxType& value, uint16_t propertyId)
{
    char buf[1024];
    const int n = value.ToEnumeratedString(buf, sizeof buf, propertyId);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Puts the given number of tag 0 pairs around the inner octets: Nested(2, "21 01") gives "0E 0E 21
// 01 0F 0F".
std::string Nested(int levels, const std::string& inner)
{
    std::string out = inner;
    for (int i = 0; i < levels; ++i)
        out = "0E " + out + " 0F";
    return out;
}

class AnyValueDecode : public testing::TestWithParam<DecodeRow>
{
};

TEST_P(AnyValueDecode, KnownAnswer)
{
    const DecodeRow& row = GetParam();
    const Octets octets = Hex(row.hex);
    // The copy is exactly as long as the data, so a read past the end leaves the allocation
    // instead of landing in spare octets.
    auto exact = ExactCopy(octets, octets.size());
    BACnetAbstractSyntaxType value;
    EXPECT_EQ(value.Decode(exact.get(), static_cast<uint16_t>(octets.size())), row.consumed);
    if (row.consumed == 0)
    {
        EXPECT_FALSE(value.IsValid());
        return;
    }
    EXPECT_TRUE(value.IsValid());
    EXPECT_EQ(Types(value), row.types);
    EXPECT_EQ(Text(value), row.text);

    // The owner sets the context tag; the decode alone leaves the application tag, which does not encode.
    uint8_t buf[512];
    EXPECT_EQ(value.Encode(buf, sizeof buf), 0);
    // Class 1 is the context class, so tag number 3 is written as 3E and 3F around the elements. A
    // decode does not keep the number it read, which is why ExtendedTagNumber comes in under FE 20
    // and goes out under 3E.
    value.SetTag(1, 3);
    const uint16_t written = value.Encode(buf, sizeof buf);
    const std::string expected = row.reencoded.empty() ? row.hex : row.reencoded;
    EXPECT_EQ(written == 0 ? "-" : ToHex(buf, written), expected);
}

TEST_P(AnyValueDecode, EveryPrefixStaysInside)
{
    // Shorter data may still decode (a value may end without its closing tag), but never beyond itself.
    const Octets octets = Hex(GetParam().hex);
    // The full length is left out because KnownAnswer covers it. For the Unsigned row the prefix
    // 3E 21 07 decodes to 3 octets, which is allowed; a result of 4 would mean that the decoder
    // looked beyond its data.
    for (size_t n = 0; n < octets.size(); ++n)
    {
        auto prefix = ExactCopy(octets, n);
        BACnetAbstractSyntaxType value;
        EXPECT_LE(value.Decode(prefix.get(), static_cast<uint16_t>(n)), n) << "prefix of " << n;
    }
}

// Context-tagged data between the elements is skipped: it counts as consumed but adds no type, no
// ToString text and no octets when encoded again. Nesting is accepted to 32 levels, where the
// input is 1 + 32 + 2 + 32 + 1 = 68 octets, and refused at 33. A low digit of D marks a context
// tag with an extended length, so 0D 06 skips six octets, while 0D FE FF FF claims 65535 and must
// fail rather than run past the end. A closing tag must carry the number of the tag that it
// closes.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnyValueDecode,
    testing::Values(DecodeRow{"Unsigned", "3E 21 07 3F", 4, "2", "7", ""},
                    DecodeRow{"ContextDataDropped", "3E 09 05 21 07 3F", 6, "2", "7", "3E 21 07 3F"},
                    DecodeRow{"Nested", "3E 0E 21 01 0F 3F", 6, "16", "1", ""},
                    DecodeRow{"NoClosingTag", "3E 21 07", 3, "2", "7", "3E 21 07 3F"},
                    DecodeRow{"EmptyValue", "3E 3F", 2, "", "", "-"},
                    DecodeRow{"TwoUnsigned", "3E 21 01 21 02 3F", 6, "2,2", "1,2", ""},
                    DecodeRow{"Real", "3E 44 42 90 00 00 3F", 7, "4", "72.000", ""},
                    DecodeRow{"CharacterString", "3E 75 05 00 52 6F 6F 6D 3F", 9, "7", "Room", ""},
                    DecodeRow{"StatusFlags", "3E 82 04 00 3F", 5, "8", "F.F.F.F.", ""},
                    DecodeRow{"ObjectList", "3E C4 02 00 00 01 C4 00 00 00 05 3F", 12, "12,12",
                              "Device (1),Analog_input (5)", ""},
                    DecodeRow{"NullBoolEnum", "3E 00 11 91 03 3F", 6, "0,1,9", "NULL,True,3", ""},
                    DecodeRow{"DateTime", "3E A4 7C 03 0F 05 B4 0D 2D 1E 19 3F", 12, "10,11",
                              "2024-03-15,13:45:30.25", ""},
                    DecodeRow{"ConstructedPriorityArray", "3E 00 0E 21 05 1E 44 42 90 00 00 1F 0F 3F", 14,
                              "0,16", "NULL,5,72.000", ""},
                    DecodeRow{"TrailingOctetsLeftAlone", "3E 21 07 3F 21 08", 4, "2", "7", "3E 21 07 3F"},
                    DecodeRow{"ExtendedTagNumber", "FE 20 21 07 FF 20", 6, "2", "7", "3E 21 07 3F"},
                    DecodeRow{"DeepNestingAccepted", "3E " + Nested(32, "21 01") + " 3F", 68, "16", "1", ""},
                    // A length of 6 or 7 in the extended form is a length, not an opening or closing tag.
                    DecodeRow{"ContextExtendedLengthSix", "3E 0D 06 01 02 03 04 05 06 21 07 3F", 12, "2", "7",
                              "3E 21 07 3F"},
                    DecodeRow{"OwnNumberNests", "3E 3E 21 01 3F 3F", 6, "16", "1", ""},
                    // Failures.
                    DecodeRow{"FirstTagApplication", "21 07", 0, "", "", ""},
                    DecodeRow{"FirstTagClosing", "3F", 0, "", "", ""},
                    DecodeRow{"ApplicationTag13", "3E D0 3F", 0, "", "", ""},
                    DecodeRow{"BadPrimitive", "3E 20 3F", 0, "", "", ""},
                    DecodeRow{"PrimitiveRunsPastEnd", "3E 24 01 02", 0, "", "", ""},
                    DecodeRow{"ContextSkipRunsPastEnd", "3E 0D 05 01 3F", 0, "", "", ""},
                    DecodeRow{"ContextExtendedSkipPastEnd", "3E 0D FE FF FF 3F", 0, "", "", ""},
                    DecodeRow{"ClosingTagOfAnotherNumber", "3E 21 07 2F", 0, "", "", ""},
                    DecodeRow{"NestedFails", "3E 1E 20 1F 3F", 0, "", "", ""},
                    DecodeRow{"NestingTooDeep", "3E " + Nested(33, "21 01") + " 3F", 0, "", "", ""}),
    [](const testing::TestParamInfo<DecodeRow>& info) { return info.param.name; });

TEST(AnyValue, FailedDecodeKeepsTheElementsBeforeTheFailure)
{
    // Two unsigned values decode before D0, application tag 13, stops the decode.
    const Octets octets = Hex("3E 21 07 21 08 D0 3F");
    BACnetAbstractSyntaxType value;
    EXPECT_EQ(value.Decode(octets.data(), static_cast<uint16_t>(octets.size())), 0);
    // After a failure the container is not empty, so a caller must go by the return value or
    // IsValid and not by the count.
    EXPECT_EQ(value.GetCount(), 2);
    EXPECT_FALSE(value.IsValid());
    EXPECT_EQ(value.Decode(nullptr, 4), 0);
}

TEST(AnyValue, DecodeResetsThePreviousValue)
{
    // Starts with a value of another type and a context tag, so that anything the decode leaves
    // behind would show.
    BACnetAbstractSyntaxType value(new BACnetPrimitiveUINT(1), 2);
    value.SetTag(1, 3);
    const Octets octets = Hex("3E 44 42 90 00 00 3F");
    EXPECT_EQ(value.Decode(octets.data(), static_cast<uint16_t>(octets.size())), 7);
    EXPECT_EQ(value.GetCount(), 1);
    // The decode puts the tag back to the application class. An owner that wants to encode again
    // must call SetTag after the decode, not before it.
    EXPECT_EQ(value.tagClass, 0);
    ASSERT_NE(value.GetPrimitiveREAL(0), nullptr);
    EXPECT_FLOAT_EQ(value.GetPrimitiveREAL(0)->value, 72.0f);
}

// ---------------------------------------------------------------------------------------------
// Encode

TEST(AnyValue, EncodeRefusesEmptyApplicationTaggedAndShortBuffers)
{
    BACnetAbstractSyntaxType empty;
    // With the context tag set, the lack of elements is the only reason left for the refusal
    // below.
    empty.SetTag(1, 3);
    uint8_t buf[16] = {};
    EXPECT_EQ(empty.Encode(buf, sizeof buf), 0);

    BACnetAbstractSyntaxType value(new BACnetPrimitiveUINT(7), 2);
    EXPECT_EQ(value.Encode(buf, sizeof buf), 0); // application class
    value.SetTag(1, 3);
    EXPECT_EQ(value.Encode(nullptr, 16), 0);
    EXPECT_EQ(value.Encode(buf, 0), 0);
    // One octet each for the opening and closing tag and two for the unsigned value.
    ASSERT_EQ(value.Encode(buf, sizeof buf), 4);
    EXPECT_EQ(ToHex(buf, 4), "3E 21 07 3F");
    for (uint16_t n = 1; n < 4; ++n)
    {
        // Allocated at exactly n octets, so a write past the limit would leave the buffer. Even n
        // = 3, which lacks room for the closing tag alone, gives 0 and not a partial length.
        auto exact = std::make_unique<uint8_t[]>(n);
        EXPECT_EQ(value.Encode(exact.get(), n), 0) << "buffer of " << n;
    }
}

TEST(AnyValue, EncodeWritesEveryElementUnderItsOwnTag)
{
    // The expected octets in order: 3E opens tag 3, 44 41 AC 00 00 is the Real 21.5, 00 the Null,
    // 0E 11 0F the nested True under its own tag 0, and 3F closes.
    BACnetAbstractSyntaxType value(new BACnetPrimitiveREAL(21.5f), 4);
    value.Insert(new BACnetPrimitiveNULL, 0);
    auto* nested = new BACnetAbstractSyntaxType(new BACnetPrimitiveBOOL(1), 1);
    // A nested container needs a context tag of its own, since one in the application class does
    // not encode.
    nested->SetTag(1, 0);
    value.Insert(nested, 16);
    value.SetTag(1, 3);
    uint8_t buf[32];
    const uint16_t n = value.Encode(buf, sizeof buf);
    EXPECT_EQ(ToHex(buf, n), "3E 44 41 AC 00 00 00 0E 11 0F 3F");
}

// ---------------------------------------------------------------------------------------------
// Insert, Set and sharing

// An unsigned value that counts its own deletion.
struct CountedUINT : BACnetPrimitiveUINT
{
    // The counter belongs to the caller and must outlive the value, because the destructor writes
    // to it.
    CountedUINT(uint32_t v, int* deletions) : BACnetPrimitiveUINT(v), deleted(deletions) {}
    ~CountedUINT() override { ++*deleted; }
    int* deleted;
};

TEST(AnyValue, EmptyContainer)
{
    BACnetAbstractSyntaxType value;
    EXPECT_EQ(value.GetCount(), 0);
    // With no elements there is none that could be invalid, so this holds although the container
    // as a whole is not valid.
    EXPECT_TRUE(value.IsValueValid());
    EXPECT_FALSE(value.IsValid());
    EXPECT_EQ(Text(value), "");
    // Unlike ToString, which gives nothing, the enumerated text has a placeholder for an empty
    // container.
    EXPECT_EQ(Enumerated(value, 85), "NULL {Empty}");
    EXPECT_EQ(Xml(value, "value"), "<value><abstract_syntax_type></abstract_syntax_type></value>");
    // Type 0 is also the number of Null, so the answer for a missing element looks like a Null;
    // the null pointer from GetPrimitiveNULL tells them apart.
    EXPECT_EQ(value.GetDataType(0), 0);
    EXPECT_EQ(value.GetPrimitiveNULL(0), nullptr);
    EXPECT_EQ(value.GetPrimitiveObjectIdentifier(0), nullptr);
    EXPECT_EQ(value.GetApplicationType(), 0);
}

TEST(AnyValue, SetInsertsIntoAnEmptyContainerAndReplacesOnlyExistingElements)
{
    int deleted = 0;
    BACnetAbstractSyntaxType value;
    // The type is not passed in: Set finds out from the value itself that it is type 2.
    EXPECT_TRUE(value.Set(new CountedUINT(1, &deleted), 0));
    EXPECT_EQ(value.GetCount(), 1);
    EXPECT_EQ(value.GetDataType(0), 2);

    EXPECT_FALSE(value.Set(new CountedUINT(2, &deleted), 1)); // never appends
    // Set takes ownership even when it refuses: the rejected value has been deleted, and the
    // caller must not use or delete it again.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(value.GetCount(), 1);

    EXPECT_TRUE(value.Set(new BACnetPrimitiveREAL(3.0f), 0)); // the old value is released
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(value.GetDataType(0), 4);

    EXPECT_FALSE(value.Set(nullptr, 0));
    EXPECT_FALSE(value.Insert(nullptr, 2));
    EXPECT_FALSE(value.IsValid()); // Insert and Set never raise the flag
}

TEST(AnyValue, ValueConstructorWithNullStaysEmpty)
{
    BACnetAbstractSyntaxType value(nullptr, 2);
    EXPECT_EQ(value.GetCount(), 0);
}

TEST(AnyValue, CopiesShareTheRecords)
{
    int deleted = 0;
    // The counting value is held by source; the copy made below adds a second holder of the same
    // record, not a second value.
    auto source = std::make_unique<BACnetAbstractSyntaxType>(new CountedUINT(1, &deleted), 2);
    BACnetAbstractSyntaxType copy;
    copy.SetTag(1, 3);
    ASSERT_TRUE(copy.Set(source.get()));
    EXPECT_EQ(copy.tagClass, 0); // Set resets the encoding tag

    // Set with an index replaces the value inside the record that both containers hold, so source
    // reads 9 as well and the old value is deleted once.
    ASSERT_TRUE(copy.Set(new BACnetPrimitiveUINT(9), 0)); // changes the shared record
    EXPECT_EQ(deleted, 1);
    ASSERT_NE(source->GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(source->GetPrimitiveUINT(0)->value, 9u);

    // Insert adds a record to this container's own list, which is not shared: the copy grows to
    // two elements while source keeps one.
    copy.Insert(new BACnetPrimitiveUINT(10), 2); // changes only the copy's list
    EXPECT_EQ(source->GetCount(), 1);
    EXPECT_EQ(copy.GetCount(), 2);

    // The record outlives source because copy still holds it.
    source.reset();
    EXPECT_EQ(Text(copy), "9,10");
    // A null source is refused before anything is reset, so the two elements stay.
    EXPECT_FALSE(copy.Set(static_cast<const BACnetAbstractSyntaxType*>(nullptr)));
    EXPECT_EQ(copy.GetCount(), 2);
}

TEST(AnyValue, AssignAndCopyConstructionShareRecordsAndCopyTheFlags)
{
    const Octets octets = Hex("3E 21 07 3F");
    BACnetAbstractSyntaxType source;
    ASSERT_EQ(source.Decode(octets.data(), 4), 4);
    // Set after the decode, which leaves the application tag, so that the loop below can see the
    // tag being copied. This is where Assign differs from Set, which resets it.
    source.SetTag(1, 3);

    BACnetAbstractSyntaxType assigned;
    EXPECT_TRUE(assigned.Assign(&source));
    // The refused call leaves the earlier assignment as it was, which the loop then confirms.
    EXPECT_FALSE(assigned.Assign(nullptr));
    BACnetAbstractSyntaxType constructed(source);
    BACnetAbstractSyntaxType operatorCopy;
    operatorCopy = source;
    for (BACnetAbstractSyntaxType* copy : {&assigned, &constructed, &operatorCopy})
    {
        EXPECT_TRUE(copy->IsValid());
        EXPECT_EQ(copy->tagNumber, 3);
        // Compares pointers, not numbers: an equal value in a separate object would fail here.
        EXPECT_EQ(copy->GetPrimitiveUINT(0), source.GetPrimitiveUINT(0)); // the same value object
    }
}

TEST(AnyValue, SettingFromANestedElementOfItselfIsSafe)
{
    BACnetAbstractSyntaxType outer;
    auto* nested = new BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(5), 2);
    outer.Insert(nested, 16);
    // outer owns nested, so clearing outer first would destroy the source in the middle of the
    // copy. The records of nested must be held before the old list goes. Afterwards outer has the
    // unsigned value directly, type 2, and no longer a container, type 16.
    ASSERT_TRUE(outer.Set(nested)); // the reset releases nested itself
    EXPECT_EQ(outer.GetCount(), 1);
    EXPECT_EQ(outer.GetDataType(0), 2);
    // Setting a container from itself must not empty it by the same reset.
    EXPECT_TRUE(outer.Set(&outer));
    EXPECT_EQ(outer.GetCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Typed getters

using Maker = std::function<BACnetPrimitiveBase*()>;

// The index is the application type number, so the order of the entries must not change: entry 4
// makes a Real because Real is type 4. The entries are functions because a container takes
// ownership of its value, and each use needs a new one.
const Maker kOneOfEachType[13] = {
    [] { return new BACnetPrimitiveNULL; }, // made valid through its decode below
    [] { return new BACnetPrimitiveBOOL(1); },
    [] { return new BACnetPrimitiveUINT(2); },
    [] { return new BACnetPrimitiveINT(-3); },
    [] { return new BACnetPrimitiveREAL(4.0f); },
    [] { return new BACnetPrimitiveDOUBLE(5.0); },
    [] { return new BACnetPrimitiveOctSTRING(reinterpret_cast<const uint8_t*>("\x06"), 1); },
    [] { return new BACnetPrimitiveCharSTRING("seven", 5); },
    []
    {
        const int32_t bits[] = {1, 0};
        return new BACnetPrimitiveBitSTRING(bits, 2);
    },
    [] { return new BACnetPrimitiveENUM(9); },
    [] { return new BACnetPrimitiveDATE(124, 3, 15, 5); },
    [] { return new BACnetPrimitiveTIME(13, 45, 30, 25); },
    [] { return new BACnetPrimitiveObjectIdentifier(8, 12); },
};

// Maps a type number to its getter so that the tests can loop over the types. The default branch
// serves 12, and callers stay within 0 to 12.
BACnetPrimitiveBase* Typed(const BACnetAbstractSyntaxType& value, uint8_t type, uint16_t index)
{
    switch (type)
    {
    case 0:
        return value.GetPrimitiveNULL(index);
    case 1:
        return value.GetPrimitiveBOOL(index);
    case 2:
        return value.GetPrimitiveUINT(index);
    case 3:
        return value.GetPrimitiveINT(index);
    case 4:
        return value.GetPrimitiveREAL(index);
    case 5:
        return value.GetPrimitiveDOUBLE(index);
    case 6:
        return value.GetPrimitiveOctSTRING(index);
    case 7:
        return value.GetPrimitiveCharSTRING(index);
    case 8:
        return value.GetPrimitiveBitSTRING(index);
    case 9:
        return value.GetPrimitiveENUM(index);
    case 10:
        return value.GetPrimitiveDATE(index);
    case 11:
        return value.GetPrimitiveTIME(index);
    default:
        return value.GetPrimitiveObjectIdentifier(index);
    }
}

// Returns a new object that the caller must hand to a container. The values made with arguments
// are valid from the start; a Null has no argument to give, so it becomes valid by decoding its
// single octet 00.
BACnetPrimitiveBase* MakeValid(uint8_t type)
{
    BACnetPrimitiveBase* value = kOneOfEachType[type]();
    if (type == 0)
    {
        const uint8_t null = 0x00;
        value->Decode(&null, 1);
    }
    return value;
}

TEST(AnyValue, EachGetterHandsBackOnlyItsOwnType)
{
    for (uint8_t type = 0; type <= 12; ++type)
    {
        BACnetAbstractSyntaxType value(MakeValid(type), type);
        // Runs all 13 getters against each of the 13 types; exactly one getter per type may return
        // a pointer.
        for (uint8_t getter = 0; getter <= 12; ++getter)
            EXPECT_EQ(Typed(value, getter, 0) != nullptr, getter == type)
                << int(type) << " via " << int(getter);
        // The matching getter with an index just past the single element.
        EXPECT_EQ(Typed(value, type, 1), nullptr);
    }
}

TEST(AnyValue, MisdeclaredDataTypeNeverLeadsToAWrongCast)
{
    // Every class declared under every other type: the getter of the declared type gives null.
    for (uint8_t real = 0; real <= 12; ++real)
        for (uint8_t declared = 0; declared <= 12; ++declared)
        {
            // The matching pairs are covered by the test above.
            if (real == declared)
                continue;
            BACnetAbstractSyntaxType value(MakeValid(real), declared);
            // IsDataType reports the declared number and says nothing about the class of the
            // object. The getter therefore has to check the class as well, or a wrong declaration
            // would return a pointer of the wrong type.
            EXPECT_TRUE(value.IsDataType(declared, 0));
            EXPECT_EQ(Typed(value, declared, 0), nullptr) << int(real) << " declared as " << int(declared);
        }

    // A nested container given to Set is recorded as a container, and no getter hands it out.
    BACnetAbstractSyntaxType outer;
    outer.Set(new BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(1), 2), 0);
    BACnetAbstractSyntaxType decodedNested;
    const Octets octets = Hex("3E 0E 21 01 0F 3F");
    ASSERT_EQ(decodedNested.Decode(octets.data(), 6), 6);
    // Replaces what outer held with the elements of decodedNested. Its one element is itself a
    // container, hence type 16.
    ASSERT_TRUE(outer.Set(&decodedNested));
    EXPECT_EQ(outer.GetDataType(0), 16);
    for (uint8_t getter = 0; getter <= 12; ++getter)
        EXPECT_EQ(Typed(outer, getter, 0), nullptr);

    // An enumeration class is an Enumerated value.
    auto* eventState = new BACnetEventState;
    eventState->Set(2);
    BACnetAbstractSyntaxType state(eventState, 9);
    // The getter accepts a class derived from the enumerated primitive and returns that same
    // object.
    EXPECT_EQ(state.GetPrimitiveENUM(0), eventState);
}

TEST(AnyValue, GettersNeedAValidValue)
{
    // Without an argument the value is not valid. The container still has the element, but the
    // queries below answer as if it were absent, including type 0 in place of the declared 2.
    BACnetAbstractSyntaxType value(new BACnetPrimitiveUINT, 2); // not valid
    EXPECT_EQ(value.GetPrimitiveUINT(0), nullptr);
    EXPECT_EQ(value.GetDataType(0), 0);
    EXPECT_FALSE(value.IsDataType(2, 0));
    EXPECT_FALSE(value.IsValueValid());
    EXPECT_EQ(value.GetPrimitiveNULL(5), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Text and XML

TEST(AnyValue, ToStringJoinsWithCommasAndStaysInsideTheBuffer)
{
    BACnetAbstractSyntaxType value(new BACnetPrimitiveUINT(1), 2);
    EXPECT_EQ(Text(value), "1");
    value.Insert(new BACnetPrimitiveUINT(22), 2);
    EXPECT_EQ(Text(value), "1,22");
    // "1,22" needs four characters and a terminator, so lengths 1 to 4 are too short. The result
    // is then -1, yet the buffer still ends in a terminator within its bounds, even at length 1.
    for (int len = 1; len <= 4; ++len)
    {
        auto buf = std::make_unique<char[]>(static_cast<size_t>(len));
        EXPECT_EQ(value.ToString(buf.get(), len), -1) << "buffer of " << len;
        EXPECT_LT(std::strlen(buf.get()), static_cast<size_t>(len));
    }
    char buf[5];
    // Five is the smallest buffer that fits; the returned 4 leaves out the terminator.
    EXPECT_EQ(value.ToString(buf, 5), 4);
    // A null buffer gives 0, not the -1 of a buffer that is too short.
    EXPECT_EQ(value.ToString(nullptr, 5), 0);

    // A nested container that was never decoded is not valid, and neither is the whole value.
    value.Insert(new BACnetAbstractSyntaxType(new BACnetPrimitiveUINT(3), 2), 16);
    // One invalid element is enough to suppress the text and the dump of the others: 1 and 22 no
    // longer appear.
    EXPECT_FALSE(value.IsValueValid());
    EXPECT_EQ(Text(value), "");
    EXPECT_EQ(Enumerated(value, 117), "");
    EXPECT_EQ(Xml(value, "value"), "<value/>");
}

// One integer per bit, 0 or 1, in the order in which the bits are numbered.
BACnetPrimitiveBase* Bits(std::initializer_list<int32_t> bits)
{
    return new BACnetPrimitiveBitSTRING(std::data(bits), static_cast<uint16_t>(bits.size()));
}

struct EnumeratedRow
{
    std::string name;
    // Selects the table of names; the same number reads differently, or stays a plain number,
    // under another property.
    uint16_t propertyId;
    // A function and not a pointer, because the container takes ownership of the value while the
    // row may be copied.
    std::function<BACnetPrimitiveBase*()> make;
    std::string expected;
};

void PrintTo(const EnumeratedRow& row, std::ostream* os)
{
    *os << row.name;
}

class AnyValueEnumerated : public testing::TestWithParam<EnumeratedRow>
{
};

TEST_P(AnyValueEnumerated, Text)
{
    BACnetAbstractSyntaxType value;
    // Index 0 of an empty container inserts, and the data type is taken from the value made by the
    // row.
    value.Set(GetParam().make(), 0);
    EXPECT_EQ(Enumerated(value, GetParam().propertyId), GetParam().expected);
}

// A name appears only if the property has a table and the value is of the type that table is for.
// Property 117 turns the enumerated 62 into degrees_Celsius with 62 in hexadecimal, but an
// unsigned 5 under it stays "5" and a bit string stays "T.F.". A number without a name gets a
// fallback text, as 500, hexadecimal 1F4, does. Each bit is written as name, value and comma, so
// these texts end in a comma and a space, and a bit beyond the table is called unknown.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnyValueEnumerated,
    testing::Values(
        EnumeratedRow{"Units", 117, [] { return new BACnetPrimitiveENUM(62); }, "degrees_Celsius (0x3E)"},
        EnumeratedRow{"UnknownObjectType", 79, [] { return new BACnetPrimitiveENUM(500); },
                      "(500) Not an ASHRAE defined object (0x1F4)"},
        EnumeratedRow{"UnknownEventState", 36, [] { return new BACnetPrimitiveENUM(9); },
                      "Not an ASHRAE defined value (0x9)"},
        EnumeratedRow{"ReliabilityEnumClass", 103,
                      []
                      {
                          // An enumeration class in place of the plain enumerated primitive: the
                          // name is still found, since the class counts as type 9.
                          auto* reliability = new BACnetReliability();
                          reliability->Set(1);
                          return reliability;
                      },
                      "no_sensor (0x1)"},
        EnumeratedRow{"StatusFlags", 111,
                      [] {
                          return Bits({0, 0, 0, 0});
                      },
                      "in_alarm (0), fault (0), overridden (0), out_of_service (0), "},
        EnumeratedRow{"EventEnable", 35,
                      [] {
                          return Bits({1, 0, 1});
                      },
                      "to_offnormal (1), to_fault (0), to_normal (1), "},
        EnumeratedRow{"LimitEnable", 52,
                      [] {
                          return Bits({0, 1});
                      },
                      "lowLimitEnable (0), highLimitEnable (1), "},
        EnumeratedRow{"ServicesSupported", 97,
                      [] {
                          return Bits({1, 0});
                      },
                      "acknowledgeAlarm (1), confirmedCOVNotification (0), "},
        EnumeratedRow{"ObjectTypesSupported", 96, [] { return Bits({1}); }, "analog_input (1), "},
        EnumeratedRow{"StatusFlagsFifthBitUnknown", 111,
                      [] {
                          return Bits({1, 0, 0, 0, 1});
                      },
                      "in_alarm (1), fault (0), overridden (0), out_of_service (0), unknown (1), "},
        EnumeratedRow{"PresentValueEnumerated", 85, [] { return new BACnetPrimitiveENUM(1); }, "1"},
        EnumeratedRow{"UnitsButUnsigned", 117, [] { return new BACnetPrimitiveUINT(5); }, "5"},
        EnumeratedRow{"StatusFlagsButEnumerated", 111, [] { return new BACnetPrimitiveENUM(2); }, "2"},
        EnumeratedRow{"UnitsButBitString", 117,
                      [] {
                          return Bits({1, 0});
                      },
                      "T.F."}),
    [](const testing::TestParamInfo<EnumeratedRow>& info) { return info.param.name; });

TEST(AnyValue, EnumeratedNameThatDoesNotFitFallsBackToTheNumber)
{
    BACnetAbstractSyntaxType value(new BACnetPrimitiveENUM(62), 9);
    char buf[18]; // "degrees_Celsius" fits, " (0x3E)" does not
    // The full text is 15 + 7 = 22 characters and the buffer takes 17 and a terminator. Instead of
    // a name that is cut off, the result is the bare number with its length 2.
    EXPECT_EQ(value.ToEnumeratedString(buf, sizeof buf, 117), 2);
    EXPECT_STREQ(buf, "62");
    EXPECT_EQ(value.ToEnumeratedString(nullptr, 18, 117), 0);
}

// A received value's text as the tree shows it: every element in order, context-tagged data with its
// tag and octets, nested values in braces; an empty bit string is an empty text.
TEST(AnyValue, ReceivedValuesShowEverythingThatWasReceived)
{
    // In the expected texts [n] marks context-tagged data with its tag number and octets in
    // hexadecimal, while braces stand for a nested value and leave out its tag number: 0E and 2E
    // both become a plain brace. In the special event, 0C 7C 0C 10 03 inside the first pair reads
    // "{[0] 7C0C1003}", and 39 10 at the end reads "[3] 10".
    const struct
    {
        const char* name;
        const char* hex;
        const char* expected;
    } rows[] = {
        {"plain values", "3E 21 07 44 41 A8 00 00 3F", "7,21.000"},
        {"context-tagged data among them", "3E 09 05 21 07 3F", "[0] 05,7"},
        {"context-tagged data alone", "3E 09 05 3F", "[0] 05"},
        {"device property reference", "3E 0C 00 00 00 01 19 55 3C 02 00 03 E9 3F",
         "[0] 00000001,[1] 55,[3] 020003E9"},
        {"nested value", "3E 0E 21 01 0F 3F", "{1}"},
        {"special event with its priority",
         "3E 0E 0C 7C 0C 10 03 0F 2E B4 07 00 00 00 44 41 A8 00 00 2F 39 10 3F",
         "{[0] 7C0C1003},{07:00:00.00,21.000},[3] 10"},
        {"empty bit string", "3E 81 00 3F", ""},
    };
    for (const auto& row : rows)
    {
        const Octets octets = Hex(row.hex);
        BACnetAbstractSyntaxType value;
        // The whole input must be consumed, or the text would describe only part of the row.
        ASSERT_EQ(value.Decode(octets.data(), static_cast<uint16_t>(octets.size())), octets.size())
            << row.name;
        char buf[256];
        const int n = value.ToEnumeratedString(buf, sizeof buf, 85);
        // For the empty bit string this is 0, which here means an empty text and not a failure.
        EXPECT_EQ(n, static_cast<int>(std::strlen(row.expected))) << row.name;
        EXPECT_STREQ(buf, row.expected) << row.name;
    }

    // Copies show the same; a changed element shows itself, no longer the received octets.
    const Octets octets = Hex("3E 09 05 21 07 3F");
    BACnetAbstractSyntaxType value;
    value.Decode(octets.data(), static_cast<uint16_t>(octets.size()));
    // Copied before the change below, so the copy keeps the text of what was received.
    BACnetAbstractSyntaxType copy(value);
    EXPECT_EQ(Enumerated(copy, 85), "[0] 05,7");
    // Index 0 is the unsigned 7, because the skipped data 09 05 is not an element. After the
    // change the "[0] 05" is gone too, as the received octets no longer describe the value.
    value.Set(new BACnetPrimitiveUINT(9), 0);
    EXPECT_EQ(Enumerated(value, 85), "9");
    // A text longer than the buffer is cut and reported as such.
    char small[5];
    // Four characters and the terminator fit, so the buffer holds the start of "[0] 05,7". Unlike
    // a name that does not fit, this text is cut and reported with -1.
    EXPECT_EQ(copy.ToEnumeratedString(small, sizeof small, 85), -1);
    EXPECT_STREQ(small, "[0] ");
}

TEST(AnyValue, XmlDump)
{
    BACnetAbstractSyntaxType value(new BACnetPrimitiveUINT(5), 2);
    EXPECT_EQ(
        Xml(value, "value"),
        "<value><abstract_syntax_type><primitive_uint>5</primitive_uint></abstract_syntax_type></value>");
    // With a null name the outer element is left out and the dump starts at the type's own
    // element.
    EXPECT_EQ(Xml(value, nullptr),
              "<abstract_syntax_type><primitive_uint>5</primitive_uint></abstract_syntax_type>");
    ExpectDumpBounded(value, "value");

    // A Real followed by a nested value, which dumps as a second abstract_syntax_type element
    // inside the first.
    const Octets octets = Hex("3E 44 42 90 00 00 0E 21 01 0F 3F");
    BACnetAbstractSyntaxType decoded;
    ASSERT_EQ(decoded.Decode(octets.data(), static_cast<uint16_t>(octets.size())), octets.size());
    EXPECT_EQ(Xml(decoded, "value"),
              "<value><abstract_syntax_type><primitive_real>72.000</primitive_real>"
              "<abstract_syntax_type><primitive_uint>1</primitive_uint></abstract_syntax_type>"
              "</abstract_syntax_type></value>");
    ExpectDumpBounded(decoded, nullptr);

    BACnetAbstractSyntaxType invalid(new BACnetPrimitiveUINT, 2);
    // An invalid value shrinks to one empty element of its type, without its contents.
    EXPECT_EQ(Xml(invalid, nullptr), "<abstract_syntax_type/>");
    char type[100];
    // The length of "abstract_syntax_type", not counting a terminator.
    EXPECT_EQ(value.GetTypeName(type, sizeof type), 20);
}

} // namespace
