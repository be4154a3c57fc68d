/*
 * Plays the tutorial by setting input axes and keys from act(), a small state machine. The look
 * prompt starts it and keeps the view swiping round; when the prompt goes, the gates are gathered
 * once and walked through in order, and past the last one the heading noted at the start is the
 * course. The completion banner or a scene load ends it and lets go of the controls. It expects
 * one act() a frame, since turns are scaled by the frame's time and a tap is lifted on the next
 * call.
 */
#include "app/play/TutorialRoad.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "app/play/AutopilotSight.h"
#include "app/screen/PlayScreen.h"
#include "missions/TutorialTrigger.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/MouseLook.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

constexpr float kSwipeRate = 90;     // degrees per second while looking round
constexpr float kTurnRate = 180;     // degrees per second at most when turning back
constexpr float kOnCourse = 8;       // degrees off the way ahead at which it walks
constexpr float kOnPath = 30;        // degrees off the path's next corner at which it walks
constexpr float kThroughGate = 1.5f; // m from a gate's middle at which it counts as passed
constexpr double kSwitchEvery = 1.0; // s between taps of the gun button while its prompt stays
const char* const kSwitchKey = "q";
const char* const kAimButton = "mouse 1";

// 0 along +z, 90 along +x, -90 along -x; the length of d does not matter.
float heading(const glm::vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
// Needs a unit vector; the clamp keeps a y just above 1 from turning asin into NaN.
float elevation(const glm::vec3& d) { return glm::degrees(std::asin(std::clamp(d.y, -1.0f, 1.0f))); }
// The shortest way round, from -180 to 180: from heading -170 to 170 is 340, which becomes -20.
float wrap(float deg) { return std::remainder(deg, 360.0f); }

} // namespace

TutorialRoad::TutorialRoad(engine::World& world, const PlayScreen& screen, AutopilotSight& sight, Notify notify)
    : world_(world), screen_(screen), sight_(sight), notify_(std::move(notify)), input_(engine::inputOf(world)),
      path_(world) {}

// Sorts by straight distance from where the player stands now, so it has to run before the walk
// starts. Without a view the list stays empty and act() keeps to the starting heading.
void TutorialRoad::findGates() {
    gates_.clear();
    gate_ = 0;
    path_.forget();
    View v;
    if (!sight_.view(v)) return;
    for (game::TutorialTrigger* g : world_.findComponents<game::TutorialTrigger>())
        gates_.push_back(g->transform().position());
    std::sort(gates_.begin(), gates_.end(),
              [&](const glm::vec3& a, const glm::vec3& b) { return glm::length(a - v.eye) < glm::length(b - v.eye); });
}

void TutorialRoad::releaseControls() {
    input_.setAxis("Horizontal", 0);
    input_.setAxis("Vertical", 0);
    input_.setAxis("Mouse X", 0);
    input_.setAxis("Mouse Y", 0);
    if (aiming_) input_.setKey(kAimButton, false);
    if (switchDown_) input_.setKey(kSwitchKey, false);
    aiming_ = switchDown_ = false;
}

void TutorialRoad::begin() {
    phase_ = Phase::Look;
    scene_ = world_.sceneLoads();
    startHeading_.reset();
    toldGun_ = toldAim_ = false;
    nextSwitch_ = 0;
    sensitivity_ = 1;
    // Stays 1 without a player or a positive sensitivity, because turns are divided by it.
    if (framework::FPSPlayer* p = framework::FPSPlayer::instance.get())
        if (auto* look = p->entity().get<framework::MouseLook>(); look && look->sensitivity > 0)
            sensitivity_ = look->sensitivity;
}

// Asks for at most one frame's share of the turn: at 60 frames a second step is 3 degrees, however
// large the error. err is the error before this turn; without a view it is 180, beyond both
// walking limits, so act() stands still.
void TutorialRoad::turnTo(float target, float dt, float& err) {
    View v;
    if (!sight_.view(v)) {
        err = 180;
        return;
    }
    err = wrap(target - heading(v.forward));
    const float step = kTurnRate * dt;
    input_.setAxis("Mouse X", std::clamp(err, -step, step) / sensitivity_);
    input_.setAxis("Mouse Y", std::clamp(-elevation(v.forward), -step, step) / sensitivity_);
}

bool TutorialRoad::act() {
    // Checked first, so a load in mid-tutorial leaves no key held; the same call can start afresh
    // if the new scene shows the prompt.
    if (phase_ != Phase::None && world_.sceneLoads() != scene_) {
        releaseControls();
        phase_ = Phase::None;
    }
    if (phase_ == Phase::None) {
        if (!screen_.visible(lookPrompt_)) return false;
        begin();
        notify_("tutorial", "swiped to look around", Json{{"step", "look"}});
    }
    const float dt = world_.clock().deltaTime();
    const double now = world_.clock().time();

    if (phase_ == Phase::Look) {
        if (!startHeading_) {
            View v;
            if (sight_.view(v)) startHeading_ = heading(v.forward);
        }
        if (screen_.visible(lookPrompt_)) {
            input_.setAxis("Mouse X", kSwipeRate * dt / sensitivity_);
            return true;
        }
        // The frame in which the prompt is gone runs on into the course below, where turnTo()
        // takes over the mouse axes from the swipe.
        phase_ = Phase::Course;
        findGates();
        notify_("tutorial", "turned back to the gate and walked on", Json{{"step", "walk"}});
    }
    if (phase_ == Phase::Done) {
        releaseControls();
        return true;
    }
    if (screen_.visible("LevelCompletePatti")) {
        phase_ = Phase::Done;
        played_ = true;
        releaseControls();
        return true;
    }

    // Through the next gate along its path; past the last, on the way it faced.
    View v;
    std::optional<glm::vec3> dir;
    if (sight_.view(v)) {
        auto flat = [&](const glm::vec3& p) { return glm::length(glm::vec2(p.x - v.eye.x, p.z - v.eye.z)); };
        while (gate_ < gates_.size() && flat(gates_[gate_]) < kThroughGate) ++gate_;
        if (gate_ < gates_.size()) dir = path_.toward(v.eye, gates_[gate_], 0.5f);
    }
    float err = 0;
    turnTo(dir ? heading(*dir) : startHeading_.value_or(0.0f), dt, err);
    // At 20 degrees off it still walks towards a gate, but not on the starting heading, which has
    // the tighter limit of 8.
    input_.setAxis("Vertical", std::abs(err) <= (dir ? kOnPath : kOnCourse) ? 1.0f : 0.0f);

    // The gun button is a tap: down for one frame.
    if (switchDown_) {
        input_.setKey(kSwitchKey, false);
        switchDown_ = false;
    } else if (screen_.visible("GunPrompt") && now >= nextSwitch_) {
        if (!toldGun_) notify_("tutorial", "changed gun", Json{{"step", "gun"}});
        toldGun_ = true;
        input_.setKey(kSwitchKey, true);
        switchDown_ = true;
        nextSwitch_ = now + kSwitchEvery;
    }
    const bool aim = screen_.visible("ZoomPrompt");
    if (aim && !toldAim_) {
        notify_("tutorial", "aimed through the sights", Json{{"step", "aim"}});
        toldAim_ = true;
    }
    if (aim != aiming_) input_.setKey(kAimButton, aim);
    aiming_ = aim;
    return true;
}

} // namespace app
