/*
 * Keeps an emitter's play state: a playing flag, and a count of starts that Stop leaves unchanged.
 */
#include "platform/engine/AudioSource.h"

namespace engine {

ENGINE_COMPONENT(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.op("Play", &AudioSource::Play);
    t.op("Stop", &AudioSource::Stop);
}

void AudioSource::onCreate() {
    if (playOnAwake) Play();
}

// Calling it while already playing counts as another start.
void AudioSource::Play() {
    playing_ = true;
    ++plays_;
}

void AudioSource::Stop() { playing_ = false; }

} // namespace engine
