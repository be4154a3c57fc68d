/*
 * Alternates between two phases: turning towards "Camera" and shooting, then turning towards
 * "Robot" and waiting. onUpdate runs one phase countdown at a time and, when it drops below zero,
 * loads the other. Shots are spaced by _time2Shoot, which runs down in the shooting phase alone.
 * fire() shows the flash, plays the sound and casts the ray; onUpdate hides the flash later.
 */
#include "combat/RobotSniper.h"

#include <span>

#include "platform/engine/World.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT(RobotSniper) {
    t.field("shotInterval", &RobotSniper::shotInterval);
    t.field("shootModeTime", &RobotSniper::shootModeTime);
    t.field("shootPauseTime", &RobotSniper::shootPauseTime);
    t.field("_results", &RobotSniper::_results);
    t.field("_player", &RobotSniper::_player);
    t.field("_robot", &RobotSniper::_robot);
    t.field("_time2Shoot", &RobotSniper::_time2Shoot);
    t.field("_flash", &RobotSniper::_flash);
    t.field("_shootPoint", &RobotSniper::_shootPoint);
    t.field("_audioGun1", &RobotSniper::_audioGun1);
    t.field("_flashOn", &RobotSniper::_flashOn);
    t.field("_shootModeTime", &RobotSniper::_shootModeTime);
    t.field("_shootPauseTime", &RobotSniper::_shootPauseTime);
    t.op("TurnTo", &RobotSniper::TurnTo);
}

void RobotSniper::onStart() {
    _player = world().find("Camera");
    _robot = world().find("Robot");
    _flash = entity().findDescendant("Flash1");
    _shootPoint = entity().findDescendant("ShootPoint1");
    _audioGun1 = _shootPoint ? _shootPoint->get<engine::AudioSource>() : nullptr;
    _flash->setActive(false);
    _time2Shoot = 0;
    _flashOn = 0;
    _shootModeTime = 0;
    _shootPauseTime = shootPauseTime;
}

void RobotSniper::TurnTo(engine::Entity* i_target) {
    if (!i_target) throw engine::MissingReference("the target is not set");
    _rotation = engine::lookRotation(i_target->transform().position() - transform().position());
    transform().setRotation(engine::slerpRotation(transform().rotation(), _rotation, 8 * world().clock().deltaTime()));
}

void RobotSniper::onUpdate() {
    const float dt = world().clock().deltaTime();
    if (_shootModeTime > 0) {
        // Turning comes before fire() may run, so the ray leaves along this frame's direction.
        TurnTo(&*_player);
        _shootModeTime -= dt;
        if (_shootModeTime < 0) _shootPauseTime = shootPauseTime;
        // What is left of the interval carries over the pause. From the 0 set in onStart, the
        // first shot goes off on the first shooting frame.
        _time2Shoot -= dt;
        if (_time2Shoot <= 0) fire();
    } else {
        TurnTo(&*_robot);
        _shootPauseTime -= dt;
        if (_shootPauseTime < 0) _shootModeTime = shootModeTime;
    }
    // fire() may have set 0.1 s earlier in this same frame, so at 60 frames a second the flash
    // lasts about six frames.
    if (_flashOn > 0) {
        _flashOn -= dt;
        if (_flashOn < 0) _flash->setActive(false);
    }
}

void RobotSniper::fire() {
    _flashOn = 0.1f;
    _flash->setActive(true);
    _audioGun1->Play();
    _time2Shoot = shotInterval;
    if (_results.size() < kMaxHits) _results.resize(kMaxHits);
    const glm::vec3 origin = _shootPoint->transform().position();
    const std::size_t n = world().physics().raycastAll(origin, _shootPoint->transform().forward(),
                                                       std::span(_results.data(), kMaxHits), 64.0f, engine::kAllLayers);
    // The nearest hit past the machine's own parts decides: a wall in the way takes the shot.
    for (std::size_t i = 0; i < n; ++i) {
        const engine::Entity* hit = _results[i].entity();
        if (!hit || hit == &entity() || entity().isAncestorOf(*hit)) continue;
        // The aim is at "Camera" but the hit is judged by the name "Player", so the ray has to
        // meet an entity of that name.
        if (hit->name() == "Player")
            sdk::of(world()).indicators().activate("SniperShot", origin, world().random().range(0.25f, 1.0f));
        return;
    }
}

} // namespace game
