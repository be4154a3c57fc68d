#pragma once
// The weapon trial station reached from the mission controllers' tryScarL (see TrialStation).
#include "menus/TrialStation.h"

namespace game {

class TryScarl : public TrialStation {
public:
    static engine::InstanceSlot<TryScarl> instance;

    void onCreate() override;
};

} // namespace game
