/*
 * Gathers the places of a loaded world that must be reachable and tests each one against the
 * navigation mesh. checkPlaces gets the list from placesOf, marks for each player start the
 * polygons connected to it, then looks up every place's polygon in those marks. Both functions
 * number levels by the order campaignLevels returns, so Place::level and the index into the marks
 * must keep meaning the same level. Problems are collected as text and do not stop the check.
 */
#include "app/check/PlaceCheck.h"

#include <set>

#include <fmt/format.h>

#include "combat/ArenaSpawner.h"
#include "combat/EnemyTrigger.h"
#include "combat/Player.h"
#include "combat/Robot.h"
#include "combat/WaveSpawner.h"
#include "menus/trials/TrialStation.h"
#include "missions/CityCutscene.h"
#include "missions/Cutscene.h"
#include "missions/SubwayController.h"
#include "missions/TutorialTrigger.h"
#include "missions/UrbanCityController.h"
#include "platform/engine/World.h"
#include "platform/engine/navigation/Navigation.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/WeaponPickup.h"
#include "platform/framework/soldier/NPCSpawner.h"

namespace app {

namespace {

// How far from a place the mesh may be: a trigger's centre stands up to its height above the
// floor, a walker's point a little beside the eroded edge.
const glm::vec3 kReach(1.0f, 2.5f, 1.0f);

struct Collector {
    std::vector<Place> out;
    // The key is the entity together with its level, so a point named twice under one level is
    // kept once, while one named from levels 0 and 1 gives two places, each tested from its own
    // start.
    std::set<std::pair<const engine::Entity*, int>> seen;
    // The level that the overloads without a level argument file their places under; placesOf sets
    // it before it handles each component.
    int level = -1;
    void add(const char* kind, const engine::Entity* e, int at) {
        // A null reference is skipped here, so callers can pass unset scene fields straight in.
        if (!e || !seen.insert({e, at}).second) return;
        out.push_back({kind, e->path(), e->transform().position(), at});
    }
    void add(const char* kind, const engine::Entity* e) { add(kind, e, level); }
    void add(const char* kind, const std::vector<engine::Ref<engine::Entity>>& list) {
        for (const auto& r : list) add(kind, r.get());
    }
};

// A campaign's levels: each one's objects and the player's start.
struct Level {
    const engine::Entity* objects;
    const engine::Entity* start;
};

// True means the component is this kind of controller, even if it lists no levels. Null objects or
// starts are still pushed, because dropping one would shift the index of every level after it.
template <class Controller> bool levelsOf(const engine::Component& c, std::vector<Level>& out) {
    auto* own = dynamic_cast<const Controller*>(&c);
    if (!own) return false;
    for (const auto& l : own->levels) out.push_back({l.LevelObject.get(), l.spawnpoints.get()});
    return true;
}

std::vector<Level> campaignLevels(const engine::World& world) {
    std::vector<Level> levels;
    // Once a controller has filled the list, later ones are ignored; appending a second campaign
    // would make the level numbers ambiguous.
    world.forEachComponent([&](engine::Component& c) {
        if (levels.empty() && !levelsOf<game::SubwayController>(c, levels))
            levelsOf<game::UrbanCityController>(c, levels);
    });
    return levels;
}

std::string where(const Place& p, const char* why) {
    return fmt::format("{} ({}) at ({:.1f}, {:.1f}, {:.1f}): {}", p.name, p.kind, p.position.x, p.position.y,
                       p.position.z, why);
}

} // namespace

std::vector<Place> placesOf(const engine::World& world) {
    const std::vector<Level> levels = campaignLevels(world);
    Collector c;
    // Starts are added first, with an explicit level, since they belong to a level whether or not
    // they stand under its objects.
    for (std::size_t i = 0; i < levels.size(); ++i) c.add("spawn point", levels[i].start, static_cast<int>(i));
    world.forEachComponent([&](engine::Component& comp) {
        // The level comes from where the component stands, not from where the points it names
        // stand: a spawner under level 2's objects files all its points under level 2. It is reset
        // each time so that a component outside every level gets -1.
        c.level = -1;
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (const engine::Entity* o = levels[i].objects;
                o && (o == &comp.entity() || o->isAncestorOf(comp.entity())))
                c.level = static_cast<int>(i);
        if (auto* w = dynamic_cast<game::WaveSpawner*>(&comp)) c.add("spawn point", w->spawnPoints);
        else if (auto* s = dynamic_cast<game::ArenaSpawner*>(&comp)) {
            c.add("spawn point", s->enemiesSpawn);
            c.add("spawn point", s->AlliesSpawn);
            c.add("spawn point", s->FPSPlayerSpawn);
        } else if (auto* n = dynamic_cast<framework::NPCSpawner*>(&comp)) c.add("spawn point", n->spawnPoints);
        else if (auto* cut = dynamic_cast<game::Cutscene*>(&comp)) {
            c.add("trigger", &cut->entity());
            c.add("spawn point", cut->SpawnPosition.get());
        } else if (auto* city = dynamic_cast<game::CityCutscene*>(&comp)) {
            c.add("trigger", &city->entity());
            c.add("spawn point", city->SpawnPosition.get());
        } else if (dynamic_cast<game::EnemyTrigger*>(&comp) || dynamic_cast<game::TutorialTrigger*>(&comp))
            c.add("trigger", &comp.entity());
        else if (auto* r = dynamic_cast<game::Robot*>(&comp)) c.add("waypoint", r->nodes);
        else if (dynamic_cast<game::TrialStation*>(&comp)) c.add("station", &comp.entity());
        else if (dynamic_cast<framework::WeaponPickup*>(&comp)) c.add("pickup", &comp.entity());
    });
    // A member is not moved out implicitly on return, so without the move the whole list would be
    // copied.
    return std::move(c.out);
}

PlaceReport checkPlaces(engine::World& world) {
    PlaceReport r;
    engine::Navigation& nav = engine::Navigation::of(world);
    // Read before the early returns, so a scene without places or without a mesh still reports its
    // collider count.
    r.staticColliders = nav.staticColliders();
    const std::vector<Place> places = placesOf(world);
    r.checked = places.size();
    if (places.empty()) return r; // nothing to reach: menus, screens
    engine::NavQuery* q = nav.query();
    if (!q) {
        // Without a mesh every place is listed as a problem, and the polygon count stays 0.
        for (const Place& p : places) r.problems.push_back(where(p, "the scene has no navigation mesh"));
        return r;
    }
    r.polygons = nav.mesh()->polygonCount();
    const engine::NavMesh& mesh = *nav.mesh();
    // Starts and places are looked up with the same reach, so a place that is also a start
    // resolves to the same polygon in both passes.
    auto polyOf = [&](const glm::vec3& at, engine::NavPolyRef& poly) { return q->nearestOpen(at, kReach, poly); };

    // Where the player starts: each campaign level's start, else the player itself.
    std::vector<std::vector<bool>> fromStart; // per level (or the one start)
    const std::vector<Level> levels = campaignLevels(world);
    std::vector<const engine::Entity*> starts;
    for (const Level& l : levels) starts.push_back(l.start);
    if (starts.empty()) {
        // Used only when no campaign controller gave levels. With neither kind of player the list
        // stays empty, and places are then tested only for being on the mesh.
        if (auto* p = world.findComponent<framework::FPSPlayer>(true)) starts.push_back(&p->entity());
        else if (auto* p2 = world.findComponent<game::Player>(true)) starts.push_back(&p2->entity());
    }
    for (const engine::Entity* s : starts) {
        engine::NavPolyRef poly = 0;
        if (s && polyOf(s->transform().position(), poly)) fromStart.push_back(mesh.connectedTo(poly));
        else fromStart.emplace_back();
    }
    for (const Place& p : places) {
        engine::NavPolyRef poly = 0;
        if (!polyOf(p.position, poly)) {
            r.problems.push_back(where(p, "not on the navigation mesh"));
            continue;
        }
        if (fromStart.empty()) continue; // no player: on the mesh is all that can be asked
        const std::size_t i = mesh.polygonIndex(poly);
        // A place of level 1 is looked up in slot 1 alone; a place with level -1 passes if any
        // slot contains its polygon. The size test makes an empty slot count as not reached.
        bool reached = false;
        for (std::size_t k = 0; k < fromStart.size(); ++k)
            if (levels.empty() || p.level < 0 || p.level == static_cast<int>(k))
                reached = reached || (i < fromStart[k].size() && fromStart[k][i]);
        if (!reached) r.problems.push_back(where(p, "not reachable from the player's start"));
    }
    // A player standing off the mesh in a scene without levels reaches nothing.
    if (levels.empty() && !starts.empty() && fromStart.front().empty())
        r.problems.push_back(where({"player start", starts.front()->path(), starts.front()->transform().position()},
                                   "not on the navigation mesh"));
    return r;
}

} // namespace app
