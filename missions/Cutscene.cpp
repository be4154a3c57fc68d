/*
 * Plays the walk-in cutscenes of the Subway levels through the camera mover and lists of
 * SubwayController. Entering the trigger picks a start by level index, each start schedules its
 * own end, and CutsceneOff is where they all finish. The level index is read again there, so it
 * must stay the same while a cutscene runs.
 */
#include "missions/Cutscene.h"

#include "missions/SubwayController.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/CameraMover.h"
#include "progress/PlayerProgress.h"

namespace game {

ENGINE_COMPONENT(Cutscene) {
    t.field("cutsceneNumber", &Cutscene::cutsceneNumber);
    t.field("duration", &Cutscene::duration);
    t.field("SpawnPosition", &Cutscene::SpawnPosition);
    t.event("Trigger", &Cutscene::Trigger);
    t.event("END", &Cutscene::END);
    t.op("fade", &Cutscene::fade);
    t.op("playerposnull", &Cutscene::playerposnull);
    t.op("timestop", &Cutscene::timestop);
    t.op("CutsceneOff", &Cutscene::CutsceneOff);
    t.op("delay", &Cutscene::delay);
    t.op("cutscenelvl4", &Cutscene::cutscenelvl4);
    t.op("cutscenelvl6", &Cutscene::cutscenelvl6);
}

namespace {
SubwayController& controller() { return *SubwayController::instance; }
int level() { return PlayerProgress::instance->Selectedlevel(); }
} // namespace

// List names run one ahead of the index: index 1 gives level2cutscenes, index 8 gives
// level9cutscenes. Index 0 and anything above 8 have no list.
std::vector<engine::Ref<engine::Entity>>* Cutscene::listOf(int levelIndex) const {
    SubwayController& c = controller();
    switch (levelIndex) {
    case 1: return &c.level2cutscenes;
    case 2: return &c.level3cutscenes;
    case 3: return &c.level4cutscenes;
    case 4: return &c.level5cutscenes;
    case 5: return &c.level6cutscenes;
    case 6: return &c.level7cutscenes;
    case 7: return &c.level8cutscenes;
    case 8: return &c.level9cutscenes;
    default: return nullptr;
    }
}

void Cutscene::onTriggerEnter(engine::Collider& other) {
    if (other.entity().tag() != "Player") return;
    Trigger.invoke();
    entity().setActive(false);
    const int l = level();
    // Index 1 has its own branch because it also moves the player to SpawnPosition and schedules
    // the clock stop.
    if (l == 1) {
        framework::CameraMover& mover = *controller().PlayerPosition;
        mover.cinemaCamera = listEntry(*listOf(1), static_cast<std::size_t>(cutsceneNumber));
        controller().Player->transform().setPosition(SpawnPosition->transform().position());
        mover.releaseMainCamera();
        showCutscene(*listOf(1), static_cast<std::size_t>(cutsceneNumber));
        mover.moveRequest = true;
        callLater(&Cutscene::timestop, kClockStop);
        endsAfter(duration);
    }
    // Index 3 is left out on purpose of this test: its start is cutscenelvl4, reached through
    // delay. The levels listed here do not use SpawnPosition.
    if (l == 2 || l == 4 || l == 6 || l == 7 || l == 8) startCutscene(*listOf(l));
    // First of two stages. It uses entry 0 whatever cutsceneNumber says, and hands SpawnPosition
    // to the mover as a target instead of setting the player's position.
    if (l == 5) {
        framework::CameraMover& mover = *controller().PlayerPosition;
        mover.cinemaCamera = listEntry(controller().level6cutscenes, 0);
        mover.releaseMainCamera();
        showCutscene(controller().level6cutscenes, 0);
        mover.moveRequest = true;
        mover.moveTarget = SpawnPosition;
        callLater(&Cutscene::cutscenelvl6, duration);
    }
}

void Cutscene::showCutscene(std::vector<engine::Ref<engine::Entity>>& list, std::size_t n) {
    showEntity(listEntry(list, n), true);
}

// With 8 seconds the fade comes at 7.5 s and CutsceneOff at 8 s; seconds should be at least
// kFadeLead, or the fade's delay turns negative.
void Cutscene::endsAfter(float seconds) {
    callLater(&Cutscene::CutsceneOff, seconds);
    callLater(&Cutscene::fade, seconds - kFadeLead);
}

void Cutscene::startCutscene(std::vector<engine::Ref<engine::Entity>>& list) {
    const auto n = static_cast<std::size_t>(cutsceneNumber);
    framework::CameraMover& mover = *controller().PlayerPosition;
    mover.cinemaCamera = listEntry(list, n);
    mover.releaseMainCamera();
    showCutscene(list, n);
    mover.moveRequest = true;
    endsAfter(duration);
}

// The half second comes on top of duration: with duration 8, CutsceneOff runs 8.5 s after this
// call.
void Cutscene::delay() { callLater(&Cutscene::cutscenelvl4, 0.5f); }

void Cutscene::cutscenelvl4() {
    SubwayController& c = controller();
    const auto n = static_cast<std::size_t>(cutsceneNumber);
    c.PlayerPosition->cinemaCamera = listEntry(c.level4cutscenes, n);
    c.Player->transform().setPosition(SpawnPosition->transform().position());
    c.PlayerPosition->releaseMainCamera();
    showCutscene(c.level4cutscenes, n);
    c.PlayerPosition->moveRequest = true;
    endsAfter(duration);
}

// Second stage: entry 1 takes over from entry 0. The main camera was already released in the first
// stage, so it is not released again. Times count from here: with duration 6 the swap is at 6 s,
// the fade at 17 s and the end at 20 s after the walk-in.
void Cutscene::cutscenelvl6() {
    SubwayController& c = controller();
    showEntity(listEntry(c.level6cutscenes, 0), false);
    c.PlayerPosition->cinemaCamera = listEntry(c.level6cutscenes, 1);
    showEntity(listEntry(c.level6cutscenes, 1), true);
    callLater(&Cutscene::CutsceneOff, 14.0f);
    callLater(&Cutscene::fade, 11.0f);
}

void Cutscene::timestop() { world().clock().setTimeScale(0); }

void Cutscene::CutsceneOff() {
    SubwayController& c = controller();
    const int l = level();
    const auto n = static_cast<std::size_t>(cutsceneNumber);
    if (l == 1) {
        showEntity(listEntry(c.level2cutscenes, n), false);
        showEntity(c.statictrain, true);
    }
    // Index 5 ends on entry 1, which need not be entry cutsceneNumber, so it cannot share the
    // general branch below. That branch skips index 1, whose object was hidden above.
    if (l == 5) {
        showEntity(listEntry(c.level6cutscenes, 1), false);
        c.PlayerPosition->cameraYaw = 360;
        c.PlayerPosition->moveRequest = true;
    } else if (auto* list = listOf(l); list && l != 1) {
        showEntity(listEntry(*list, n), false);
    }
    c.PlayerPosition->restoreCamera();
    // This class only shows these three HUD groups; it does not hide them when a cutscene starts.
    for (std::size_t k = 0; k < 3; ++k) showEntity(listEntry(c.UI, k), true);
    // Comes after the camera and HUD calls, so listeners run once those have been made.
    END.invoke();
}

void Cutscene::fade() { fadeScreen(*controller().Player); }

// Drops the mover's target, such as the SpawnPosition that index 5 sets, when the scene calls this
// operation.
void Cutscene::playerposnull() { controller().PlayerPosition->clearMoveTarget(); }

} // namespace game
