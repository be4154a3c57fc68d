#pragma once
#include <vector>

#include "platform/engine/Component.h"

namespace game {

// Shows one of `ADS`, chosen uniformly at random, when its scene starts; the others are left as
// the scene has them. An empty list shows nothing.
class RandomAdPicker : public engine::Component {
public:
    std::vector<engine::Ref<engine::Entity>> ADS;

    void onStart() override;
};

} // namespace game
