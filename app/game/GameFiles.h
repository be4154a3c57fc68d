#pragma once
// Where the program finds the game's own files: the scenes (a folder holding manifest.json) and
// the build settings (config/build-settings.json). Each comes from its option when one is given;
// otherwise both come from the first of these folders that holds scenes/manifest.json:
//   1. $FPSGAME_DIR, when set (then it must hold them);
//   2. the installed layout beside the binary: <bin>/../share/fpsgame (what `cmake --install`
//      and the Debian package lay out);
//   3. the source folder a developer build was made from.
// A binary carried elsewhere without its files is refused with where it looked, never run on
// placeholders.
#include <filesystem>
#include <string>

namespace app {

struct GameFiles {
    std::filesystem::path scenes;
    std::filesystem::path buildSettings;

    static constexpr const char* kEnvironment = "FPSGAME_DIR";

    // Fills in what the options leave empty; false with the reason when nothing is found.
    static bool locate(const std::string& scenesOption, const std::string& buildSettingsOption, GameFiles& out,
                       std::string& why);
};

} // namespace app
