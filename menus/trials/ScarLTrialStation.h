#pragma once
// The weapon trial station reached from the mission controllers' tryScarL (see TrialStation).
#include "menus/trials/TrialStation.h"

namespace game {

class ScarLTrialStation : public TrialStation {
public:
    static engine::InstanceSlot<ScarLTrialStation> instance;

    void onCreate() override;
};

} // namespace game
