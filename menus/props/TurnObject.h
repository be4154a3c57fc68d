#pragma once
// Spins this object about its own axes: `axis` x frame time x `speed` degrees each frame, so
// the defaults turn it 8 degrees per second about its y and z axes together.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace game {

class TurnObject : public engine::Component {
public:
    float speed = 8.0f;
    glm::vec3 axis{0.0f, 1.0f, 1.0f};

    void onUpdate() override;

private:
    // The last frame's turn: frames are mostly of one length, so it is reused while its angles repeat.
    glm::vec3 lastAngles_{0.0f};
    glm::quat lastTurn_{1.0f, 0.0f, 0.0f, 0.0f};
    bool haveTurn_ = false;
};

} // namespace game
