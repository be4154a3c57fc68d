#pragma once
// The referee of the team-deathmatch arena ("ENV"): one open map, no levels, no cutscenes.
//
// Scene start: hide the MREC and the banner, let the arena spawner place the player (random
// player spawn point, 5 s invulnerable) and grant the owned guns. The time scale is left as
// it is. During the match the soldiers' death events count each side's dead into `enemy` and
// `allie` (CharacterDamage::enemyCount / AllieCount); the 40th death of a side ends the match:
// won pays 500 at once and shows the panel 4 s later, lost shows its panel after 1.5 s, and
// neither brings an overlay or the MREC. The player's kills announce streaks on the badge
// ("Double Kill", "Triple Kill", then "Counter Kill" with badge 2 from the 4th kill on).
// Home leaves for "MainMenu" 3 s after the press, always through the interstitial overlay.
#include <string>
#include <vector>

#include "platform/engine/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Image.h"
#include "platform/engine/SceneDef.h"
#include "platform/engine/Text.h"

namespace framework {
class Weapon;
class WeaponInventory;
} // namespace framework

namespace game {

class GameController : public engine::Component {
public:
    static engine::InstanceSlot<GameController> instance;
    static constexpr int kMatchReward = 500;
    // A side has lost once this many of its soldiers are dead: the count stops one short.
    static constexpr int kLastCountedLoss = 39;

    engine::Ref<engine::Entity> FpsPlayer, FpsCamera, FpsWeapon, DeadPlayerBody, particles;
    engine::Ref<engine::Entity> RespawnPanel;
    engine::Ref<engine::Entity> UI;
    engine::Ref<framework::WeaponInventory> PlayerWeapons;
    int enemy = 0;
    int allie = 0;
    engine::Ref<engine::Entity> LevelComplete;
    engine::Ref<engine::Entity> LevelCompletePatti;
    engine::Ref<engine::Entity> LevelFailed;
    engine::Ref<engine::Text> EnemyScore;
    engine::Ref<engine::Text> AlliesScore;
    engine::Ref<engine::Text> TotalCoins;
    engine::Ref<engine::Entity> TDMcounter;
    engine::Ref<engine::Text> failedAlliesScore;
    engine::Ref<engine::Text> CompleteEnemyScore;
    engine::Ref<engine::Entity> gamecontroller;
    engine::Ref<framework::Weapon> M416, Sniper1, Sniper2, Carbine, M16, ScarL, UMP, MINIUZI;
    engine::Template intersitial;
    std::vector<std::string> KillsEffect;
    engine::Ref<engine::Image> KillImage;
    engine::Ref<engine::Text> Killtext;
    engine::Ref<engine::AudioSource> AudioPlayer;
    std::vector<std::string> KillSound;
    int consecutivekills = 0;
    engine::Ref<engine::Entity> Loading;

    void GunUnLock();
    void ShowMultipleKill();
    void ResetStreak();
    void LevelCompleteDisplay();
    void complete();
    void levelfailed();
    void failed();
    void Home();
    void TmePause();
    void TmeResume();
    void ShowMrec();
    void HideMrec();
    void showBanner();
    void HideBanner();
    void particleOn();

    // The arena kill counting. A death of that side: with 39 already counted it ends the match
    // (every enemy in the spawner's slots destroyed, `gamecontroller` hidden, won or lost);
    // otherwise `ownCount` (the dying soldier's own count) goes up by 1, is added to the side's
    // count and the score shows it. False when the death was not counted. The match ends once:
    // deaths after its end (several on its last frame) change nothing.
    bool enemyDown(int& ownCount);
    bool allyDown(int& ownCount);
    bool matchOver() const;

    void onCreate() override;
    void onStart() override;

private:
    engine::Sequence reset();
    engine::Sequence home();
    void announce(int badge, const char* caption, int sound);
    void clearArena();
    void hideBadge();

    engine::SequenceHandle reset_;
};

} // namespace game
