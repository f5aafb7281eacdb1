// Fuzz target: the flat wrapper: a received message decoded as its last message, dumped as XML
// through int sizes (negative, zero, small and large) and answered by its local device through
// small and large buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "FuzzInput.h"
#include "bacnetapi/HCWBACnetApiWraper.h"

using namespace HCWBACnetAPI;

namespace
{

// The dump of the octets into a buffer of exactly `size` characters (a small stand-in for
// sizes of 0 and below): what it reports must lie inside the buffer, a terminator after it.
void DumpAsXml(HCWBACnetApiWraper& wrapper, const uint8_t* octets, uint16_t length, int size)
{
    const std::size_t capacity = size > 0 ? static_cast<std::size_t>(size) : 1;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    const int n = wrapper.ToXML(octets, length, buffer.get(), size);
    if (n < 0 || (size <= 0 && n != 0) || (size > 0 && n >= size))
        std::abort();
    // n characters and a terminator (a character string may carry a NUL of its own).
    if (n > 0 && buffer[static_cast<std::size_t>(n)] != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput input(data, size);
    HCWBACnetApiWraper wrapper;

    uint8_t invokeId = 0;
    const bool decoded = wrapper.Decode(input.Octets(), input.len, &invokeId);
    if (!decoded && invokeId != 255)
        std::abort();

    const int sizes[] = {std::numeric_limits<int>::min(), -1,   0, 1, input.selector,
                         input.selector * 16 + 1,         65536};
    for (const int xmlSize : sizes)
        DumpAsXml(wrapper, input.Octets(), input.len, xmlSize);

    // The local device's answer to the last message: inside the buffer, and a whole message.
    const uint16_t answerSizes[] = {0, static_cast<uint16_t>(input.selector), 1497};
    for (const uint16_t answerSize : answerSizes)
    {
        auto answer = std::make_unique<uint8_t[]>(answerSize == 0 ? 1 : answerSize);
        const uint16_t n = wrapper.HandleRequest(answerSize == 0 ? nullptr : answer.get(), answerSize);
        if (n > answerSize)
            std::abort();
        if (n == 0)
            continue;
        uint8_t again = 0;
        HCWBACnetApiWraper reader;
        if (!reader.Decode(answer.get(), n, &again))
            std::abort();
    }
    return 0;
}
