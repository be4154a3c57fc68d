#pragma once
// Scene files and the manifest.
//
// scenes/manifest.json maps scene names to files ("Urban City" has a space); only listed names
// load, and a scene name is never turned into a path:
//   { "startup": "Startup",
//     "scenes":    { "Startup": "startup.json", "Urban City": "urban_city.json" },
//     "templates": { "Overlay": "templates/overlay.json" } }      shared templates
// A manifest may stand on another one, "base": "../../scenes" (a folder holding a manifest): it
// lists that one's scenes and templates, from their folder, and its own in front of them; its
// start-up scene, if it names one, wins. The tests lay their own scenes over the game's so.
//
// A scene file:
//   { "entities": [ ENTITY, ... ],
//     "templates": { "Name": ENTITY, ... } }                        the scene's own templates
// ENTITY:
//   { "name": "Player",                 required, no '/'
//     "template": "Soldier",            start from a template (own, then shared)
//     "count": 3,                       that many copies: "X", "X (1)", "X (2)"
//     "tag": "Player", "layer": 8, "active": true, "survives": false,
//     "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],
//     "components": [ { "type": "Door", "enabled": true, "fields": { "speed": 2 } } ],
//     "children": [ ENTITY, ... ] }
// On a template instance, components of a type the template has are merged field by field,
// and children of a name it has are merged the same way; others are added.
// Field values: numbers, bools, texts; [x,y,z] vectors; [r,g,b,a] colours; entity references as
// "A/B/C" from a scene root or "./B/C" ("." alone) from the root of the template they are in;
// a component reference names its entity and means the first component of the field's type
// there; templates by name; curves as [[time, value] or [time, value, in, out], ...]; lists as
// arrays; records as objects; scene events as
//   [ { "target": PATH, "type": "Type", "op": "Operation", "arg": VALUE }, ... ]
// where an operation with an argument and no "arg" receives the event's own value.
//
// Reading validates everything: an unknown type, field or operation, a wrong value type, a
// dangling path, a template that includes itself, nesting or counts beyond the bounds below
// are errors naming the file, the JSON location and the reason; a scene with errors is not entered.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/scene/SceneSource.h"

namespace engine {

class Log;

struct SceneRead {
    std::shared_ptr<const SceneDef> def; // nullptr when there were errors
    std::vector<SceneError> errors;
};

// The definitions scene libraries keep, shared by libraries on the same manifest: a program that
// makes one world after another (a balance worker) parses each scene and template once. Kept
// entries are checked against their files as a library's own are; a library on another
// manifest starts them over. Safe to share between threads.
class KeptScenes {
private:
    friend class SceneLibrary;
    template <class Def> struct Kept {
        std::shared_ptr<const Def> def;
        SceneSources sources; // its own file first
    };
    // A file listed by a manifest, in that manifest's folder.
    struct Listed {
        std::filesystem::path dir;
        std::string file;
        bool operator==(const Listed&) const = default;
    };
    using Names = std::map<std::string, Listed, std::less<>>;
    // The last manifest read, with its bases: given again while its files are unchanged.
    struct Manifest {
        std::filesystem::path dir;
        SceneSources files;
        std::string startup;
        Names scenes, templates;
        std::vector<SceneError> errors;
    };
    std::mutex mutex_;
    std::optional<Manifest> manifest_; // the entries below were read under it
    std::map<std::string, Kept<SceneDef>, std::less<>> scenes_;
    std::map<std::string, Kept<EntityDef>, std::less<>> templates_;
};

class SceneLibrary {
public:
    static constexpr int kMaxEntityDepth = 64;
    static constexpr int kMaxTemplateNesting = 16;
    static constexpr int kMaxCount = 1000;
    static constexpr std::size_t kMaxEntities = 100000;
    static constexpr std::size_t kMaxSceneBytes = 256u << 20; // about what the definition takes in memory
    static constexpr std::size_t kMaxListLength = 100000;
    static constexpr int kMaxJsonDepth = kMaxSceneJsonDepth;
    static constexpr std::size_t kMaxFileBytes = kMaxSceneFileBytes;
    static constexpr int kMaxManifestBases = 8;

    // `kept` (when given) holds the definitions, shared with other libraries; else its own.
    explicit SceneLibrary(Log& log, std::shared_ptr<KeptScenes> kept = nullptr)
        : log_(log), kept_(kept ? std::move(kept) : std::make_shared<KeptScenes>()) {}

    // Reads the manifest; errors are logged. False when it cannot be used.
    bool loadManifest(const std::filesystem::path& dir);
    bool has(std::string_view scene) const;
    const std::string& startupScene() const { return startup_; }
    std::vector<std::string> sceneNames() const;
    const std::filesystem::path& directory() const { return dir_; }

    // Reads and validates a scene. A valid one is kept and given again while its file and the
    // shared template files it used are unchanged; a changed one is read again, and a file that
    // has gone or broken since gives its errors as on a first read. Safe from a worker thread;
    // logs nothing.
    SceneRead readScene(std::string_view scene);
    // As readScene, logging the errors; nullptr on any. Main thread.
    std::shared_ptr<const SceneDef> read(std::string_view scene);
    // A shared template as the last read of it found it (read now if it never was); a scene read
    // checks the files of the templates it uses, so a changed template comes with the next load.
    std::shared_ptr<const EntityDef> sharedTemplate(std::string_view name);

    // Parses and validates scene text, as read from `file` (the fuzzer's entry point).
    SceneRead parse(std::string_view text, const std::string& file, const std::string& name);

private:
    friend struct SceneParser;
    friend class SceneChecker;
    // `sources` (when given) collects the files the definition comes from; a kept template is
    // checked against its files then, once per collection.
    std::shared_ptr<const EntityDef> sharedTemplate(std::string_view name, std::vector<std::string>& expanding,
                                                    std::vector<SceneError>& errors, SceneSources* sources);
    std::shared_ptr<const EntityDef> sharedTemplate(std::string_view name, SceneSources* sources);
    SceneRead parse(std::string_view text, const std::string& file, const std::string& name, SceneSources* sources);
    bool readManifest(const std::filesystem::path& dir, int depth, std::vector<SceneError>& errors,
                      SceneSources& files);

    using Listed = KeptScenes::Listed;

    Log& log_;
    std::filesystem::path dir_;
    std::string startup_;
    std::map<std::string, Listed, std::less<>> scenes_;
    std::map<std::string, Listed, std::less<>> templateFiles_;
    std::shared_ptr<KeptScenes> kept_;
};

} // namespace engine
