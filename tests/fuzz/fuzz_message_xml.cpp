// Fuzz target: the XML dump of a whole received message into a buffer of every size: a dump
// that does not fit reports 0 and writes nothing beyond the buffer; one that fits is the
// same text whatever the room around it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "bacnetapi/CBACnetAPIResponce.h"

using namespace HCWBACnetAPI;

namespace
{

// Sizes up to this many characters are tried one by one; longer dumps by a stride.
constexpr int kEverySizeUpTo = 1536;

int Dump(CBACnetAPIResponce& message, int size, const char* elementName, std::string* text)
{
    // An exact-size heap buffer, so that a write beyond it is caught (left uninitialised:
    // clearing the large one each time would cost more than the dump).
    std::unique_ptr<char[]> buffer(new char[size > 0 ? static_cast<std::size_t>(size) : 1]);
    const int n = message.ToXML(size > 0 ? buffer.get() : nullptr, size, elementName);
    if (n < 0 || (n > 0 && n >= size))
        std::abort();
    if (n > 0)
    {
        if (buffer[static_cast<std::size_t>(n)] != 0)
            std::abort();
        if (text != nullptr)
            text->assign(buffer.get(), static_cast<std::size_t>(n));
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput input(data, size);
    CBACnetAPIResponce message;
    message.Decode(input.Octets(), input.len);
    const char* elementName = (input.selector & 1) != 0 ? "message" : nullptr;

    // The whole dump first, into a large buffer kept for the run.
    static std::vector<char> large(1 << 20);
    const int full = message.ToXML(large.data(), static_cast<int>(large.size()), elementName);
    if (full <= 0)
        return 0;
    if (full >= static_cast<int>(large.size()) || large[static_cast<std::size_t>(full)] != 0)
        std::abort();
    const std::string whole(large.data(), static_cast<std::size_t>(full));
    const int step = full <= kEverySizeUpTo ? 1 : 1 + full / kEverySizeUpTo;
    for (int room = 0; room <= full; room += step)
        if (Dump(message, room, elementName, nullptr) != 0)
            std::abort(); // the dump and its NUL need full + 1 characters
    for (int room = full + 1; room <= full + 3; ++room)
    {
        std::string text;
        if (Dump(message, room, elementName, &text) != full || text != whole)
            std::abort();
    }
    return 0;
}
