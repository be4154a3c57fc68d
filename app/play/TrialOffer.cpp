/*
 * Cuts the gun's name out of a panel text, and ranks an offered gun against the held one by
 * firepower or, failing that, by place in the shop's order.
 */
#include "app/play/TrialOffer.h"

#include <algorithm>
#include <array>

namespace app {

namespace {
constexpr std::string_view kPrefix = "Try the ";
constexpr std::string_view kSuffix = " for ";
// The shop's guns, cheapest first.
constexpr std::array<std::string_view, 8> kShopOrder = {"UMP", "MiniUzi", "ScarL",   "Carbine",
                                                        "M16", "M416",    "Sniper1", "Sniper2"};

int shopRank(std::string_view gun) {
    const auto it = std::find(kShopOrder.begin(), kShopOrder.end(), gun);
    return it == kShopOrder.end() ? -1 : static_cast<int>(it - kShopOrder.begin());
}
} // namespace

std::optional<std::string> offeredGun(std::string_view text) {
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    // "Try the M416 for the rest" leaves "M416"; an empty name or a missing suffix is no offer.
    const auto end = text.find(kSuffix);
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    return std::string(text.substr(0, end));
}

bool betterGun(const std::string& offered, const std::string& own, const std::map<std::string, float>& firepower) {
    const std::string& mine = own.empty() ? std::string(kShopOrder[0]) : own;
    if (offered == mine) return false;
    const auto a = firepower.find(offered), b = firepower.find(mine);
    // One missing figure sends both guns to the shop's order: M416 (5) beats UMP (0), and an
    // unlisted gun ranks -1, below them all.
    if (a != firepower.end() && b != firepower.end()) return a->second > b->second;
    return shopRank(offered) > shopRank(mine);
}

} // namespace app
