// Fuzz target: the Write dialog's value text and its proposals. The first input
// octet picks the data type (0 to 11, and some beyond) and whether the rest is the
// operator's text (ParseValueText) or a value a device sent (its octets between an
// opening and a closing tag, as a property value arrives). Whatever is proposed
// must read back through ParseValueText as a value whose WriteProperty request
// carries the very octets of the request that would write the value itself; where
// the device sent the value in its one canonical form, the request's value element
// is the octets the device sent.
#include "FuzzInput.h"
#include "app/commands/ValueText.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "tests/app/WriteRequestOctets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

// A proposal for the value: of the value's own data type, and a text that is empty
// or writes the value's own octets (those sent, where they are given).
void CheckProposal(const BACnetAbstractSyntaxType& value, const std::vector<uint8_t>* sentOctets = nullptr)
{
    const std::optional<ValueProposal> proposal = ProposeValueText(value);
    if (!proposal)
        return;
    if (proposal->dataType != value.GetDataType(0) || proposal->dataType > 11)
        std::abort();
    if (proposal->text.empty())
        return;
    BACnetAbstractSyntaxType written;
    if (!ParseValueText(&written, proposal->text, proposal->dataType))
        std::abort();
    const std::vector<uint8_t> sent = WriteRequestOctets(value);
    if (sent.empty() || WriteRequestOctets(written) != sent)
        std::abort();
    if (sentOctets != nullptr && WrittenElement(sent) != *sentOctets)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const FuzzInput input(data, size);
    const uint16_t dataType = input.selector % 16;
    if ((input.selector & 0x80) == 0)
    {
        // The operator's text, with "*" fields, REAL and DOUBLE texts and anything else.
        const std::string_view text(reinterpret_cast<const char*>(input.copy.get()), input.len);
        BACnetAbstractSyntaxType value;
        const bool parsed = ParseValueText(&value, text, dataType);
        if (parsed && (value.GetCount() != 1 || dataType > 11))
            std::abort();
        if (parsed)
            CheckProposal(value);
        return 0;
    }
    // A value as a device sent it: the input between an opening and a closing tag.
    std::vector<uint8_t> octets;
    octets.reserve(input.len + 2u);
    octets.push_back(0x3E);
    octets.insert(octets.end(), input.copy.get(), input.copy.get() + input.len);
    octets.push_back(0x3F);
    BACnetAbstractSyntaxType sent;
    if (sent.Decode(octets.data(), static_cast<uint16_t>(octets.size())) == 0)
        return 0;
    const std::vector<uint8_t> element(octets.begin() + 1, octets.end() - 1);
    CheckProposal(sent, IsCanonicalValue(element.data(), element.size()) ? &element : nullptr);
    return 0;
}
