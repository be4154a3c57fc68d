#pragma once
// A set-piece trigger: when its object is activated, the stones in the list stop being
// kinematic and fall and tumble under physics.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/physics/Rigidbody.h"

namespace game {

class TrainCollide : public engine::Component {
public:
    std::vector<engine::Ref<engine::Rigidbody>> Stones;

    void onActivate() override;
};

} // namespace game
