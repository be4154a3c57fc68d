#pragma once
// The build's settings file (config/build-settings.json), which the program names for its world
// (BuildSettings::use) before the game first asks for it (the start-up scene's Ids, at creation):
//
//   { "mediation": { "sdkKey": "...", "userId": "...",
//                    "adUnits": { "appOpen": "...", "banner": "...", "interstitial": "...",
//                                 "mrec": "...", "rewarded": "..." } },
//     "secondNetwork": { "tiers": { "tier1": "...", "tier2": "...", "tier3": "..." } },
//     "links": { "storePage": "https://...", "privacyPolicy": "https://..." },
//     "privacy": { "consent": "granted|denied|unknown", "doNotSell": false, "childDirected": false } }
//
// The privacy entries are what the ad SDK is told before it starts: the player's consent to
// personalised ads (unknown: the SDK asks), an opt-out of the sale of their data, and whether
// the game is directed at children.
//
// A world given no file has none: every reader keeps its placeholder, and one warning says so.
// Every entry may be left out: whoever reads it then keeps its own placeholder. A missing or
// broken file is one log line naming the file and the reason, and nothing is taken from it; an
// entry of the wrong type or an unknown key is one line naming the file, the place and the
// reason, and the rest of the file is still used. Log lines name places, never values: the SDK
// key is never written to the log.
#include <array>
#include <optional>
#include <string>

#include "platform/engine/World.h"

namespace game {

class BuildSettings final : public engine::Service {
public:
    // No file: the placeholders.
    explicit BuildSettings(engine::World& world);
    BuildSettings(engine::Log& log, const std::filesystem::path& file);
    // Reads that file as the world's build settings; before anything of the game asks for them.
    static BuildSettings& use(engine::World& world, const std::filesystem::path& file);

    std::optional<std::string> sdkKey, userId;
    std::optional<std::string> appOpenUnit, bannerUnit, interstitialUnit, mrecUnit, rewardedUnit;
    std::array<std::optional<std::string>, 3> tiers; // the second network's tiers 1 to 3
    std::optional<std::string> storePage, privacyPolicy;
    std::optional<std::string> consent; // "granted", "denied" or "unknown"
    std::optional<bool> doNotSell, childDirected;

    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    // The file as a whole could not be used (missing, too large, not JSON, not an object): only
    // the placeholders are there. A program refuses to start a game on it.
    bool unusable() const { return unusable_; }

private:
    bool unusable_ = false;
    void read(engine::Log& log, const std::filesystem::path& file);
};

// The world's build settings, read on first use.
BuildSettings& buildSettingsOf(engine::World& world);

} // namespace game
