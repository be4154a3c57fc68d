#include "app/check/PlaceCheck.h"

#include <set>

#include <fmt/format.h>

#include "combat/EnemyTrigger.h"
#include "combat/Player.h"
#include "combat/Robot.h"
#include "combat/WaveSpawner.h"
#include "combat/spawn.h"
#include "menus/TrialStation.h"
#include "missions/CityCutscene.h"
#include "missions/Cutscene.h"
#include "missions/SUBWAYController.h"
#include "missions/UrbanCityController.h"
#include "missions/triggerTutorial.h"
#include "platform/engine/World.h"
#include "platform/engine/navigation/Navigation.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/NPCSpawner.h"
#include "platform/framework/WeaponPickup.h"

namespace app {

namespace {

// How far from a place the mesh may be: a trigger's centre stands up to its height above the
// floor, a walker's point a little beside the eroded edge.
const glm::vec3 kReach(1.0f, 2.5f, 1.0f);

struct Collector {
    std::vector<Place> out;
    std::set<const engine::Entity*> seen;
    void add(const char* kind, const engine::Entity* e) {
        if (!e || !seen.insert(e).second) return;
        out.push_back({kind, e->path(), e->transform().position()});
    }
    void add(const char* kind, const std::vector<engine::Ref<engine::Entity>>& list) {
        for (const auto& r : list) add(kind, r.get());
    }
    template <class Levels> void levels(const Levels& levels) {
        for (const auto& l : levels) add("spawn point", l.spawnpoints.get());
    }
};

} // namespace

std::vector<Place> placesOf(const engine::World& world) {
    Collector c;
    world.forEachComponent([&](engine::Component& comp) {
        if (auto* w = dynamic_cast<game::WaveSpawner*>(&comp)) c.add("spawn point", w->spawnPoints);
        else if (auto* s = dynamic_cast<game::spawn*>(&comp)) {
            c.add("spawn point", s->enemiesSpawn);
            c.add("spawn point", s->AlliesSpawn);
            c.add("spawn point", s->FPSPlayerSpawn);
        } else if (auto* n = dynamic_cast<framework::NPCSpawner*>(&comp)) c.add("spawn point", n->spawnPoints);
        else if (auto* sc = dynamic_cast<game::SUBWAYController*>(&comp)) c.levels(sc->levels);
        else if (auto* uc = dynamic_cast<game::UrbanCityController*>(&comp)) c.levels(uc->levels);
        else if (auto* cut = dynamic_cast<game::Cutscene*>(&comp)) {
            c.add("trigger", &cut->entity());
            c.add("spawn point", cut->SpawnPosition.get());
        } else if (auto* city = dynamic_cast<game::CityCutscene*>(&comp)) {
            c.add("trigger", &city->entity());
            c.add("spawn point", city->SpawnPosition.get());
        } else if (dynamic_cast<game::EnemyTrigger*>(&comp) || dynamic_cast<game::triggerTutorial*>(&comp))
            c.add("trigger", &comp.entity());
        else if (auto* r = dynamic_cast<game::Robot*>(&comp)) c.add("waypoint", r->nodes);
        else if (dynamic_cast<game::TrialStation*>(&comp)) c.add("station", &comp.entity());
        else if (dynamic_cast<framework::WeaponPickup*>(&comp)) c.add("pickup", &comp.entity());
    });
    return std::move(c.out);
}

PlaceReport checkPlaces(engine::World& world) {
    PlaceReport r;
    engine::Navigation& nav = engine::Navigation::of(world);
    r.staticColliders = nav.staticColliders();
    const std::vector<Place> places = placesOf(world);
    r.checked = places.size();
    if (places.empty()) return r; // nothing to reach: menus, screens
    auto where = [](const Place& p, const char* why) {
        return fmt::format("{} ({}) at ({:.1f}, {:.1f}, {:.1f}): {}", p.name, p.kind, p.position.x, p.position.y,
                           p.position.z, why);
    };
    engine::NavQuery* q = nav.query();
    if (!q) {
        for (const Place& p : places) r.problems.push_back(where(p, "the scene has no navigation mesh"));
        return r;
    }
    r.polygons = nav.mesh()->polygonCount();
    // The player's start: the framework player, or the stand-alone player of a proving ground.
    const engine::Entity* player = nullptr;
    if (auto* p = world.findComponent<framework::FPSPlayer>(true)) player = &p->entity();
    else if (auto* p2 = world.findComponent<game::Player>(true)) player = &p2->entity();
    std::vector<bool> connected;
    if (player) {
        engine::NavPolyRef start = 0;
        if (q->nearestOpen(player->transform().position(), glm::vec3(1.0f, 3.0f, 1.0f), start))
            connected = nav.mesh()->connectedTo(start);
        else
            r.problems.push_back(
                where({"player start", player->path(), player->transform().position()}, "not on the navigation mesh"));
    }
    for (const Place& p : places) {
        engine::NavPolyRef poly = 0;
        if (!q->nearestOpen(p.position, kReach, poly)) r.problems.push_back(where(p, "not on the navigation mesh"));
        else if (player && !connected.empty() && !connected[nav.mesh()->polygonIndex(poly)])
            r.problems.push_back(where(p, "not reachable from the player's start"));
    }
    return r;
}

} // namespace app
