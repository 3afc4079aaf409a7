// SPDX-License-Identifier: Zlib
// Counts every heap allocation of the process, the program's, its libraries' and the graphics
// driver's alike, by standing in for the C library's allocator and handing every call on to
// it; the benchmark reads the count through allocationCounter. Only vantorel_counted links it.

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "app/allocation_count.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// The driver allocates from its own threads too.
std::atomic<std::uint64_t> calls{0};
std::atomic<std::uint64_t> bytes{0};

void count(std::size_t size) {
    calls.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
}

AllocationCount countSoFar() {
    return {calls.load(std::memory_order_relaxed), bytes.load(std::memory_order_relaxed)};
}

const bool registered = [] {
    allocationCounter = countSoFar;
    return true;
}();

}  // namespace

// The C library declares these with its own reserved parameter names, which no definition
// outside it may use.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

void* malloc(std::size_t size) noexcept {
    count(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t elements, std::size_t size) noexcept {
    count(elements * size);
    return __libc_calloc(elements, size);
}

void* realloc(void* block, std::size_t size) noexcept {
    count(size);
    return __libc_realloc(block, size);
}

void free(void* block) noexcept {
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count(size);
    return __libc_memalign(alignment, size);
}

// The alignment must be a power of two and a multiple of a pointer's size.
int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    count(size);
    void* allocated = __libc_memalign(alignment, size);
    if (allocated == nullptr && size != 0) {
        return ENOMEM;
    }
    *block = allocated;
    return 0;
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
