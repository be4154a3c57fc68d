/*
 * Settles the two paths, filling whichever option was left empty from one root folder. A root
 * qualifies by its scenes manifest alone; whether the build settings file exists is not checked
 * here. On failure `out` still holds the options as copied in, so callers must go by the return
 * value.
 */
#include "app/game/GameFiles.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScenes = "scenes";
constexpr const char* kBuildSettings = "config/build-settings.json";

bool holdsScenes(const fs::path& root) {
    std::error_code ec;
    // The error_code overload doesn't throw: a folder that is missing or can't be read counts as
    // holding no scenes.
    return fs::is_regular_file(root / kScenes / "manifest.json", ec);
}

// The installed layout beside the running binary.
fs::path installedRoot() {
    std::error_code ec;
    // On Linux this link names the running binary, whatever the working directory. A failed read
    // gives an empty path, which locate skips.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return (exe.parent_path() / FPS_INSTALL_DATA_FROM_BIN).lexically_normal();
}

} // namespace

bool GameFiles::locate(const std::string& scenesOption, const std::string& buildSettingsOption, GameFiles& out,
                       std::string& why) {
    out.scenes = scenesOption;
    out.buildSettings = buildSettingsOption;
    if (!out.scenes.empty() && !out.buildSettings.empty()) return true;

    fs::path root;
    std::vector<std::string> looked;
    if (const char* env = std::getenv(kEnvironment); env && *env) {
        // Set on purpose: it decides, and a wrong one is said rather than passed over.
        root = env;
        // With the scenes given by option, the folder is taken unchecked, as only the build
        // settings path comes from it.
        if (out.scenes.empty() && !holdsScenes(root)) {
            why = fmt::format("{} is \"{}\", which holds no {}/manifest.json", kEnvironment, root.string(), kScenes);
            return false;
        }
    } else {
        for (const fs::path& candidate : {installedRoot(), fs::path(FPS_SOURCE_DIR)}) {
            if (candidate.empty()) continue;
            if (holdsScenes(candidate)) {
                root = candidate;
                break;
            }
            looked.push_back(fmt::format("\"{}\"", candidate.string()));
        }
    }
    // Only the candidate loop can leave the root empty, since the environment branch requires a
    // non-empty value.
    if (root.empty()) {
        why = fmt::format("cannot find the game's scenes and build settings (looked in {}); give --scenes and "
                          "--build-settings, or set {} to the folder holding {}/ and {}",
                          fmt::join(looked, " and "), kEnvironment, kScenes, kBuildSettings);
        return false;
    }
    if (out.scenes.empty()) out.scenes = root / kScenes;
    if (out.buildSettings.empty()) out.buildSettings = root / kBuildSettings;
    return true;
}

} // namespace app
