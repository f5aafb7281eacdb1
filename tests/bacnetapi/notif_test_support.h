// Table rows of the event, alarm, COV and device-control service tests: octets in, octets consumed,
// the dump's elements and the encoding out, with the truncation sweep and the bounded dump.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "bacnetapi/BACnetDataTypesBase.h"

namespace QuarrowTest
{

struct ServiceRow
{
    std::string name;
    std::function<std::unique_ptr<HCWBACnetAPI::BACnetDataTypesBase>()> make;
    std::string hex;
    int consumed;                      // 0: the decode fails
    std::string encoded = "";          // "" = the octets consumed, "-" = the decoded object does not encode
    std::vector<std::string> has = {}; // texts the dump under a null element name holds
    std::vector<std::string> lacks = {};
    bool prefixesFail = true; // every shorter prefix fails (false where members may be missing)
};

inline void PrintTo(const ServiceRow& row, std::ostream* os)
{
    *os << row.name;
}

inline std::string ServiceRowName(const testing::TestParamInfo<ServiceRow>& info)
{
    return info.param.name;
}

template <class T> std::function<std::unique_ptr<HCWBACnetAPI::BACnetDataTypesBase>()> Make()
{
    return [] { return std::make_unique<T>(); };
}

inline void CheckServiceRow(const ServiceRow& row)
{
    const Octets octets = Hex(row.hex);
    auto exact = ExactCopy(octets, octets.size());
    auto value = row.make();
    ASSERT_EQ(value->Decode(exact.get(), static_cast<uint16_t>(octets.size())), row.consumed);
    EXPECT_EQ(value->IsValid(), row.consumed != 0);
    if (row.consumed == 0)
        return;
    const std::string xml = Xml(*value, nullptr, 65536);
    ASSERT_FALSE(xml.empty());
    for (const std::string& text : row.has)
        EXPECT_NE(xml.find(text), std::string::npos) << text << " in " << xml;
    for (const std::string& text : row.lacks)
        EXPECT_EQ(xml.find(text), std::string::npos) << text << " in " << xml;
    ExpectDumpBounded(*value, "element");

    const Octets taken(octets.begin(), octets.begin() + row.consumed);
    const auto decodeFresh = [&row](const uint8_t* data, uint16_t n) { return row.make()->Decode(data, n); };
    if (row.prefixesFail)
        ExpectEveryPrefixFails(taken, decodeFresh);
    else
        for (size_t n = 0; n < taken.size(); ++n)
        {
            auto prefix = ExactCopy(taken, n);
            EXPECT_LE(decodeFresh(prefix.get(), static_cast<uint16_t>(n)), n) << "prefix of " << n;
        }

    std::vector<uint8_t> buf(2048);
    const uint16_t written = value->Encode(buf.data(), static_cast<uint16_t>(buf.size()));
    const std::string expected =
        row.encoded.empty() ? ToHex(octets.data(), static_cast<size_t>(row.consumed)) : row.encoded;
    EXPECT_EQ(written == 0 ? "-" : ToHex(buf.data(), written), expected);
    if (written == 0)
        return;
    for (uint16_t n = 0; n < written; ++n)
        EXPECT_EQ(value->Encode(buf.data(), n), 0) << "buffer of " << n;
}

} // namespace QuarrowTest
