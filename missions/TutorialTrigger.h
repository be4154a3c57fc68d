#pragma once
// A trigger volume of the tutorial course: the first time a collider of an object tagged
// "Player" enters it, it hides its own object (so it fires once) and invokes Trigger, whose
// listeners the scene binds (the next prompt, umpbool, LevelCompleteDisplay).
#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"

namespace game {

class TutorialTrigger : public engine::Component {
public:
    engine::SceneEvent Trigger;

    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace game
