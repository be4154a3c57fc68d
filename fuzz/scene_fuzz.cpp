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

#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/SceneLibrary.h"

namespace scenefuzz {

// Every kind of field and operation argument, next to the program's own components.
struct FuzzRecord {
    int a = 0;
    std::vector<float> b;
};
ENGINE_RECORD(FuzzRecord) {
    t.field("a", &FuzzRecord::a);
    t.field("b", &FuzzRecord::b);
}

class FuzzProbe : public engine::Component {
public:
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    glm::vec3 v3{0.0f};
    glm::vec4 v4{0.0f};
    engine::Ref<engine::Entity> e;
    engine::Ref<FuzzProbe> c;
    engine::Template t;
    engine::SceneEvent ev;
    engine::AnimationCurve curve;
    std::vector<engine::Ref<engine::Entity>> es;
    std::vector<std::vector<int>> grid;
    FuzzRecord r;
    std::vector<FuzzRecord> rs;
    void None() {}
    void Int(int) {}
    void Float(float) {}
    void Bool(bool) {}
    void Text(const std::string&) {}
    void Ent(engine::Entity*) {}
    int stored() const { return 0; }
    void stored(int) {}
};
ENGINE_COMPONENT(FuzzProbe) {
    t.field("i", &FuzzProbe::i);
    t.field("f", &FuzzProbe::f);
    t.field("b", &FuzzProbe::b);
    t.field("s", &FuzzProbe::s);
    t.field("v3", &FuzzProbe::v3);
    t.field("v4", &FuzzProbe::v4);
    t.field("e", &FuzzProbe::e);
    t.field("c", &FuzzProbe::c);
    t.field("t", &FuzzProbe::t);
    t.event("ev", &FuzzProbe::ev);
    t.field("curve", &FuzzProbe::curve);
    t.field("es", &FuzzProbe::es);
    t.field("grid", &FuzzProbe::grid);
    t.field("r", &FuzzProbe::r);
    t.field("rs", &FuzzProbe::rs);
    t.op("None", &FuzzProbe::None);
    t.op("Int", &FuzzProbe::Int);
    t.op("Float", &FuzzProbe::Float);
    t.op("Bool", &FuzzProbe::Bool);
    t.op("Text", &FuzzProbe::Text);
    t.op("Ent", &FuzzProbe::Ent);
    t.property<int>("stored", &FuzzProbe::stored, &FuzzProbe::stored);
}

class FuzzProbeChild : public FuzzProbe {};
ENGINE_COMPONENT(FuzzProbeChild) { t.op("None", &FuzzProbeChild::None); }

// Shared templates the inputs can name: a good one, one that includes itself, one that reaches
// out of itself, and one built on another.
const std::pair<const char*, const char*> kFiles[] = {
    {"manifest.json", R"({"scenes": {}, "templates": {"Shared": "templates/shared.json",
        "Loop": "templates/loop.json", "Out": "templates/out.json", "On": "templates/on.json"}})"},
    {"templates/shared.json", R"({"name": "Shared", "components": [{"type": "FuzzProbe",
        "fields": {"e": "./Part", "c": ".", "i": 3}}], "children": [{"name": "Part"}]})"},
    {"templates/loop.json", R"({"name": "Loop", "children": [{"name": "In", "template": "Loop"}]})"},
    {"templates/out.json", R"({"name": "Out", "components": [{"type": "FuzzProbe", "fields": {"e": "A"}}]})"},
    {"templates/on.json", R"({"template": "Shared", "children": [{"name": "Part", "tag": "x"}]})"},
};

std::filesystem::path gDir;

void removeDir() {
    std::error_code ec;
    std::filesystem::remove_all(gDir, ec);
}

engine::SceneLibrary& library() {
    static engine::Log log;
    static engine::SceneLibrary* lib = [] {
        gDir = std::filesystem::temp_directory_path() / ("scene_fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(gDir / "templates");
        for (auto [name, text] : kFiles) std::ofstream(gDir / name) << text;
        std::atexit(removeDir);
        auto* l = new engine::SceneLibrary(log);
        if (!l->loadManifest(gDir)) std::abort();
        return l;
    }();
    return *lib;
}

std::size_t checkTree(const engine::EntityDef& d, int depth) {
    if (d.name.empty() || d.name.find('/') != std::string::npos) std::abort();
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
    if (r.def.get() != nullptr && !r.errors.empty()) std::abort();
    if (!r.def && r.errors.empty()) std::abort();
    for (auto& e : r.errors)
        if (e.file.empty() || e.reason.empty() || e.text().empty()) std::abort();
    if (r.def) {
        std::size_t entities = 0;
        for (auto& root : r.def->roots) entities += checkTree(root, 0);
        if (entities > engine::SceneLibrary::kMaxEntities) std::abort();
        for (auto& [name, t] : r.def->templates)
            if (!t || !t->templateRoot) std::abort();
    }
    return 0;
}
