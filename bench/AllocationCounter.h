#pragma once
// Counts heap allocations of the whole benchmark program (operator new and Bullet's own
// allocator), so a benchmark can show that a hot path makes none.
#include <cstddef>

namespace bench {
std::size_t allocations();
}
