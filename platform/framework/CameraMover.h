#pragma once
// Places the player and lends the main camera to cutscenes.
//
// Placing: with moveRequest set, on its first frame after the scene has run more than 0.2 s
// of game time, the mover puts the player on the move target's position raised by half the
// walker's capsule height, sets the player entity's local yaw to cameraYaw (the view's yaw;
// the camera keeps its own pitch) and clears moveRequest. Without a move target it only
// clears the request.
//
// releaseMainCamera hides the player's weapon and body objects and the campaign HUD groups 0-2,
// turns camera control and mouse look off, puts the main camera on the cinema camera (it follows
// that object until the camera is restored) and resets its field of view to the sights'
// default; `released` is set. It releases whatever the state was before, so a second cutscene
// after a restored one takes the camera again.
// restoreCamera shows weapon and body, turns control and mouse look on, puts the main camera
// on the move target (when set), idles the mission inventory's current weapon, resets the
// field of view and clears `released`.
// restartPlayer brings a dead player back: weapon object, control, mouse look, sights and the
// player's camera on, cinema camera hidden, full hit points, crosshair and arena HUD shown.
#include "platform/engine/Component.h"

namespace framework {

class CameraControl;
class FPSPlayer;
class IronSights;
class MouseLook;
class PlayerWalker;
class ViewCamera;
class WeaponInventory;

class CameraMover : public engine::Component {
public:
    static constexpr double kSettleTime = 0.2;

    engine::Ref<engine::Entity> moveTarget;
    float cameraYaw = 0.0f;
    bool moveRequest = false;
    engine::Ref<engine::Entity> cinemaCamera;
    bool released = false;

    // The player's parts; each defaults to what the player object carries.
    engine::Ref<engine::Entity> player; // default: the framework player's entity
    engine::Ref<PlayerWalker> walker;
    engine::Ref<engine::Entity> playerCamera; // the first-person camera the main camera rides on
    engine::Ref<ViewCamera> mainCamera;       // default: the main camera
    engine::Ref<CameraControl> cameraControl; // default: on the main camera
    engine::Ref<MouseLook> mouseLook;
    engine::Ref<IronSights> ironSights;
    engine::Ref<engine::Entity> weaponObject;
    engine::Ref<engine::Entity> bodyObject;
    engine::Ref<WeaponInventory> inventory; // idled on restore when no mission inventory is given

    void releaseMainCamera();
    void restoreCamera();
    void restartPlayer();
    void clearMoveTarget() { moveTarget = nullptr; }

    double sceneTime() const;

    void onCreate() override;
    void onUpdate() override;
    void onLateUpdate() override;

private:
    engine::Entity* playerEntity() const;
    PlayerWalker* playerWalker() const;
    ViewCamera* view() const;
    CameraControl* control() const;
    MouseLook* look() const;
    IronSights* sights() const;
    void setControls(bool on);
    void showFirstPerson(bool on);
    void hideCampaignHud();
    void resetFieldOfView();
    void placePlayer();

    double sceneStart_ = 0;
    bool followCinema_ = false;
};

} // namespace framework
