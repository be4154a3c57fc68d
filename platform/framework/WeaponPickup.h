#pragma once
// A gun lying in the world (dropped by a dying soldier).
#include "platform/engine/Component.h"

namespace framework {

class WeaponPickup : public engine::Component {
public:
    int weaponNumber = 0;

    // Destroys the pickup after `seconds` of game time.
    void removeAfter(float seconds);
    void remove();
};

} // namespace framework
