#pragma once
// A set-piece trigger: each time its object is activated (a cutscene's scene event shows it),
// every explosive in the list takes 110 damage; one whose hit points reach 0 goes off.
#include <vector>

#include "platform/engine/Component.h"

namespace game {

class ExplosionTrigger : public engine::Component {
public:
    static constexpr float kDamage = 110.0f;

    std::vector<engine::Ref<engine::Entity>> explosive;

    void onActivate() override;
};

} // namespace game
