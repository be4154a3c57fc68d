#pragma once
// The Urban City kill counter: soldiers' death events call enemyDead, and on the first frame
// with 6 or more kills the running mission's level is won (missions/Referee.h), once.
#include "platform/engine/Component.h"

namespace game {

class CityKillCounter : public engine::Component {
public:
    static constexpr int kKillsToComplete = 6;

    int Enemycount = 0;

    void enemyDead();

    void onUpdate() override;

private:
    bool reported_ = false;
};

} // namespace game
