/*
 * Samples positions and shots ten times per second of game time and writes them to the timeline as
 * "actor" and "pos" events. When a sample is due, afterFrame() first looks for new actors and then
 * compares the known ones with what was last reported, so an event lists changes alone. An Actor
 * carries that last state: rounded position, yaw, shot count and whether it was told as down. A
 * scene load empties the list, while ids go on counting.
 */
#include "app/replay/MotionSampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/timeline/Timeline.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/ViewCamera.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Things other than soldiers, known by their component's type name so that the page shows them
// in whatever scene has them; "Player" is the simple player of a proving ground.
constexpr std::array<std::string_view, 6> kMovers = {"Player",        "Robot",    "RobotSniper",
                                                     "PortalControl", "OrbBrain", "Pillar"};
constexpr float kPlayerShot = 30, kSoldierShot = 20; // metres a shot's line is drawn

// Whole centimetres let positions be compared exactly: 1.234 m is 123, and metres() gives back
// 1.23.
long long centi(float v) { return std::llround(static_cast<double>(v) * 100); }
double metres(long long c) { return static_cast<double>(c) / 100; }

// A view straight up or down has no heading and gives 0. Facing along -x comes out as -90 and is
// returned as 270.
long long yawOf(const glm::vec3& forward) {
    if (std::abs(forward.x) < 1e-6f && std::abs(forward.z) < 1e-6f) return 0;
    long long d = std::llround(std::atan2(static_cast<double>(forward.x), static_cast<double>(forward.z)) * 180 /
                               std::numbers::pi);
    return d < 0 ? d + 360 : d % 360;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

MotionSampler::MotionSampler(engine::World& world, Timeline& timeline) : world_(world), timeline_(timeline) {}

void MotionSampler::afterFrame() {
    if (world_.sceneLoads() != sceneLoads_) sceneLoaded();
    // The small addend absorbs rounding in the clock: 0.79999999 s times 10 is 7.9999999 and would
    // otherwise still be tick 7.
    const long long tick = static_cast<long long>(std::floor(world_.clock().time() * kRate + 1e-6));
    if (tick < nextTick_) return;
    // Ticks that a long frame skipped are not made up: going from tick 3 to 7 gives one sample,
    // and the next is due at 8.
    nextTick_ = tick + 1;
    findActors();
    sample();
}

void MotionSampler::sceneLoaded() {
    sceneLoads_ = world_.sceneLoads();
    actors_.clear();
    weapons_.reset();
    // No scene has this many roots, so the next findActors() searches for the other movers at
    // once.
    rootCount_ = SIZE_MAX;
    nextTick_ = 0; // the new scene's first frame is sampled
}

// Announces the actor before a sample can mention its id. The returned reference points into
// actors_, so use it before the next add(), which may move the vector's storage.
MotionSampler::Actor& MotionSampler::add(engine::Entity& e, std::string kind, std::string faction) {
    Actor a;
    a.id = nextId_++;
    a.entity = &e;
    Json data = {{"id", a.id}, {"kind", std::move(kind)}, {"name", e.name()}};
    if (!faction.empty()) data["faction"] = std::move(faction);
    timeline_.note("actor", {}, std::move(data));
    actors_.push_back(std::move(a));
    return actors_.back();
}

void MotionSampler::findActors() {
    auto known = [&](const engine::Entity* e) {
        return std::any_of(actors_.begin(), actors_.end(), [&](const Actor& a) { return a.entity.get() == e; });
    };
    if (framework::FPSPlayer* p = framework::FPSPlayer::instance.get(); p && !known(&p->entity())) {
        add(p->entity(), "player", {}).player = true;
        weapons_ = world_.findComponent<framework::WeaponInventory>();
    }
    if (framework::NPCRegistry* reg = framework::NPCRegistry::of(world_)) {
        for (const auto& ref : reg->npcs) {
            framework::AI* ai = ref.get();
            // A soldier that went inactive is dropped by sample(); once active again it is added
            // anew, under a new id.
            if (!ai || !ai->entity().activeInHierarchy() || known(&ai->entity())) continue;
            Actor& a = add(ai->entity(), "soldier", ai->hostileToPlayer() ? "enemy" : "ally");
            a.ai = ai;
            a.gun = ai->attack.get();
            // Starts from the shots already fired, or the first sample would draw them as new.
            if (const auto* g = a.gun.get()) a.shots = g->shotsFired();
        }
    }
    // The other movers are looked for when the scene's roots change (things are spawned as roots).
    if (world_.roots().size() == rootCount_) return;
    rootCount_ = world_.roots().size();
    world_.forEachComponent(
        [&](engine::Component& c) {
            const std::string& type = c.typeInfo().name;
            if (std::find(kMovers.begin(), kMovers.end(), type) == kMovers.end() || known(&c.entity())) return;
            add(c.entity(), lower(type), {});
        },
        false);
}

void MotionSampler::sample() {
    Json moved = Json::array(), down = Json::array(), gone = Json::array(), shots = Json::array(),
         firedCounts = Json::array();
    const framework::ViewCamera* camera = framework::ViewCamera::main(world_);
    for (auto it = actors_.begin(); it != actors_.end();) {
        Actor& a = *it;
        const engine::Entity* e = a.entity.get();
        // Erased here, so it is told as gone once; erase() already gives the next element, hence
        // no ++it.
        if (!e || !e->activeInHierarchy()) {
            gone.push_back(a.id);
            it = actors_.erase(it);
            continue;
        }
        const glm::vec3 pos = e->transform().position();
        const glm::vec3 fwd = e->transform().forward();
        const long long x = centi(pos.x), z = centi(pos.z), yaw = yawOf(fwd);
        // Compared with the last reported values, so a drift of 3 mm a sample still shows as soon
        // as the rounded centimetre changes.
        if (!a.sampled || x != a.x || z != a.z || yaw != a.yaw) {
            a.sampled = true;
            a.x = x;
            a.z = z;
            a.yaw = yaw;
            moved.push_back(Json::array({a.id, metres(x), metres(z), yaw}));
        }
        const framework::AI* ai = a.ai.get();
        // The flag keeps a body that stays in the scene from being told as down again.
        if (!a.player && !a.down && a.ai && (!ai || !ai->alive())) {
            a.down = true;
            down.push_back(a.id);
        }
        // Shots since the last sample: the player's along the view, a soldier's along its facing.
        bool fired = false;
        glm::vec3 from = pos, dir = fwd;
        float length = kSoldierShot;
        if (a.player) {
            const framework::WeaponInventory* inv = weapons_.get();
            framework::Weapon* w = inv ? inv->current() : nullptr;
            const int n = w ? w->shotsFired() : 0;
            // Counts belong to a weapon, so they compare only when it is the one of the last
            // sample. Changing from a gun with 3 shots to one with 12 would otherwise read as 9
            // fired; that sample just sets the new base. playerWeapon_ must therefore be updated
            // after this line.
            fired = w && w == playerWeapon_.get() && n > a.shots;
            // A fast gun fires more than once a sample: the count goes along.
            if (fired) firedCounts.push_back(Json::array({a.id, n - a.shots}));
            playerWeapon_ = w;
            a.shots = n;
            if (camera) dir = camera->entity().transform().forward();
            length = kPlayerShot;
        } else if (const framework::SoldierAttack* g = a.gun.get()) {
            fired = g->shotsFired() > a.shots;
            a.shots = g->shotsFired();
        }
        if (fired) {
            // Flattened and scaled to unit length, so the line covers its full 30 or 20 m on the
            // ground; a near-vertical view has no ground direction and draws none.
            glm::vec3 flat(dir.x, 0, dir.z);
            const float len = std::sqrt(flat.x * flat.x + flat.z * flat.z);
            if (len > 1e-4f) {
                const glm::vec3 to = from + flat / len * length;
                shots.push_back(Json::array(
                    {a.id, metres(centi(from.x)), metres(centi(from.z)), metres(centi(to.x)), metres(centi(to.z))}));
            }
        }
        ++it;
    }
    if (moved.empty() && down.empty() && gone.empty() && shots.empty()) return;
    Json data = {{"moved", std::move(moved)}};
    if (!down.empty()) data["down"] = std::move(down);
    if (!gone.empty()) data["gone"] = std::move(gone);
    if (!shots.empty()) data["shots"] = std::move(shots);
    if (!firedCounts.empty()) data["fired"] = std::move(firedCounts);
    timeline_.note("pos", {}, std::move(data));
}

} // namespace app
