#pragma once
// A game as the program runs it: one world on the scenes folder and the data folder, with the
// services the game needs, a simulated wall clock and frames of a fixed unscaled step. `play` and
// every scenario script build one each.
//
// The simulated SDKs start with every ad format and tier filling, answers on the frame after
// each request, rewards granted, full-screen ads closing by themselves and the analytics
// dependency check succeeding; the second network knows its tiers' unit ids from the build
// settings. Their phone-like behaviours (refusal before start-up, expiry, view retries, the game
// sent to the background by a full-screen ad) keep the SDKs' own defaults. With a data folder, the store, the analytics log
// (analytics.jsonl) and the game log (game.log, appended, rotated past 4 MB) live there.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Random.h"
#include "platform/engine/WallClock.h"
#include "platform/engine/World.h"
#include "progress/StoredProgress.h"

namespace app {

struct GameOptions {
    std::filesystem::path scenesDir;     // holds manifest.json
    std::filesystem::path buildSettings; // ad unit ids, SDK key, links; empty: the placeholders
    std::filesystem::path dataDir;       // the store lives here; empty: an in-memory store
    std::uint64_t seed = 1;
    int fps = 60;
    // Hitches: a frame takes hitchMs of unscaled time instead of 1/fps with this probability,
    // drawn from a source of its own (from the seed), so the game's own draws are unchanged.
    double hitchProbability = 0;
    double hitchMs = 0;
    // Whether a collider that leaves the world inside a trigger sends its exit (scripts: on,
    // as they were written for; play and balance: off, as on a phone's engine).
    bool exitOnDestroy = true;
    // Parsed scenes shared with other games on the same scenes (a balance worker's runs).
    std::shared_ptr<engine::KeptScenes> keptScenes;
};

class Game {
public:
    explicit Game(const GameOptions& options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::World& world() { return *world_; }
    engine::SimulatedWallClock& wallClock() { return *wallClock_; }
    const GameOptions& options() const { return options_; }
    double frameStep() const { return 1.0 / options_.fps; }

    void frame() { world_->frame(nextStep()); }
    void frames(std::uint64_t n) {
        for (std::uint64_t i = 0; i < n; ++i) frame();
    }

    // Loads the manifest's start-up scene and runs one frame; false with the reason when it was
    // not entered.
    bool boot(std::string& why);
    // Loads that scene and runs one frame, booting first if the game has not booted yet.
    bool load(std::string_view scene, std::string& why);
    bool booted() const { return booted_; }
    // The next frame takes this many milliseconds of unscaled time (the script's `hitch MS`).
    void hitchNextFrame(double ms) { hitchNext_ = ms / 1000.0; }
    // Stored progress values that were out of their range or of the wrong type, as the game
    // found them before it started, and what it uses instead.
    const std::vector<game::StoredCorrection>& storeCorrections() const { return corrections_; }
    // Why the game log in the data folder could not be written, the first time it could not; empty
    // while every line got there.
    std::string logFileFailure() const;

private:
    double nextStep();
    void openLogFile();
    bool enter(std::string_view scene, std::string& why);

    GameOptions options_;
    std::shared_ptr<engine::SimulatedWallClock> wallClock_;
    std::unique_ptr<engine::World> world_;
    bool booted_ = false;
    double hitchNext_ = 0;
    engine::Random hitchRandom_;
    std::vector<game::StoredCorrection> corrections_;
    struct LogFailure {
        std::mutex mutex;
        std::string first;
    };
    std::shared_ptr<LogFailure> logFailure_ = std::make_shared<LogFailure>();
};

// The files the game keeps in its data folder: the store and its journal, the game log and its
// rotated copies, the analytics log. The lock file is checked where it is taken.
inline constexpr const char* kDataFiles[] = {"progress.db", "progress.db-wal", "progress.db-shm", "progress.db-journal",
                                             "game.log",    "game.1.log",      "game.2.log",      "analytics.jsonl"};

// Each of kDataFiles in `dir` is absent or a plain file: a link, pipe, socket, device or folder in
// its place would be written through or would block the game, so it is refused, naming it.
bool checkDataFiles(const std::filesystem::path& dir, std::string& why);

// Creates the data folder if needed and checks that files can be written in it and that the
// game's files in it are plain files; false with the reason otherwise, nothing in it changed.
bool prepareDataDir(const std::filesystem::path& dir, std::string& why);

} // namespace app
