#pragma once
// What a scene read reports and remembers of its files: an error naming the file, the JSON
// location and the reason, and a stamp of each file a kept definition was made from. Below the
// scene library so that the JSON helper needs nothing above it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// The bounds of a scene file as a file: its size and how deep its JSON may nest.
inline constexpr std::size_t kMaxSceneFileBytes = 32u << 20;
inline constexpr int kMaxSceneJsonDepth = 256;

struct SceneError {
    std::string file, location, reason;
    std::string text() const;
};

// A file a kept definition was made from, and what tells that it has changed since: its size,
// modification time and file number, and for a file written just before it was read (a second
// write could keep the same time) a hash of the bytes, compared too.
struct SceneSource {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    std::uintmax_t inode = 0;
    std::size_t hash = 0;
    bool recent = false;
};
using SceneSources = std::vector<SceneSource>;

} // namespace engine
