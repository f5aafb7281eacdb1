// Destination of every encoder: a bounded buffer or a counter, so size and octets come from one path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace HCWBACnetAPI
{

class OctetSink
{
  public:
    // A counting sink: nothing is written, Size() tells how much would be.
    OctetSink() = default;
    // A sink over buf of cap octets; nothing is ever written at or beyond cap.
    OctetSink(uint8_t* buf, size_t cap) : out(buf), capacity(cap), counting(false) {}

    void Put(uint8_t octet)
    {
        if (!counting && out != nullptr && pos < capacity)
            out[pos] = octet;
        ++pos;
    }

    // Writes the low n octets of value, most significant first.
    void PutBigEndian(uint64_t value, size_t n)
    {
        for (size_t i = n; i-- > 0;)
            Put(static_cast<uint8_t>(value >> (8 * i)));
    }

    void Put(const uint8_t* data, size_t n)
    {
        if (!counting && out != nullptr && pos < capacity && n > 0)
            std::memcpy(out + pos, data, n < capacity - pos ? n : capacity - pos);
        pos += n;
    }

    // Octets written (or counted), including those that did not fit.
    size_t Size() const { return pos; }
    // True when something did not fit into the buffer.
    bool Overflow() const { return !counting && (out == nullptr || pos > capacity); }

  private:
    uint8_t* out = nullptr;
    size_t capacity = 0;
    bool counting = true;
    size_t pos = 0;
};

} // namespace HCWBACnetAPI
