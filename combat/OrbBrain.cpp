#include "combat/OrbBrain.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "combat/PortalControl.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/SphereCollider.h"

namespace game {

ENGINE_COMPONENT(OrbBrain) {
    t.field("shootScript", &OrbBrain::shootScript);
    t.field("targetTransform", &OrbBrain::targetTransform);
    t.field("speed", &OrbBrain::speed);
}

void OrbBrain::Shoot(const glm::vec3& istartpos, engine::Entity& itargettransform, float ispeed) {
    entity().setActive(true);
    transform().setPosition(istartpos);
    transform().setRotation(engine::lookRotation(itargettransform.transform().position() - istartpos));
    targetTransform = &itargettransform;
    speed = ispeed;
}

void OrbBrain::onUpdate() {
    engine::Entity* target = targetTransform.get();
    if (!target) return;
    const float dt = world().clock().deltaTime();
    const glm::vec3 from = transform().position();
    const glm::vec3 step = transform().forward() * (speed * dt);
    if (sweptIntoTarget(from, step)) return;
    transform().setPosition(from + step);
    const glm::quat want = engine::lookRotation(target->transform().position() - transform().position());
    transform().setRotation(engine::slerpRotation(transform().rotation(), want, 8 * dt));
}

// A long frame (a hitch) moves the orb farther than its own size: the physics step, which only
// sees where it ends up, could miss the player it flew through. The way from the old position to
// the new one is swept, and what it meets there counts as a touch.
bool OrbBrain::sweptIntoTarget(const glm::vec3& from, const glm::vec3& step) {
    const float len = glm::length(step);
    float radius = 0.0f;
    for (const engine::Collider* c : entity().getAll<engine::Collider>())
        if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(c)) {
            radius = sphere->radius; // an orb is never scaled
            break;
        }
    if (len <= std::max(radius, 1e-4f)) return false;
    engine::RaycastHit hit;
    if (!world().physics().sphereCast(from, radius, step / len, hit, len, engine::kAllLayers, false)) return false;
    engine::Collider* other = hit.collider.get();
    if (!other || !isTarget(*other)) return false;
    transform().setPosition(from + step / len * hit.distance);
    hitTarget();
    return true;
}

bool OrbBrain::isTarget(const engine::Collider& other) {
    const std::string& name = other.entity().name();
    return name == "Player" || name == "WorldPrefab";
}

void OrbBrain::hitTarget() {
    entity().setActive(false);
    shootScript->orbPool.giveBack(entity());
}

void OrbBrain::onTriggerEnter(engine::Collider& other) {
    if (isTarget(other)) hitTarget();
}

} // namespace game
