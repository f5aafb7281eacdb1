// Splits a fuzz input into its first octet, which picks buffer sizes and tags, and the octets that follow,
// held in a heap copy of exactly their size so that the sanitizer sees any read beyond them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

struct FuzzInput
{
    FuzzInput(const uint8_t* data, size_t size)
        : selector(size > 0 ? data[0] : 0),
          len(static_cast<uint16_t>(size <= 1 ? 0 : (size - 1 > 0xFFFF ? 0xFFFF : size - 1))),
          copy(std::make_unique<uint8_t[]>(len == 0 ? 1 : len))
    {
        if (len > 0)
            std::memcpy(copy.get(), data + 1, len);
    }

    // The octets, or null when there are none.
    const uint8_t* Octets() const { return len == 0 ? nullptr : copy.get(); }

    uint8_t selector;
    uint16_t len;
    std::unique_ptr<uint8_t[]> copy;
};

// The whole content of a file, none when it cannot be opened.
inline std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    std::string octets;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        octets.append(buffer, got);
    std::fclose(file);
    return octets;
}
