#pragma once
// A weapon trial station's offer as the built-in player reads it: the gun named on the panel
// ("Try the M416 for the rest of this level"), and whether it beats the gun in hand. With the
// shop's bars read in this run it goes by firepower; without them by the shop's order, which
// runs from the cheapest gun to the dearest.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The gun an offer names; nothing when the text is not an offer.
std::optional<std::string> offeredGun(std::string_view text);

// `firepower`: what the shop survey found per gun label (may be empty). `own`: the gun in hand,
// empty when unknown (then the first gun of the shop is assumed, the one every player has).
bool betterGun(const std::string& offered, const std::string& own, const std::map<std::string, float>& firepower);

} // namespace app
