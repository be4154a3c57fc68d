#pragma once
// What the autopilot sees of the world: the soldiers hostile to the player that stand in front
// of the main camera, inside its view cone and not hidden behind anything (a physics ray from
// the camera to the soldier meets the soldier first). It never asks a soldier what it knows.
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"

namespace engine {
class World;
}
namespace framework {
class AI;
class NPCRegistry;
class ViewCamera;
} // namespace framework

namespace app {

struct SeenSoldier {
    engine::Ref<framework::AI> soldier;
    glm::vec3 aimPoint{0.0f}; // the middle of the chest
    float distance = 0;
};

struct View {
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float fieldOfView = 60; // vertical, degrees
};

class AutopilotSight {
public:
    static constexpr float kAspect = 16.0f / 9.0f; // a phone held sideways
    static constexpr float kMaxDistance = 120.0f;

    explicit AutopilotSight(engine::World& world) : world_(world) {}

    // The main camera's view; false when there is no camera.
    bool view(View& out);
    // The visible hostile soldiers, nearest first.
    std::vector<SeenSoldier> look();
    // Whether that soldier is still visible; its aim point and distance refreshed.
    bool stillSeen(SeenSoldier& s);
    // A new scene: forget the cached camera and registry.
    void forget();

private:
    bool seen(const View& v, framework::AI& ai, SeenSoldier& out);

    engine::World& world_;
    engine::Ref<framework::ViewCamera> camera_;
    engine::Ref<framework::NPCRegistry> registry_;
};

} // namespace app
