#pragma once
// The referee of the team-deathmatch arena ("ENV"), the mission flow configured for a match:
// one open map, no levels, no cutscenes, no Next and no Restart.
//
// Scene start: hide the MREC and the banner, have the arena spawner place the player (a random
// player spawn point, 5 s invulnerable) and grant the owned guns; the time scale is left as it
// is. The soldiers' death events count each side's dead into `enemy` and `allie` (see
// combat/ArenaCount.h), which end the match on a side's 40th death. Won: the live score goes,
// the losses are written on the won panel, 500 is paid at once and the panel shows 4 s later.
// Lost: the score goes, the kills are written on the lost panel, which shows 1.5 s later.
// Neither brings the overlay or the MREC. The player's kills announce streaks: "Double Kill",
// "Triple Kill", then "Counter Kill" with badge 2 for every later kill; ResetStreak also takes
// the badge down. Home leaves for "MainMenu" 3 s after the press, through the interstitial
// overlay whatever the network state.
#include <string>
#include <vector>

#include "missions/MissionFlow.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace framework {
class WeaponInventory;
} // namespace framework

namespace game {

class GameController : public MissionFlow<GameController> {
public:
    static engine::InstanceSlot<GameController> instance;
    static constexpr MissionRules rules{
        .levels = MissionLevels::None,
        .streaks = StreakTable::Arena,
        .resetStreakHidesBadge = true,
        .completeOverlay = OverlayRule::Never,
        .failedOverlay = OverlayRule::Never,
        .nextOverlay = OverlayRule::Never,
        .leaveOverlay = OverlayRule::Always,
    };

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

    void LevelCompleteDisplay();
    void levelfailed();
    void particleOn();

    // The counting hides `gamecontroller` when the match ends.
    bool matchOver() const;

    void onStart() override;
};

} // namespace game
