// Feeds arbitrary bytes to the scene reader as a scene file: it must never crash, leak or trip a
// sanitizer, and it must give either a definition within the bounds or errors, never both.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/animation/AnimationCurve.h"
#include "platform/engine/scene/SceneLibrary.h"
#include "tests/support/TestFieldProbe.h"

namespace scenefuzz {

// Shared templates the inputs can name: a good one, one that includes itself, one that reaches
// out of itself, and one built on another.
const std::pair<const char*, const char*> kFiles[] = {
    {"manifest.json", R"({"scenes": {}, "templates": {"Shared": "templates/shared.json",
        "Loop": "templates/loop.json", "Out": "templates/out.json", "On": "templates/on.json"}})"},
    {"templates/shared.json", R"({"name": "Shared", "components": [{"type": "TestFieldProbe",
        "fields": {"other": "./Part", "peer": ".", "count": 3}}], "children": [{"name": "Part"}]})"},
    {"templates/loop.json", R"({"name": "Loop", "children": [{"name": "In", "template": "Loop"}]})"},
    {"templates/out.json", R"({"name": "Out", "components": [{"type": "TestFieldProbe", "fields": {"other": "A"}}]})"},
    {"templates/on.json", R"({"template": "Shared", "children": [{"name": "Part", "tag": "x"}]})"},
};

// Set by library() on first use and read again at exit. It is constructed before removeDir is
// registered, so the handler runs before the path is destroyed.
std::filesystem::path gDir;

void removeDir() {
    // Errors go into ec and are dropped: an exception leaving an exit handler would terminate the
    // process.
    std::error_code ec;
    std::filesystem::remove_all(gDir, ec);
}

// Set up once, on the first input, and shared by all later ones, so the files are written a single
// time per process.
engine::SceneLibrary& library() {
    static engine::Log log;
    static engine::SceneLibrary* lib = [] {
        // The process id keeps fuzzers running side by side out of each other's directory.
        gDir = std::filesystem::temp_directory_path() / ("scene_fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(gDir / "templates");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // loadManifest reads it.
        for (auto [name, text] : kFiles) std::ofstream(gDir / name) << text;
        std::atexit(removeDir);
        // Never deleted, but the static pointer keeps it reachable, so a leak checker does not
        // report it.
        auto* l = new engine::SceneLibrary(log);
        if (!l->loadManifest(gDir)) std::abort();
        return l;
    }();
    return *lib;
}

// Returns the number of entities in the subtree, this one included. A name may not contain '/',
// which separates the steps of paths such as "./Part".
std::size_t checkTree(const engine::EntityDef& d, int depth) {
    if (d.name.empty() || d.name.find('/') != std::string::npos) std::abort();
    // Each nested template can add a full depth of its own, hence the product; the 1 stands for
    // the scene itself.
    if (depth > engine::SceneLibrary::kMaxEntityDepth * (engine::SceneLibrary::kMaxTemplateNesting + 1)) std::abort();
    for (auto& c : d.components)
        if (!c.type) std::abort();
    std::size_t n = 1;
    for (auto& ch : d.children) n += checkTree(ch, depth + 1);
    return n;
}

} // namespace scenefuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace scenefuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::SceneRead r = library().parse(text, "fuzz.json", "Fuzz");
    // Together these two checks demand exactly one outcome: a definition without errors, or errors
    // without a definition.
    if (r.def.get() != nullptr && !r.errors.empty()) std::abort();
    if (!r.def && r.errors.empty()) std::abort();
    for (auto& e : r.errors)
        if (e.file.empty() || e.reason.empty() || e.text().empty()) std::abort();
    if (r.def) {
        std::size_t entities = 0;
        for (auto& root : r.def->roots) entities += checkTree(root, 0);
        // The limit applies to the sum over all roots, so many small trees count as much as one
        // large one.
        if (entities > engine::SceneLibrary::kMaxEntities) std::abort();
        for (auto& [name, t] : r.def->templates)
            if (!t || !t->templateRoot) std::abort();
    }
    return 0;
}
