#pragma once
// The controller of the first-run tutorial scene ("StartCutscene").
//
// Timeline from the scene start: 0.5 s StartLevel hides the first-person set-up and shows the
// intro cutscene; 44 s later Cutscene brings the set-up back and ends the intro, and 0.2 s
// after that fade places the player (the camera mover's move request) and hides the intro's
// hand-over object; 1 s later (the `ad` sequence) the look step starts.
// Every frame: the look step (shows HUD group 1; done once the player's local yaw is in
// (120, 180] or (300, 360), which reveals HUD group 0), the gun-change step (after umpbool,
// while the UMP is put away) and the zoom step (once, the first time the player aims, which
// reveals HUD group 2). The scene's triggers call umpbool and LevelCompleteDisplay; the banner
// stays 4 s, then Next counts the tutorial as played and loads "MainMenu". No cash is paid.
#include <vector>

#include "platform/engine/Component.h"

namespace framework {
class CameraMover;
class WeaponInventory;
} // namespace framework

namespace game {

class Tutorial : public engine::Component {
public:
    static engine::InstanceSlot<Tutorial> instance;

    std::vector<engine::Ref<engine::Entity>> UI;
    std::vector<engine::Ref<engine::Entity>> TutorialObj;
    std::vector<engine::Ref<engine::Entity>> fpscomponent;
    engine::Ref<engine::Entity> LevelComplete;
    engine::Ref<engine::Entity> LevelCompletePatti;
    engine::Ref<engine::Entity> Loading;
    engine::Ref<framework::CameraMover> PlayerPosition;
    engine::Ref<engine::Entity> Player;
    engine::Ref<framework::WeaponInventory> PlayerWeapons;
    engine::Ref<engine::Entity> WeaponCamera;
    engine::Ref<engine::Entity> UMP;
    bool swipe = false;
    bool gunchange = false;
    bool zoom = false;

    void StartLevel();
    void Cutscene();
    void fade();
    void umpbool();
    void LevelCompleteDisplay();
    void complete();
    void Next();
    void TimePause();
    void TimeResume();

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    engine::Sequence ad();
};

} // namespace game
