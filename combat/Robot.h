#pragma once
// A patrolling robot. It drives a body ("RobotParent", made at start) round a loop of waypoints,
// opens its door and fires bursts from two guns while the player is near, turns blue when the
// player comes close and, a random 0.5 to 2 s after the player was last that close, turns red
// and rams the player at triple speed. Its hits are damage indicators only ("Shot",
// "BluntForce"); it changes no hit points.
//
// Mode changes, in the order of one frame's update: cool-down; alert (blue, ram armed, delay
// drawn again every frame the player is within 8.5 units); ram countdown; wake-up (shooting
// once the player is within 16.5 units); the mode's work; the drive. ATTACK ends only by
// touching the player.
#include <array>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Material.h"
#include "platform/engine/animation/Animation.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Physics.h"

namespace game {

enum ROBOT_MODE { TRAVEL_NODE = 0, TRAVEL_NODE_SHOOT = 1, PAUSE = 2, ATTACK = 3 };

class Robot : public engine::Component {
public:
    static constexpr float kAlertRadius = 8.5f;
    static constexpr float kWakeRadius = 16.5f;
    static constexpr float kArrivedRadius = 0.1f;
    static constexpr std::size_t kMaxHits = 6;

    // ---- set in the scene
    float speed = 3.0f;
    std::vector<engine::Ref<engine::Entity>> nodes = std::vector<engine::Ref<engine::Entity>>(4);
    engine::Ref<engine::Material> mat;
    engine::Ref<engine::Material> matEye;
    float shootBurstTime = 0.5f;
    float shootPauseTime = 0.5f;

    // ---- working state
    int _tick = 0;
    float _coolDown = 0.0f;
    bool _attack = false;
    float _attackTime = 0.0f;
    ROBOT_MODE _mode = TRAVEL_NODE;
    int _curNode = 0;
    float _pauseTime = 0.0f;
    engine::Ref<engine::Entity> _curTarget;
    glm::vec4 _white{1, 1, 1, 1};
    glm::vec4 _blue{0, 1, 1, 1};
    glm::vec4 _red{1, 0, 0, 1};
    glm::vec4 _eyeColor1{1, 1, 1, 1};
    glm::vec4 _eyeColor2{1, 1, 1, 1};
    engine::Ref<engine::Animation> _anim;
    engine::Ref<engine::Entity> _flash1, _flash2;
    engine::Ref<engine::Entity> _parent;
    engine::Ref<engine::Entity> _doorObject;
    engine::Ref<engine::Entity> _shootPoint1, _shootPoint2;
    engine::Ref<engine::Entity> _player;
    bool _shootMode = false;
    float _shootTime = 0.0f;
    float _shootPause = 0.0f;
    bool _doorOpen = false;
    engine::Ref<engine::AudioSource> _audioGun1, _audioGun2, _audioDoor, _audioSiren;
    std::vector<engine::RaycastHit> _results = std::vector<engine::RaycastHit>(kMaxHits);

    void FireGuns();

    int modeNumber() const { return static_cast<int>(_mode); }
    void setModeNumber(int m);

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    float dt() const;
    void setColours(engine::Material& m, const glm::vec4& c);
    void closeDoor();
    void showFlashes(bool on);
    void stopGuns();
    void advanceNode();
    engine::Entity& node(int index) const;
    void turnRobot(const glm::vec3& direction, float blend);
    void fireFrom(engine::Entity& muzzle);
};

} // namespace game
