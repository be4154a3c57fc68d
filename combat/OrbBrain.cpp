#include "combat/OrbBrain.h"

#include "combat/PortalControl.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"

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
    transform().setPosition(transform().position() + transform().forward() * (speed * dt));
    const glm::quat want = engine::lookRotation(target->transform().position() - transform().position());
    transform().setRotation(engine::slerpRotation(transform().rotation(), want, 8 * dt));
}

void OrbBrain::onTriggerEnter(engine::Collider& other) {
    const std::string& name = other.entity().name();
    if (name != "Player" && name != "WorldPrefab") return;
    entity().setActive(false);
    shootScript->orbPool.giveBack(entity());
}

} // namespace game
