/*
 * Walks the player around the markers below "WalkLoop" and reports what the robots, snipers,
 * portals and indicators do meanwhile. act() sets the movement axes towards the current marker,
 * while observe() compares the scene with what its previous call stored and notifies on the
 * differences. Both begin with look(), which gathers the scene's objects again after a load.
 * Indicator activations are grouped into runs that outlive a scene change, so finish() has to be
 * called at the end to report those still open.
 */
#include "app/play/RangeRun.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "combat/Player.h"
#include "combat/PortalControl.h"
#include "combat/Robot.h"
#include "combat/RobotSniper.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/sdk/Sdks.h"

namespace app {

namespace {

constexpr float kArrived = 0.5f;   // units from a marker
constexpr double kNoHeadway = 3.0; // seconds without getting closer
constexpr double kRunGap = 0.5;    // seconds that end a run of indicators

const char* modeName(int mode) {
    switch (mode) {
    case game::TRAVEL_NODE: return "TRAVEL_NODE";
    case game::TRAVEL_NODE_SHOOT: return "TRAVEL_NODE_SHOOT";
    case game::PAUSE: return "PAUSE";
    case game::ATTACK: return "ATTACK";
    default: return "?";
    }
}

glm::vec3 flat(glm::vec3 v) {
    v.y = 0;
    return v;
}

} // namespace

RangeRun::RangeRun(engine::World& world, Notify notify) : world_(world), notify_(std::move(notify)) {}

bool RangeRun::present() const { return world_.findComponent<game::Player>() != nullptr; }

// What the scene holds, looked up once per scene load.
void RangeRun::look() {
    if (sceneLoads_ == world_.sceneLoads()) return;
    sceneLoads_ = world_.sceneLoads();
    player_ = world_.findComponent<game::Player>();
    loop_.clear();
    if (engine::Entity* loop = world_.find("WalkLoop"))
        for (const auto& c : loop->children()) loop_.emplace_back(c.get());
    next_ = 0;
    progressCheck_ = world_.clock().time();
    bestDistance_ = INFINITY;
    robots_.clear();
    // The present state is stored as the baseline, so what a robot is already doing when first
    // found is not reported as a change.
    for (auto* r : world_.findComponents<game::Robot>(true))
        robots_.push_back({r, r->modeNumber(), r->_attack, r->_shootMode});
    snipers_.clear();
    for (auto* s : world_.findComponents<game::RobotSniper>(true)) snipers_.emplace_back(s, false);
    portals_.clear();
    for (auto* p : world_.findComponents<game::PortalControl>(true)) portals_.emplace_back(p, 0);
}

void RangeRun::act() {
    look();
    engine::Input& input = engine::inputOf(world_);
    game::Player* player = player_.get();
    // With nobody to steer or nowhere to go, the axes are set to zero so that an earlier push
    // doesn't last. An empty loop must also stop here because the marker index is taken modulo its
    // size.
    if (!player || loop_.empty()) {
        input.setAxis("Horizontal", 0);
        input.setAxis("Vertical", 0);
        return;
    }
    const engine::Transform& me = player->transform();
    engine::Entity* marker = loop_[next_].get();
    const double now = world_.clock().time();
    // Height is ignored, so a marker above or below the player still counts as reached. A marker
    // that is gone gets 0 and is skipped without a notice.
    const float distance = marker ? glm::length(flat(marker->transform().position() - me.position())) : 0;
    // Headway means beating the best distance by more than 0.05: with a best of 4.00, reaching
    // 3.97 doesn't restart the three seconds, 3.90 does. A fresh marker has an infinite best, so
    // it can't count as stuck on its first check.
    const bool stuck = distance >= bestDistance_ - 0.05f && now - progressCheck_ >= kNoHeadway;
    if (!marker || distance < kArrived || stuck) {
        if (marker)
            notify_("walk",
                    fmt::format("{} \"{}\"", stuck ? "the walker gave up on" : "the walker reached", marker->name()),
                    {{"marker", marker->name()}, {"stuck", stuck}});
        next_ = (next_ + 1) % loop_.size();
        // A lap is a wrap of the index, so markers given up count towards it like those reached.
        if (next_ == 0) ++laps_;
        bestDistance_ = INFINITY;
        progressCheck_ = now;
        // The axes keep their last values for this call; the next one steers to the new marker.
        return;
    }
    if (distance < bestDistance_ - 0.05f) {
        bestDistance_ = distance;
        progressCheck_ = now;
    }
    // The distance is at least kArrived here, so this never divides by zero.
    const glm::vec3 dir = flat(marker->transform().position() - me.position()) / distance;
    // Projects the world direction onto the player's own axes, so the walker moves sideways or
    // backwards without having to turn. For a level player, a marker straight to the right gives
    // Horizontal 1 and Vertical 0.
    input.setAxis("Horizontal", glm::dot(dir, flat(me.right())));
    input.setAxis("Vertical", glm::dot(dir, flat(me.forward())));
}

// Only the pending count is cleared; `seen` stays, so activations already reported don't enter the
// next run.
void RangeRun::flush(const std::string& key, Run& run) {
    if (run.pending == 0) return;
    notify_("indicator",
            run.pending == 1
                ? fmt::format("indicator \"{}\" at {:.3f} s", key, run.first)
                : fmt::format("indicator \"{}\" x{} from {:.3f} to {:.3f} s", key, run.pending, run.first, run.last),
            {{"key", key}, {"count", run.pending}, {"from", run.first}, {"to", run.last}});
    run.pending = 0;
}

void RangeRun::observe() {
    look();
    for (auto& seen : robots_) {
        game::Robot* r = seen.robot.get();
        if (!r) continue;
        const std::string& name = r->entity().name();
        if (r->modeNumber() != seen.mode)
            notify_("robot", fmt::format("{}: {} -> {}", name, modeName(seen.mode), modeName(r->modeNumber())),
                    {{"robot", name}, {"from", modeName(seen.mode)}, {"to", modeName(r->modeNumber())}});
        if (r->_attack && !seen.attack)
            notify_("robot", fmt::format("{} turns blue: ram armed", name), {{"robot", name}, {"alert", true}});
        if (r->_shootMode && !seen.shooting)
            notify_("robot", fmt::format("{} fires a burst", name), {{"robot", name}, {"burst", true}});
        // Stored after the comparisons, which makes the ram and burst notices fire once as the
        // flag goes up and again only after it was seen down.
        seen = {seen.robot, r->modeNumber(), r->_attack, r->_shootMode};
    }
    for (auto& [ref, flashed] : snipers_) {
        game::RobotSniper* s = ref.get();
        if (!s) continue;
        const bool flash = s->_flash && s->_flash->activeSelf();
        if (flash && !flashed)
            notify_("sniper", fmt::format("{} fires", s->entity().name()), {{"sniper", s->entity().name()}});
        flashed = flash;
    }
    for (auto& [ref, used] : portals_) {
        game::PortalControl* p = ref.get();
        if (!p) continue;
        // Orbs in flight are those not free in the pool: 10 items with 7 free make 3, and if 2
        // were out before, the portal has fired. Returned orbs lower the stored number silently.
        const std::size_t now = p->orbPool.items.size() - p->orbPool.freeCount();
        if (now > used)
            notify_("portal", fmt::format("{} fires an orb", p->entity().name()), {{"portal", p->entity().name()}});
        used = now;
    }
    const double now = world_.clock().time();
    for (const auto& [key, count] : sdk::of(world_).indicators().activationCounts()) {
        Run& run = runs_[key];
        if (count > run.seen) {
            if (run.pending == 0) run.first = now;
            // The counts are running totals, so only the increase is added: going from 4 to 7 adds
            // 3.
            run.pending += count - run.seen;
            run.last = now;
            run.seen = count;
        } else if (run.pending > 0 && now - run.last >= kRunGap) {
            flush(key, run);
        }
    }
}

void RangeRun::finish() {
    for (auto& [key, run] : runs_) flush(key, run);
}

} // namespace app
