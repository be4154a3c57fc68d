/*
 * Lays out the Subway buttons from PlayerProgress at start, then waits for one of three presses. A
 * level or arena press shows the loading panel, reports its event, spawns the overlay and starts
 * the shared delayed load; the way back loads at once in the background.
 */
#include "menus/levels/SubwayLevelSelection.h"

#include "ads/AdManager.h"
#include "ads/AnalyticsEvents.h"
#include "menus/levels/LevelLocks.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "progress/PlayerProgress.h"

namespace game {

ENGINE_COMPONENT_AS(SubwayLevelSelection, "levelSelection") {
    t.field("LevelButtons", &SubwayLevelSelection::LevelButtons);
    t.field("loading", &SubwayLevelSelection::loading);
    t.field("intersitial", &SubwayLevelSelection::intersitial);
    t.op("PlayLevelSubway", &SubwayLevelSelection::PlayLevelSubway);
    t.op("multiplayer", &SubwayLevelSelection::multiplayer);
    t.op("levelback", &SubwayLevelSelection::levelback);
}

void SubwayLevelSelection::onStart() {
    log().infof("Selectedlevel: {}", PlayerProgress::instance->Selectedlevel());
    log().infof("UnlockedLevel: {}", PlayerProgress::instance->UnlockedLevel());
    engine::inputOf(world()).setCursorLock(engine::CursorLockMode::None);
    world().clock().setTimeScale(1);
    // The order matters: openedLevel must see the interactable flags before SelectedLevel clears
    // them, and UnlockedLevels must come last or the open levels would stay disabled.
    openedLevel();
    SelectedLevel();
    UnlockedLevels();
}

void SubwayLevelSelection::openedLevel() {
    levellocks::openedLevel(LevelButtons, PlayerProgress::instance->UnlockedLevel());
}
void SubwayLevelSelection::SelectedLevel() { levellocks::SelectedLevel(LevelButtons); }
void SubwayLevelSelection::UnlockedLevels() {
    levellocks::UnlockedLevels(LevelButtons, PlayerProgress::instance->UnlockedLevel());
}

// Only the pointer is kept during the wait, so callers must pass text that outlives it, as the
// string literals here do.
engine::Sequence SubwayLevelSelection::loadAfterWait(const char* scene) {
    co_await wait(4.0f);
    world().loadScene(scene);
}

void SubwayLevelSelection::PlayLevelSubway(int level) {
    loading->setActive(true);
    // Must stay ahead of the store below to report the earlier selection: with level 2 stored and
    // 4 pressed, the event gets 2.
    logSubwayStart(world(), PlayerProgress::instance->Selectedlevel());
    world().spawn(intersitial, glm::vec3(0.0f));
    requestAd(world(), &AdManager::ShowMRECAd);
    PlayerProgress::instance->Selectedlevel(level);
    startSequence(loadAfterWait("Subway"));
}

void SubwayLevelSelection::multiplayer() {
    loading->setActive(true);
    // The engine's text form of this component: its entity and its type.
    logMultiplayer(world(), entity().name() + " (" + typeInfo().name + ")");
    world().spawn(intersitial, glm::vec3(0.0f));
    startSequence(loadAfterWait("ENV"));
}

void SubwayLevelSelection::levelback() { world().loadSceneInBackground("MainMenu"); }

} // namespace game
