// Bounded reader over received octets: it never reads past the length it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace HCWBACnetAPI
{

class ByteReader
{
  public:
    ByteReader(const uint8_t* data, size_t len) : octets(data, data == nullptr ? 0 : len) {}
    explicit ByteReader(std::span<const uint8_t> data) : octets(data) {}

    size_t Remaining() const { return octets.size() - pos; }
    size_t Consumed() const { return pos; }

    bool Get(uint8_t& out)
    {
        if (Remaining() < 1)
            return false;
        out = octets[pos++];
        return true;
    }

    // Reads n (0..8) octets as one big-endian unsigned number.
    bool GetBigEndian(uint64_t& out, size_t n)
    {
        if (n > 8 || Remaining() < n)
            return false;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | octets[pos++];
        out = v;
        return true;
    }

    bool Copy(void* dest, size_t n)
    {
        if (Remaining() < n)
            return false;
        if (n > 0)
            std::memcpy(dest, octets.data() + pos, n);
        pos += n;
        return true;
    }

    bool Skip(size_t n)
    {
        if (Remaining() < n)
            return false;
        pos += n;
        return true;
    }

    // A reader over the next n octets (the enclosed content); this reader moves past them.
    // Fails (and moves nowhere) when fewer than n octets remain.
    bool Sub(size_t n, ByteReader& out)
    {
        if (Remaining() < n)
            return false;
        out = ByteReader(octets.subspan(pos, n));
        pos += n;
        return true;
    }

  private:
    std::span<const uint8_t> octets;
    size_t pos = 0;
};

} // namespace HCWBACnetAPI
