#pragma once
// The one rule for changing the player's cash: the sum stays within the stored 32-bit value, so a
// reward on top of a large balance stops at the top instead of wrapping round to a debt. Every
// payment and purchase (level and match rewards, free cash, the shop) goes through it.
#include <cstdint>
#include <limits>

namespace game {

constexpr int cashAfter(int cash, long long change) {
    const long long v = static_cast<long long>(cash) + change;
    constexpr long long top = std::numeric_limits<std::int32_t>::max(),
                        bottom = std::numeric_limits<std::int32_t>::min();
    return static_cast<int>(v > top ? top : v < bottom ? bottom : v);
}

} // namespace game
