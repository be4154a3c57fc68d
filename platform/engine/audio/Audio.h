#pragma once
// The audio service of a world: master volume, global pause, clip lengths, the count of every
// clip started, and sounds played at a position.
//
// Sound plays on unscaled time (a time scale of 0 does not hold it) and is held while the
// global pause is on or the application is in the background. A clip is known by its name;
// it lasts `clipLength` seconds (kDefaultClipSeconds unless told otherwise) at pitch 1, after
// which a source that does not loop stops by itself. `played(clip)` counts every start of a
// clip: AudioSource::Play, PlayOneShot and playClipAtPoint, including starts made while the
// global pause holds them. The master volume is in [0, 1] and scales what every sound gives.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"
#include "platform/engine/World.h"

namespace engine {

class AudioSource;

// How a sound at a position is heard.
struct SoundSettings {
    float volume = 1;
    float spatialBlend = 1; // 0: flat, 1: fully positioned
    float pitch = 1;
    float minDistance = 1;
    float maxDistance = 500;
};

class Audio : public Service {
public:
    static constexpr float kDefaultClipSeconds = 1.0f;

    struct PointSound {
        std::string clip;
        glm::vec3 position{0.0f};
        SoundSettings settings;
        double remaining = 0; // seconds of playback left
    };

    explicit Audio(World& world) : world_(world), lastFrameEnd_(world.clock().unscaledTime()) {}

    float masterVolume() const { return masterVolume_; }
    // Clamped to [0, 1]; a value that is not a number is ignored.
    void setMasterVolume(float volume);
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    // True while sound time runs: neither the global pause nor the application in the background.
    bool running() const { return !paused_ && !world_.paused(); }

    void setClipLength(std::string clip, float seconds);
    float clipLength(std::string_view clip) const;

    int played(std::string_view clip) const;
    int playedTotal() const { return total_; }
    // Starts so far by clip, for whoever relays the sound elsewhere (a live view).
    const std::map<std::string, int, std::less<>>& playCounts() const { return counts_; }

    // A one-off sound at a position; nothing for an empty clip. It ends with its clip, or when
    // the scene changes.
    void playClipAtPoint(const std::string& clip, const glm::vec3& position, const SoundSettings& settings = {});
    const std::vector<PointSound>& pointSounds() const { return pointSounds_; }

    // For AudioSource: a clip started on a source, which is then advanced every frame.
    void started(std::string_view clip, AudioSource* source);

    void onFrameEnd() override;
    void onSceneUnloading() override { pointSounds_.clear(); }

private:
    World& world_;
    double lastFrameEnd_; // unscaled time
    float masterVolume_ = 1;
    bool paused_ = false;
    int total_ = 0;
    std::map<std::string, int, std::less<>> counts_;
    std::map<std::string, float, std::less<>> lengths_;
    std::vector<Ref<AudioSource>> sounding_;
    std::vector<PointSound> pointSounds_;
};

// The world's audio service, made on first use.
Audio& audioOf(World& world);

} // namespace engine
