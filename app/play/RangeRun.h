#pragma once
// `play --scene` on a proving ground: the built-in walker and what the timeline shows of the
// robots and hazards.
//
// The walker steers the simple player (combat's Player) round the loop of markers under the
// scene's "WalkLoop" object, only through the input device: the "Horizontal" and "Vertical"
// axes towards the next marker (in the player's own frame), the next marker once within half a
// unit, and on to the one after when it has made no headway for 3 s (a robot or a pillar in the
// way). Without a loop it stands still.
//
// The watcher reports, after each frame: a robot's mode changes, its alert (ram armed), its
// bursts; a robot sniper's shots; a portal's orbs fired; and the damage indicators activated,
// one line per key for each run of activations (a run ends after half a second without one).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Ref.h"

namespace engine {
class World;
class Entity;
} // namespace engine
namespace game {
class Player;
class Robot;
class RobotSniper;
class PortalControl;
} // namespace game

namespace app {

class RangeRun {
public:
    using Notify = std::function<void(const std::string&, const std::string&, nlohmann::ordered_json)>;

    RangeRun(engine::World& world, Notify notify);

    // The scene has a simple player to walk.
    bool present() const;
    // Before a frame: sets the input for the walk.
    void act();
    // After a frame: reports what changed.
    void observe();
    // At the end: reports runs of indicators still open.
    void finish();

    int laps() const { return laps_; }

private:
    struct RobotSeen {
        engine::Ref<game::Robot> robot;
        int mode;
        bool attack, shooting;
    };
    struct Run {
        std::size_t seen = 0;    // activations counted so far
        std::size_t pending = 0; // in the open run
        double first = 0, last = 0;
    };
    void look();
    void flush(const std::string& key, Run& run);

    engine::World& world_;
    Notify notify_;
    std::uint64_t sceneLoads_ = UINT64_MAX;
    engine::Ref<game::Player> player_;
    std::vector<engine::Ref<engine::Entity>> loop_;
    std::size_t next_ = 0;
    int laps_ = 0;
    double progressCheck_ = 0;
    float bestDistance_ = 0;
    std::vector<RobotSeen> robots_;
    std::vector<std::pair<engine::Ref<game::RobotSniper>, bool>> snipers_;
    std::vector<std::pair<engine::Ref<game::PortalControl>, std::size_t>> portals_;
    std::map<std::string, Run, std::less<>> runs_;
};

} // namespace app
