/*
 * Checks every scene the manifest names and prints each problem as it is found. A scene passes
 * through three stages: reading its file, the data rules run on an entered world, and the place
 * check on that same world. All of them add to one error count, which decides the result. A scene
 * that fails an early stage skips the later ones, but the loop goes on to the next scene.
 */
#include "app/check/SceneChecker.h"

#include "app/check/PlaceCheck.h"

#include <ostream>

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "platform/engine/scene/SceneCheck.h"
#include "platform/engine/scene/SceneLibrary.h"

namespace app {

int checkScenes(const std::filesystem::path& scenesDir, std::ostream& out, bool stats) {
    engine::Log log;
    engine::SceneLibrary lib(log);
    std::size_t errors = 0;
    if (!lib.loadManifest(scenesDir)) {
        for (const auto& l : log.lines())
            if (l.level == engine::LogLevel::Error) {
                out << l.text << '\n';
                ++errors;
            }
    }
    const auto names = lib.sceneNames();
    for (const auto& name : names) {
        engine::SceneRead r = lib.readScene(name);
        for (const auto& e : r.errors) out << e.text() << '\n';
        // Counted before the skip below, so a scene that yields no definition still adds its
        // errors to the total.
        errors += r.errors.size();
        if (!r.def) continue;
        // Entered as the game enters it: the rules see the values its components start with.
        engine::WorldOptions o;
        o.scenesDir = scenesDir;
        // A new world for each scene keeps one scene's state from affecting the checks of the
        // next.
        engine::World world(std::move(o));
        world.loadScene(name);
        // Runs one frame of zero length, so the scene is entered without game time passing; the
        // name test and both checks below depend on it.
        world.frame(0.0);
        if (world.sceneName() != name) continue; // the reader said why
        for (const auto& p : engine::SceneCheck::run(world)) {
            out << r.def->file << ": " << p << '\n';
            ++errors;
        }
        const PlaceReport places = checkPlaces(world);
        for (const auto& p : places.problems) out << r.def->file << ": " << p << '\n';
        errors += places.problems.size();
        if (stats)
            out << fmt::format("{}: {} static colliders, {} navmesh polygons, {} points checked, {} unreachable\n",
                               name, places.staticColliders, places.polygons, places.checked, places.problems.size());
    }
    out << fmt::format("{} scene{} checked, {} error{}\n", names.size(), names.size() == 1 ? "" : "s", errors,
                       errors == 1 ? "" : "s");
    // The count is reduced to 0 or 1.
    return errors ? 1 : 0;
}

} // namespace app
