#pragma once
// Colours the crosshair by what the view points at: one ray per frame from this object (placed
// on something that turns with the player's view) along its forward direction. A body (a
// collider tagged "Flesh") makes the framework player's crosshair red and large, anything else
// white and small; no hit at all (the sky) leaves it as it was.
#include "platform/engine/Component.h"
#include "platform/engine/physics/Physics.h"

namespace game {

class CrosshairColour : public engine::Component {
public:
    static constexpr float kBodyScale = 0.88f;
    static constexpr float kRestScale = 0.4234317f;

    void onUpdate() override;

private:
    engine::RaycastHit hit_;
};

} // namespace game
