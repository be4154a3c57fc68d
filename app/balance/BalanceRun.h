#pragma once
// One run of `fpsgame balance`: a level of a campaign played once by the built-in player with
// one gun, from a store prepared for it, until the level is won, lost or the time limit passes.
// Each run is its own deterministic game: equal cases give equal results.
//
// The store is what the level selection leaves when a player picks that level: the campaign's
// levels up to it unlocked (the Subway finished for Urban City), the level chosen, the gun owned
// and selected, the other guns not owned, no cash. The scene is then loaded directly, as the
// level button's load does; the menus are not walked.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/Behaviour.h"

namespace engine {
class Settings;
}

namespace app {

struct PlayEvent;

// One tuning value a sweep sets: PATH.Component.field, PATH a template's name or an entity's
// path in the level's scene.
struct BalanceSet {
    std::string path, component, field;
    std::vector<double> values;
    std::string name() const { return path + "." + component + "." + field; }
};

struct BalanceCase {
    std::string campaign; // "subway" or "city"
    int level = 1;        // 1-based
    std::string gun;      // one of balanceGuns()
    std::uint64_t seed = 1;
    std::vector<double> values; // one per sweep setting, in the order of the settings
};

struct BalanceResult {
    // "won", "died", "time limit" (the level's or the run's), "failed" (it could not be played)
    std::string status;
    std::string why;    // failed: the reason
    double seconds = 0; // of game time from the level's start to its result
    int deaths = 0;     // of the player
    double damageTaken = 0;
    int kills = 0; // enemies the player took down
    int shots = 0; // the player's shots and swings
    int hits = 0;  // of them, those that took hit points
    bool won() const { return status == "won"; }
};

// The shop's guns, in its order.
const std::vector<std::string>& balanceGuns();
// The campaign's scene name ("Subway", "Urban City"); empty for an unknown campaign.
std::string_view balanceScene(std::string_view campaign);

constexpr double kBalanceTimeLimit = 240; // s of game time a level may take

// The store as the level selection leaves it for the case (see above); `chosen` false: as it is
// before the level's button is pressed.
void prepareBalanceStore(engine::Settings& store, const BalanceCase& c, bool chosen = true);

// How the run reaches its level: loaded at once from the prepared store (a balance run), or as
// a player does, on the level selection screen with the level's button pressed (to check that
// the two meet the same level).
enum class BalanceEntry { Direct, LevelSelection };

// `scenesDir` holds the case's tuning values already (BalanceScenes); `buildSettings` empty:
// the placeholders. `sink`, when given, hears every timeline event of the run (for a trace or a
// replay page). The ad SDKs behave as `profile` says.
BalanceResult runBalanceCase(const BalanceCase& c, const std::filesystem::path& scenesDir,
                             const std::filesystem::path& buildSettings = {},
                             const std::function<void(const PlayEvent&)>& sink = {},
                             BalanceEntry entry = BalanceEntry::Direct, sdk::Profile profile = sdk::Profile::Phone);

// The scenes folder with a sweep's values written in: a copy made once per combination of
// values, in a private temporary folder removed with this object; the folder itself when there
// is nothing to set.
class BalanceScenes {
public:
    BalanceScenes(std::filesystem::path scenesDir, std::vector<BalanceSet> sets)
        : dir_(std::move(scenesDir)), sets_(std::move(sets)) {}
    ~BalanceScenes();
    BalanceScenes(const BalanceScenes&) = delete;
    BalanceScenes& operator=(const BalanceScenes&) = delete;

    // False with the reason when a setting names nothing the scenes hold.
    bool folderFor(const BalanceCase& c, std::filesystem::path& dir, std::string& why);

private:
    std::filesystem::path dir_;
    std::vector<BalanceSet> sets_;
    std::filesystem::path temp_;
    std::vector<std::pair<std::vector<double>, std::filesystem::path>> made_;
};

} // namespace app
