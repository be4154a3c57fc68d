#pragma once
// The weapon trial station reached from the mission controllers' trySniper (see TrialStation).
#include "menus/TrialStation.h"

namespace game {

class SniperTry : public TrialStation {
public:
    static engine::InstanceSlot<SniperTry> instance;

    void onCreate() override;
};

} // namespace game
