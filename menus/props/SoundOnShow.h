#pragma once
// A sound that follows its object's appearance: each activation schedules one play of Sound
// PlayAfter seconds later. Hiding the object does not cancel a play already scheduled.
#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioSource.h"

namespace game {

class SoundOnShow : public engine::Component {
public:
    engine::Ref<engine::AudioSource> Sound;
    float PlayAfter = 0;

    void playSound();

    void onActivate() override;
};

} // namespace game
