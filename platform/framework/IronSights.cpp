/*
 * Each update decides whether the player is zoomed, publishes that on the framework player and
 * moves the camera's field of view at a constant rate toward the matching goal. The aiming flag is
 * set from outside and holds until it is changed or deactivation clears it.
 */
#include "platform/framework/IronSights.h"

#include <algorithm>

#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/ViewCamera.h"

namespace framework {

ENGINE_COMPONENT(IronSights) {
    t.field("defaultFov", &IronSights::defaultFov);
    t.field("zoomFov", &IronSights::zoomFov);
    t.field("zoomSpeed", &IronSights::zoomSpeed);
    t.field("player", &IronSights::player);
    t.field("camera", &IronSights::camera);
}

FPSPlayer* IronSights::fpsPlayer() const {
    if (FPSPlayer* p = player.get()) return p;
    return entity().getInParent<FPSPlayer>();
}

ViewCamera* IronSights::view() const {
    if (ViewCamera* c = camera.get()) return c;
    return ViewCamera::main(world());
}

void IronSights::onDeactivate() {
    // Cleared so that enabling again does not resume an old aim.
    aiming_ = false;
    if (FPSPlayer* p = fpsPlayer()) p->zoomed = false;
}

void IronSights::onUpdate() {
    FPSPlayer* p = fpsPlayer();
    bool zoom = aiming_ && (!p || !p->dead());
    if (p) p->zoomed = zoom;
    ViewCamera* cam = view();
    if (!cam) return;
    float goal = zoom ? zoomFov : defaultFov;
    float step = zoomSpeed * world().clock().deltaTime();
    // Capping at the goal prevents overshoot: from 65 toward 40 at 200 per second, a 0.02 s frame
    // gives 61.
    cam->fieldOfView =
        cam->fieldOfView < goal ? std::min(goal, cam->fieldOfView + step) : std::max(goal, cam->fieldOfView - step);
}

} // namespace framework
