/*
 * Runs the Subway campaign level by level. onStart grants the guns and shows the instruction,
 * StartLevel follows five seconds later, and levelSetup then places the player or begins a
 * cutscene for the stored level index. Most later steps are delayed calls or timed sequences, so
 * one method usually only schedules the next. Progress and cash live in Gamemanager, which must
 * exist before onStart; they carry the result of one level into the next scene load.
 */
#include "missions/SUBWAYController.h"

#include <fmt/format.h>

#include "ads/AdManager.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"
#include "platform/framework/CameraMover.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayerInput.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/engine/SceneCheck.h"
#include "progress/Cash.h"
#include "progress/Gamemanager.h"

namespace game {

engine::InstanceSlot<SUBWAYController> SUBWAYController::instance;

// Registers the instance slot, the scene fields and the operations under fixed names. Each method
// handed to callLater is also listed as an operation here: StartLevel, complete, failed, fade and
// the four cutscene steps.
ENGINE_COMPONENT(SUBWAYController) {
    using C = SUBWAYController;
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
    t.op("GunUnLock", &C::GunUnLock);
    t.op("StartLevel", &C::StartLevel);
    t.op("ShowMultipleKill", &C::ShowMultipleKill);
    t.op("ResetStreak", &C::ResetStreak);
    t.op("LevelCompleteDisplay", &C::LevelCompleteDisplay);
    t.op("complete", &C::complete);
    t.op("levelfailed", &C::levelfailed);
    t.op("failed", &C::failed);
    t.op("Next", &C::Next);
    t.op("Restart", &C::Restart);
    t.op("Home", &C::Home);
    t.op("TmePause", &C::TmePause);
    t.op("TmeResume", &C::TmeResume);
    t.op("timeResume", &C::timeResume);
    t.op("ShowMrec", &C::ShowMrec);
    t.op("HideMrec", &C::HideMrec);
    t.op("showBanner", &C::showBanner);
    t.op("HideBanner", &C::HideBanner);
    t.op("fade", &C::fade);
    t.op("lvl9cutscene", &C::lvl9cutscene);
    t.op("cutscene", &C::cutscene);
    t.op("lvl10cutscene", &C::lvl10cutscene);
    t.op("cutscenelevel10", &C::cutscenelevel10);
}

// Every level of the campaign needs its record: a short list would stop the game at that level.
[[maybe_unused]] static const bool levelsChecked = engine::SceneCheck::add<SUBWAYController>(
    [](const SUBWAYController& c, std::vector<std::string>& problems) {
        if (c.levels.size() < static_cast<std::size_t>(SUBWAYController::kLevelCount))
            problems.push_back(fmt::format("levels: {} level{}, the campaign has {}", c.levels.size(),
                                           c.levels.size() == 1 ? "" : "s", SUBWAYController::kLevelCount));
    });

namespace {
void show(const engine::Ref<engine::Entity>& e, bool on) { e->setActive(on); }
// Entry k of a scene list; a list shorter than the scene promised stops the operation here.
const engine::Ref<engine::Entity>& entry(const std::vector<engine::Ref<engine::Entity>>& list, std::size_t k) {
    return list.at(k);
}
} // namespace

void SUBWAYController::onCreate() { instance.set(this); }

// The time scale is set back to 1 because TmePause sets it to 0 and neither Restart nor Home
// changes it. The instruction text is read from the selected level's record, so the levels list
// must already cover that index.
void SUBWAYController::onStart() {
    GunUnLock();
    world().clock().setTimeScale(1);
    Instruction->setText(currentLevel().StartingInstruction);
    callLater(&SUBWAYController::StartLevel, 5.0f);
}

// Read from the store on each call and not cached, so delayed steps see the index stored at the
// moment they run.
int SUBWAYController::selectedLevel() const { return Gamemanager::instance->Selectedlevel(); }

const PlayerAttribute& SUBWAYController::currentLevel() const {
    // at() throws for an index past the list. A negative index becomes a huge unsigned number in
    // the cast and throws too.
    return levels.at(static_cast<std::size_t>(selectedLevel()));
}

void SUBWAYController::GunUnLock() {
    Gamemanager& gm = *Gamemanager::instance;
    // A flag is only ever set here, so a gun the scene marks owned stays owned.
    const std::pair<int, engine::Ref<framework::Weapon>*> guns[] = {
        {gm.UMP(), &UMP},         {gm.MiniUzi(), &MINIUZI}, {gm.ScarL(), &ScarL},
        {gm.Carbine(), &Carbine}, {gm.M16(), &M16},         {gm.M416(), &M416},
        {gm.Sniper1(), &Sniper1}, {gm.Sniper2(), &Sniper2},
    };
    for (const auto& [flag, weapon] : guns)
        if (flag == 1) (*weapon)->owned = true;
}

// levelSetup comes last, when the level's content is already active and the instruction panel is
// gone, because it may place the player or start a cutscene in that content.
void SUBWAYController::StartLevel() {
    HideMrec();
    HideBanner();
    show(currentLevel().LevelObject, true);
    show(InstructionPanel, false);
    showHud();
    levelSetup();
}

// Shows UI entries 0 to 2. With only two entries, both are shown and the third lookup then throws.
// Both cutscenes call this again when they end.
void SUBWAYController::showHud() {
    for (std::size_t k = 0; k < 3; ++k) show(entry(UI, k), true);
}

// Target and yaw are filled in before the request flag is raised, so the mover finds both ready
// when it acts on it. The move itself is the mover's work.
void SUBWAYController::placePlayer(float yaw) {
    framework::CameraMover& mover = *PlayerPosition;
    mover.moveTarget = currentLevel().spawnpoints;
    mover.cameraYaw = yaw;
    mover.moveRequest = true;
}

// Each row tests the stored index anew, in ascending order.
void SUBWAYController::levelSetup() {
    // Indices start at 0, so this row is the first level and index 9 is the tenth.
    if (selectedLevel() == 0) {
        placePlayer(90);
        show(statictrain, true);
    }
    if (selectedLevel() == 1) placePlayer(0);
    if (selectedLevel() == 2) placePlayer(180);
    if (selectedLevel() == 3) placePlayer(180);
    if (selectedLevel() == 4) {
        placePlayer(180);
        // Entry 1 of this list belongs to two levels: it is switched on here and off again at
        // index 9.
        show(entry(level9cutscenes, 1), true);
    }
    if (selectedLevel() == 5) placePlayer(180);
    if (selectedLevel() == 6) placePlayer(0);
    if (selectedLevel() == 7) {
        placePlayer(0);
        for (const auto& door : level8TrainDoors) show(door, true);
    }
    if (selectedLevel() == 8) {
        // Index 8 sets the target but raises no moveRequest yet; cutscene() does that when the
        // scene has played. The yaw follows in lvl9cutscene.
        PlayerPosition->cinemaCamera = entry(level9cutscenes, 0);
        PlayerPosition->moveTarget = currentLevel().spawnpoints;
        // Needs at least four doors in the list, and only the fourth is shown, whereas index 7
        // shows them all.
        show(entry(level8TrainDoors, 3), true);
        callLater(&SUBWAYController::lvl9cutscene, 0.5f);
    }
    if (selectedLevel() == 9) {
        show(entry(level9cutscenes, 1), false);
        // Same pattern as index 8: camera and target are prepared now, and the move is requested
        // only in cutscenelevel10.
        PlayerPosition->cinemaCamera = entry(level10, 0);
        PlayerPosition->moveTarget = currentLevel().spawnpoints;
        callLater(&SUBWAYController::lvl10cutscene, 0.5f);
    }
}

// Counted from onStart at normal speed, StartLevel runs at 5 s, this at 5.5 s, the fade at 13 s
// and cutscene at 13.5 s. The fade thus begins half a second before the camera switches back.
void SUBWAYController::lvl9cutscene() {
    show(entry(level9cutscenes, 0), true);
    PlayerPosition->cameraYaw = 180;
    // The player is put on the spawn point directly, because the mover is not asked to move it
    // until the cutscene ends.
    Player->transform().setPosition(currentLevel().spawnpoints->transform().position());
    PlayerPosition->releaseMainCamera();
    callLater(&SUBWAYController::cutscene, 8.0f);
    callLater(&SUBWAYController::fade, 7.5f);
}

// Undoes lvl9cutscene: the scene object goes off, the mover gets its request for the target set in
// levelSetup, and restoreCamera answers the earlier releaseMainCamera.
void SUBWAYController::cutscene() {
    show(entry(level9cutscenes, 0), false);
    PlayerPosition->moveRequest = true;
    PlayerPosition->restoreCamera();
    showHud();
}

// Plays longer than the ninth level's scene: cutscenelevel10 follows after 12.5 s and the fade
// after 12 s, again half a second ahead.
void SUBWAYController::lvl10cutscene() {
    show(entry(level10, 0), true);
    PlayerPosition->cameraYaw = 180;
    PlayerPosition->releaseMainCamera();
    callLater(&SUBWAYController::cutscenelevel10, 12.5f);
    callLater(&SUBWAYController::fade, 12.0f);
}

// Uses entries 1 and 2 of level10, so with entry 0 from the set-up the list needs at least three.
void SUBWAYController::cutscenelevel10() {
    show(entry(level10, 1), false);
    PlayerPosition->moveRequest = true;
    show(entry(level10, 2), true);
    PlayerPosition->restoreCamera();
    showHud();
    // The player stays fixed in a crouch from here on.
    Player->getInChildren<framework::PlayerInput>(true)->crouchHold = true;
    // A kinematic body is not moved by physics forces, which helps keep the player in place.
    Player->get<engine::Rigidbody>()->isKinematic = true;
    Player->getInChildren<framework::PlayerWalker>(true)->crouched = true;
}

void SUBWAYController::fade() { Player->get<framework::FPSPlayer>()->ScreenFade(); }

// ---------------------------------------------------------------- kill streaks

void SUBWAYController::ShowMultipleKill() {
    // Counts first and then chooses, so the first kill only raises the count. The fifth also
    // passes without a badge, leaving whatever the fourth put up to its timer.
    const int n = ++consecutivekills;
    if (n == 2)
        announce(0, "Double Kill", 0);
    else if (n == 3)
        announce(1, "Triple Kill", 1);
    else if (n == 4)
        announce(2, "Counter Kill", 2);
    else if (n >= 6)
        announce(3, "Counter Kill", 2); // the fourth badge has no sound of its own
}

// Badge and sound are indexed separately because the lists differ in use: KillsEffect needs four
// entries, KillSound three.
void SUBWAYController::announce(int badge, const char* caption, int sound) {
    engine::Image& image = *KillImage;
    image.setSprite(KillsEffect.at(static_cast<std::size_t>(badge)));
    image.entity().setActive(true);
    Killtext->setText(caption);
    AudioPlayer->clip = KillSound.at(static_cast<std::size_t>(sound));
    AudioPlayer->Play();
    if (engine::Animator* a = image.entity().get<engine::Animator>()) a->Play("POP");
    // Stopping the pending reset gives each badge its full two seconds. With kills announced at 0
    // s and 1.5 s, the badge goes at 3.5 s; the first timer would otherwise take it down at 2 s.
    if (reset_) stopSequence(reset_);
    reset_ = startSequence(reset());
}

engine::Sequence SUBWAYController::reset() {
    co_await wait(2.0f);
    engine::Entity& badge = KillImage->entity();
    badge.setActive(false);
    if (engine::Animator* a = badge.get<engine::Animator>()) a->SetBool("New Bool", true);
}

// Clears only the count. A badge still on screen stays until reset() takes it down.
void SUBWAYController::ResetStreak() { consecutivekills = 0; }

// ---------------------------------------------------------------- level end

void SUBWAYController::LevelCompleteDisplay() {
    // The reward is stored at once, four seconds before complete() reads the total for display, so
    // the shown sum includes it. Every call pays, so call this once per win.
    Gamemanager& gm = *Gamemanager::instance;
    gm.TotalEarning(cashAfter(gm.TotalEarning(), kLevelReward));
    show(LevelCompletePatti, true);
    callLater(&SUBWAYController::complete, 4.0f);
}

void SUBWAYController::complete() {
    show(LevelComplete, true);
    TotalCoins->setText(std::to_string(Gamemanager::instance->TotalEarning()));
    show(LevelCompletePatti, false);
}

void SUBWAYController::levelfailed() { callLater(&SUBWAYController::failed, 1.5f); }

// Without a network the overlay and MREC are skipped, but the failed screen still appears.
void SUBWAYController::failed() {
    if (world().networkReachable()) {
        spawnOverlay();
        ShowMrec();
    }
    show(LevelFailed, true);
}

void SUBWAYController::Next() {
    world().clock().setTimeScale(1);
    // Unlike failed, Restart and Home, this spawns the overlay whatever the network state and asks
    // for no MREC.
    spawnOverlay();
    Gamemanager& gm = *Gamemanager::instance;
    // The unlocked value is a count while the selected one is an index from 0, so they are equal
    // after the increment only when the highest unlocked level was finished. With 4 unlocked,
    // finishing index 3 gives next = 4 and unlocks a fifth; replaying index 1 gives 2 and changes
    // nothing.
    const int next = gm.Selectedlevel() + 1;
    gm.Selectedlevel(next);
    // Finishing the highest unlocked level unlocks one more; an older one unlocks nothing.
    if (gm.UnlockedLevel() == next) gm.UnlockedLevel(gm.UnlockedLevel() + 1);
    // The index is stored before the reload, so the same scene starts again with the next level's
    // record.
    if (next < kLevelCount)
        reloadScene();
    else
        world().loadScene("LevelSelection");
}

// Leaves the stored level as it is, so the reload after three seconds plays the same level again.
// The loading screen covers the wait.
void SUBWAYController::Restart() {
    show(Loading, true);
    if (world().networkReachable()) {
        spawnOverlay();
        ShowMrec();
    }
    startSequence(restart());
}

engine::Sequence SUBWAYController::restart() {
    co_await wait(3.0f);
    reloadScene();
}

void SUBWAYController::Home() {
    if (world().networkReachable()) {
        spawnOverlay();
        ShowMrec();
    }
    show(Loading, true);
    startSequence(home());
}

engine::Sequence SUBWAYController::home() {
    co_await wait(3.0f);
    world().loadScene("MainMenu");
}

void SUBWAYController::reloadScene() { world().loadScene(world().sceneName()); }

void SUBWAYController::spawnOverlay() { world().spawn(intersitial, glm::vec3(0.0f)); }

// ---------------------------------------------------------------- pause and ads

void SUBWAYController::TmePause() { world().clock().setTimeScale(0); }
// Does the same as timeResume; both names are registered as operations, so both have to stay
// callable.
void SUBWAYController::TmeResume() { world().clock().setTimeScale(1); }
void SUBWAYController::timeResume() { world().clock().setTimeScale(1); }

void SUBWAYController::ShowMrec() { requestAd(world(), &AdManager::ShowMRECAd); }
void SUBWAYController::HideMrec() { requestAd(world(), &AdManager::HideMRECAd); }
// Does nothing, yet it is registered, so a call by this name still finds an operation.
void SUBWAYController::showBanner() {}
void SUBWAYController::HideBanner() { requestAd(world(), &AdManager::HideBannerAd); }

} // namespace game
