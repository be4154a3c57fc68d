#pragma once
// The framework player: hit points, invulnerability, the zoomed state, the screen fade, slow
// motion, the crosshair, and what happens when the player dies.
//
// Death (hit points reach 0, once per life): the crosshair is hidden and zoom drops; in the
// arena (GameLink::arenaPresent) the arena HUD is hidden, the death event fires, and 2 s later
// the respawn panel is shown and the arena spawner places the player; elsewhere the present
// campaign controller's HUD groups 0-2 are hidden and the death event fires at once. Hit
// points above 0 again (a restart, a health kit) start a new life.
//
// Screen fade: stops any fade in progress, goes from clear to black over 0.5 s, stays black
// for 1 s and clears at once; fadeAmount() is the black amount now (0 clear, 1 black).
//
// Slow motion: a timed sequence that sets the time scale to sloMoTimeScale for N seconds of
// game time and then restores the scale it found (unless something else changed it since).
// Asking while one runs does nothing.
#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"

namespace framework {

class FPSPlayer : public engine::Component {
public:
    static engine::InstanceSlot<FPSPlayer> instance;
    static constexpr float kFadeIn = 0.5f, kFadeHold = 1.0f, kRespawnPanelDelay = 2.0f;

    float hitPoints = 200.0f;
    float maxHitPoints = 200.0f;
    bool invulnerable = false;
    bool zoomed = false;
    glm::vec4 crosshairColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Ref<engine::Entity> crosshair; // its image takes crosshairColor
    engine::Ref<engine::Entity> fadeImage; // full-screen image whose alpha follows the fade
    float sloMoTimeScale = 0.35f;
    engine::SceneEvent onDie;
    int allie = 0; // the player's own count of the player's side's losses (arena)

    // A hit on the player; ignored while invulnerable or dead.
    void ApplyDamage(float damage);
    void ScreenFade();
    void StartSlowMotion(float seconds);
    // Arena: the player counted as a loss of the player's side (bound to a scene event).
    void AllieCount();
    void showRespawnPanel(); // delayed call, 2 s after an arena death

    bool dead() const { return hitPoints <= 0; }
    float fadeAmount() const;
    bool slowMotionActive() const { return slowMotion_; }
    int deaths() const { return deaths_; }

    void onCreate() override;
    void onUpdate() override;
    void onLateUpdate() override;

private:
    engine::Sequence slowMotion(float seconds);
    void die();

    double fadeStart_ = -1; // game time the fade began; < 0 when none
    bool deathHandled_ = false;
    bool slowMotion_ = false;
    int deaths_ = 0;
};

} // namespace framework
