/*
 * Copies the anchor's world pose onto this entity, and leaves it alone when the anchor is missing
 * or the entity itself.
 */
#include "platform/framework/CameraControl.h"

#include "platform/engine/World.h"

namespace framework {

ENGINE_COMPONENT(CameraControl) { t.field("anchor", &CameraControl::anchor); }

void CameraControl::follow() {
    engine::Entity* a = anchor.get();
    if (!a || a == &entity()) return;
    transform().setPosition(a->transform().position());
    transform().setRotation(a->transform().rotation());
}

} // namespace framework
