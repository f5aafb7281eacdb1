// Ring-linked shared pointer: every holder of one object sits in a ring, and the last holder to leave deletes
// it.
#pragma once

#include <cstddef>
#include <utility>

namespace HCWBACnetAPI
{

// Holders of one object are linked in a ring through their two neighbours. Copying a holder joins the
// source's ring; resetting, reassigning or destroying a holder takes it out of its ring, and a holder that
// leaves a ring of one deletes the object (through its virtual destructor where the class has one), or
// hands it to the release function it was given with the object (an object that does not live on the heap
// on its own, such as one of the values a decode places in shared blocks). A holder that holds nothing is a
// ring of itself. Not thread-safe: one thread uses a ring at a time.
template <class T> class linked_ptr
{
  public:
    // Ends an object whose last holder has left, in place of delete.
    using Release = void (*)(T* object);

    linked_ptr() noexcept = default;
    // Takes ownership of object (may be null).
    explicit linked_ptr(T* object) noexcept : value(object) {}
    // Takes ownership of object, which release ends once its last holder leaves.
    linked_ptr(T* object, Release releaseObject) noexcept : value(object), release(releaseObject) {}
    linked_ptr(const linked_ptr& other) noexcept { Join(other); }
    linked_ptr(linked_ptr&& other) noexcept { TakePlaceOf(other); }
    ~linked_ptr() { Leave(); }

    linked_ptr& operator=(const linked_ptr& other) noexcept
    {
        if (&other != this && other.value != value)
        {
            Leave();
            Join(other);
        }
        return *this;
    }

    linked_ptr& operator=(linked_ptr&& other) noexcept
    {
        if (&other != this)
        {
            Leave();
            TakePlaceOf(other);
        }
        return *this;
    }

    // Leaves the ring (deleting the object when this was its last holder), then holds object.
    void reset(T* object = nullptr) noexcept
    {
        Leave();
        value = object;
    }

    T* get() const noexcept { return value; }
    T* operator->() const noexcept { return value; }
    T& operator*() const noexcept { return *value; }
    explicit operator bool() const noexcept { return value != nullptr; }

    // The number of holders in this holder's ring (0 when it holds nothing).
    size_t use_count() const noexcept
    {
        if (value == nullptr)
            return 0;
        size_t count = 1;
        for (const linked_ptr* p = next; p != this; p = p->next)
            ++count;
        return count;
    }

  private:
    // Links this empty holder into other's ring, behind other.
    void Join(const linked_ptr& other) noexcept
    {
        value = other.value;
        if (value == nullptr)
            return;
        release = other.release;
        next = other.next;
        prev = &other;
        other.next->prev = this;
        other.next = this;
    }

    // This empty holder takes other's place in its ring; other is left empty.
    void TakePlaceOf(linked_ptr& other) noexcept
    {
        value = other.value;
        if (value == nullptr)
            return;
        release = other.release;
        other.release = nullptr;
        if (other.next == &other)
        {
            prev = next = this;
        }
        else
        {
            prev = other.prev;
            next = other.next;
            prev->next = this;
            next->prev = this;
        }
        other.value = nullptr;
        other.prev = other.next = &other;
    }

    void Leave() noexcept
    {
        if (value == nullptr)
            return;
        T* const last = next == this ? value : nullptr;
        const Release ending = release;
        prev->next = next;
        next->prev = prev;
        value = nullptr;
        release = nullptr;
        prev = next = this;
        // Ended only once this holder is consistent again, in case the object's destructor looks at it.
        if (last != nullptr && ending != nullptr)
            ending(last);
        else
            delete last;
    }

    T* value = nullptr;
    Release release = nullptr;
    mutable const linked_ptr* prev = this;
    mutable const linked_ptr* next = this;
};

} // namespace HCWBACnetAPI
