/*
 * Answers the framework's questions about the running game by passing them to the world's referee,
 * the arena's controllers or the player's progress. A world without a referee gives an empty HUD
 * list and a null inventory. The arena panels and player placement have no such fallback and need
 * their controllers to exist.
 */
#include "link/MissionLink.h"

#include <memory>

#include "combat/ArenaCount.h"
#include "combat/ArenaSpawner.h"
#include "missions/GameController.h"
#include "missions/Referee.h"
#include "missions/UrbanCityController.h"
#include "platform/framework/WeaponInventory.h"
#include "progress/PlayerProgress.h"

namespace game {

namespace {
const engine::WorldInitializer install([](engine::World& w) { w.adoptService(std::make_unique<MissionLink>(w)); });

constexpr int kFirstGunEntry = 2; // entries 2 to 9 hold the shop's eight guns, in its order
} // namespace

bool MissionLink::missionControllerPresent() { return referee(world_) != nullptr; }

int MissionLink::startingWeaponIndex() {
    PlayerProgress& gm = *PlayerProgress::instance;
    const Referee* r = referee(world_);
    // This one city level overrides the player's choice with entry 2 + 7 = 9, the last gun.
    // Elsewhere a SelectedGun of 3 gives entry 5.
    if (r && r->missionKind() == MissionKind::UrbanCity &&
        gm.CitySelectedlevel() == UrbanCityController::kLevelWithLastGun)
        return kFirstGunEntry + 7;
    return gm.SelectedGun() + kFirstGunEntry;
}

std::vector<engine::Entity*> MissionLink::campaignHud() {
    Referee* r = referee(world_);
    return r ? r->campaignHud() : std::vector<engine::Entity*>{};
}

framework::WeaponInventory* MissionLink::missionInventory() {
    Referee* r = referee(world_);
    return r ? r->missionInventory() : nullptr;
}

bool MissionLink::arenaPresent() { return arenaRunning(world_); }

engine::Entity* MissionLink::arenaHud() { return GameController::instance->UI.get(); }

engine::Entity* MissionLink::arenaRespawnPanel() { return GameController::instance->RespawnPanel.get(); }

void MissionLink::arenaPlacePlayer() { ArenaSpawner::instance->test(); }

void MissionLink::arenaAllyLost(int& playerCount) {
    // A throwaway counter: only the returned verdict decides whether playerCount grows.
    int one = 0;
    if (countAllyLoss(one)) ++playerCount;
}

} // namespace game
