#pragma once
// How the built-in player goes through the first-run tutorial: by its prompts, as a new player
// reads them. It waits out the intro; while the look prompt is up it swipes round (to the
// right) until the prompt goes; then it turns back to the way it faced when the prompt came and
// walks on through the gates (from the nearest on, each along its path on the navigation mesh), changing gun while the gun prompt is up and aiming through the
// sights while the aiming prompt is up, until the level-complete banner shows. It knows the
// tutorial by its prompts on screen, never by the scene's name.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include <nlohmann/json.hpp>

#include "app/play/AutopilotPath.h"
#include "app/screen/PlayScreen.h"

namespace engine {
class World;
class Input;
} // namespace engine

namespace app {

class AutopilotSight;

class TutorialRoad {
public:
    using Notify = std::function<void(const std::string&, const std::string&, nlohmann::ordered_json)>;

    TutorialRoad(engine::World& world, const PlayScreen& screen, AutopilotSight& sight, Notify notify);

    // Acts for this frame when the tutorial is on screen; false otherwise (nothing was touched).
    bool act();
    // The tutorial's end banner was seen in this run.
    bool played() const { return played_; }

private:
    enum class Phase { None, Look, Course, Done };

    void begin();
    void releaseControls();
    void turnTo(float heading, float dt, float& err);
    void findGates();

    engine::World& world_;
    const PlayScreen& screen_;
    const PlayScreen::Name lookPrompt_{"LookPrompt"};
    AutopilotSight& sight_;
    Notify notify_;
    engine::Input& input_;

    Phase phase_ = Phase::None;
    std::uint64_t scene_ = 0; // the scene load the tutorial was recognised in
    std::optional<float> startHeading_;
    AutopilotPath path_;
    std::vector<glm::vec3> gates_; // nearest first
    std::size_t gate_ = 0;         // the next one to walk through
    float sensitivity_ = 1;
    bool aiming_ = false;
    bool switchDown_ = false;
    double nextSwitch_ = 0;
    bool toldGun_ = false, toldAim_ = false;
    bool played_ = false;
};

} // namespace app
