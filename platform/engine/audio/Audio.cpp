/*
 * Counts clip starts and ages the sounds in progress once a frame. A source enters sounding_
 * through started and stays until its advance reports silence; a positioned sound has no source,
 * so it carries its own remaining time in pointSounds_.
 */
#include "platform/engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/audio/AudioSource.h"

namespace engine {

Audio& audioOf(World& world) { return world.ownedService<Audio>(); }

void Audio::setMasterVolume(float volume) {
    // NaN fails both comparisons below, so without this it would be stored.
    if (std::isnan(volume)) return;
    masterVolume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume;
}

void Audio::setClipLength(std::string clip, float seconds) {
    lengths_[std::move(clip)] = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

float Audio::clipLength(std::string_view clip) const {
    auto it = lengths_.find(clip);
    return it == lengths_.end() ? kDefaultClipSeconds : it->second;
}

int Audio::played(std::string_view clip) const {
    auto it = counts_.find(clip);
    return it == counts_.end() ? 0 : it->second;
}

void Audio::started(std::string_view clip, AudioSource* source) {
    auto it = counts_.find(clip);
    if (it == counts_.end()) it = counts_.emplace(std::string(clip), 0).first;
    ++it->second;
    ++total_;
    if (!source) return;
    Ref<AudioSource> r(source);
    // Listing a source twice would advance it twice a frame, playing it at double speed.
    if (std::find(sounding_.begin(), sounding_.end(), r) == sounding_.end()) sounding_.push_back(r);
}

void Audio::playClipAtPoint(const std::string& clip, const glm::vec3& position, const SoundSettings& settings) {
    if (clip.empty()) return;
    started(clip, nullptr);
    pointSounds_.push_back({clip, position, settings, clipLength(clip)});
}

void Audio::onFrameEnd() {
    const double now = world_.clock().unscaledTime();
    const double dt = now - lastFrameEnd_;
    // Updated even while sound is held, so the time spent paused is not applied in one jump on
    // resuming.
    lastFrameEnd_ = now;
    if (!running()) return;
    // A source that is gone or silent drops out until it plays again.
    std::erase_if(sounding_, [dt](const Ref<AudioSource>& r) {
        AudioSource* s = r.get();
        return !s || !s->advance(dt);
    });
    std::erase_if(pointSounds_, [dt](PointSound& p) {
        // A 1 second clip at pitch 2 is over after 0.5 seconds; at pitch 0 it never runs down.
        p.remaining -= dt * std::fabs(p.settings.pitch);
        return p.remaining <= kTimeEpsilon;
    });
}

} // namespace engine
