#pragma once
// A stationary turret that alternates between watching the robot (for shootPauseTime) and
// aiming at the player's camera (for shootModeTime), firing a shot every shotInterval while it
// aims. The time to the next shot runs only while aiming, so the first aiming phase fires at
// once and later ones go on with the count the previous one left. Its hits are "SniperShot"
// damage indicators only.
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Physics.h"

namespace game {

class RobotSniper : public engine::Component {
public:
    static constexpr std::size_t kMaxHits = 6;

    // ---- set in the scene
    float shotInterval = 1.0f;
    float shootModeTime = 2.0f;
    float shootPauseTime = 3.0f;

    // ---- working state
    std::vector<engine::RaycastHit> _results = std::vector<engine::RaycastHit>(kMaxHits);
    engine::Ref<engine::Entity> _player;
    engine::Ref<engine::Entity> _robot;
    float _time2Shoot = 0.0f;
    engine::Ref<engine::Entity> _flash;
    engine::Ref<engine::Entity> _shootPoint;
    engine::Ref<engine::AudioSource> _audioGun1;
    float _flashOn = 0.0f;
    float _shootModeTime = 0.0f;
    float _shootPauseTime = 0.0f;
    glm::quat _rotation{1, 0, 0, 0};

    void TurnTo(engine::Entity* i_target);

    void onStart() override;
    void onUpdate() override;

private:
    void fire();
};

} // namespace game
