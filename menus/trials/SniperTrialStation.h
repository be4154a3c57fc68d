#pragma once
// The weapon trial station reached from the mission controllers' trySniper (see TrialStation).
#include "menus/trials/TrialStation.h"

namespace game {

class SniperTrialStation : public TrialStation {
public:
    static engine::InstanceSlot<SniperTrialStation> instance;

    void onCreate() override;
};

} // namespace game
