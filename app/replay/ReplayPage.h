#pragma once
// The replay page of a run: one HTML file with its script, styles and data inline, nothing
// fetched, that shows the run on a top-down map of each scene (from the scene's colliders), the
// screen's texts and panels at every moment, and a timeline to scrub, play and jump to kills,
// deaths, level results and ads. It is made from the timeline's events as `play` runs
// (`play --replay`) or from a trace written before (`fpsgame replay`).
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/timeline/JsonWriter.h"

namespace engine {
class SceneLibrary;
}

namespace app {

struct PlayEvent;

class ReplayPage {
public:
    explicit ReplayPage(engine::SceneLibrary& scenes) : scenes_(scenes), json_(events_) {}

    void add(const PlayEvent& e);
    // One trace line's object; false with the reason when it lacks the event's fields.
    bool add(const nlohmann::json& line, std::string& why);

    std::size_t events() const { return count_; }
    std::string html() const;
    // False with the reason when the file cannot be written in full.
    bool write(const std::filesystem::path& file, std::string& why) const;

private:
    // Starts the event's entry, [t,scene,"kind",; false when the page has no use for it.
    bool begin(double t, const std::string& scene, const std::string& kind, bool progressKey);

    engine::SceneLibrary& scenes_;
    std::vector<std::string> sceneNames_;
    std::map<std::string, int, std::less<>> sceneIndex_;
    // The events' entries as the page's JSON holds them, [t,scene,"kind",{data}], comma-separated:
    // written as they come rather than kept as objects.
    std::string events_;
    JsonWriter json_; // into events_
    std::size_t count_ = 0;
    double end_ = 0;
};

// `fpsgame replay TRACE -o FILE`: 0, or 1 with a message on `err`.
int replayFromTrace(const std::filesystem::path& trace, const std::filesystem::path& scenesDir,
                    const std::filesystem::path& out, std::ostream& err);

} // namespace app
