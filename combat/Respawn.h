#pragma once
// The respawn panel's countdown. Each time the panel is shown it counts "5" to "1" in Timer,
// one a second of game time (the "5" on the frame after it was shown), and a second after the
// "1" hides the panel,
// brings the player back through the camera mover (full hit points, controls, crosshair, the
// arena HUD) and idles the current weapon ("IdleForward").
#include "platform/engine/Component.h"
#include "platform/engine/ui/Text.h"

namespace framework {
class CameraMover;
class WeaponInventory;
} // namespace framework

namespace game {

class Respawn : public engine::Component {
public:
    static constexpr int kCountFrom = 5;

    engine::Ref<framework::CameraMover> restart;
    engine::Ref<engine::Text> Timer;
    engine::Ref<framework::WeaponInventory> pw;

    void respawn();

    void onActivate() override;

private:
    engine::Sequence timer();
};

} // namespace game
