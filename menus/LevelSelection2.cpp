/*
 * Runs the city level menu: on start it frees the cursor, restores normal time and sets up the
 * level buttons from the unlocked level. Choosing a level shows the loading panel, records the
 * choice and loads the city scene after a delay.
 */
#include "menus/LevelSelection2.h"

#include "ads/AdManager.h"
#include "menus/LevelLocks.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "progress/Gamemanager.h"

namespace game {

ENGINE_COMPONENT(LevelSelection2) {
    t.field("LevelButtons", &LevelSelection2::LevelButtons);
    t.field("loading", &LevelSelection2::loading);
    t.field("intersitial", &LevelSelection2::intersitial);
    t.op("PlayLevelCity", &LevelSelection2::PlayLevelCity);
}

void LevelSelection2::onStart() {
    requestAd(world(), &AdManager::HideMRECAd);
    engine::inputOf(world()).setCursorLock(engine::CursorLockMode::None);
    world().clock().setTimeScale(1);
    openedLevel();
    SelectedLevel();
    UnlockedLevels();
}

void LevelSelection2::openedLevel() {
    levellocks::openedLevel(LevelButtons, Gamemanager::instance->CityUnlockedlevel());
}
void LevelSelection2::SelectedLevel() { levellocks::SelectedLevel(LevelButtons); }
void LevelSelection2::UnlockedLevels() {
    levellocks::UnlockedLevels(LevelButtons, Gamemanager::instance->CityUnlockedlevel());
}

// The wait leaves the loading panel and the spawned overlay on screen before the scene is
// replaced.
engine::Sequence LevelSelection2::loadCity() {
    co_await wait(4.0f);
    world().loadScene("Urban City");
}

void LevelSelection2::PlayLevelCity(int level) {
    loading->setActive(true);
    world().spawn(intersitial, glm::vec3(0.0f));
    // Stored before the sequence starts, so the choice is already in place when the city scene
    // loads.
    Gamemanager::instance->CitySelectedlevel(level);
    startSequence(loadCity());
}

} // namespace game
