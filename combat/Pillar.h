#pragma once
// A glowing pillar: every frame its own material's "_EmissionColor" is white dimmed by a
// random factor in [0.7, 1], so it flickers.
#include "platform/engine/Component.h"
#include "platform/engine/Material.h"

namespace game {

class Pillar : public engine::Component {
public:
    engine::Ref<engine::Material> _mat;

    void onStart() override;
    void onUpdate() override;
};

} // namespace game
