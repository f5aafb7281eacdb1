// Table rows for service parameter tests: hex in, octets consumed, the re-encoding and fragments of the
// dump out; one checker runs every row, with the truncation sweep where the row asks for it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "service_test_support.h"

namespace QuarrowTest
{

using VectorMaker = std::function<std::unique_ptr<HCWBACnetAPI::BACnetDataTypesBase>()>;

template <class T> VectorMaker MakeService()
{
    return [] { return std::make_unique<T>(); };
}

struct VectorRow
{
    std::string name;
    VectorMaker make;
    std::string hex;
    uint16_t consumed;              // 0: the decode fails and leaves the object not valid
    std::string encoded = "=";      // the decoded object's encoding: "=" the consumed octets, "" none
    std::vector<std::string> xml{}; // fragments its dump holds
    std::vector<std::string> notInXml{};
    bool prefixesFail = false; // every shorter prefix fails as well
};

inline void PrintTo(const VectorRow& row, std::ostream* os)
{
    *os << row.name;
}

inline std::string VectorRowName(const testing::TestParamInfo<VectorRow>& info)
{
    return info.param.name;
}

inline void CheckVectorRow(const VectorRow& row)
{
    auto service = row.make();
    const Octets octets = Hex(row.hex);
    auto exact = ExactCopy(octets, octets.size());
    ASSERT_EQ(service->Decode(exact.get(), static_cast<uint16_t>(octets.size())), row.consumed);
    EXPECT_EQ(service->IsValid(), row.consumed != 0);
    if (row.consumed != 0 && !row.encoded.empty())
    {
        const std::string expected = row.encoded == "=" ? ToHex(octets.data(), row.consumed) : row.encoded;
        EXPECT_EQ(EncodeHex(*service), expected);
        ExpectShortBuffersRefused(*service, Hex(expected).size());
    }
    const std::string xml = Xml(*service, "service");
    for (const std::string& fragment : row.xml)
        EXPECT_NE(xml.find(fragment), std::string::npos) << fragment << " not in " << xml;
    for (const std::string& fragment : row.notInXml)
        EXPECT_EQ(xml.find(fragment), std::string::npos) << fragment << " in " << xml;
    if (row.consumed != 0)
        ExpectDumpBounded(*service, "service");
    // Every shorter prefix takes no more than its own octets (and nothing beyond them, which the sanitizer
    // checks); where the row asks, every one fails.
    for (size_t n = 0; n < octets.size(); ++n)
    {
        auto prefix = ExactCopy(octets, n);
        const uint16_t used = row.make()->Decode(prefix.get(), static_cast<uint16_t>(n));
        EXPECT_LE(used, n) << "prefix of " << n;
        if (row.prefixesFail)
        {
            EXPECT_EQ(used, 0) << "prefix of " << n;
        }
    }
}

} // namespace QuarrowTest
