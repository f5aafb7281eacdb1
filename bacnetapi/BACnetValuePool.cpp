// Shared blocks for decoded values: carving, block sizes and the release of the last object in a block.
#include "bacnetapi/BACnetValuePool.h"

#include <algorithm>

namespace HCWBACnetAPI
{

namespace
{

// Block sizes: from the encoded length (a value object is many times larger than its octets: a character
// string holds 1 KiB, a bit string 4 KiB), doubling for each further block of one decode.
constexpr size_t kOctetsToObjects = 32;
constexpr size_t kSmallestBlock = 256;
constexpr size_t kLargestFirstBlock = 32 * 1024;
constexpr size_t kLargestBlock = 64 * 1024;

} // namespace

BACnetValuePool::BACnetValuePool(size_t expectedOctets)
    : nextCapacity(std::clamp(expectedOctets * kOctetsToObjects, kSmallestBlock, kLargestFirstBlock))
{
}

BACnetValuePool::~BACnetValuePool()
{
    if (current != nullptr)
        Drop(current);
}

void* BACnetValuePool::Allocate(size_t size)
{
    const size_t need = kHeader + (size + kAlign - 1) / kAlign * kAlign;
    if (current == nullptr || current->capacity - current->used < need)
    {
        const size_t capacity = std::max(nextCapacity, need);
        void* memory = ::operator new(kBlockHead + capacity, std::nothrow);
        if (memory == nullptr)
            return nullptr;
        if (current != nullptr)
            Drop(current);
        current = ::new (memory) Block{1, 0, capacity};
        nextCapacity = std::min(capacity * 2, std::max(kLargestBlock, capacity));
    }
    unsigned char* const at = reinterpret_cast<unsigned char*>(current) + kBlockHead + current->used;
    current->used += need;
    ++current->holders;
    *reinterpret_cast<Block**>(at) = current;
    return at + kHeader;
}

void BACnetValuePool::Drop(Block* block)
{
    if (--block->holders == 0)
    {
        block->~Block();
        ::operator delete(block);
    }
}

} // namespace HCWBACnetAPI
