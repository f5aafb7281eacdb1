// Room inside an owner for the one object that the owner creates for itself (a received message's PDU, a
// PDU's service object), so that the common messages decode without a heap allocation.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace HCWBACnetAPI
{

// Holds at most one object of a class derived from Base and no larger than Size. The owner keeps its
// public owning pointer as before; that pointer points either into the room (an object Make placed there)
// or to a heap object (one that did not fit, or that a caller handed over), and Release ends either kind.
template <class Base, size_t Size> class BACnetInlineRoom
{
  public:
    BACnetInlineRoom() = default;
    BACnetInlineRoom(const BACnetInlineRoom&) = delete;
    BACnetInlineRoom& operator=(const BACnetInlineRoom&) = delete;
    ~BACnetInlineRoom() { EndHeld(); }

    template <class T>
    static constexpr bool kFits = sizeof(T) <= Size && alignof(T) <= alignof(std::max_align_t);

    // A new T in the room when it fits and the room is free, else on the heap.
    template <class T> T* Make()
    {
        if constexpr (kFits<T>)
        {
            if (held == nullptr)
            {
                T* made = ::new (static_cast<void*>(storage)) T();
                held = made;
                return made;
            }
        }
        return new T();
    }

    // Ends object (when not null) and nulls the pointer: in place when it lives in the room, else
    // deleted. An object still in the room that the pointer no longer names is ended as well.
    void Release(Base*& object)
    {
        Base* const ending = object;
        object = nullptr;
        if (ending != nullptr && ending != held)
            delete ending;
        EndHeld();
    }

    bool Holds(const Base* object) const { return object != nullptr && object == held; }

  private:
    void EndHeld()
    {
        Base* const ending = held;
        held = nullptr;
        if (ending != nullptr)
            ending->~Base();
    }

    alignas(std::max_align_t) unsigned char storage[Size];
    Base* held = nullptr;
};

} // namespace HCWBACnetAPI
