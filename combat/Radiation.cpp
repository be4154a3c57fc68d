/*
 * Keeps a list of the colliders inside, so that one which vanishes can be noticed. onTriggerEnter
 * fills the list and starts the indicator; onTriggerExit and onUpdate both remove from it and go
 * through end(). The handle emptied there is what lets the next entry start a new indicator.
 */
#include "combat/Radiation.h"

#include <algorithm>

#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT(Radiation) { t.property("_di", &Radiation::handleNumber, &Radiation::setHandleNumber); }

void Radiation::onTriggerEnter(engine::Collider& other) {
    if (std::none_of(inside_.begin(), inside_.end(), [&](const auto& c) { return c.get() == &other; }))
        inside_.emplace_back(&other);
    if (_di) return;
    _di = sdk::of(world()).indicators().activate("Radiation", entity());
}

void Radiation::onTriggerExit(engine::Collider& other) {
    std::erase_if(inside_, [&](const auto& c) { return c.get() == &other; });
    end();
}

// The exit of a collider that left the world inside may never come: its leaving is the exit.
void Radiation::onUpdate() {
    if (inside_.empty()) return;
    const auto gone =
        std::erase_if(inside_, [](const engine::Ref<engine::Collider>& c) { return !c || !c->inWorld(); });
    // Several colliders lost in one frame cause a single end().
    if (gone > 0) end();
}

void Radiation::end() {
    sdk::of(world()).indicators().deactivate(_di);
    _di = {};
}

} // namespace game
