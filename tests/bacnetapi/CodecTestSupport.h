// Helpers shared by the codec tests: hex vectors, exact-size buffers, the truncation sweep and a value table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bacnetapi/BACnetPrimitiveBase.h"

namespace QuarrowTest
{

using Octets = std::vector<uint8_t>;

// "21 FF" or "21FF" -> {0x21, 0xFF}.
inline Octets Hex(const std::string& text)
{
    Octets out;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const uint8_t* data, size_t n)
{
    std::string out;
    char two[4];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(two, sizeof two, "%02X", data[i]);
        if (i > 0)
            out += ' ';
        out += two;
    }
    return out;
}

inline std::string ToHex(const Octets& data)
{
    return ToHex(data.data(), data.size());
}

// A heap copy of exactly the given octets, so that AddressSanitizer catches any read beyond them.
inline std::unique_ptr<uint8_t[]> ExactCopy(const Octets& data, size_t n)
{
    auto copy = std::make_unique<uint8_t[]>(n == 0 ? 1 : n);
    for (size_t i = 0; i < n; ++i)
        copy[i] = data[i];
    return copy;
}

// Every shorter prefix of a valid encoding fails to decode, and reads nothing beyond itself.
template <class Decoder> void ExpectEveryPrefixFails(const Octets& encoding, Decoder&& decode)
{
    for (size_t n = 0; n < encoding.size(); ++n)
    {
        auto prefix = ExactCopy(encoding, n);
        EXPECT_EQ(decode(prefix.get(), static_cast<uint16_t>(n)), 0) << "prefix of " << n << " octets";
    }
}

template <class T> void ExpectEveryPrefixFails(const Octets& encoding)
{
    ExpectEveryPrefixFails(encoding,
                           [](const uint8_t* data, uint16_t n)
                           {
                               T value;
                               return value.Decode(data, n);
                           });
}

inline std::string Text(HCWBACnetAPI::BACnetPrimitiveBase& value)
{
    char buf[4096];
    const int n = value.ToString(buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

inline std::string Xml(HCWBACnetAPI::BACnetDataTypesBase& value, const char* element, uint32_t len = 8192)
{
    std::vector<char> buf(len);
    const int n = value.ToXML(buf.data(), len, element);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

// A dump that does not fit gives 0 and never writes beyond the buffer; every buffer from the exact
// size on gives the whole dump.
inline void ExpectDumpBounded(HCWBACnetAPI::BACnetDataTypesBase& value, const char* element)
{
    const std::string whole = Xml(value, element);
    ASSERT_FALSE(whole.empty());
    for (size_t len = 1; len <= whole.size() + 1; ++len)
    {
        auto buf = std::make_unique<char[]>(len);
        const int n = value.ToXML(buf.get(), static_cast<uint32_t>(len), element);
        if (len <= whole.size())
            EXPECT_EQ(n, 0) << "buffer of " << len;
        else
            EXPECT_EQ(std::string(buf.get(), static_cast<size_t>(n)), whole);
    }
}

// One row of a primitive value table: the value, its wire form and its text.
struct PrimitiveRow
{
    std::string name;
    std::string hex;
    std::string text;
    std::function<std::unique_ptr<HCWBACnetAPI::BACnetPrimitiveBase>()> make; // the value to encode
    std::function<std::unique_ptr<HCWBACnetAPI::BACnetPrimitiveBase>()>
        blank;           // a fresh object to decode into
    int contextTag = -1; // -1: application tag

    PrimitiveRow Tagged(int tag) const
    {
        PrimitiveRow row = *this;
        row.contextTag = tag;
        return row;
    }
};

template <class T, class... Args>
PrimitiveRow Row(std::string name, std::string hex, std::string text, Args... args)
{
    return {std::move(name), std::move(hex), std::move(text),
            [=]() -> std::unique_ptr<HCWBACnetAPI::BACnetPrimitiveBase>
            { return std::make_unique<T>(args...); },
            []() -> std::unique_ptr<HCWBACnetAPI::BACnetPrimitiveBase> { return std::make_unique<T>(); }};
}

inline void PrintTo(const PrimitiveRow& row, std::ostream* os)
{
    *os << row.name;
}

inline std::string RowName(const testing::TestParamInfo<PrimitiveRow>& info)
{
    return info.param.name;
}

// The checks every row of a value table gets: known-answer encoding, a buffer one short refused,
// decode of the vector back to the same text, and the truncation sweep.
inline void CheckPrimitiveRow(const PrimitiveRow& row)
{
    const Octets expected = Hex(row.hex);
    auto value = row.make();
    if (row.contextTag >= 0)
        value->SetTag(1, static_cast<uint8_t>(row.contextTag));

    uint8_t buf[2048] = {};
    const uint16_t written = value->Encode(buf, sizeof buf);
    EXPECT_EQ(ToHex(buf, written), row.hex);

    // One octet short: refused, and nothing written beyond the shorter buffer.
    auto shortBuf = std::make_unique<uint8_t[]>(expected.size() > 1 ? expected.size() - 1 : 1);
    EXPECT_EQ(value->Encode(shortBuf.get(), static_cast<uint16_t>(expected.size() - 1)), 0);

    auto decoded = row.blank();
    auto exact = ExactCopy(expected, expected.size());
    EXPECT_EQ(decoded->Decode(exact.get(), static_cast<uint16_t>(expected.size())), expected.size());
    EXPECT_TRUE(decoded->IsValid());
    EXPECT_EQ(Text(*decoded), row.text);

    ExpectEveryPrefixFails(expected,
                           [&row](const uint8_t* data, uint16_t n) { return row.blank()->Decode(data, n); });
}

// One row of a decode table: octets that decode (to the given text) or fail (consumed 0).
struct DecodeRow
{
    std::string name;
    std::string hex;
    std::function<std::unique_ptr<HCWBACnetAPI::BACnetPrimitiveBase>()> blank;
    uint16_t consumed;
    std::string text;
};

template <class T>
DecodeRow Decodes(std::string name, std::string hex, uint16_t consumed, std::string text = "")
{
    return {std::move(name), std::move(hex),
            []() -> std::unique_ptr<HCWBACnetAPI::BACnetPrimitiveBase> { return std::make_unique<T>(); },
            consumed, std::move(text)};
}

inline void PrintTo(const DecodeRow& row, std::ostream* os)
{
    *os << row.name;
}

inline std::string DecodeRowName(const testing::TestParamInfo<DecodeRow>& info)
{
    return info.param.name;
}

// Decodes the row's octets from an exact-size buffer: the octets consumed, validity and text.
inline void CheckDecodeRow(const DecodeRow& row)
{
    const Octets data = Hex(row.hex);
    auto exact = ExactCopy(data, data.size());
    auto value = row.blank();
    EXPECT_EQ(value->Decode(exact.get(), static_cast<uint16_t>(data.size())), row.consumed);
    EXPECT_EQ(value->IsValid(), row.consumed != 0);
    if (row.consumed != 0)
    {
        EXPECT_EQ(Text(*value), row.text);
    }
}

} // namespace QuarrowTest
