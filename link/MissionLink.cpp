#include "link/MissionLink.h"

#include <memory>

#include "combat/spawn.h"
#include "missions/SUBWAYController.h"
#include "platform/framework/WeaponInventory.h"
#include "progress/Gamemanager.h"

namespace game {

namespace {
const engine::WorldInitializer install([](engine::World& w) { w.adoptService(std::make_unique<MissionLink>()); });

constexpr std::string_view kCityController = "UrbanCityController";
constexpr std::string_view kArenaController = "GameController";
constexpr int kFirstGunEntry = 2; // entries 2 to 9 hold the shop's eight guns, in its order
constexpr int kCityLevelWithLastGun = 4;

// A campaign controller's list of entity references by field name, checked against the
// registry's description before it is read.
const std::vector<engine::Ref<engine::Entity>>* entityList(engine::Component& c, std::string_view field) {
    const engine::FieldInfo* f = c.typeInfo().field(field);
    if (!f || f->isProperty() || f->desc->kind != engine::FieldKind::List ||
        f->desc->elem->kind != engine::FieldKind::Entity)
        return nullptr;
    return static_cast<const std::vector<engine::Ref<engine::Entity>>*>(f->address(c.typeInfo().self(&c)));
}

framework::WeaponInventory* inventoryField(engine::Component& c) {
    const engine::FieldInfo* f = c.typeInfo().field("PlayerWeapons");
    if (!f || f->isProperty() || f->desc->kind != engine::FieldKind::Component ||
        f->desc->target != typeid(framework::WeaponInventory))
        return nullptr;
    return static_cast<engine::Ref<framework::WeaponInventory>*>(f->address(c.typeInfo().self(&c)))->get();
}

engine::Component* liveInstance(std::string_view typeName) { return engine::Registry::global().liveInstance(typeName); }

// SUBWAYController first, then Urban City's: the campaign controller in charge.
engine::Component* campaignController() {
    if (SUBWAYController* s = SUBWAYController::instance.get()) return s;
    return liveInstance(kCityController);
}
} // namespace

bool MissionLink::missionControllerPresent() {
    return SUBWAYController::instance.get() || liveInstance(kCityController) || liveInstance(kArenaController);
}

int MissionLink::startingWeaponIndex() {
    Gamemanager& gm = *Gamemanager::instance;
    if (liveInstance(kCityController) && gm.CitySelectedlevel() == kCityLevelWithLastGun)
        return kFirstGunEntry + 7;
    return gm.SelectedGun() + kFirstGunEntry;
}

std::vector<engine::Entity*> MissionLink::campaignHud() {
    std::vector<engine::Entity*> hud;
    engine::Component* c = campaignController();
    const auto* ui = c ? entityList(*c, "UI") : nullptr;
    if (!ui) return hud;
    for (std::size_t k = 0; k < 3 && k < ui->size(); ++k) hud.push_back((*ui)[k].get());
    return hud;
}

framework::WeaponInventory* MissionLink::missionInventory() {
    if (engine::Component* c = campaignController()) return inventoryField(*c);
    if (engine::Component* c = liveInstance(kArenaController)) return inventoryField(*c);
    return nullptr;
}

void MissionLink::arenaPlacePlayer() { spawn::instance->test(); }

} // namespace game
