/*
 * Leads the player through a timed intro and then through prompts for looking, changing guns and
 * aiming. Delayed calls carry the intro from onStart to fade, which starts the ad sequence. After
 * that onUpdate polls three flags: ad raises swipe and a finished turn clears it, umpbool raises
 * gunchange, and zoom latches at the first aim. LevelCompleteDisplay starts the closing chain that
 * ends in Next.
 */
#include "missions/Tutorial.h"

#include <cmath>

#include "ads/AdManager.h"
#include "platform/engine/World.h"
#include "platform/engine/animation/Animator.h"
#include "platform/framework/CameraMover.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/WeaponInventory.h"
#include "progress/PlayerProgress.h"

namespace game {

engine::InstanceSlot<Tutorial> Tutorial::instance;

ENGINE_COMPONENT(Tutorial) {
    using C = Tutorial;
    t.slot(C::instance);
    t.field("UI", &C::UI);
    t.field("TutorialObj", &C::TutorialObj);
    t.field("fpscomponent", &C::fpscomponent);
    t.field("LevelComplete", &C::LevelComplete);
    t.field("LevelCompletePatti", &C::LevelCompletePatti);
    t.field("Loading", &C::Loading);
    t.field("PlayerPosition", &C::PlayerPosition);
    t.field("Player", &C::Player);
    t.field("PlayerWeapons", &C::PlayerWeapons);
    t.field("WeaponCamera", &C::WeaponCamera);
    t.field("UMP", &C::UMP);
    t.field("swipe", &C::swipe);
    t.field("gunchange", &C::gunchange);
    t.field("zoom", &C::zoom);
    // Steps passed to callLater are looked up among these ops; ad runs as a sequence and needs no
    // entry.
    t.op("StartLevel", &C::StartLevel);
    t.op("Cutscene", &C::Cutscene);
    t.op("fade", &C::fade);
    t.op("umpbool", &C::umpbool);
    t.op("LevelCompleteDisplay", &C::LevelCompleteDisplay);
    t.op("complete", &C::complete);
    t.op("Next", &C::Next);
    t.op("TimePause", &C::TimePause);
    t.op("TimeResume", &C::TimeResume);
}

namespace {
// Entry k of a scene list; a list shorter than the scene promised stops the operation here.
engine::Entity& entry(const std::vector<engine::Ref<engine::Entity>>& list, std::size_t k) { return *list.at(k); }

constexpr float kIntroDelay = 0.5f, kIntro = 44.0f, kHandOver = 44.2f, kLookDelay = 1.0f, kBanner = 4.0f;
} // namespace

void Tutorial::onCreate() { instance.set(this); }

void Tutorial::onStart() {
    requestAd(world(), &AdManager::HideBannerAd);
    requestAd(world(), &AdManager::HideMRECAd);
    world().clock().setTimeScale(1);
    callLater(&Tutorial::StartLevel, kIntroDelay);
}

void Tutorial::StartLevel() {
    for (const auto& part : fpscomponent) part->setActive(false);
    entry(TutorialObj, 0).setActive(true);
    callLater(&Tutorial::Cutscene, kIntro);
    callLater(&Tutorial::fade, kHandOver);
}

void Tutorial::Cutscene() {
    for (const auto& part : fpscomponent) part->setActive(true);
    entry(TutorialObj, 0).setActive(false);
    engine::Entity* gun = PlayerWeapons->currentObject();
    // Without a current weapon the step stops here, with the set-up already back and the intro
    // hidden; a weapon without an Animator merely skips the trigger.
    if (!gun) throw engine::MissingReference("the weapon inventory has no current weapon");
    if (engine::Animator* a = gun->getInChildren<engine::Animator>(true)) a->SetTrigger("IdleForward");
}

void Tutorial::fade() {
    PlayerPosition->moveRequest = true;
    entry(TutorialObj, 1).setActive(false);
    startSequence(ad());
}

// Waits one second of game time, then opens the look step in onUpdate.
engine::Sequence Tutorial::ad() {
    co_await wait(kLookDelay);
    swipe = true;
}

void Tutorial::onUpdate() {
    if (swipe) {
        entry(UI, 1).setActive(true);
        // Read from the rotation, the yaw carries float noise: a player turned to exactly 180
        // may read 180.00002. Rounded to a thousandth of a degree, far finer than any swipe.
        const float yaw = std::round(Player->transform().localYaw() * 1000.0f) / 1000.0f;
        // Each range covers the last 60 degrees before a half turn: 120 fails, 121 and 180 pass. A
        // yaw of 359.9996 rounds to 360 and fails.
        if ((yaw > 120.0f && yaw <= 180.0f) || (yaw > 300.0f && yaw < 360.0f)) {
            swipe = false;
            entry(TutorialObj, 2).setActive(false);
            entry(TutorialObj, 3).setActive(true);
            entry(UI, 0).setActive(true);
        }
    }
    // gunchange is not cleared, so this repeats each frame while the UMP is hidden.
    if (gunchange && !UMP->activeInHierarchy()) entry(TutorialObj, 7).setActive(false);
    // Does not wait for the other steps: aiming early reveals this prompt early.
    if (!zoom && framework::FPSPlayer::instance->zoomed) {
        entry(TutorialObj, 5).setActive(false);
        entry(TutorialObj, 6).setActive(true);
        entry(UI, 2).setActive(true);
        zoom = true;
    }
}

void Tutorial::umpbool() { gunchange = true; }

void Tutorial::LevelCompleteDisplay() {
    LevelCompletePatti->setActive(true);
    callLater(&Tutorial::complete, kBanner);
}

void Tutorial::complete() {
    LevelCompletePatti->setActive(false);
    Next();
}

// Also callable as an op; each call adds one to the stored count. The scale is reset so the menu
// does not start with time held.
void Tutorial::Next() {
    world().clock().setTimeScale(1);
    PlayerProgress& gm = *PlayerProgress::instance;
    gm.tutorial(gm.tutorial() + 1);
    world().loadScene("MainMenu");
}

// A scale of 0 holds pending delayed calls and the wait in ad; they go on with their remaining
// time after TimeResume.
void Tutorial::TimePause() { world().clock().setTimeScale(0); }
void Tutorial::TimeResume() { world().clock().setTimeScale(1); }

} // namespace game
