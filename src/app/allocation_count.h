// SPDX-License-Identifier: Zlib
#pragma once

// Heap allocations counted for the benchmark's figures.

#include <cstdint>

struct AllocationCount {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
};

// The allocations of the whole process so far. Null unless the program was linked with the
// allocation counter (bench/allocation_counter.cpp), which sets it before main runs.
extern AllocationCount (*allocationCounter)();
