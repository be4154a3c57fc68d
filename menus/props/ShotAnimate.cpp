/*
 * Adds each frame's share of the spin to the local rotation: 90 degrees per second over 0.02 s
 * gives 1.8 degrees.
 */
#include "menus/props/ShotAnimate.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(ShotAnimate) { t.field("rotation", &ShotAnimate::rotation); }

void ShotAnimate::onUpdate() {
    engine::Transform& tr = transform();
    tr.setLocalRotation(tr.localRotation() * engine::quatFromEuler(rotation * world().clock().deltaTime()));
}

} // namespace game
