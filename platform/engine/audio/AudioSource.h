#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace engine {

// A sound emitter on an entity; `clip` names the clip it plays (see Audio.h for clips and time).
// Play starts `clip` from its start; without a clip nothing plays. Pause holds it and UnPause
// goes on; Stop ends it and every one-shot. PlayOneShot plays another clip over it without
// touching `clip`. A source plays only while its entity is active and it is enabled (else a
// warning is logged and nothing plays); deactivating or disabling it stops it, and
// `playOnAwake` plays it each time it becomes active.
class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const std::string& oneShotClip);

    // The clip or a one-shot is playing (also while the global pause holds it); false once
    // stopped, paused, or finished.
    bool isPlaying() const { return (playing_ && !ownPause_) || !oneShots_.empty(); }
    // Seconds into `clip`.
    float time() const { return static_cast<float>(time_); }
    int timesPlayed() const { return plays_; }
    // What the listener gets: volume × master volume, 0 while nothing is heard.
    float audibleVolume() const;

    // Called by the audio service once a frame with the unscaled step; false when silent.
    bool advance(double seconds);

    void onActivate() override;
    void onDeactivate() override;

private:
    bool canPlay();

    bool playing_ = false;
    bool ownPause_ = false;
    double time_ = 0;
    std::string playingClip_;
    std::vector<double> oneShots_; // seconds left of each
    int plays_ = 0;
};

} // namespace engine
