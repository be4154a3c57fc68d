#pragma once
// A game world on the shipped scenes, run as the program runs it: frames of 1/60 s.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ads/BuildSettings.h"
#include "platform/engine/World.h"

namespace gametest {

inline constexpr double kStep = 1.0 / 60;

class GameWorld {
public:
    static constexpr const char* kBuildSettings = FPS_SOURCE_DIR "/config/build-settings.json";
    // The test scenes, whose manifest stands on the game's.
    static constexpr const char* kTestScenes = FPS_SOURCE_DIR "/tests/scenes";

    explicit GameWorld(std::filesystem::path buildSettings = kBuildSettings,
                       std::filesystem::path scenes = FPS_SOURCE_DIR "/scenes") {
        engine::WorldOptions o;
        o.scenesDir = std::move(scenes);
        world_ = std::make_unique<engine::World>(std::move(o));
        game::BuildSettings::use(*world_, buildSettings);
    }
    engine::World& world() { return *world_; }
    engine::World* operator->() { return world_.get(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world_->frame(kStep);
    }
    // Loads the scene now and runs one frame, as the scenario runner's `load` does.
    void load(std::string_view scene) {
        world_->loadScene(scene);
        frames(1);
    }
    void boot() { load(world_->scenes().startupScene()); }
    bool logged(std::string_view text) const { return world_->log().contains(text); }

private:
    std::unique_ptr<engine::World> world_;
};

} // namespace gametest
