#pragma once
#include <cstdint>

namespace engine {

// The seeded random source; all randomness goes through it. PCG32, so a seed gives the same
// numbers on every platform and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint32_t next();
    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform in [a, b], both ends included.
    float range(float a, float b) { return a + (b - a) * value(); }
    // Uniform in [a, b); a when the range is empty.
    int range(int a, int b);

private:
    std::uint64_t state_ = 0, inc_ = 0;
};

} // namespace engine
