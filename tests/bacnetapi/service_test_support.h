// Helpers of the service parameter tests: hex in and out, and the bounded-prefix sweep.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodecTestSupport.h"

namespace QuarrowTest
{

// Decodes the hex octets from an exact heap copy, so that any read beyond them is caught.
template <class T> uint16_t DecodeHex(T& value, const std::string& hex)
{
    const Octets octets = Hex(hex);
    auto exact = ExactCopy(octets, octets.size());
    return value.Decode(exact.get(), static_cast<uint16_t>(octets.size()));
}

template <class T> std::string EncodeHex(T& value, uint16_t len = 1024)
{
    std::vector<uint8_t> buf(len);
    return ToHex(buf.data(), value.Encode(buf.data(), len));
}

// Where members may be missing a prefix may decode: it then takes its own octets (up to unread of them
// may be left over), and nothing beyond it is read.
template <class T> void ExpectPrefixesBounded(const std::string& hex, size_t unread = 0)
{
    const Octets octets = Hex(hex);
    for (size_t n = 0; n < octets.size(); ++n)
    {
        auto prefix = ExactCopy(octets, n);
        T value;
        const uint16_t used = value.Decode(prefix.get(), static_cast<uint16_t>(n));
        EXPECT_TRUE(used == 0 || (used <= n && used + unread >= n))
            << "prefix of " << n << " octets took " << used;
    }
}

// An encoding into every buffer shorter than its length fails.
template <class T> void ExpectShortBuffersRefused(T& value, size_t length)
{
    for (size_t n = 0; n < length; ++n)
    {
        std::vector<uint8_t> buf(n + 1);
        EXPECT_EQ(value.Encode(buf.data(), static_cast<uint16_t>(n)), 0) << "buffer of " << n;
    }
}

} // namespace QuarrowTest
