#pragma once
// The game's side of the framework's game link, installed on every world. It answers from the
// world's referee, the running mission (missions/Referee.h); the arena's own panels it takes
// from the arena's controller. It sits above the game's
// subsystems (it reaches missions, combat and progress alike) so that none of them needs the
// others for it.
#include <vector>

namespace engine {
class World;
}

#include "platform/framework/GameLink.h"

namespace game {

class MissionLink : public framework::GameLink {
public:
    explicit MissionLink(engine::World& world) : world_(world) {}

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

private:
    engine::World& world_;
};

} // namespace game
