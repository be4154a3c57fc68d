#pragma once
// A clip player (doors, cutscene cameras). The scene lists its clips with their lengths;
// Play(name) starts that clip from its start, replacing the one playing, and it plays on game
// time (held while the time scale is 0) until its length has passed, or on and on when it
// loops. A clip the player does not have logs a warning and plays nothing. With
// `playAutomatically`, `clip` starts each time the entity becomes active; deactivating stops.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace engine {

struct AnimationClip {
    std::string name;
    float length = 1; // seconds
    bool loop = false;
};

class Animation : public Component {
public:
    std::vector<AnimationClip> clips;
    std::string clip; // the default clip
    bool playAutomatically = true;

    void Play(const std::string& name);
    void PlayDefault() { Play(clip); }
    void Stop();

    bool isPlaying() const { return playing_.has_value(); }
    bool isPlaying(std::string_view name) const { return playing_ && playing_->name == name; }
    // The clip playing now; empty when none.
    std::string_view current() const { return playing_ ? std::string_view(playing_->name) : std::string_view(); }
    // Game time since the clip started (within the loop for a looping clip).
    float time() const;
    int timesPlayed(std::string_view name) const;

    void onActivate() override;
    void onDeactivate() override { Stop(); }
    void onUpdate() override;

private:
    std::optional<AnimationClip> playing_; // a copy: the list may change while it plays
    double started_ = 0;                   // game time of the Play
    std::map<std::string, int, std::less<>> counts_;
};

} // namespace engine
