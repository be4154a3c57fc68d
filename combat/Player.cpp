/*
 * Turns a frame's keyboard and mouse input into one character-controller move and one new view
 * rotation. onStart fetches the controller that onUpdate dereferences, so it has to run first.
 * Within a frame the move comes before the look, so without a headset walking uses the rotation
 * left by the frame before. Vertical speed is carried between frames in _jumpVelocity, and the
 * view angles in rotation. onTriggerEnter works apart from this and reports shots to the
 * indicators.
 */
#include "combat/Player.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/physics/Collider.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT(Player) {
    t.field("moveSpeed", &Player::moveSpeed);
    t.field("runSpeedAdd", &Player::runSpeedAdd);
    t.field("mouseSpeed", &Player::mouseSpeed);
    t.field("jumpPower", &Player::jumpPower);
    t.field("rotation", &Player::rotation);
    t.field("myCamera", &Player::myCamera);
    t.field("_charControl", &Player::_charControl);
    t.field("_inputHorz", &Player::_inputHorz);
    t.field("_inputVert", &Player::_inputVert);
    t.field("_gravity", &Player::_gravity);
    t.field("_jumpVelocity", &Player::_jumpVelocity);
    t.field("_toggleAngle", &Player::_toggleAngle);
}

void Player::onStart() {
    if (engine::inputOf(world()).xrPresent()) {
        _toggleAngle = true;
        sdk::of(world()).indicators().setIndicatorAngle(kIndicatorAngle);
    }
    _charControl = get<engine::CharacterController>();
}

void Player::onUpdate() {
    engine::Input& input = engine::inputOf(world());
    const float dt = world().clock().deltaTime();
    // A scene may list fewer than the two angles; the missing ones start at 0.
    if (rotation.size() < 2) rotation.resize(2, 0.0f);

    if (input.mouseButtonDown(0)) {
        input.setCursorVisible(false);
        input.setCursorLock(engine::CursorLockMode::Locked);
    }
    if (input.keyDown("tab")) {
        _toggleAngle = !_toggleAngle;
        sdk::of(world()).indicators().setIndicatorAngle(_toggleAngle ? kIndicatorAngle : 0.0f);
    }

    float speed = moveSpeed;
    if (input.key("left shift") || input.key("right shift")) speed += runSpeedAdd;
    _inputHorz = speed * input.axis("Horizontal");
    _inputVert = speed * input.axis("Vertical");

    engine::CharacterController& cc = *_charControl;
    // In the air gravity adds up; on the ground without a jump it restarts as one frame's worth,
    // so standing stores no fall speed. At dt 0.02 that is -32 * 0.02 = -0.64, a downward move of
    // 0.0128.
    if (!cc.isGrounded()) _jumpVelocity += _gravity * dt;
    else if (input.key("Jump")) _jumpVelocity = jumpPower;
    else _jumpVelocity = _gravity * dt;

    glm::vec3 move(_inputHorz, 0.0f, _inputVert);
    // Caps the length but leaves weaker input alone: at speed 3 with both axes at 1, (3, 0, 3) is
    // 4.24 long and becomes about (2.12, 0, 2.12).
    if (const float len = glm::length(move); len > speed && len > 0) move *= speed / len;
    const engine::Transform& frame = input.xrPresent() ? myCamera->transform() : transform();
    move = frame.rotation() * move;
    cc.move(glm::vec3(move.x * dt, (move.y + _jumpVelocity) * dt, move.z * dt));

    rotation[1] += input.axis("Mouse X") * mouseSpeed;
    rotation[0] = std::clamp(rotation[0] - input.axis("Mouse Y") * mouseSpeed, -kPitchLimit, kPitchLimit);
    transform().setLocalEuler(glm::vec3(rotation[0], rotation[1], 0.0f));
}

void Player::onTriggerEnter(engine::Collider& other) {
    const float strength = world().random().range(0.0f, 1.0f);
    const std::string& name = other.entity().name();
    const char* key = name == "ShotMagic" ? "Magic"
        : name == "ShotFire"              ? "FireBall"
        : name == "ShotClassic"           ? "Classic"
                                          : nullptr;
    if (!key) return;
    sdk::of(world()).indicators().activate(key, other.entity().transform().position(), strength);
}

} // namespace game
