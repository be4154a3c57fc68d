#include "combat/explode.h"

#include "platform/framework/ExplosiveObject.h"

namespace game {

ENGINE_COMPONENT(explode) { t.field("explosive", &explode::explosive); }

void explode::onActivate() {
    for (auto& e : explosive) {
        // An explosive that went off earlier is gone; the rest still take their damage.
        engine::Entity* target = e.get();
        if (!target) continue;
        if (auto* x = target->get<framework::ExplosiveObject>()) x->ApplyDamage(kDamage);
    }
}

} // namespace game
