#pragma once
// The referee of the "Urban City" scene: ten levels in one scene, the stored City level index
// picking which one is played. It runs the shared mission flow with Urban City's differences:
// the ads are hidden at scene start rather than at StartLevel, StartLevel leaves the HUD to the
// level's set-up, complete spawns the overlay (with network), Next spawns none and the City
// progress keys are used.
//
// Eight levels open with an intro cutscene: StartLevel hides HUD groups 0-3 and lends the main
// camera to the level's cinema camera at once; the screen fades half a second before the intro
// ends, and at its end the player stands on the spawn point facing the intro's yaw, the camera
// and the HUD are back and the level's objects are swapped. Levels 1 and 9 place the player at
// once facing yaw -90.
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

class UrbanCityController : public MissionFlow<UrbanCityController> {
public:
    static engine::InstanceSlot<UrbanCityController> instance;
    static constexpr MissionRules rules{
        .levels = MissionLevels::UrbanCity,
        .startLevelHidesAds = false,
        .startLevelHud = 0,
        .streaks = StreakTable::Campaign,
        .resetStreakHidesBadge = false,
        .completeOverlay = OverlayRule::WithNetwork,
        .failedOverlay = OverlayRule::WithNetwork,
        .nextOverlay = OverlayRule::Never,
        .leaveOverlay = OverlayRule::WithNetwork,
    };
    static constexpr int kHudGroups = 4;
    static constexpr int kLevelWithLastGun = 4; // the level played with the inventory's entry 4 first

    std::vector<PlayerAttribute> levels;
    engine::Ref<engine::Entity> LevelComplete;
    engine::Ref<engine::Entity> LevelCompletePatti;
    engine::Ref<engine::Entity> Loading;
    engine::Ref<engine::Entity> LevelFailed;
    engine::Ref<engine::Text> Instruction;
    engine::Ref<engine::Text> TotalCoins;
    engine::Ref<engine::Entity> InstructionPanel;
    engine::Ref<framework::CameraMover> PlayerPosition;
    std::vector<engine::Ref<engine::Entity>> UI;
    engine::Ref<engine::Entity> Player;
    engine::Ref<framework::WeaponInventory> PlayerWeapons;
    engine::Ref<engine::Entity> WeaponCamera;
    std::vector<engine::Ref<engine::Entity>> level1, level2, level3, level4, level5, level6, level7, level8, level9,
        level10;
    engine::Ref<framework::Weapon> M416, Sniper1, Sniper2, Carbine, M16, ScarL, UMP, MINIUZI;
    engine::Template intersitial;
    std::vector<std::string> KillsEffect;
    engine::Ref<engine::Image> KillImage;
    engine::Ref<engine::Text> Killtext;
    engine::Ref<engine::AudioSource> AudioPlayer;
    std::vector<std::string> KillSound;
    int consecutivekills = 0;

    // The intro of the selected level (delayed calls only).
    void cutscene();
    void cutsceneend();

    void onStart() override;

    // The per-level set-up StartLevel ends with.
    void levelSetup();
    // The campaign list of a level index (level1 for 0 ... level10 for 9).
    std::vector<engine::Ref<engine::Entity>>& levelList(int levelIndex);
    void hideHud();
    void showCityHud() { showHud(kHudGroups); }

private:
    struct Intro {
        int level;
        float yaw, fadeAfter, endAfter;
    };
    static const Intro* introOf(int levelIndex);
};

} // namespace game
