/*
 * Builds the firing zone and a small pool of hidden orbs at start, then fires from that pool while
 * the player is in the zone. An orb taken in onTriggerStay is launched through OrbBrain::Shoot and
 * comes back through its shootScript link once it touches its target. _shotNext is the shared
 * timer: onUpdate runs it down and onTriggerStay refills it.
 */
#include "combat/PortalControl.h"

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Collider.h"

namespace game {

ENGINE_COMPONENT(PortalControl) {
    t.field("shotPrefab", &PortalControl::shotPrefab);
    t.field("shotSpeed", &PortalControl::shotSpeed);
    t.field("portalNumber", &PortalControl::portalNumber);
    t.field("orbPool", &PortalControl::orbPool);
    t.field("_targetObject", &PortalControl::_targetObject);
    t.field("_pivot", &PortalControl::_pivot);
    t.field("_shotNext", &PortalControl::_shotNext);
}

std::string PortalControl::muzzleName(int number) { return number > 0 ? "Portal" + std::to_string(number) : "Portal"; }

void PortalControl::onStart() {
    _targetObject = world().find("Player");
    _pivot = entity().findDescendant(muzzleName(portalNumber));

    auto& zone = entity().add<engine::BoxCollider>();
    // Half of the depth of 15 lies on either side of -18, so the zone spans local z from -25.5 to
    // -10.5 and leaves a gap next to the portal.
    zone.center = glm::vec3(0, 0, -18);
    zone.size = glm::vec3(5, 5, 15);
    zone.isTrigger = true;

    if (!shotPrefab) return;
    orbPool = {};
    for (int i = 0; i < kOrbs; ++i) {
        engine::Entity* orb = world().spawn(shotPrefab, transform().position(), transform().rotation());
        if (!orb) continue;
        orb->setName(shotPrefab.name);
        if (auto* brain = orb->get<OrbBrain>()) brain->shootScript = this;
        // A free orb waits hidden until it is shot.
        orb->setActive(false);
        orbPool.add(*orb);
    }
}

void PortalControl::onUpdate() {
    if (_shotNext > 0) _shotNext -= world().clock().deltaTime();
}

void PortalControl::onTriggerStay(engine::Collider& other) {
    if (other.entity().name() != "Player" || _shotNext > 0) return;
    engine::Entity* orb = orbPool.take();
    _shotNext = kShotWait;
    if (!orb) return;
    if (auto* brain = orb->get<OrbBrain>()) brain->Shoot(_pivot->transform().position(), *_targetObject, shotSpeed);
}

} // namespace game
