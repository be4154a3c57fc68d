#pragma once
// Aiming through the sights: while aiming (and enabled, and the player alive) the framework
// player is zoomed and the main camera's field of view moves toward zoomFov; otherwise back
// toward defaultFov, the view's resting field of view that cutscenes also reset to.
#include "platform/engine/Component.h"

namespace framework {

class FPSPlayer;
class ViewCamera;

class IronSights : public engine::Component {
public:
    float defaultFov = 65.0f;
    float zoomFov = 40.0f;
    float zoomSpeed = 200.0f;       // degrees of field of view per second
    engine::Ref<FPSPlayer> player;  // default: on this entity or a parent
    engine::Ref<ViewCamera> camera; // default: the main camera

    void setAiming(bool on) { aiming_ = on; }
    bool aiming() const { return aiming_; }
    ViewCamera* view() const;

    void onDeactivate() override;
    void onUpdate() override;

private:
    FPSPlayer* fpsPlayer() const;
    bool aiming_ = false;
};

} // namespace framework
