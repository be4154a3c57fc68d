/*
 * Lays out the city buttons at start and turns a press into a stored level and a delayed load. It
 * reads and writes the City values of PlayerProgress, not those the Subway menu uses.
 */
#include "menus/levels/CityLevelSelection.h"

#include "ads/AdManager.h"
#include "menus/levels/LevelLocks.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "progress/PlayerProgress.h"

namespace game {

ENGINE_COMPONENT_AS(CityLevelSelection, "LevelSelection2") {
    t.field("LevelButtons", &CityLevelSelection::LevelButtons);
    t.field("loading", &CityLevelSelection::loading);
    t.field("intersitial", &CityLevelSelection::intersitial);
    t.op("PlayLevelCity", &CityLevelSelection::PlayLevelCity);
}

void CityLevelSelection::onStart() {
    requestAd(world(), &AdManager::HideMRECAd);
    engine::inputOf(world()).setCursorLock(engine::CursorLockMode::None);
    world().clock().setTimeScale(1);
    // openedLevel reads the interactable state that the next two calls overwrite, so it goes
    // first. With a count of 3 and five buttons, SelectedLevel disables 1 to 4 and UnlockedLevels
    // enables 1 and 2 again.
    openedLevel();
    SelectedLevel();
    UnlockedLevels();
}

void CityLevelSelection::openedLevel() {
    levellocks::openedLevel(LevelButtons, PlayerProgress::instance->CityUnlockedlevel());
}
void CityLevelSelection::SelectedLevel() { levellocks::SelectedLevel(LevelButtons); }
void CityLevelSelection::UnlockedLevels() {
    levellocks::UnlockedLevels(LevelButtons, PlayerProgress::instance->CityUnlockedlevel());
}

engine::Sequence CityLevelSelection::loadCity() {
    co_await wait(4.0f);
    world().loadScene("Urban City");
}

void CityLevelSelection::PlayLevelCity(int level) {
    loading->setActive(true);
    world().spawn(intersitial, glm::vec3(0.0f));
    PlayerProgress::instance->CitySelectedlevel(level);
    startSequence(loadCity());
}

} // namespace game
