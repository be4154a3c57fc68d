/*
 * Sets up the selected level of the city scene and, for eight of its ten levels, plays an intro
 * before handing over control. One table decides both whether a level has an intro and how it is
 * timed; levelSetup, cutscene and cutsceneend then run in that order, the last two as delayed
 * calls. Each step reads the selected index again, so the selection must not change while an intro
 * is running. The objects come from one list per level, whose entries have fixed roles.
 */
#include "missions/UrbanCityController.h"

#include "platform/engine/World.h"
#include "platform/framework/CameraMover.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<UrbanCityController> UrbanCityController::instance;

ENGINE_COMPONENT(UrbanCityController) {
    using C = UrbanCityController;
    // Lookup by type name depends on this slot: without it, liveInstance would return nullptr for
    // this controller.
    t.slot(C::instance);
    t.field("levels", &C::levels);
    t.field("LevelComplete", &C::LevelComplete);
    t.field("LevelCompletePatti", &C::LevelCompletePatti);
    t.field("Loading", &C::Loading);
    t.field("LevelFailed", &C::LevelFailed);
    t.field("Instruction", &C::Instruction);
    t.field("TotalCoins", &C::TotalCoins);
    t.field("InstructionPanel", &C::InstructionPanel);
    t.field("PlayerPosition", &C::PlayerPosition);
    t.field("UI", &C::UI);
    t.field("Player", &C::Player);
    t.field("PlayerWeapons", &C::PlayerWeapons);
    t.field("WeaponCamera", &C::WeaponCamera);
    t.field("level1", &C::level1);
    t.field("level2", &C::level2);
    t.field("level3", &C::level3);
    t.field("level4", &C::level4);
    t.field("level5", &C::level5);
    t.field("level6", &C::level6);
    t.field("level7", &C::level7);
    t.field("level8", &C::level8);
    t.field("level9", &C::level9);
    t.field("level10", &C::level10);
    C::reflectGunsAndStreak(t);
    C::reflectFlow(t);
    t.op("cutscene", &C::cutscene);
    t.op("cutsceneend", &C::cutsceneend);
}

[[maybe_unused]] static const bool levelsChecked = checkCampaignLevels<UrbanCityController>();

// The intros: the level index, the camera yaw during the intro and the delays, from its start,
// of the screen fade and of its end.
const UrbanCityController::Intro* UrbanCityController::introOf(int levelIndex) {
    // Indices 1 and 9 have no row, and levelSetup places the player directly for them. In every
    // row the fade comes half a second before the end, for example 22.5 and 23 for index 0. Static
    // storage keeps the returned pointer valid after the call.
    static constexpr Intro kIntros[] = {
        {0, 0, 22.5f, 23},   {2, -90, 6.5f, 7},   {3, -90, 16.5f, 17}, {4, -90, 21, 21.5f},
        {5, -90, 41, 41.5f}, {6, -90, 29.5f, 30}, {7, -90, 16, 16.5f}, {8, -90, 11.5f, 12},
    };
    for (const Intro& i : kIntros)
        if (i.level == levelIndex) return &i;
    return nullptr;
}

void UrbanCityController::onStart() {
    HideMrec();
    HideBanner();
    world().clock().setTimeScale(1);
    Instruction->setText(currentLevel().StartingInstruction);
    // Only this level overrides firstWeapon; the others keep the value the inventory already holds
    // here.
    if (selectedLevel() == kLevelWithLastGun) PlayerWeapons->firstWeapon = 4;
    GunUnLock();
    later(&UrbanCityController::StartLevel, kStartDelay);
}

std::vector<engine::Ref<engine::Entity>>& UrbanCityController::levelList(int levelIndex) {
    using List = std::vector<engine::Ref<engine::Entity>> UrbanCityController::*;
    // The position in this table is the level index, so index 0 gives level1 and index 9 gives
    // level10. The index is used directly and must lie between 0 and 9; both callers pass one for
    // which introOf found a row.
    static constexpr List kLists[] = {&UrbanCityController::level1, &UrbanCityController::level2,
                                      &UrbanCityController::level3, &UrbanCityController::level4,
                                      &UrbanCityController::level5, &UrbanCityController::level6,
                                      &UrbanCityController::level7, &UrbanCityController::level8,
                                      &UrbanCityController::level9, &UrbanCityController::level10};
    return this->*kLists[static_cast<std::size_t>(levelIndex)];
}

void UrbanCityController::hideHud() {
    for (std::size_t k = 0; k < kHudGroups; ++k) showEntity(listEntry(UI, k), false);
}

void UrbanCityController::levelSetup() {
    const int level = selectedLevel();
    if (introOf(level)) {
        // For a level with an intro, entry 0 of its list is the cutscene camera. Camera and target
        // are set and the HUD hidden before the intro is scheduled.
        PlayerPosition->cinemaCamera = listEntry(levelList(level), 0);
        PlayerPosition->moveTarget = currentLevel().spawnpoints;
        hideHud();
        later(&UrbanCityController::cutscene, 0.0f);
    }
    if (level == 1) placePlayer(-90);
    if (level == 9) {
        placePlayer(-90);
        // Here entry 0 is an object shown for play and not an intro camera, since index 9 has no
        // intro.
        showEntity(listEntry(level10, 0), true);
    }
}

void UrbanCityController::cutscene() {
    const Intro* intro = introOf(selectedLevel());
    // The step is also registered as an operation, so it may be called for a level without an
    // intro; it then changes nothing.
    if (!intro) return;
    PlayerPosition->releaseMainCamera();
    showEntity(listEntry(levelList(intro->level), 0), true);
    PlayerPosition->cameraYaw = intro->yaw;
    Player->transform().setPosition(currentLevel().spawnpoints->transform().position());
    // Both delays count from this moment. For index 2, fade runs after 6.5 s and cutsceneend after
    // 7 s, although the end is queued first.
    later(&UrbanCityController::cutsceneend, intro->endAfter);
    later(&UrbanCityController::fade, intro->fadeAfter);
}

void UrbanCityController::cutsceneend() {
    const int level = selectedLevel();
    // Objects swapped before the player gets the camera back.
    if (level == 0) showEntity(listEntry(level1, 1), false);
    if (level == 2) showEntity(listEntry(level3, 0), false);
    if (level == 3) showEntity(listEntry(level4, 0), false);
    if (level == 5) showEntity(listEntry(level6, 1), false);
    if (level == 6) showEntity(listEntry(level7, 1), false);
    // Traced for index 7: entry 1 replaces the intro camera in entry 0 here, and entry 2 appears
    // only after the camera and HUD are back.
    if (level == 7) {
        showEntity(listEntry(level8, 1), true);
        showEntity(listEntry(level8, 0), false);
    }
    if (level == 8) {
        showEntity(listEntry(level9, 1), true);
        showEntity(listEntry(level9, 0), false);
    }

    // The move goes to the spawn point that levelSetup stored as moveTarget, so this step relies
    // on levelSetup having run for the same level.
    PlayerPosition->moveRequest = true;
    PlayerPosition->restoreCamera();
    showCityHud();

    // ... and those shown or hidden once play resumes.
    if (level == 0) showEntity(listEntry(level1, 2), true);
    if (level == 2) showEntity(listEntry(level3, 2), true);
    if (level == 3) showEntity(listEntry(level4, 1), true);
    // Index 4 hides its whole list, the intro camera in entry 0 included, which is why this waits
    // until the player's camera has been restored.
    if (level == 4)
        for (const auto& e : level5) showEntity(e, false);
    if (level == 5) showEntity(listEntry(level6, 3), true);
    if (level == 6) showEntity(listEntry(level7, 3), true);
    if (level == 7) showEntity(listEntry(level8, 2), true);
}

} // namespace game
