/*
 * Tracks one main clip and any number of overlapping one-shots on a source. Play and PlayOneShot
 * report the start to the audio service, which then calls advance each frame that sound runs until
 * it returns false. Stop only clears the state here; the service notices at its next frame end.
 */
#include "platform/engine/audio/AudioSource.h"

#include <cmath>

#include "platform/engine/audio/Audio.h"

namespace engine {

ENGINE_COMPONENT(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.op("Play", &AudioSource::Play);
    t.op("Stop", &AudioSource::Stop);
    t.op("Pause", &AudioSource::Pause);
    t.op("UnPause", &AudioSource::UnPause);
    t.op("PlayOneShot", &AudioSource::PlayOneShot);
}

void AudioSource::onActivate() {
    if (playOnAwake) Play();
}

void AudioSource::onDeactivate() { Stop(); }

bool AudioSource::canPlay() {
    if (isActiveAndEnabled()) return true;
    log().warningf("AudioSource on \"{}\" cannot play while inactive or disabled", entity().path());
    return false;
}

void AudioSource::Play() {
    if (clip.empty() || !canPlay()) return;
    playing_ = true;
    ownPause_ = false;
    time_ = 0;
    // Kept apart from `clip`, so assigning another clip during playback does not change the length
    // this one is measured against.
    playingClip_ = clip;
    ++plays_;
    audioOf(world()).started(clip, this);
}

void AudioSource::Stop() {
    playing_ = false;
    ownPause_ = false;
    time_ = 0;
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (playing_) ownPause_ = true;
}

void AudioSource::UnPause() { ownPause_ = false; }

void AudioSource::PlayOneShot(const std::string& oneShotClip) {
    if (oneShotClip.empty() || !canPlay()) return;
    Audio& audio = audioOf(world());
    // The length is fixed at the start, whereas the main clip's is looked up on every advance.
    oneShots_.push_back(audio.clipLength(oneShotClip));
    audio.started(oneShotClip, this);
}

float AudioSource::audibleVolume() const {
    if (!isPlaying()) return 0;
    Audio& audio = audioOf(world());
    return audio.running() ? volume * audio.masterVolume() : 0;
}

bool AudioSource::advance(double seconds) {
    const double step = seconds * std::fabs(pitch);
    if (playing_ && !ownPause_) {
        time_ += step;
        const double length = audioOf(world()).clipLength(playingClip_);
        if (time_ + kTimeEpsilon >= length) {
            if (loop && length > 0) {
                // Keeps the overshoot: at length 1, a time of 1.25 wraps to 0.25 and the loop does
                // not drift.
                time_ = std::fmod(time_, length);
            } else {
                playing_ = false; // its one-shots go on
                time_ = 0;
            }
        }
    }
    // The source's own pause holds only the main clip, so one-shots run on.
    for (auto& left : oneShots_) left -= step;
    std::erase_if(oneShots_, [](double left) { return left <= kTimeEpsilon; });
    // A paused main clip still counts as playing here. The service therefore keeps the source
    // listed, and UnPause needs no new registration.
    return playing_ || !oneShots_.empty();
}

} // namespace engine
