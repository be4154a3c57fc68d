/*
 * Moves the player to a requested spot and switches the main camera between the player's view and
 * a cutscene object. The request waits in a flag that the update polls, while release, restore and
 * restart act at once when called. Two writers compete for the main camera's transform,
 * CameraControl and this class's late update, so the release and restore paths switch one off as
 * they switch the other on. Parts of the player are found through small lookup helpers that may
 * return null, and each step skips what it cannot find.
 */
#include "platform/framework/CameraMover.h"

#include "platform/engine/World.h"
#include "platform/engine/animation/Animator.h"
#include "platform/framework/CameraControl.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/GameLink.h"
#include "platform/framework/IronSights.h"
#include "platform/framework/MouseLook.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/ViewCamera.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace framework {

ENGINE_COMPONENT(CameraMover) {
    t.field("moveTarget", &CameraMover::moveTarget);
    t.field("cameraYaw", &CameraMover::cameraYaw);
    t.field("moveRequest", &CameraMover::moveRequest);
    t.field("cinemaCamera", &CameraMover::cinemaCamera);
    t.field("released", &CameraMover::released);
    t.field("player", &CameraMover::player);
    t.field("walker", &CameraMover::walker);
    t.field("playerCamera", &CameraMover::playerCamera);
    t.field("mainCamera", &CameraMover::mainCamera);
    t.field("cameraControl", &CameraMover::cameraControl);
    t.field("mouseLook", &CameraMover::mouseLook);
    t.field("ironSights", &CameraMover::ironSights);
    t.field("weaponObject", &CameraMover::weaponObject);
    t.field("bodyObject", &CameraMover::bodyObject);
    t.field("inventory", &CameraMover::inventory);
    t.op("releaseMainCamera", &CameraMover::releaseMainCamera);
    t.op("restoreCamera", &CameraMover::restoreCamera);
    t.op("restartPlayer", &CameraMover::restartPlayer);
    t.op("clearMoveTarget", &CameraMover::clearMoveTarget);
}

// The mover is made with its scene, so its creation marks the scene's start.
void CameraMover::onCreate() { sceneStart_ = world().clock().time(); }

double CameraMover::sceneTime() const { return world().clock().time() - sceneStart_; }

// Looked up on every call and never stored, so a player that appears after the mover is still
// found. The assigned reference wins over the framework's instance.
engine::Entity* CameraMover::playerEntity() const {
    if (engine::Entity* p = player.get()) return p;
    FPSPlayer* fp = FPSPlayer::instance.get();
    return fp ? &fp->entity() : nullptr;
}

PlayerWalker* CameraMover::playerWalker() const {
    if (PlayerWalker* w = walker.get()) return w;
    engine::Entity* p = playerEntity();
    return p ? p->getInChildren<PlayerWalker>(true) : nullptr;
}

ViewCamera* CameraMover::view() const {
    if (ViewCamera* c = mainCamera.get()) return c;
    return ViewCamera::main(world());
}

// Without an assigned reference this depends on view(), so replacing the main camera also changes
// which control is switched.
CameraControl* CameraMover::control() const {
    if (CameraControl* c = cameraControl.get()) return c;
    ViewCamera* v = view();
    return v ? v->entity().get<CameraControl>() : nullptr;
}

MouseLook* CameraMover::look() const {
    if (MouseLook* m = mouseLook.get()) return m;
    engine::Entity* p = playerEntity();
    return p ? p->getInChildren<MouseLook>(true) : nullptr;
}

IronSights* CameraMover::sights() const {
    if (IronSights* s = ironSights.get()) return s;
    engine::Entity* p = playerEntity();
    return p ? p->getInChildren<IronSights>(true) : nullptr;
}

void CameraMover::onUpdate() {
    // The epsilon keeps a time that equals the settle time except for rounding from counting as
    // past it. A request made later in the scene is served on the next update.
    if (moveRequest && sceneTime() > kSettleTime + engine::kTimeEpsilon) placePlayer();
}

void CameraMover::placePlayer() {
    // Cleared before the checks, so a request without a target or player is dropped instead of
    // being retried every frame.
    moveRequest = false;
    engine::Entity* target = moveTarget.get();
    engine::Entity* p = playerEntity();
    if (!target || !p) return;
    PlayerWalker* w = playerWalker();
    float half = w ? w->capsuleHeight() * 0.5f : 0.0f;
    // The target marks floor level while the walker is placed by its middle: a target at height 2
    // and a capsule of 1.8 give 2 + 0.9 = 2.9. With no walker nothing is added.
    glm::vec3 at = target->transform().position() + glm::vec3(0.0f, half, 0.0f);
    if (w) w->teleport(at);
    else p->transform().setPosition(at);
    p->transform().setLocalYaw(cameraYaw);
}

void CameraMover::onLateUpdate() {
    // Runs each frame while following, so a cinema camera that is itself animated carries the main
    // camera along.
    if (!followCinema_) return;
    engine::Entity* cinema = cinemaCamera.get();
    ViewCamera* cam = view();
    if (!cinema || !cam) return;
    cam->transform().setPosition(cinema->transform().position());
    cam->transform().setRotation(cinema->transform().rotation());
}

void CameraMover::setControls(bool on) {
    if (CameraControl* c = control()) c->setEnabled(on);
    if (MouseLook* m = look()) m->setEnabled(on);
}

void CameraMover::showFirstPerson(bool on) {
    if (engine::Entity* w = weaponObject.get()) w->setActive(on);
    if (engine::Entity* b = bodyObject.get()) b->setActive(on);
}

void CameraMover::hideCampaignHud() {
    if (GameLink* link = GameLink::of(world()))
        for (engine::Entity* e : link->campaignHud())
            if (e) e->setActive(false);
}

void CameraMover::resetFieldOfView() {
    ViewCamera* cam = view();
    IronSights* s = sights();
    // Needs both the camera and the sights; if either is absent the current field of view stays.
    if (cam && s) cam->fieldOfView = s->defaultFov;
}

// Release always releases: a walk-in cutscene after an intro (which released and restored the
// camera already) must take the camera again, not hand it back.
void CameraMover::releaseMainCamera() {
    showFirstPerson(false);
    hideCampaignHud();
    // Must be off while following, or CameraControl would pull the camera back to its anchor in
    // late update.
    setControls(false);
    followCinema_ = true;
    // Called directly so the camera already sits on the cinema object when this returns. It does
    // nothing unless followCinema_ was set first.
    onLateUpdate();
    resetFieldOfView();
    released = true;
}

void CameraMover::restoreCamera() {
    // Stops the late update from copying the cinema camera over the position set below.
    followCinema_ = false;
    released = false;
    showFirstPerson(true);
    setControls(true);
    if (engine::Entity* target = moveTarget.get())
        if (ViewCamera* cam = view()) {
            cam->transform().setPosition(target->transform().position());
            cam->transform().setRotation(target->transform().rotation());
        }
    GameLink* link = GameLink::of(world());
    WeaponInventory* inv = link ? link->missionInventory() : nullptr;
    // The mission's inventory comes first; the assigned one serves only when there is no link or
    // the link gives none.
    if (!inv) inv = inventory.get();
    if (inv)
        if (Weapon* w = inv->current()) w->idle();
    resetFieldOfView();
}

void CameraMover::restartPlayer() {
    followCinema_ = false;
    if (engine::Entity* w = weaponObject.get()) w->setActive(true);
    // The camera is not moved here; with control on again, CameraControl brings it back to its
    // anchor.
    setControls(true);
    if (IronSights* s = sights()) s->setEnabled(true);
    if (engine::Entity* anchor = playerCamera.get())
        if (ViewCamera* c = anchor->get<ViewCamera>()) c->setEnabled(true);
    if (engine::Entity* cinema = cinemaCamera.get()) cinema->setActive(false);
    FPSPlayer* fp = FPSPlayer::instance.get();
    if (engine::Entity* p = playerEntity())
        if (FPSPlayer* own = p->get<FPSPlayer>()) fp = own;
    if (fp) {
        fp->hitPoints = fp->maxHitPoints;
        if (engine::Entity* c = fp->crosshair.get()) c->setActive(true);
    }
    if (GameLink* link = GameLink::of(world()); link && link->arenaPresent())
        if (engine::Entity* hud = link->arenaHud()) hud->setActive(true);
}

} // namespace framework
