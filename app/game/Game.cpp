#include "app/game/Game.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include <fmt/format.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "ads/BuildSettings.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/scene/SceneLibrary.h"
#include "platform/sdk/Sdks.h"

namespace app {

namespace {
spdlog::level::level_enum level(engine::LogLevel l) {
    switch (l) {
    case engine::LogLevel::Warning: return spdlog::level::warn;
    case engine::LogLevel::Error: return spdlog::level::err;
    case engine::LogLevel::Debug: return spdlog::level::debug;
    case engine::LogLevel::Info: break;
    }
    return spdlog::level::info;
}
} // namespace

Game::Game(const GameOptions& options)
    : options_(options), wallClock_(std::make_shared<engine::SimulatedWallClock>()),
      hitchRandom_(options.seed ^ 0x9e3779b97f4a7c15ull) {
    engine::WorldOptions w;
    w.scenesDir = options_.scenesDir;
    w.dataDir = options_.dataDir;
    w.seed = options_.seed;
    w.wallClock = wallClock_;
    w.keptScenes = options_.keptScenes;
    for (const auto& r : game::storedRanges()) w.storeKeys.emplace_back(r.key);
    world_ = std::make_unique<engine::World>(std::move(w));
    world_->physics().setExitOnLeave(options_.exitOnDestroy);
    if (!options_.dataDir.empty()) openLogFile();
    corrections_ = game::correctStoredProgress(world_->settings(), world_->log());
    if (!options_.buildSettings.empty()) game::BuildSettings::use(*world_, options_.buildSettings);
    // The simulated services start as scripts are written for, whatever the SDKs' own defaults.
    sdk::Behaviour& b = sdk::of(*world_).behaviour();
    b.fill.fill(true);
    b.tierFill.fill(true);
    b.latency = 0.0;
    b.reward = true;
    b.autoclose = true;
    b.dependencyFailure.clear();
    // The second network fills by tier: it learns which unit id is which tier from the build,
    // read when a tier is first needed.
    sdk::of(*world_).network().setTierUnitIdSource([w = world_.get()] {
        const auto& tiers = game::buildSettingsOf(*w).tiers;
        return std::array<std::string, sdk::kTiers>{tiers[0].value_or(""), tiers[1].value_or(""),
                                                    tiers[2].value_or("")};
    });
}

double Game::nextStep() {
    if (hitchNext_ > 0) return std::exchange(hitchNext_, 0.0);
    // Drawn only when hitches are asked for, so a run without them draws nothing.
    if (options_.hitchProbability > 0 && hitchRandom_.value() < options_.hitchProbability)
        return options_.hitchMs / 1000.0;
    return frameStep();
}

void Game::openLogFile() {
    const std::filesystem::path file = options_.dataDir / "game.log";
    engine::Log& log = world_->log();
    try {
        // Bounded: a long run keeps its last few megabytes.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), 4 * 1024 * 1024, 2);
        auto logger = std::make_shared<spdlog::logger>("game", std::move(sink));
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::info); // a killed game keeps every line it wrote
        // A write that fails (a full disk) is kept to be said once, not printed for every line.
        logger->set_error_handler([failure = logFailure_](const std::string& what) {
            std::lock_guard lock(failure->mutex);
            if (failure->first.empty()) failure->first = what;
        });
        for (const auto& l : log.lines()) logger->log(level(l.level), l.text);
        log.setSink(std::move(logger));
    } catch (const spdlog::spdlog_ex& e) {
        log.errorf("Game log \"{}\" cannot be written: {}; lines are kept in memory only", file.string(), e.what());
        // Said where a person reads it: the log it would go to is the one that failed.
        std::lock_guard lock(logFailure_->mutex);
        if (logFailure_->first.empty()) logFailure_->first = fmt::format("it cannot be opened: {}", e.what());
    }
}

Game::~Game() = default;

std::string Game::logFileFailure() const {
    std::lock_guard lock(logFailure_->mutex);
    return logFailure_->first;
}

bool Game::boot(std::string& why) {
    const std::string& startup = world_->scenes().startupScene();
    if (startup.empty()) {
        // Say what is wrong with the manifest itself when that is why.
        engine::Log log;
        engine::SceneLibrary lib(log);
        why = "the scene manifest names no start-up scene";
        if (!lib.loadManifest(options_.scenesDir)) {
            why = "the scene manifest cannot be used:";
            for (const auto& l : log.lines()) why += "\n  " + l.text;
        }
        return false;
    }
    booted_ = true;
    return enter(startup, why);
}

bool Game::load(std::string_view scene, std::string& why) {
    if (!world_->scenes().has(scene)) {
        why = fmt::format("no scene \"{}\" in the manifest", scene);
        return false;
    }
    if (!booted_ && !boot(why)) return false;
    return enter(scene, why);
}

bool Game::enter(std::string_view scene, std::string& why) {
    const std::size_t firstLine = world_->log().lines().size();
    const std::uint64_t loads = world_->sceneLoads();
    world_->loadScene(scene);
    frame();
    if (world_->sceneLoads() > loads && world_->sceneName() == scene) return true;
    // The engine has logged why; pass its lines on.
    why = fmt::format("scene \"{}\" was not entered", scene);
    const auto& lines = world_->log().lines();
    for (std::size_t i = firstLine; i < lines.size(); ++i)
        if (lines[i].level == engine::LogLevel::Error) why += "\n  " + lines[i].text;
    return false;
}

namespace {
// What a name in the data folder is when it is not a plain file; empty for a plain file or none.
std::string notAFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device";
}
} // namespace

bool checkDataFiles(const std::filesystem::path& dir, std::string& why) {
    for (const char* name : kDataFiles) {
        const std::filesystem::path file = dir / name;
        if (const std::string what = notAFile(file); !what.empty()) {
            why = fmt::format("\"{}\" in the data folder is {}, not a plain file; the game uses it and will not write "
                              "through it: move it away or choose another folder with --data-dir",
                              file.string(), what);
            return false;
        }
    }
    return true;
}

bool prepareDataDir(const std::filesystem::path& dir, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        why = fmt::format("cannot create the data folder \"{}\": {}", dir.string(),
                          ec ? ec.message() : std::string("it is not a folder"));
        return false;
    }
    if (!checkDataFiles(dir, why)) return false;
    const fs::path probe = dir / ".fpsgame-write-check";
    {
        std::ofstream f(probe, std::ios::binary | std::ios::trunc);
        f << "ok";
        f.flush();
        if (!f) {
            why = fmt::format("cannot write in the data folder \"{}\"", dir.string());
            return false;
        }
    }
    fs::remove(probe, ec);
    return true;
}

} // namespace app
