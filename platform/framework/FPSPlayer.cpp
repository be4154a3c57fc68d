/*
 * Keeps the player's hit points and turns their reaching 0 into one death per life, whether a hit
 * or a direct write caused it. ApplyDamage and the per-frame check both lead to die(), and
 * deathHandled_ keeps them from reporting the same death twice. The fade is stored only as a start
 * time from which the black amount is worked out, and slow motion is a sequence that puts the time
 * scale back when it ends.
 */
#include "platform/framework/FPSPlayer.h"

#include "platform/engine/World.h"
#include "platform/engine/ui/Image.h"
#include "platform/framework/GameLink.h"

namespace framework {

engine::InstanceSlot<FPSPlayer> FPSPlayer::instance;

ENGINE_COMPONENT(FPSPlayer) {
    t.slot(FPSPlayer::instance);
    t.field("hitPoints", &FPSPlayer::hitPoints);
    t.field("maxHitPoints", &FPSPlayer::maxHitPoints);
    t.field("invulnerable", &FPSPlayer::invulnerable);
    t.field("zoomed", &FPSPlayer::zoomed);
    t.field("crosshairColor", &FPSPlayer::crosshairColor);
    t.field("crosshair", &FPSPlayer::crosshair);
    t.field("fadeImage", &FPSPlayer::fadeImage);
    t.field("sloMoTimeScale", &FPSPlayer::sloMoTimeScale);
    t.field("allie", &FPSPlayer::allie);
    t.event("onDie", &FPSPlayer::onDie);
    t.op("ApplyDamage", &FPSPlayer::ApplyDamage);
    t.op("ScreenFade", &FPSPlayer::ScreenFade);
    t.op("StartSlowMotion", &FPSPlayer::StartSlowMotion);
    t.op("AllieCount", &FPSPlayer::AllieCount);
    t.op("showRespawnPanel", &FPSPlayer::showRespawnPanel);
}

void FPSPlayer::onCreate() { instance.set(this); }

void FPSPlayer::ApplyDamage(float damage) {
    if (invulnerable || dead()) return;
    // Alive again (restarted or healed) since the last death, even on that very frame.
    deathHandled_ = false;
    hitPoints -= damage;
    if (hitPoints <= 0) {
        // Overkill is cut off: 30 points and a hit of 50 leave 0, not -20.
        hitPoints = 0;
        die();
    }
}

void FPSPlayer::die() {
    if (deathHandled_) return;
    // Set before the event fires, so an onDie handler that leads back here finds this death
    // already taken.
    deathHandled_ = true;
    ++deaths_;
    zoomed = false;
    if (engine::Entity* c = crosshair.get()) c->setActive(false);
    GameLink* link = GameLink::of(world());
    if (link && link->arenaPresent()) {
        if (engine::Entity* hud = link->arenaHud()) hud->setActive(false);
        onDie.invoke();
        callLater(&FPSPlayer::showRespawnPanel, kRespawnPanelDelay);
        return;
    }
    if (link)
        for (engine::Entity* e : link->campaignHud())
            if (e) e->setActive(false);
    onDie.invoke();
}

void FPSPlayer::showRespawnPanel() {
    GameLink* link = GameLink::of(world());
    // Asked again because the delayed call comes 2 s after the death, when the arena may be gone.
    if (!link || !link->arenaPresent()) return;
    if (engine::Entity* panel = link->arenaRespawnPanel()) panel->setActive(true);
    link->arenaPlacePlayer();
}

void FPSPlayer::AllieCount() {
    // The count goes by reference, so the game advances the player's own field.
    if (GameLink* link = GameLink::of(world())) link->arenaAllyLost(allie);
}

void FPSPlayer::onUpdate() {
    // Hit points may also be written directly (health kits, restarts, scripts).
    if (deathHandled_ && hitPoints > 0) deathHandled_ = false;
    // Comes after the reset above: a living player written down to 0 dies here, while a dead one
    // left at 0 does not die again.
    if (!deathHandled_ && hitPoints <= 0) {
        hitPoints = 0;
        die();
    }
    if (fadeStart_ >= 0 && world().clock().time() - fadeStart_ + engine::kTimeEpsilon >= kFadeIn + kFadeHold)
        fadeStart_ = -1;
}

// The widgets show what this frame decided.
void FPSPlayer::onLateUpdate() {
    if (engine::Entity* c = crosshair.get())
        if (engine::Image* img = c->get<engine::Image>()) img->setColor(crosshairColor);
    if (engine::Entity* f = fadeImage.get())
        if (engine::Image* img = f->get<engine::Image>()) img->color.a = fadeAmount();
}

void FPSPlayer::ScreenFade() { fadeStart_ = world().clock().time(); }

float FPSPlayer::fadeAmount() const {
    if (fadeStart_ < 0) return 0;
    double e = world().clock().time() - fadeStart_;
    // The same test as in onUpdate, so the answer does not depend on whether that has run yet. For
    // a fade begun at 10 s, 10.25 gives 0.5, 11 gives 1 and 11.5 gives 0.
    if (e + engine::kTimeEpsilon >= kFadeIn + kFadeHold) return 0;
    if (e + engine::kTimeEpsilon >= kFadeIn) return 1;
    return static_cast<float>(e / kFadeIn);
}

void FPSPlayer::StartSlowMotion(float seconds) {
    // A second run would take the slowed scale as the one to go back to and leave the game slow.
    if (slowMotion_) return;
    startSequence(slowMotion(seconds));
}

engine::Sequence FPSPlayer::slowMotion(float seconds) {
    // Restores the clock however the sequence ends: run out, stopped, or its entity gone.
    struct Restore {
        FPSPlayer* self;
        float before;
        ~Restore() {
            engine::Clock& c = self->world().clock();
            if (c.timeScale() == self->sloMoTimeScale) c.setTimeScale(before);
            self->slowMotion_ = false;
        }
    };
    engine::Clock& clock = world().clock();
    // Must read the scale before it is changed below.
    Restore restore{this, clock.timeScale()};
    slowMotion_ = true;
    clock.setTimeScale(sloMoTimeScale);
    co_await wait(seconds);
}

} // namespace framework
