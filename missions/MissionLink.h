#pragma once
// The game's side of the framework's game link, installed on every world. It answers from the
// mission controller present in its class-wide instance slot. Urban City's controller is
// reached through the registry by its name, so this link serves it whether or not a given
// build holds it.
#include <string_view>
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
    // player's own count keeps the number of calls.
    void arenaAllyLost(int& playerCount) override;
};

// The live component in the class-wide instance slot of the type registered under that name,
// or nullptr (no such type, no slot, or an empty slot).
engine::Component* liveInstance(std::string_view typeName);
// Calls an operation without argument of the live instance of that type, if there is one;
// false when there was nothing to call.
bool callInstance(std::string_view typeName, std::string_view op);

} // namespace game
