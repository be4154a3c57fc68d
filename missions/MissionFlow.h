#pragma once
// The flow that every mission controller runs, written once: granting the owned guns, starting
// a campaign level, kill streaks, the level-complete and level-failed displays, Next, Restart,
// Home, pause, the ad placements and the weapon trials.
//
// A controller derives from MissionFlow<Itself> and declares its own fields, in its own order
// (the scene and the registry see them per class); the flow reaches them by name through the
// controller. What a controller does differently is said by its `static constexpr MissionRules
// rules`. A controller whose step differs more than a rule can say declares an operation of
// the same name that does its own part and calls the flow's (`MissionFlow::LevelCompleteDisplay()`).
//
// Fields the flow reads, by operation:
//   every controller  M416 Sniper1 Sniper2 Carbine M16 ScarL UMP MINIUZI, intersitial,
//                     LevelComplete LevelCompletePatti TotalCoins LevelFailed Loading,
//                     KillsEffect KillImage Killtext AudioPlayer KillSound consecutivekills
//   campaigns         levels Instruction InstructionPanel UI PlayerPosition Player
//                     and `void levelSetup()`, the per-level set-up that StartLevel ends with
//
// Deferred steps are delayed calls of the controller's registered operations, so their names
// (StartLevel, complete, failed) are fixed; reset, restart and home are timed sequences.
#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "menus/trials/M4TrialStation.h"
#include "menus/trials/ScarLTrialStation.h"
#include "menus/trials/SniperTrialStation.h"
#include "missions/PlayerAttribute.h"
#include "missions/Referee.h"
#include "platform/engine/Component.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/engine/scene/SceneCheck.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/framework/CameraMover.h"
#include "platform/framework/Weapon.h"

namespace engine {
class AudioSource;
class Image;
class Text;
} // namespace engine

namespace game {

inline constexpr int kMissionLevelCount = 10; // level indices 0 to 9 per campaign
inline constexpr int kMissionReward = 500;    // cash for a finished level or a won match

// Which stored level keys a controller plays by.
enum class MissionLevels { Subway, UrbanCity, None };

// The announcement for the n-th kill of a streak: badge and sound entries, or nothing.
struct StreakStep {
    bool shown = false;
    int badge = 0;
    const char* caption = "";
    int sound = 0;
};
enum class StreakTable { Campaign, Arena };
StreakStep streakStep(StreakTable table, int n);

// Whether a screen change spawns the interstitial overlay (and asks for the MREC).
enum class OverlayRule {
    Never,
    Always,      // the overlay whatever the network state, no MREC
    WithNetwork, // overlay and MREC when the network is reachable
};

struct MissionRules {
    MissionLevels levels = MissionLevels::None;
    bool startLevelHidesAds = false; // StartLevel begins by hiding the MREC and the banner
    int startLevelHud = 0;           // HUD groups (UI entries from 0) that StartLevel shows
    StreakTable streaks = StreakTable::Campaign;
    bool resetStreakHidesBadge = false; // ResetStreak also takes the badge down
    OverlayRule completeOverlay = OverlayRule::Never;
    OverlayRule failedOverlay = OverlayRule::WithNetwork;
    OverlayRule nextOverlay = OverlayRule::Always;
    OverlayRule leaveOverlay = OverlayRule::WithNetwork; // Restart and Home
};

// The stored progress keys of a campaign, read and written through PlayerProgress.
int storedSelectedLevel(MissionLevels levels);
void storeSelectedLevel(MissionLevels levels, int value);
int storedUnlockedLevel(MissionLevels levels);
void storeUnlockedLevel(MissionLevels levels, int value);

// Small shared steps.
void showEntity(const engine::Ref<engine::Entity>& e, bool on);
// Entry k of a scene list; a list shorter than the scene promised stops the operation here.
const engine::Ref<engine::Entity>& listEntry(const std::vector<engine::Ref<engine::Entity>>& list, std::size_t k);
void spawnOverlay(engine::World& world, const engine::Template& overlay);
bool overlayDue(engine::World& world, OverlayRule rule);
void requestMrec(engine::World& world, bool show);
void hideBannerAd(engine::World& world);
void reloadCurrentScene(engine::World& world);
void payLevelReward();
int storedCash();
void setCashText(engine::Text& text);
// The guns granted by their stored flags, in the shop's order of keys.
struct OwnedGuns {
    engine::Ref<framework::Weapon>*UMP, *MINIUZI, *ScarL, *Carbine, *M16, *M416, *Sniper1, *Sniper2;
};
void grantOwnedGuns(const OwnedGuns& guns);
// The badge: shows it with a sprite, caption and sound and pops it; takes it down.
void showBadge(engine::Image& image, const std::string& sprite, engine::Text& text, const char* caption,
               engine::AudioSource& audio, const std::string& clip);
void takeBadgeDown(engine::Image& image);
void fadeScreen(engine::Entity& player);
// A weapon trial's ad: with a network, asks for the rewarded ad and says the trial goes ahead
// (the gun is handed over whatever becomes of the ad); without one, nothing.
bool trialAdAsked(engine::World& world);

// The scene checker's rule for a campaign controller: every level of the campaign needs its
// record, as a short list would stop the game at that level. Each campaign adds it once:
//   [[maybe_unused]] static const bool levelsChecked = checkCampaignLevels<SubwayController>();
template <class C> bool checkCampaignLevels() {
    return engine::SceneCheck::add<C>([](const C& c, std::vector<std::string>& problems) {
        if (c.levels.size() < static_cast<std::size_t>(kMissionLevelCount))
            problems.push_back(fmt::format("levels: {} level{}, the campaign has {}", c.levels.size(),
                                           c.levels.size() == 1 ? "" : "s", kMissionLevelCount));
    });
}

// The flow is also the mission's referee, installed as the controller is created.
template <class C> class MissionFlow : public engine::Component, public Referee {
public:
    static constexpr int kLevelCount = kMissionLevelCount;
    static constexpr int kLevelReward = kMissionReward;
    static constexpr float kStartDelay = 5.0f;
    static constexpr float kCompleteDelay = 4.0f;
    static constexpr float kFailedDelay = 1.5f;
    static constexpr float kLeaveDelay = 3.0f;
    static constexpr float kBadgeTime = 2.0f;

    void onCreate() override {
        C::instance.set(&self());
        installReferee(world(), *this, *this);
    }

    MissionKind missionKind() const override {
        switch (C::rules.levels) {
        case MissionLevels::Subway: return MissionKind::Subway;
        case MissionLevels::UrbanCity: return MissionKind::UrbanCity;
        case MissionLevels::None: break;
        }
        return MissionKind::Arena;
    }
    void reportStreakStep() override { self().ShowMultipleKill(); }
    void levelWon() override { self().LevelCompleteDisplay(); }
    std::vector<engine::Entity*> campaignHud() override {
        std::vector<engine::Entity*> hud;
        if constexpr (C::rules.levels != MissionLevels::None)
            for (std::size_t k = 0; k < 3 && k < self().UI.size(); ++k) hud.push_back(self().UI[k].get());
        return hud;
    }
    framework::WeaponInventory* missionInventory() override { return self().PlayerWeapons.get(); }

    void GunUnLock() {
        C& c = self();
        grantOwnedGuns({&c.UMP, &c.MINIUZI, &c.ScarL, &c.Carbine, &c.M16, &c.M416, &c.Sniper1, &c.Sniper2});
    }

    void StartLevel() {
        C& c = self();
        if (C::rules.startLevelHidesAds) {
            HideMrec();
            HideBanner();
        }
        showEntity(currentLevel().LevelObject, true);
        showEntity(c.InstructionPanel, false);
        showHud(C::rules.startLevelHud);
        c.levelSetup();
    }

    void ShowMultipleKill() {
        C& c = self();
        const StreakStep step = streakStep(C::rules.streaks, ++c.consecutivekills);
        if (!step.shown) return;
        showBadge(*c.KillImage, c.KillsEffect.at(static_cast<std::size_t>(step.badge)), *c.Killtext, step.caption,
                  *c.AudioPlayer, c.KillSound.at(static_cast<std::size_t>(step.sound)));
        // Each announcement starts the badge's time anew.
        if (reset_) stopSequence(reset_);
        reset_ = startSequence(reset());
    }

    void ResetStreak() {
        C& c = self();
        if (C::rules.resetStreakHidesBadge) takeBadgeDown(*c.KillImage);
        c.consecutivekills = 0;
    }

    void LevelCompleteDisplay() {
        payLevelReward();
        showEntity(self().LevelCompletePatti, true);
        later(&C::complete, kCompleteDelay);
    }

    void complete() {
        C& c = self();
        leaveOverlay(C::rules.completeOverlay);
        showEntity(c.LevelComplete, true);
        setCashText(*c.TotalCoins);
        showEntity(c.LevelCompletePatti, false);
    }

    void levelfailed() { later(&C::failed, kFailedDelay); }

    void failed() {
        leaveOverlay(C::rules.failedOverlay);
        showEntity(self().LevelFailed, true);
    }

    void Next() {
        world().clock().setTimeScale(1);
        leaveOverlay(C::rules.nextOverlay);
        const int next = storedSelectedLevel(C::rules.levels) + 1;
        storeSelectedLevel(C::rules.levels, next);
        // Finishing the highest unlocked level unlocks one more; an older one unlocks nothing.
        const int unlocked = storedUnlockedLevel(C::rules.levels);
        if (unlocked == next) storeUnlockedLevel(C::rules.levels, unlocked + 1);
        if (next < kLevelCount) reloadCurrentScene(world());
        else world().loadScene("LevelSelection");
    }

    void Restart() {
        showEntity(self().Loading, true);
        leaveOverlay(C::rules.leaveOverlay);
        startSequence(restart());
    }

    void Home() {
        leaveOverlay(C::rules.leaveOverlay);
        showEntity(self().Loading, true);
        startSequence(home());
    }

    void TmePause() { world().clock().setTimeScale(0); }
    void TmeResume() { world().clock().setTimeScale(1); }
    void timeResume() { world().clock().setTimeScale(1); }

    void ShowMrec() { requestMrec(world(), true); }
    void HideMrec() { requestMrec(world(), false); }
    void showBanner() {}
    void HideBanner() { hideBannerAd(world()); }

    void fade() { fadeScreen(*self().Player); }

    // Weapon trials, bound to the try buttons of the stations' panels.
    void tryM4() {
        if (trialAdAsked(world())) M4TrialStation::instance->trybutton();
    }
    void trySniper() {
        if (trialAdAsked(world())) SniperTrialStation::instance->trybutton();
    }
    void tryScarL() {
        if (trialAdAsked(world())) ScarLTrialStation::instance->trybutton();
    }

    // The operations every controller offers, registered under their names; campaign
    // controllers also get the level operations.
    // The fields every controller declares in the same order after its own: the eight guns, the
    // overlay template and the kill-streak badge.
    static void reflectGunsAndStreak(engine::TypeBuilder<C>& t) {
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
    }

    static void reflectFlow(engine::TypeBuilder<C>& t) {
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
        t.op("tryM4", &C::tryM4);
        t.op("trySniper", &C::trySniper);
        t.op("tryScarL", &C::tryScarL);
        if constexpr (C::rules.levels != MissionLevels::None) {
            t.op("StartLevel", &C::StartLevel);
            t.op("Next", &C::Next);
            t.op("Restart", &C::Restart);
            t.op("fade", &C::fade);
        }
    }

protected:
    C& self() { return static_cast<C&>(*this); }
    const C& self() const { return static_cast<const C&>(*this); }

    // A delayed call of one of the controller's registered operations.
    void later(void (C::*op)(), float seconds) { this->template callLater<C>(op, seconds); }

    int selectedLevel() const { return storedSelectedLevel(C::rules.levels); }
    const PlayerAttribute& currentLevel() const { return self().levels.at(static_cast<std::size_t>(selectedLevel())); }

    // Scene start of a campaign level: the instruction of the selected level, StartLevel 5 s on.
    void prepareLevel() {
        self().Instruction->setText(currentLevel().StartingInstruction);
        later(&C::StartLevel, kStartDelay);
    }

    // Placing the player: the camera mover moves it onto the level's spawn point, facing yaw.
    void placePlayer(float yaw) {
        framework::CameraMover& mover = *self().PlayerPosition;
        mover.moveTarget = currentLevel().spawnpoints;
        mover.cameraYaw = yaw;
        mover.moveRequest = true;
    }

    void showHud(int groups) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(groups); ++k) showEntity(listEntry(self().UI, k), true);
    }

private:
    void leaveOverlay(OverlayRule rule) {
        if (!overlayDue(world(), rule)) return;
        spawnOverlay(world(), self().intersitial);
        if (rule == OverlayRule::WithNetwork) ShowMrec();
    }

    engine::Sequence reset() {
        co_await wait(kBadgeTime);
        takeBadgeDown(*self().KillImage);
    }
    engine::Sequence restart() {
        co_await wait(kLeaveDelay);
        reloadCurrentScene(world());
    }
    engine::Sequence home() {
        co_await wait(kLeaveDelay);
        world().loadScene("MainMenu");
    }

    engine::SequenceHandle reset_;
};

} // namespace game
