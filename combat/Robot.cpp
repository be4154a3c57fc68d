/*
 * Runs the robot as two nested entities: a body that drives, and the robot itself, its child,
 * which turns separately to face the player or the way ahead. onStart builds the body and looks up
 * the parts, and onUpdate relies on it having run. onUpdate settles the mode, lets the mode choose
 * a speed and a target, then moves and steers the body in one shared step at the end. FireGuns
 * keeps its own burst and pause clocks, and onTriggerEnter turns a ram back into patrol.
 */
#include "combat/Robot.h"

#include <span>

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/SphereCollider.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT(Robot) {
    t.field("speed", &Robot::speed);
    t.field("nodes", &Robot::nodes);
    t.field("mat", &Robot::mat);
    t.field("matEye", &Robot::matEye);
    t.field("shootBurstTime", &Robot::shootBurstTime);
    t.field("shootPauseTime", &Robot::shootPauseTime);
    t.field("_tick", &Robot::_tick);
    t.field("_coolDown", &Robot::_coolDown);
    t.field("_attack", &Robot::_attack);
    t.field("_attackTime", &Robot::_attackTime);
    t.property("_mode", &Robot::modeNumber, &Robot::setModeNumber);
    t.field("_curNode", &Robot::_curNode);
    t.field("_pauseTime", &Robot::_pauseTime);
    t.field("_curTarget", &Robot::_curTarget);
    t.field("_white", &Robot::_white);
    t.field("_blue", &Robot::_blue);
    t.field("_red", &Robot::_red);
    t.field("_eyeColor1", &Robot::_eyeColor1);
    t.field("_eyeColor2", &Robot::_eyeColor2);
    t.field("_anim", &Robot::_anim);
    t.field("_flash1", &Robot::_flash1);
    t.field("_flash2", &Robot::_flash2);
    t.field("_parent", &Robot::_parent);
    t.field("_doorObject", &Robot::_doorObject);
    t.field("_shootPoint1", &Robot::_shootPoint1);
    t.field("_shootPoint2", &Robot::_shootPoint2);
    t.field("_player", &Robot::_player);
    t.field("_shootMode", &Robot::_shootMode);
    t.field("_shootTime", &Robot::_shootTime);
    t.field("_shootPause", &Robot::_shootPause);
    t.field("_doorOpen", &Robot::_doorOpen);
    t.field("_audioGun1", &Robot::_audioGun1);
    t.field("_audioGun2", &Robot::_audioGun2);
    t.field("_audioDoor", &Robot::_audioDoor);
    t.field("_audioSiren", &Robot::_audioSiren);
    t.field("_results", &Robot::_results);
    t.op("FireGuns", &Robot::FireGuns);
}

// A mode number out of range keeps the mode (a script or scene typo must not invent a state).
void Robot::setModeNumber(int m) {
    if (m >= TRAVEL_NODE && m <= ATTACK) _mode = static_cast<ROBOT_MODE>(m);
}

float Robot::dt() const { return world().clock().deltaTime(); }

void Robot::onStart() {
    _player = world().find("Player");

    // The trigger reaches 0.4 beyond the second sphere of radius 1, so a touch registers before
    // the player is up against the inner one.
    auto& trigger = entity().add<engine::SphereCollider>();
    trigger.radius = 1.4f;
    trigger.isTrigger = true;
    entity().add<engine::SphereCollider>().radius = 1.0f;

    // The driving body takes the robot's place in the scene, so the robot stays where it was.
    engine::Entity& body = world().createEntity("RobotParent", entity().parent());
    body.transform().setPosition(transform().position());
    entity().setParent(&body, true);
    _parent = &body;

    _doorObject = entity().findDescendant("Door");
    _shootPoint1 = entity().findDescendant("ShootPoint1");
    _shootPoint2 = entity().findDescendant("ShootPoint2");
    _flash1 = entity().findDescendant("Flash1");
    _flash2 = entity().findDescendant("Flash2");
    engine::Entity* eye = entity().findDescendant("Eye");
    _audioDoor = _doorObject ? _doorObject->get<engine::AudioSource>() : nullptr;
    _audioGun1 = _shootPoint1 ? _shootPoint1->get<engine::AudioSource>() : nullptr;
    _audioGun2 = _shootPoint2 ? _shootPoint2->get<engine::AudioSource>() : nullptr;
    _audioSiren = eye ? eye->get<engine::AudioSource>() : nullptr;
    showFlashes(false);
    _anim = get<engine::Animation>();

    // at() throws on an empty list, so the robot needs at least one entry in nodes.
    _curTarget = nodes.at(0);

    // Saved before an alert can paint the eye material, because onTriggerEnter puts these two
    // colours back after a ram.
    _eyeColor1 = matEye->getColor("_Color0");
    _eyeColor2 = matEye->getColor("_Color1");
    setColours(*mat, _white);
}

void Robot::setColours(engine::Material& m, const glm::vec4& c) {
    m.setColor("_Color0", c);
    m.setColor("_Color1", c);
}

void Robot::showFlashes(bool on) {
    _flash1->setActive(on);
    _flash2->setActive(on);
}

void Robot::stopGuns() {
    _audioGun1->Stop();
    _audioGun2->Stop();
}

void Robot::closeDoor() {
    // ATTACK calls this on each of its frames; the early return keeps the animation and the sound
    // from restarting.
    if (!_doorOpen) return;
    showFlashes(false);
    stopGuns();
    _anim->Play("DoorClose");
    _audioDoor->Play();
    _doorOpen = false;
}

engine::Entity& Robot::node(int index) const { return *nodes.at(static_cast<std::size_t>(index)); }

void Robot::advanceNode() {
    ++_curNode;
    // With four nodes the index runs 0, 1, 2, 3, 0. The test for a negative covers a value set
    // through the registered _curNode field.
    if (_curNode >= static_cast<int>(nodes.size()) || _curNode < 0) _curNode = 0;
}

void Robot::turnRobot(const glm::vec3& direction, float blend) {
    transform().setRotation(engine::slerpRotation(transform().rotation(), engine::lookRotation(direction), blend));
}

void Robot::onUpdate() {
    const float step = dt();
    engine::Transform& body = _parent->transform();
    const glm::vec3 playerPos = _player->transform().position();

    if (_coolDown > 0) _coolDown -= step;

    // The mode test keeps a ram from arming another one. After a hit _coolDown starts at 4, so the
    // alert can return once about 3.9 s have passed.
    if (_mode != ATTACK && _coolDown < 0.1f && glm::distance(playerPos, transform().position()) < kAlertRadius) {
        _attack = true;
        _attackTime = world().random().range(0.5f, 2.0f);
        setColours(*mat, _blue);
        setColours(*matEye, _blue);
    }

    if (_attack) {
        _attackTime -= step;
        if (_attackTime <= 0) {
            _attack = false;
            _mode = ATTACK;
            _audioSiren->Play();
        }
    }

    // The _attack test keeps a robot that is already armed from opening its door just before the
    // ram. A paused robot has to return to TRAVEL_NODE before it can wake.
    if (!_attack && _mode == TRAVEL_NODE && glm::distance(playerPos, transform().position()) < kWakeRadius) {
        _mode = TRAVEL_NODE_SHOOT;
        if (!_doorOpen) {
            _doorOpen = true;
            _anim->Play("DoorOpen");
            _audioDoor->Play();
        }
    }

    // Stays 0 in PAUSE and on the frame of arrival, so the body may turn but does not move.
    float s = 0;
    switch (_mode) {
    case TRAVEL_NODE:
        _curTarget = &node(_curNode);
        // Speed 3 at 60 frames a second covers 0.05 per frame, less than the radius of 0.1, so a
        // straight approach does not jump over the node.
        if (glm::distance(body.position(), _curTarget->transform().position()) < kArrivedRadius) {
            _mode = PAUSE;
            _pauseTime = 2;
        } else {
            s = speed;
        }
        break;
    case TRAVEL_NODE_SHOOT:
        FireGuns();
        _curTarget = &node(_curNode);
        if (glm::distance(body.position(), _curTarget->transform().position()) < kArrivedRadius) {
            _mode = PAUSE;
            _pauseTime = 2;
            closeDoor();
        } else {
            s = speed;
        }
        turnRobot(playerPos - body.position(), 8 * step);
        break;
    case PAUSE:
        _pauseTime -= step;
        if (_pauseTime <= 0) {
            _mode = TRAVEL_NODE;
            advanceNode();
        }
        // Undoes the separate aim used while shooting: the robot swings back into line with its
        // body.
        turnRobot(body.forward(), 8 * step);
        break;
    case ATTACK:
        setColours(*mat, _red);
        setColours(*matEye, _red);
        closeDoor();
        _curTarget = _player;
        turnRobot(body.forward(), 8 * step);
        s = 3 * speed;
        break;
    }

    body.setPosition(body.position() + body.forward() * (s * step));
    // Measured from the position just reached. The body moves along its own forward and turns by a
    // share of the remaining angle (3 * step, or 0.05 at 60 frames a second), so it takes curves
    // instead of sharp corners.
    const glm::quat want = engine::lookRotation(_curTarget->transform().position() - body.position());
    body.setRotation(engine::slerpRotation(body.rotation(), want, 3 * step));
}

void Robot::FireGuns() {
    const float step = dt();
    if (!_shootMode) {
        stopGuns();
        showFlashes(false);
        _shootPause += step;
        if (_shootPause > shootPauseTime) {
            _shootPause = 0;
            _shootMode = true;
            _audioGun1->Play();
            _audioGun2->Play();
        }
        return;
    }
    _shootTime += step;
    if (_shootTime > shootBurstTime) {
        _shootTime = 0;
        _shootMode = false;
        stopGuns();
    }
    // From _tick 0, the first burst frame shows the flashes and makes _tick 1, so no ray is cast;
    // the second hides them, makes it 2 and fires. Rays therefore go out on frames where the
    // flashes are off. _tick is not reset between bursts.
    showFlashes(_tick % 2 == 0);
    ++_tick;
    if (_tick % 2 != 0) return;
    fireFrom(*_shootPoint1);
    fireFrom(*_shootPoint2);
}

// Rays on every second frame of a burst, into the robot's own buffer: a burst allocates nothing.
void Robot::fireFrom(engine::Entity& muzzle) {
    // _results is also a registered field and may have been set shorter, while the span below
    // claims kMaxHits entries.
    if (_results.size() < kMaxHits) _results.resize(kMaxHits);
    const glm::vec3 origin = muzzle.transform().position();
    const std::size_t n = world().physics().raycastAll(origin, muzzle.transform().forward(),
                                                       std::span(_results.data(), kMaxHits), 64.0f, engine::kAllLayers);
    // The nearest hit past the machine's own parts decides: a wall in the way takes the shot.
    for (std::size_t i = 0; i < n; ++i) {
        const engine::Entity* hit = _results[i].entity();
        if (!hit || hit == &entity() || entity().isAncestorOf(*hit)) continue;
        if (hit->name() == "Player")
            sdk::of(world()).indicators().activate("Shot", origin, world().random().range(0.0f, 1.0f));
        return;
    }
}

void Robot::onTriggerEnter(engine::Collider& other) {
    if (other.entity().name() != "Player") return;
    if (_mode == ATTACK) {
        _mode = TRAVEL_NODE;
        // The ram left _curNode as it was, so patrol resumes at the node after it, not at the one
        // the robot was last heading for.
        advanceNode();
        _coolDown = 4;
        setColours(*mat, _white);
        matEye->setColor("_Color0", _eyeColor1);
        matEye->setColor("_Color1", _eyeColor2);
        stopGuns();
        if (_doorOpen) {
            _anim->Play("DoorClose");
            _doorOpen = false;
        }
        sdk::of(world()).indicators().activate("BluntForce", transform().position(), 1.0f);
        return;
    }
    sdk::of(world()).indicators().activate("BluntForce", transform().position(), 0.0f);
}

} // namespace game
