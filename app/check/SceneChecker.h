#pragma once
// `fpsgame check`: every scene of the manifest read and validated as the game would load it, then
// entered in a world of its own so the game's rules on its data (engine::SceneCheck) can look at
// it, and its places checked against its navigation mesh (app/check/PlaceCheck.h). One line per
// problem, "FILE: PLACE: REASON", then "N scenes checked, N errors"; with `stats`, a line per
// scene: "SCENE: N static colliders, M navmesh polygons, K points checked, U unreachable".
#include <filesystem>
#include <iosfwd>

namespace app {

// 0 when nothing was found, 1 otherwise.
int checkScenes(const std::filesystem::path& scenesDir, std::ostream& out, bool stats = false);

} // namespace app
