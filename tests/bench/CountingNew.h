// A program that links CountingNew.cpp has every heap allocation counted: these
// read the running totals (allocations, and the octets they asked for).
#pragma once

#include <cstddef>

namespace counting_new
{
size_t Allocations();
size_t AllocatedOctets();
} // namespace counting_new
