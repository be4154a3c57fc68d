#include "combat/ExplosionTrigger.h"

#include "platform/framework/ExplosiveObject.h"

namespace game {

ENGINE_COMPONENT_AS(ExplosionTrigger, "explode") { t.field("explosive", &ExplosionTrigger::explosive); }

void ExplosionTrigger::onActivate() {
    for (auto& e : explosive) {
        // An explosive that went off earlier is gone; the rest still take their damage.
        engine::Entity* target = e.get();
        if (!target) continue;
        if (auto* x = target->get<framework::ExplosiveObject>()) x->ApplyDamage(kDamage);
    }
}

} // namespace game
