/*
 * Turns mouse movement into rotation, adding yaw to this entity and clamped pitch to a separate
 * pivot. The two are independent, so without a pivot the yaw still works.
 */
#include "platform/framework/MouseLook.h"

#include <algorithm>

#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/framework/FPSPlayer.h"

namespace framework {

ENGINE_COMPONENT(MouseLook) {
    t.field("sensitivity", &MouseLook::sensitivity);
    t.field("minPitch", &MouseLook::minPitch);
    t.field("maxPitch", &MouseLook::maxPitch);
    t.field("pitchPivot", &MouseLook::pitchPivot);
}

void MouseLook::onUpdate() {
    if (FPSPlayer* p = entity().getInParent<FPSPlayer>(); p && p->dead()) return;
    engine::Input& in = engine::inputOf(world());
    float dx = in.axis("Mouse X"), dy = in.axis("Mouse Y");
    if (dx != 0) { // setLocalYaw(localYaw() + ...), with the angles taken from the rotation once
        engine::Transform& tr = transform();
        glm::vec3 e = tr.localEuler();
        e.y = e.y + dx * sensitivity;
        tr.setLocalEuler(e);
    }
    engine::Entity* pivot = pitchPivot.get();
    if (!pivot || dy == 0) return;
    glm::vec3 e = pivot->transform().localEuler();
    // Brings the angle to (-180, 180] so the clamp works: 350 becomes -10, where an unconverted
    // 350 would jump to maxPitch.
    float pitch = e.x > 180.0f ? e.x - 360.0f : e.x; // localEuler is in [0, 360)
    // Positive dy lowers the pitch. From 75, a dy of -5 at sensitivity 2 asks for 85 and gets 80.
    e.x = std::clamp(pitch - dy * sensitivity, minPitch, maxPitch);
    pivot->transform().setLocalEuler(e);
}

} // namespace framework
