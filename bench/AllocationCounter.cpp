#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

namespace {
std::atomic<std::size_t> gAllocations{0};

void* countedMalloc(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
// Out of line, so that the compiler does not pair operator new with free and warn.
[[gnu::noinline]] void countedFree(void* p) { std::free(p); }

// Bullet allocates through its own hooks, not operator new.
const bool gBulletCounted = [] {
    btAlignedAllocSetCustom(&countedMalloc, &countedFree);
    return true;
}();
} // namespace

std::size_t bench::allocations() { return gAllocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) {
    if (void* p = countedMalloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }
