/*
 * Plays a cutscene when the player enters the trigger, using the camera mover and object lists of
 * UrbanCityController. The entry handler sets the scene up and schedules the fade and the end;
 * cutsceneEnd undoes the set-up. Both read the level index from PlayerProgress, so it must not
 * change in between.
 */
#include "missions/CityCutscene.h"

#include "missions/UrbanCityController.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/CameraMover.h"
#include "progress/PlayerProgress.h"

namespace game {

ENGINE_COMPONENT(CityCutscene) {
    t.field("cutsceneNumber", &CityCutscene::cutsceneNumber);
    t.field("duration", &CityCutscene::duration);
    t.field("SpawnPosition", &CityCutscene::SpawnPosition);
    t.event("Trigger", &CityCutscene::Trigger);
    t.event("END", &CityCutscene::END);
    t.op("fade", &CityCutscene::fade);
    t.op("playerposnull", &CityCutscene::playerposnull);
    t.op("cutsceneEnd", &CityCutscene::cutsceneEnd);
}

namespace {
UrbanCityController& controller() { return *UrbanCityController::instance; }
int level() { return PlayerProgress::instance->CitySelectedlevel(); }
constexpr int kLastLevel = 9; // its cutscene keeps the camera for the scene to go on from END
} // namespace

std::vector<engine::Ref<engine::Entity>>* CityCutscene::listOf(int levelIndex) const {
    if (levelIndex == 1 || levelIndex == 2 || levelIndex == 5 || levelIndex == kLastLevel)
        return &controller().levelList(levelIndex);
    return nullptr;
}

void CityCutscene::onTriggerEnter(engine::Collider& other) {
    if (other.entity().tag() != "Player") return;
    Trigger.invoke();
    // Going inactive keeps the trigger from firing twice; the calls scheduled below still run.
    entity().setActive(false);
    UrbanCityController& c = controller();
    c.hideHud();
    const int l = level();
    auto* list = listOf(l);
    // Without a list nothing is scheduled, so this walk-in leads to no cutsceneEnd.
    if (!list) return;
    const auto n = static_cast<std::size_t>(cutsceneNumber);
    framework::CameraMover& mover = *c.PlayerPosition;
    mover.cinemaCamera = listEntry(*list, n);
    c.Player->transform().setPosition(SpawnPosition->transform().position());
    mover.releaseMainCamera();
    showEntity(listEntry(*list, n), true);
    // Level index 2 places the player only when its cutscene ends.
    if (l != 2) mover.moveRequest = true;
    callLater(&CityCutscene::cutsceneEnd, duration);
    // With duration 6 the fade comes at 5.5 s and the end at 6 s; a duration under 0.5 would make
    // this delay negative.
    callLater(&CityCutscene::fade, duration - kFadeLead);
}

void CityCutscene::cutsceneEnd() {
    UrbanCityController& c = controller();
    const int l = level();
    const auto n = static_cast<std::size_t>(cutsceneNumber);
    // The list names run one ahead of the index: index 1 uses level2, index 5 uses level6.
    if (l == 1) showEntity(listEntry(c.level2, n), false);
    if (l == 2) {
        showEntity(listEntry(c.level3, n), false);
        // The yaw is set before the move is requested, so the request finds it in place.
        c.PlayerPosition->cameraYaw = 90;
        c.PlayerPosition->moveRequest = true;
    }
    if (l == 5) showEntity(listEntry(c.level6, n), false);
    if (l != kLastLevel) {
        c.PlayerPosition->restoreCamera();
        c.showCityHud();
    }
    // Fires last, so on levels that restore the camera and HUD, listeners run after both calls.
    END.invoke();
}

void CityCutscene::fade() { fadeScreen(*controller().Player); }

void CityCutscene::playerposnull() { controller().PlayerPosition->clearMoveTarget(); }

} // namespace game
