/*
 * Draws a new random factor each frame and scales all four colour components by it, alpha
 * included.
 */
#include "combat/Pillar.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(Pillar) { t.field("_mat", &Pillar::_mat); }

void Pillar::onStart() { _mat = get<engine::Material>(); }

void Pillar::onUpdate() {
    const float f = world().random().range(0.7f, 1.0f);
    _mat->setColor("_EmissionColor", glm::vec4(1, 1, 1, 1) * f);
}

} // namespace game
