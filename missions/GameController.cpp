#include "missions/GameController.h"

#include "ads/AdManager.h"
#include "combat/spawn.h"
#include "platform/engine/Animator.h"
#include "platform/engine/World.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "progress/Gamemanager.h"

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
    t.op("GunUnLock", &C::GunUnLock);
    t.op("ShowMultipleKill", &C::ShowMultipleKill);
    t.op("ResetStreak", &C::ResetStreak);
    t.op("LevelCompleteDisplay", &C::LevelCompleteDisplay);
    t.op("complete", &C::complete);
    t.op("levelfailed", &C::levelfailed);
    t.op("failed", &C::failed);
    t.op("Home", &C::Home);
    t.op("TmePause", &C::TmePause);
    t.op("TmeResume", &C::TmeResume);
    t.op("ShowMrec", &C::ShowMrec);
    t.op("HideMrec", &C::HideMrec);
    t.op("showBanner", &C::showBanner);
    t.op("HideBanner", &C::HideBanner);
    t.op("particleOn", &C::particleOn);
}

void GameController::onCreate() { instance.set(this); }

void GameController::onStart() {
    HideMrec();
    HideBanner();
    spawn::instance->test();
    GunUnLock();
}

void GameController::GunUnLock() {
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

// ---------------------------------------------------------------- kill streaks

void GameController::ShowMultipleKill() {
    const int n = ++consecutivekills;
    if (n == 2)
        announce(0, "Double Kill", 0);
    else if (n == 3)
        announce(1, "Triple Kill", 1);
    else if (n >= 4)
        announce(2, "Counter Kill", 2);
}

void GameController::announce(int badge, const char* caption, int sound) {
    engine::Image& image = *KillImage;
    image.setSprite(KillsEffect.at(static_cast<std::size_t>(badge)));
    image.entity().setActive(true);
    Killtext->setText(caption);
    AudioPlayer->clip = KillSound.at(static_cast<std::size_t>(sound));
    AudioPlayer->Play();
    if (engine::Animator* a = image.entity().get<engine::Animator>()) a->Play("POP");
    if (reset_) stopSequence(reset_);
    reset_ = startSequence(reset());
}

void GameController::hideBadge() {
    engine::Entity& badge = KillImage->entity();
    badge.setActive(false);
    if (engine::Animator* a = badge.get<engine::Animator>()) a->SetBool("New Bool", true);
}

engine::Sequence GameController::reset() {
    co_await wait(2.0f);
    hideBadge();
}

void GameController::ResetStreak() {
    hideBadge();
    consecutivekills = 0;
}

// ---------------------------------------------------------------- the match

bool GameController::matchOver() const {
    const engine::Entity* g = gamecontroller.get();
    return g && !g->activeSelf();
}

void GameController::clearArena() {
    for (const auto& slot : spawn::instance->instantiatedenemys)
        if (engine::Entity* e = slot.get()) e->destroy();
}

bool GameController::enemyDown(int& ownCount) {
    if (matchOver()) return false;
    if (enemy >= kLastCountedLoss) {
        clearArena();
        LevelCompleteDisplay();
        gamecontroller->setActive(false);
        return false;
    }
    enemy += ++ownCount;
    AlliesScore->setText(std::to_string(enemy));
    return true;
}

bool GameController::allyDown(int& ownCount) {
    if (matchOver()) return false;
    if (allie >= kLastCountedLoss) {
        clearArena();
        gamecontroller->setActive(false);
        levelfailed();
        return false;
    }
    allie += ++ownCount;
    EnemyScore->setText(std::to_string(allie));
    return true;
}

void GameController::LevelCompleteDisplay() {
    TDMcounter->setActive(false);
    CompleteEnemyScore->setText(std::to_string(allie));
    Gamemanager& gm = *Gamemanager::instance;
    gm.TotalEarning(gm.TotalEarning() + kMatchReward);
    LevelCompletePatti->setActive(true);
    callLater(&GameController::complete, 4.0f);
}

void GameController::complete() {
    TotalCoins->setText(std::to_string(Gamemanager::instance->TotalEarning()));
    LevelComplete->setActive(true);
    LevelCompletePatti->setActive(false);
}

void GameController::levelfailed() {
    TDMcounter->setActive(false);
    failedAlliesScore->setText(std::to_string(enemy));
    callLater(&GameController::failed, 1.5f);
}

void GameController::failed() { LevelFailed->setActive(true); }

void GameController::Home() {
    Loading->setActive(true);
    world().spawn(intersitial, glm::vec3(0.0f));
    startSequence(home());
}

engine::Sequence GameController::home() {
    co_await wait(3.0f);
    world().loadScene("MainMenu");
}

// ---------------------------------------------------------------- pause and ads

void GameController::TmePause() { world().clock().setTimeScale(0); }
void GameController::TmeResume() { world().clock().setTimeScale(1); }

void GameController::ShowMrec() { requestAd(world(), &AdManager::ShowMRECAd); }
void GameController::HideMrec() { requestAd(world(), &AdManager::HideMRECAd); }
void GameController::showBanner() {}
void GameController::HideBanner() { requestAd(world(), &AdManager::HideBannerAd); }
void GameController::particleOn() {}

} // namespace game
