#pragma once
// A soldier's mover: walks its entity over the ground plane straight toward the destination at
// `speed`, until it is within stoppingDistance or stopped. It does not turn the entity; the
// soldier AI does that.
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace framework {

class NavAgent : public engine::Component {
public:
    float speed = 3.5f;
    float stoppingDistance = 0.5f;
    glm::vec3 destination{0.0f};
    bool isStopped = true;

    void setDestination(const glm::vec3& d);
    void stop() { isStopped = true; }
    // Within stoppingDistance of the destination, on the ground plane.
    bool arrived() const;

    void onUpdate() override;
};

} // namespace framework
