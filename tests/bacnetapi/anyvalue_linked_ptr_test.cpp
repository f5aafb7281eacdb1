// Tests of the ring-linked shared pointer: ring membership, and deletion by the last holder only.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bacnetapi/linked_ptr.h"

using HCWBACnetAPI::linked_ptr;

namespace
{

struct Counted
{
    explicit Counted(int* deletions) : deleted(deletions) {}
    virtual ~Counted() { ++*deleted; }
    int* deleted;
};

struct DerivedCounted : Counted
{
    using Counted::Counted;
    ~DerivedCounted() override { ++*deleted; }
};

TEST(LinkedPtr, CopiesJoinTheRingAndTheLastHolderDeletes)
{
    int deleted = 0;
    auto* object = new Counted(&deleted);
    {
        linked_ptr<Counted> a(object);
        EXPECT_EQ(a.use_count(), 1u);
        {
            linked_ptr<Counted> b(a);
            linked_ptr<Counted> c;
            c = b;
            EXPECT_EQ(a.use_count(), 3u);
            EXPECT_EQ(c.get(), object);
        }
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(a.use_count(), 1u);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(LinkedPtr, ResetAndReassignLeaveTheRing)
{
    int deleted = 0;
    linked_ptr<Counted> a(new Counted(&deleted));
    linked_ptr<Counted> b(a);
    a.reset();
    EXPECT_FALSE(a);
    EXPECT_EQ(a.use_count(), 0u);
    EXPECT_EQ(deleted, 0);

    linked_ptr<Counted> other(new Counted(&deleted));
    b = other; // b was the last holder of the first object
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(other.use_count(), 2u);

    linked_ptr<Counted>& self = b; // through a reference, as self-assignment happens in real code
    b = self;                      // self-assignment changes nothing
    other = b;                     // same ring: nothing changes
    EXPECT_EQ(other.use_count(), 2u);
    EXPECT_EQ(deleted, 1);
}

TEST(LinkedPtr, MoveTakesThePlaceInTheRing)
{
    int deleted = 0;
    linked_ptr<Counted> a(new Counted(&deleted));
    linked_ptr<Counted> b(a);
    linked_ptr<Counted> moved(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(moved.use_count(), 2u);

    // Holders in a growing vector are moved many times and stay in one ring.
    std::vector<linked_ptr<Counted>> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(b);
    EXPECT_EQ(b.use_count(), 102u);
    many.clear();
    moved = std::move(b);
    EXPECT_EQ(moved.use_count(), 1u);
    EXPECT_EQ(deleted, 0);
    moved.reset();
    EXPECT_EQ(deleted, 1);
}

TEST(LinkedPtr, DeletesThroughTheVirtualDestructor)
{
    int deleted = 0;
    {
        linked_ptr<Counted> base(new DerivedCounted(&deleted));
    }
    EXPECT_EQ(deleted, 2); // the derived and the base destructor both ran
}

} // namespace
