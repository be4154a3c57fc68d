// Bakes the navigation mesh of every scene of a manifest into a folder, one file per scene, so
// the game loads each at a scene's first entry instead of baking it at every run.
//   fpsgame_navbake SCENES_DIR OUT_DIR
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/World.h"
#include "platform/engine/navigation/Navigation.h"
#include "platform/engine/scene/SceneLibrary.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " SCENES_DIR OUT_DIR\n";
        return 2;
    }
    const fs::path scenes = argv[1], out = argv[2];
    // Bake from the scenes themselves, never from what an earlier run left here.
    engine::Navigation::setBakedFolder({});
    std::error_code ec;
    fs::create_directories(out, ec);
    std::vector<std::string> names;
    {
        engine::WorldOptions o;
        o.scenesDir = scenes;
        engine::World w(o);
        names = w.scenes().sceneNames();
    }
    if (names.empty()) {
        std::cerr << "no scenes in " << scenes << "\n";
        return 1;
    }
    int baked = 0;
    for (const std::string& name : names) {
        engine::WorldOptions o;
        o.scenesDir = scenes;
        engine::World w(o);
        w.loadScene(name);
        w.frame(1.0 / 60);
        engine::Navigation& nav = engine::Navigation::of(w);
        const fs::path file = out / engine::Navigation::bakedFileName(name);
        if (!nav.ready()) {
            fs::remove(file, ec); // a scene without a mesh keeps no stale one
            continue;
        }
        if (!nav.saveBaked(file)) {
            std::cerr << "cannot write " << file << "\n";
            return 1;
        }
        ++baked;
    }
    std::cout << baked << " navigation meshes baked into " << out.string() << "\n";
    return 0;
}
