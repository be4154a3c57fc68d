#pragma once
// Spins this object at `rotation` degrees per second about its own x, y and z axes.
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace game {

class ShotAnimate : public engine::Component {
public:
    glm::vec3 rotation{0.0f};

    void onUpdate() override;
};

} // namespace game
