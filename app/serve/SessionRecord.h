#pragma once
// A served session as a scenario script (written with ScriptWriter): `fpsgame run FILE` plays it
// again to the same end.
//
// The script starts as the session did: the seed, the stored values the data folder held, the
// SDK settings in force, then `boot` (or `load "Scene"`). Each action taken through the input
// device or on a widget — the page's or the built-in player's — goes in at the frame before which
// it was applied, with `frames N` for the frames run in between. At the end come the frames to
// the last one and expectations of where the session ended: the scene, every stored whole
// number (cash, unlocked levels, owned guns) and the buttons on screen.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/scenario/ScriptWriter.h"

namespace engine {
class World;
}

namespace app {

class SessionRecord {
public:
    // Before anything ran: the seed, the store as it is, the SDK settings, the first scene.
    void begin(engine::World& world, std::uint64_t seed, std::string_view scene);
    // One frame ran (the first scene's own frames count as one: as play runs them).
    void frameRan() { ++frames_; }

    // Actions, before the frame that sees them.
    void axis(std::string_view name, float value);
    void key(std::string_view name, bool down);
    void click(std::string_view path);
    void slide(std::string_view path, float value);
    void sdk(std::string_view args);

    // The end: expectations of the world as it is now, then the file; false with the reason.
    bool write(engine::World& world, const std::filesystem::path& file, std::string& why);

    const std::string& text() const { return writer_.text(); }

private:
    template <class F> void add(F&& f);

    ScriptWriter writer_;
    std::uint64_t frames_ = 0;
    std::string failed_; // the first action that could not be written
};

} // namespace app
