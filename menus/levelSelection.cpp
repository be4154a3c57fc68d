/*
 * Runs a level menu: the start frees the cursor, sets the time scale to 1 and lays out the level
 * buttons, and a press leads to a scene load after a wait. The unlock count and the selection both
 * come from Gamemanager. A level press stores its level before the wait begins, while the arena
 * entry stores none.
 */
#include "menus/levelSelection.h"

#include "ads/AdManager.h"
#include "ads/AnalyticsEvents.h"
#include "menus/LevelLocks.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "progress/Gamemanager.h"

namespace game {

ENGINE_COMPONENT(levelSelection) {
    t.field("LevelButtons", &levelSelection::LevelButtons);
    t.field("loading", &levelSelection::loading);
    t.field("intersitial", &levelSelection::intersitial);
    t.op("PlayLevelSubway", &levelSelection::PlayLevelSubway);
    t.op("multiplayer", &levelSelection::multiplayer);
    t.op("levelback", &levelSelection::levelback);
}

void levelSelection::onStart() {
    log().infof("Selectedlevel: {}", Gamemanager::instance->Selectedlevel());
    log().infof("UnlockedLevel: {}", Gamemanager::instance->UnlockedLevel());
    engine::inputOf(world()).setCursorLock(engine::CursorLockMode::None);
    world().clock().setTimeScale(1);
    openedLevel();
    SelectedLevel();
    UnlockedLevels();
}

void levelSelection::openedLevel() { levellocks::openedLevel(LevelButtons, Gamemanager::instance->UnlockedLevel()); }
void levelSelection::SelectedLevel() { levellocks::SelectedLevel(LevelButtons); }
void levelSelection::UnlockedLevels() {
    levellocks::UnlockedLevels(LevelButtons, Gamemanager::instance->UnlockedLevel());
}

// The sequence holds only the pointer across the wait, so the text must outlive it; both callers
// pass string literals.
engine::Sequence levelSelection::loadAfterWait(const char* scene) {
    co_await wait(4.0f);
    world().loadScene(scene);
}

void levelSelection::PlayLevelSubway(int level) {
    loading->setActive(true);
    // Comes before the new level is stored, so the event carries the earlier selection: with 3
    // stored and 5 pressed it gets 3.
    logSubwayStart(world(), Gamemanager::instance->Selectedlevel());
    world().spawn(intersitial, glm::vec3(0.0f));
    requestAd(world(), &AdManager::ShowMRECAd);
    Gamemanager::instance->Selectedlevel(level);
    startSequence(loadAfterWait("Subway"));
}

void levelSelection::multiplayer() {
    loading->setActive(true);
    // The engine's text form of this component: its entity and its type.
    logMultiplayer(world(), entity().name() + " (" + typeInfo().name + ")");
    world().spawn(intersitial, glm::vec3(0.0f));
    startSequence(loadAfterWait("ENV"));
}

void levelSelection::levelback() { world().loadSceneInBackground("MainMenu"); }

} // namespace game
