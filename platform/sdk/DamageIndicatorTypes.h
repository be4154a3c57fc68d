#pragma once
// The indicator types of a scene, for the damage-indicator package: per key, how long an
// indicator for a position stays and how many of that key show at once. Placed on a HUD
// object; when it is created it configures the world's package, and keys it does not list
// keep the package's default type.
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace sdk {

struct IndicatorTypeSetting {
    std::string key;
    float lifetime = 1.5f; // game seconds
    int maxShown = 0;      // 0: no limit
};

class DamageIndicatorTypes : public engine::Component {
public:
    std::vector<IndicatorTypeSetting> types;

    void onCreate() override;
};

} // namespace sdk
