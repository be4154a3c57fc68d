#pragma once
// What a balance run builds before its first frame: the game on the case's prepared store, the
// screen the built-in player reads, the timeline and the player, who knows the shop. The
// scenes come parsed from what the process keeps for the folder (balanceKeptScenes).
#include <filesystem>
#include <memory>

#include "app/balance/BalanceRun.h"
#include "app/game/Game.h"
#include "app/play/Autopilot.h"
#include "app/screen/PlayScreen.h"
#include "app/timeline/Timeline.h"

namespace engine {
class KeptScenes;
}

namespace app {

// The parsed scenes and templates this process keeps for a scenes folder, shared by every run
// on it; a few folders are kept, the one used longest ago dropped first. Thread-safe.
std::shared_ptr<engine::KeptScenes> balanceKeptScenes(const std::filesystem::path& scenesDir);

struct BalanceGame {
    BalanceGame(const BalanceCase& c, const std::filesystem::path& scenesDir,
                const std::filesystem::path& buildSettings, BalanceEntry entry, sdk::Profile profile);
    BalanceGame(const BalanceGame&) = delete;
    BalanceGame& operator=(const BalanceGame&) = delete;

    Game game;
    PlayScreen screen;
    Timeline timeline;
    Autopilot pilot;
};

} // namespace app
