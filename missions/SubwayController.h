#pragma once
// The referee of the "Subway" scene: ten levels in one scene, the stored level index picking
// which one is played.
//
// Scene start: grant the owned guns, time scale 1, show the level's starting instruction and
// call StartLevel 5 s later. StartLevel hides the ads, shows the level object, hides the
// instruction panel, shows HUD groups 0-2 and runs the level's own set-up (the player's
// placing, the level's extra objects, the intro cutscenes of level indices 8 and 9).
// Kills announce streaks on the badge, which stays up until 2 s after the last announced kill.
// Completing pays 500 at once and shows the panel 4 s later; failing shows its panel after
// 1.5 s. Next moves the stored selection on (unlocking one more level when the highest one was
// finished) and reloads, or loads "LevelSelection" after the tenth level; Restart and Home
// leave 3 s after the press. Deferred steps are delayed calls by name, so their names are fixed.
#include <string>
#include <vector>

#include "missions/MissionFlow.h"
#include "missions/PlayerAttribute.h"
#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace framework {
class CameraMover;
class Weapon;
class WeaponInventory;
} // namespace framework

namespace game {

class SubwayController : public MissionFlow<SubwayController> {
public:
    static engine::InstanceSlot<SubwayController> instance;
    static constexpr MissionRules rules{
        .levels = MissionLevels::Subway,
        .startLevelHidesAds = true,
        .startLevelHud = 3,
        .streaks = StreakTable::Campaign,
        .resetStreakHidesBadge = false,
        .completeOverlay = OverlayRule::Never,
        .failedOverlay = OverlayRule::WithNetwork,
        .nextOverlay = OverlayRule::Always,
        .leaveOverlay = OverlayRule::WithNetwork,
    };

    std::vector<PlayerAttribute> levels;
    engine::Ref<engine::Text> TotalCoins;
    engine::Ref<engine::Entity> LevelComplete;
    engine::Ref<engine::Entity> LevelCompletePatti;
    engine::Ref<engine::Entity> Loading;
    engine::Ref<engine::Entity> LevelFailed;
    engine::Ref<engine::Text> Instruction;
    engine::Ref<engine::Entity> InstructionPanel;
    engine::Ref<framework::CameraMover> PlayerPosition;
    std::vector<engine::Ref<engine::Entity>> UI;
    engine::Ref<engine::Entity> Player;
    engine::Ref<framework::WeaponInventory> PlayerWeapons;
    engine::Ref<engine::Entity> WeaponCamera;
    engine::Ref<engine::Entity> statictrain;
    std::vector<engine::Ref<engine::Entity>> level2cutscenes;
    std::vector<engine::Ref<engine::Entity>> level3cutscenes;
    std::vector<engine::Ref<engine::Entity>> level4cutscenes;
    std::vector<engine::Ref<engine::Entity>> level5cutscenes;
    std::vector<engine::Ref<engine::Entity>> level6cutscenes;
    std::vector<engine::Ref<engine::Entity>> level7cutscenes;
    std::vector<engine::Ref<engine::Entity>> level8cutscenes;
    std::vector<engine::Ref<engine::Entity>> level8TrainDoors;
    std::vector<engine::Ref<engine::Entity>> level9cutscenes;
    std::vector<engine::Ref<engine::Entity>> level10;
    engine::Ref<framework::Weapon> M416, Sniper1, Sniper2, Carbine, M16, ScarL, UMP, MINIUZI;
    engine::Template intersitial;
    std::vector<std::string> KillsEffect;
    engine::Ref<engine::Image> KillImage;
    engine::Ref<engine::Text> Killtext;
    engine::Ref<engine::AudioSource> AudioPlayer;
    std::vector<std::string> KillSound;
    int consecutivekills = 0;

    // The intro cutscenes of level indices 8 and 9 (delayed calls only).
    void lvl9cutscene();
    void cutscene();
    void lvl10cutscene();
    void cutscenelevel10();

    void onStart() override;

    // The per-level set-up StartLevel ends with.
    void levelSetup();
};

} // namespace game
