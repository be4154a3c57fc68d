#pragma once
// A soldier's mover. On a scene with a navigation mesh it walks its entity along the Detour path
// to the destination at `speed`, one of the world's crowd, so walkers steer round each other and
// take doorways; a destination off the mesh is taken to the nearest point on it. Without a mesh,
// or standing off it, it walks straight toward the destination over the ground plane. It stops
// within stoppingDistance or when stopped. It does not turn the entity; the soldier AI does that.
#include <glm/vec3.hpp>

#include "platform/engine/navigation/Navigation.h"

namespace framework {

class NavAgent : public engine::NavMover {
public:
    float speed = 3.5f;
    float stoppingDistance = 0.5f;
    glm::vec3 destination{0.0f};
    bool isStopped = true;

    void setDestination(const glm::vec3& d);
    void stop() { isStopped = true; }
    // Within stoppingDistance of the destination, on the ground plane.
    bool arrived() const;
    // Walking on the mesh now (not straight over the ground).
    bool onMesh() const { return crowdId_ >= 0; }

    void onUpdate() override;
    void onDeactivate() override { leave(); }
    void onDestroy() override { leave(); }

private:
    void leave();
    bool join(engine::Navigation& nav);
    void walkStraight();

    int crowdId_ = -1;
    std::uint64_t token_ = 0; // the crowd's name for this agent
    float joinedSpeed_ = -1.0f;
    glm::vec3 placed_{0.0f};    // where this agent last put its entity
    glm::vec3 requested_{0.0f}; // the target last asked of the crowd
    bool moving_ = false;       // a target is asked for
};

} // namespace framework
