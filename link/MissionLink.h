#pragma once
// The game's side of the framework's game link, installed on every world. It answers from the
// mission controller present in its class-wide instance slot. It sits above the game's
// subsystems (it reaches missions, combat and progress alike) so that none of them needs the
// others for it.
#include <vector>

#include "platform/framework/GameLink.h"

namespace game {

class MissionLink : public framework::GameLink {
public:
    bool missionControllerPresent() override;
    int startingWeaponIndex() override;
    std::vector<engine::Entity*> campaignHud() override;
    framework::WeaponInventory* missionInventory() override;
    bool arenaPresent() override;
    engine::Entity* arenaHud() override;
    engine::Entity* arenaRespawnPanel() override;
    void arenaPlacePlayer() override;
    // Each death of the player is one loss of the player's side: 1 on every call, while the
    // player's own count keeps the number of counted calls.
    void arenaAllyLost(int& playerCount) override;
};

} // namespace game
