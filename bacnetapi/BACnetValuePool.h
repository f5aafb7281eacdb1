// Shared blocks for the values one decode creates: the elements of the any-value containers of a message
// are placed one behind the other in a few blocks instead of one heap allocation each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace HCWBACnetAPI
{

// A pool lives for one decode. Each object it makes is held through a ring-linked pointer with Release as
// its release function, so the objects keep the lifetime rules of their holders: a block is freed when the
// pool has moved on from it (or ended) and the last object in it has ended, whichever comes last.
class BACnetValuePool
{
  public:
    // expectedOctets: the encoded octets the values come from, to size the first block.
    explicit BACnetValuePool(size_t expectedOctets);
    ~BACnetValuePool();
    BACnetValuePool(const BACnetValuePool&) = delete;
    BACnetValuePool& operator=(const BACnetValuePool&) = delete;

    // A new T in a block; null when no memory can be had.
    template <class T> T* Make()
    {
        void* room = Allocate(sizeof(T));
        return room == nullptr ? nullptr : ::new (room) T();
    }

    // Ends an object that Make<T> made for a T derived from Base (or Base itself) and lets its block go.
    template <class Base> static void Release(Base* object)
    {
        void* start;
        if constexpr (std::is_polymorphic_v<Base>)
            start = dynamic_cast<void*>(object);
        else
            start = object;
        Block* const block = BlockOf(start);
        object->~Base();
        Drop(block);
    }

  private:
    struct Block
    {
        size_t holders;  // objects alive in the block, plus one while it is the pool's current block
        size_t used;     // octets given out, from the start of the data
        size_t capacity; // octets of data
    };
    // Each object is preceded by the address of its block, padded to the strictest alignment.
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kHeader = (sizeof(Block*) + kAlign - 1) / kAlign * kAlign;
    static constexpr size_t kBlockHead = (sizeof(Block) + kAlign - 1) / kAlign * kAlign;

    void* Allocate(size_t size);
    static Block* BlockOf(void* object)
    {
        return *reinterpret_cast<Block**>(static_cast<unsigned char*>(object) - kHeader);
    }
    static void Drop(Block* block);

    Block* current = nullptr;
    size_t nextCapacity;
};

} // namespace HCWBACnetAPI
