#pragma once
// `fpsgame check`: every scene of the manifest read and validated as the game would load it, then
// entered in a world of its own so the game's rules on its data (engine::SceneCheck) can look at
// it. One line per problem, "FILE: PLACE: REASON", then "N scenes checked, N errors".
#include <filesystem>
#include <iosfwd>

namespace app {

// 0 when nothing was found, 1 otherwise.
int checkScenes(const std::filesystem::path& scenesDir, std::ostream& out);

} // namespace app
