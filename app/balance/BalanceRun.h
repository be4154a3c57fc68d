#pragma once
// One run of `fpsgame balance`: a level of a campaign played once by the built-in player with
// one gun, from a store prepared for it (the level unlocked and chosen, the gun owned and
// selected, no cash), until the level is won, lost or the time limit passes. Each run is its
// own deterministic game: equal cases give equal results.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/Behaviour.h"

namespace app {

struct BalanceCase {
    std::string campaign; // "subway" or "city"
    int level = 1;        // 1-based
    std::string gun;      // one of balanceGuns()
    std::uint64_t seed = 1;
};

struct BalanceResult {
    std::string end;    // "won", "lost", "time limit", or the reason the level could not be played
    double seconds = 0; // of game time from the level's start to its result
    int deaths = 0;     // of the player
    double hitPointsLost = 0;
    bool won() const { return end == "won"; }
};

// The shop's guns, in its order.
const std::vector<std::string>& balanceGuns();
// The campaign's scene name ("Subway", "Urban City"); empty for an unknown campaign.
std::string_view balanceScene(std::string_view campaign);

constexpr double kBalanceTimeLimit = 240; // s of game time a level may take

// `buildSettings` empty: the placeholders. The ad SDKs behave as `profile` says.
BalanceResult runBalanceCase(const BalanceCase& c, const std::filesystem::path& scenesDir,
                             const std::filesystem::path& buildSettings = {},
                             sdk::Profile profile = sdk::Profile::Phone);

} // namespace app
