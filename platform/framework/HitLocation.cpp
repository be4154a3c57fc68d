/*
 * Resolves what a struck zone stands for: a reference set on the zone wins while it resolves,
 * otherwise the search runs afresh on each call, so a changed hierarchy is picked up without
 * caching.
 */
#include "platform/framework/HitLocation.h"

#include "platform/engine/Entity.h"
#include "platform/framework/DamageReceiver.h"

namespace framework {

ENGINE_COMPONENT(HitLocation) {
    t.field("receiver", &HitLocation::receiver);
    t.field("rigidbody", &HitLocation::rigidbody);
    t.field("force", &HitLocation::force);
}

DamageReceiver* HitLocation::owner() const {
    if (DamageReceiver* r = receiver.get()) return r;
    return entity().getInParent<DamageReceiver>();
}

engine::Rigidbody* HitLocation::body() const {
    if (engine::Rigidbody* b = rigidbody.get()) return b;
    return get<engine::Rigidbody>();
}

} // namespace framework
