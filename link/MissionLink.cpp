#include "link/MissionLink.h"

#include <memory>

#include "combat/ArenaCount.h"
#include "combat/ArenaSpawner.h"
#include "missions/GameController.h"
#include "missions/SubwayController.h"
#include "missions/UrbanCityController.h"
#include "platform/framework/WeaponInventory.h"
#include "progress/PlayerProgress.h"

namespace game {

namespace {
const engine::WorldInitializer install([](engine::World& w) { w.adoptService(std::make_unique<MissionLink>()); });

constexpr int kFirstGunEntry = 2; // entries 2 to 9 hold the shop's eight guns, in its order

// The campaign controller in charge (SubwayController first, then Urban City's) handed to `use`.
template <class F> auto withCampaign(F use) -> decltype(use(*SubwayController::instance.get())) {
    if (SubwayController* s = SubwayController::instance.get()) return use(*s);
    if (UrbanCityController* c = UrbanCityController::instance.get()) return use(*c);
    return {};
}
} // namespace

bool MissionLink::missionControllerPresent() {
    return SubwayController::instance.get() || UrbanCityController::instance.get() || GameController::instance.get();
}

int MissionLink::startingWeaponIndex() {
    PlayerProgress& gm = *PlayerProgress::instance;
    if (UrbanCityController::instance.get() && gm.CitySelectedlevel() == UrbanCityController::kLevelWithLastGun)
        return kFirstGunEntry + 7;
    return gm.SelectedGun() + kFirstGunEntry;
}

std::vector<engine::Entity*> MissionLink::campaignHud() {
    return withCampaign([](auto& c) {
        std::vector<engine::Entity*> hud;
        for (std::size_t k = 0; k < 3 && k < c.UI.size(); ++k) hud.push_back(c.UI[k].get());
        return hud;
    });
}

framework::WeaponInventory* MissionLink::missionInventory() {
    if (auto* inv = withCampaign([](auto& c) { return c.PlayerWeapons.get(); })) return inv;
    if (GameController* g = GameController::instance.get()) return g->PlayerWeapons.get();
    return nullptr;
}

bool MissionLink::arenaPresent() { return GameController::instance.get() != nullptr; }

engine::Entity* MissionLink::arenaHud() { return GameController::instance->UI.get(); }

engine::Entity* MissionLink::arenaRespawnPanel() { return GameController::instance->RespawnPanel.get(); }

void MissionLink::arenaPlacePlayer() { ArenaSpawner::instance->test(); }

void MissionLink::arenaAllyLost(int& playerCount) {
    int one = 0;
    if (countAllyLoss(one)) ++playerCount;
}

} // namespace game
