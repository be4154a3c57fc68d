/*
 * Holds at most one playing clip, as a copy, with the game time at which it started. Elapsed time
 * is derived from the clock on demand and never accumulated: Play sets both values, time() reads
 * them, and onUpdate drops the copy once a clip that does not loop has run out.
 */
#include "platform/engine/animation/Animation.h"

#include <cmath>

#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/engine/World.h"

namespace engine {

ENGINE_RECORD(AnimationClip) {
    t.field("name", &AnimationClip::name);
    t.field("length", &AnimationClip::length);
    t.field("loop", &AnimationClip::loop);
}

ENGINE_COMPONENT(Animation) {
    t.field("clips", &Animation::clips);
    t.field("clip", &Animation::clip);
    t.field("playAutomatically", &Animation::playAutomatically);
    t.op("Play", &Animation::Play);
    t.op("PlayDefault", &Animation::PlayDefault);
    t.op("Stop", &Animation::Stop);
}

void Animation::Play(const std::string& name) {
    for (const auto& c : clips) {
        if (c.name != name) continue;
        playing_ = c;
        started_ = world().clock().time();
        // Counted only for a clip that was found; of two clips sharing a name, the first in the
        // list wins.
        ++counts_[name];
        return;
    }
    log().warningf("Animation on \"{}\" has no clip \"{}\"", entity().path(), name);
}

void Animation::Stop() { playing_.reset(); }

float Animation::time() const {
    if (!playing_) return 0;
    double t = world().clock().time() - started_;
    // A looping clip of length 2 started 5 seconds ago reads 1. The length test keeps fmod from a
    // zero divisor, which would give NaN.
    return static_cast<float>(playing_->loop && playing_->length > 0 ? std::fmod(t, double(playing_->length)) : t);
}

int Animation::timesPlayed(std::string_view name) const {
    auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
}

void Animation::onActivate() {
    if (playAutomatically && !clip.empty()) Play(clip);
}

void Animation::onUpdate() {
    if (playing_ && !playing_->loop && world().clock().time() - started_ + kTimeEpsilon >= playing_->length) Stop();
}

} // namespace engine
