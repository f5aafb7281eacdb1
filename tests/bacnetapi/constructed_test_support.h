// Table-driven checks shared by the tests of the constructed types: known-answer decode, dump and encode,
// buffers one short, and the truncation sweep.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetDataTypesBase.h"

namespace QuarrowTest
{

struct ConstructedRow
{
    std::string name;
    std::function<std::unique_ptr<HCWBACnetAPI::BACnetDataTypesBase>()> make; // a fresh object to decode into
    std::string hex;
    int consumed;             // 0: the decode fails
    std::string xml;          // the decoded value's dump under a null element name
    std::string encoded;      // its encoding; "" = the octets consumed, "-" = it does not encode
    int contextTag = -1;      // set with SetTag(1, n) before the encode
    bool prefixesFail = true; // every shorter prefix fails (false where the value may end early)
};

inline void PrintTo(const ConstructedRow& row, std::ostream* os)
{
    *os << row.name;
}

inline std::string ConstructedRowName(const testing::TestParamInfo<ConstructedRow>& info)
{
    return info.param.name;
}

using Factory = std::function<std::unique_ptr<HCWBACnetAPI::BACnetDataTypesBase>()>;

// A row whose octets decode.
inline ConstructedRow Decodes(std::string name, Factory make, std::string hex, int consumed, std::string xml,
                              std::string encoded = "", int contextTag = -1, bool prefixesFail = true)
{
    return {std::move(name), std::move(make),    std::move(hex), consumed,
            std::move(xml),  std::move(encoded), contextTag,     prefixesFail};
}

// A row whose octets are refused.
inline ConstructedRow Refuses(std::string name, Factory make, std::string hex)
{
    return {std::move(name), std::move(make), std::move(hex), 0, "", "", -1, true};
}

template <class T> std::function<std::unique_ptr<HCWBACnetAPI::BACnetDataTypesBase>()> Blank()
{
    return [] { return std::make_unique<T>(); };
}

// The encoding of value as hex, or "-" when it does not encode.
inline std::string Encoded(HCWBACnetAPI::BACnetDataTypesBase& value)
{
    uint8_t buf[256];
    const uint16_t n = value.Encode(buf, sizeof buf);
    return n == 0 ? "-" : ToHex(buf, n);
}

inline void CheckConstructedRow(const ConstructedRow& row)
{
    const Octets octets = Hex(row.hex);
    auto exact = ExactCopy(octets, octets.size());
    auto value = row.make();
    ASSERT_EQ(value->Decode(exact.get(), static_cast<uint16_t>(octets.size())), row.consumed);
    if (row.consumed == 0)
    {
        EXPECT_FALSE(value->IsValid());
        return;
    }
    EXPECT_TRUE(value->IsValid());
    EXPECT_EQ(Xml(*value, nullptr), row.xml);
    if (!row.xml.empty())
        ExpectDumpBounded(*value, "element");

    for (size_t n = 0; n < static_cast<size_t>(row.consumed); ++n)
    {
        auto prefix = ExactCopy(octets, n);
        const uint16_t used = row.make()->Decode(prefix.get(), static_cast<uint16_t>(n));
        EXPECT_LE(used, n) << "prefix of " << n;
        if (row.prefixesFail)
        {
            EXPECT_EQ(used, 0) << "prefix of " << n;
        }
    }

    if (row.contextTag >= 0)
        value->SetTag(1, static_cast<uint8_t>(row.contextTag));
    uint8_t buf[1024];
    const uint16_t written = value->Encode(buf, sizeof buf);
    const std::string expected =
        row.encoded.empty() ? ToHex(octets.data(), static_cast<size_t>(row.consumed)) : row.encoded;
    EXPECT_EQ(written == 0 ? "-" : ToHex(buf, written), expected);
    for (uint16_t n = 0; n < written; ++n)
    {
        auto shorter = std::make_unique<uint8_t[]>(n == 0 ? 1 : n);
        EXPECT_EQ(value->Encode(shorter.get(), n), 0) << "buffer of " << n;
    }
    EXPECT_EQ(value->Encode(nullptr, sizeof buf), 0);
}

} // namespace QuarrowTest
