#pragma once
// The weapon trial station reached from the mission controllers' tryM4 (see TrialStation).
#include "menus/TrialStation.h"

namespace game {

class tryGun : public TrialStation {
public:
    static engine::InstanceSlot<tryGun> instance;

    void onCreate() override;
};

} // namespace game
