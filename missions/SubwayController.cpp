/*
 * Prepares the subway scene for the stored level index and plays the intros of indices 8 and 9.
 * onStart hands over to the shared mission flow, which comes back through levelSetup. Indices 0 to
 * 7 place the player at once with a yaw; 8 and 9 set a cinema camera and a move target, then queue
 * an opening step. That step queues its own end step and a fade half a second before it.
 */
#include "missions/SubwayController.h"

#include "platform/engine/World.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/framework/CameraMover.h"
#include "platform/framework/PlayerInput.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<SubwayController> SubwayController::instance;

ENGINE_COMPONENT_AS(SubwayController, "SUBWAYController") {
    using C = SubwayController;
    t.slot(C::instance);
    t.field("levels", &C::levels);
    t.field("TotalCoins", &C::TotalCoins);
    t.field("LevelComplete", &C::LevelComplete);
    t.field("LevelCompletePatti", &C::LevelCompletePatti);
    t.field("Loading", &C::Loading);
    t.field("LevelFailed", &C::LevelFailed);
    t.field("Instruction", &C::Instruction);
    t.field("InstructionPanel", &C::InstructionPanel);
    t.field("PlayerPosition", &C::PlayerPosition);
    t.field("UI", &C::UI);
    t.field("Player", &C::Player);
    t.field("PlayerWeapons", &C::PlayerWeapons);
    t.field("WeaponCamera", &C::WeaponCamera);
    t.field("statictrain", &C::statictrain);
    t.field("level2cutscenes", &C::level2cutscenes);
    t.field("level3cutscenes", &C::level3cutscenes);
    t.field("level4cutscenes", &C::level4cutscenes);
    t.field("level5cutscenes", &C::level5cutscenes);
    t.field("level6cutscenes", &C::level6cutscenes);
    t.field("level7cutscenes", &C::level7cutscenes);
    t.field("level8cutscenes", &C::level8cutscenes);
    t.field("level8TrainDoors", &C::level8TrainDoors);
    t.field("level9cutscenes", &C::level9cutscenes);
    t.field("level10", &C::level10);
    C::reflectGunsAndStreak(t);
    C::reflectFlow(t);
    t.op("timeResume", &C::timeResume);
    // callLater finds a step through its registered op, so the intro steps have to be listed here
    // to be callable after a delay.
    t.op("lvl9cutscene", &C::lvl9cutscene);
    t.op("cutscene", &C::cutscene);
    t.op("lvl10cutscene", &C::lvl10cutscene);
    t.op("cutscenelevel10", &C::cutscenelevel10);
}

// Runs the check during static initialisation; the variable exists only to make that call happen.
[[maybe_unused]] static const bool levelsChecked = checkCampaignLevels<SubwayController>();

void SubwayController::onStart() {
    GunUnLock();
    // Set before prepareLevel, because delayed calls run on game time and a scale of 0 would hold
    // them.
    world().clock().setTimeScale(1);
    prepareLevel();
}

// Each row tests the stored index anew, in ascending order.
void SubwayController::levelSetup() {
    if (selectedLevel() == 0) {
        placePlayer(90);
        showEntity(statictrain, true);
    }
    if (selectedLevel() == 1) placePlayer(0);
    if (selectedLevel() == 2) placePlayer(180);
    if (selectedLevel() == 3) placePlayer(180);
    if (selectedLevel() == 4) {
        placePlayer(180);
        // Index 4 borrows this object from the level9cutscenes list; index 9 hides the same one.
        showEntity(listEntry(level9cutscenes, 1), true);
    }
    if (selectedLevel() == 5) placePlayer(180);
    if (selectedLevel() == 6) placePlayer(0);
    if (selectedLevel() == 7) {
        placePlayer(0);
        // Index 7 shows the whole door list, while index 8 shows just entry 3 of it.
        for (const auto& door : level8TrainDoors) showEntity(door, true);
    }
    if (selectedLevel() == 8) {
        // Camera and target are set before the delayed call, so they are in place when the intro
        // releases the main camera and later raises moveRequest.
        PlayerPosition->cinemaCamera = listEntry(level9cutscenes, 0);
        PlayerPosition->moveTarget = currentLevel().spawnpoints;
        showEntity(listEntry(level8TrainDoors, 3), true);
        later(&SubwayController::lvl9cutscene, 0.5f);
    }
    if (selectedLevel() == 9) {
        showEntity(listEntry(level9cutscenes, 1), false);
        PlayerPosition->cinemaCamera = listEntry(level10, 0);
        PlayerPosition->moveTarget = currentLevel().spawnpoints;
        later(&SubwayController::lvl10cutscene, 0.5f);
    }
}

// Counted from levelSetup, the intro starts at 0.5 s, fades at 0.5 + 7.5 = 8 s and ends in
// cutscene at 8.5 s. The player is put on the spawn point already at the start.
void SubwayController::lvl9cutscene() {
    showEntity(listEntry(level9cutscenes, 0), true);
    PlayerPosition->cameraYaw = 180;
    Player->transform().setPosition(currentLevel().spawnpoints->transform().position());
    PlayerPosition->releaseMainCamera();
    later(&SubwayController::cutscene, 8.0f);
    later(&SubwayController::fade, 7.5f);
}

void SubwayController::cutscene() {
    showEntity(listEntry(level9cutscenes, 0), false);
    PlayerPosition->moveRequest = true;
    PlayerPosition->restoreCamera();
    showHud(3);
}

// Counted from levelSetup, this starts at 0.5 s, fades at 12.5 s and ends in cutscenelevel10 at 13
// s. Unlike lvl9cutscene it leaves the player's position to the move request at the end.
void SubwayController::lvl10cutscene() {
    showEntity(listEntry(level10, 0), true);
    PlayerPosition->cameraYaw = 180;
    PlayerPosition->releaseMainCamera();
    later(&SubwayController::cutscenelevel10, 12.5f);
    later(&SubwayController::fade, 12.0f);
}

void SubwayController::cutscenelevel10() {
    showEntity(listEntry(level10, 1), false);
    PlayerPosition->moveRequest = true;
    showEntity(listEntry(level10, 2), true);
    PlayerPosition->restoreCamera();
    showHud(3);
    // The player stays fixed in a crouch from here on.
    Player->getInChildren<framework::PlayerInput>(true)->crouchHold = true;
    // A kinematic body is not driven by forces or gravity, so physics cannot push the player away.
    Player->get<engine::Rigidbody>()->isKinematic = true;
    Player->getInChildren<framework::PlayerWalker>(true)->crouched = true;
}

} // namespace game
