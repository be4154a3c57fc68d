/*
 * Fits the shared mission flow to a match by adding the score to the end displays and a test for
 * the end of the match. LevelCompleteDisplay and levelfailed do their own part, then call the
 * flow's version, which schedules the panel. They hide the base methods and do not override them,
 * so a call through the MissionFlow type would miss the score.
 */
#include "missions/GameController.h"

#include "platform/framework/GameLink.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<GameController> GameController::instance;

ENGINE_COMPONENT(GameController) {
    using C = GameController;
    t.slot(C::instance);
    t.field("FpsPlayer", &C::FpsPlayer);
    t.field("FpsCamera", &C::FpsCamera);
    t.field("FpsWeapon", &C::FpsWeapon);
    t.field("DeadPlayerBody", &C::DeadPlayerBody);
    t.field("particles", &C::particles);
    t.field("RespawnPanel", &C::RespawnPanel);
    t.field("UI", &C::UI);
    t.field("PlayerWeapons", &C::PlayerWeapons);
    t.field("enemy", &C::enemy);
    t.field("allie", &C::allie);
    t.field("LevelComplete", &C::LevelComplete);
    t.field("LevelCompletePatti", &C::LevelCompletePatti);
    t.field("LevelFailed", &C::LevelFailed);
    t.field("EnemyScore", &C::EnemyScore);
    t.field("AlliesScore", &C::AlliesScore);
    t.field("TotalCoins", &C::TotalCoins);
    t.field("TDMcounter", &C::TDMcounter);
    t.field("failedAlliesScore", &C::failedAlliesScore);
    t.field("CompleteEnemyScore", &C::CompleteEnemyScore);
    t.field("gamecontroller", &C::gamecontroller);
    t.field("M416", &C::M416);
    t.field("Sniper1", &C::Sniper1);
    t.field("Sniper2", &C::Sniper2);
    t.field("Carbine", &C::Carbine);
    t.field("M16", &C::M16);
    t.field("ScarL", &C::ScarL);
    t.field("UMP", &C::UMP);
    t.field("MINIUZI", &C::MINIUZI);
    t.field("intersitial", &C::intersitial);
    t.field("KillsEffect", &C::KillsEffect);
    t.field("KillImage", &C::KillImage);
    t.field("Killtext", &C::Killtext);
    t.field("AudioPlayer", &C::AudioPlayer);
    t.field("KillSound", &C::KillSound);
    t.field("consecutivekills", &C::consecutivekills);
    t.field("Loading", &C::Loading);
    // The flow registers its operations through `C`, so the scene gets the two end displays
    // defined below. As the rules say MissionLevels::None, StartLevel, Next, Restart and fade are
    // left out.
    C::reflectFlow(t);
    t.op("particleOn", &C::particleOn);
}

void GameController::onStart() {
    HideMrec();
    HideBanner();
    // The arena spawner's test(), through the game's link (the spawner lives in combat).
    if (framework::GameLink* link = framework::GameLink::of(world())) link->arenaPlacePlayer();
    // Runs with or without a link, so the guns are granted even when no spawner was asked to place
    // the player.
    GunUnLock();
}

void GameController::LevelCompleteDisplay() {
    showEntity(TDMcounter, false);
    // `allie` counts the player's own dead, which is the enemy's score: 27 lost allies read as 27
    // in the enemy's text.
    CompleteEnemyScore->setText(std::to_string(allie));
    MissionFlow::LevelCompleteDisplay();
}

void GameController::levelfailed() {
    showEntity(TDMcounter, false);
    // Crossed in the same way: the enemy's dead are the allies' score.
    failedAlliesScore->setText(std::to_string(enemy));
    MissionFlow::levelfailed();
}

// With no `gamecontroller` assigned the match counts as still running.
bool GameController::matchOver() const {
    const engine::Entity* g = gamecontroller.get();
    return g && !g->activeSelf();
}

void GameController::particleOn() {}

} // namespace game
