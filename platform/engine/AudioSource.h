#pragma once
#include <string>

#include "platform/engine/Component.h"

namespace engine {

// A sound emitter on an entity; `clip` names the clip it plays.
class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;

    void Play();  // from the start
    void Stop();
    bool isPlaying() const { return playing_; }
    int timesPlayed() const { return plays_; }

    void onCreate() override;

private:
    bool playing_ = false;
    int plays_ = 0;
};

} // namespace engine
