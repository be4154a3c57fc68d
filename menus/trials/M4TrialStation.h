#pragma once
// The weapon trial station reached from the mission controllers' tryM4 (see TrialStation).
#include "menus/trials/TrialStation.h"

namespace game {

class M4TrialStation : public TrialStation {
public:
    static engine::InstanceSlot<M4TrialStation> instance;

    void onCreate() override;
};

} // namespace game
