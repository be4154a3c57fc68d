// A manifest standing on another one: the base's scenes and templates come from the base's
// folder, the top's own entries are in front of them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/scene/SceneLibrary.h"
#include "tests/support/TempDir.h"

namespace enginetest_manifest {

namespace fs = std::filesystem;

// Writes small manifests and scenes into a temporary folder, loads them through a SceneLibrary and
// checks what it lists, reads and logs. The files must be written before loadManifest is called on
// their folder. Library and log are shared within one test, so a test that loads several times has
// to clear the log in between.
class Manifests : public ::testing::Test {
protected:
    // Makes missing parent folders first, as a stream cannot create them. The unnamed stream
    // closes at the end of the statement, so the text is on disk when the call returns.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir.path() / rel).parent_path());
        std::ofstream(dir.path() / rel) << text;
    }
    // The names go into the JSON unescaped, so they must hold no quotes or backslashes. An empty
    // templ leaves the key out.
    static std::string oneEntity(const std::string& name, const std::string& templ = "") {
        return R"({"entities": [{"name": ")" + name + "\"" +
            (templ.empty() ? "" : R"(, "template": ")" + templ + "\"") + "}]}";
    }
    std::string errors() const {
        std::string all;
        for (const auto& l : log.lines())
            if (l.level == engine::LogLevel::Error) all += l.text + "\n";
        return all;
    }

    testsupport::TempDir dir{"manifest-test"};
    // Declared before lib, which is constructed with it.
    engine::Log log;
    engine::SceneLibrary lib{log};
};

TEST_F(Manifests, TheTopListsItsOwnScenesInFrontOfTheBasesFromEachOnesFolder) {
    write("game/manifest.json", R"({"startup": "A", "scenes": {"A": "a.json", "B": "b.json"},
                                    "templates": {"Crate": "templates/crate.json"}})");
    write("game/a.json", oneEntity("FromGameA"));
    write("game/b.json", oneEntity("FromGameB"));
    write("game/templates/crate.json", R"({"name": "Crate", "tag": "Box"})");
    // The base path is relative to this manifest's folder. "B" stands in both manifests, and the
    // top gives no startup scene.
    write("tests/manifest.json", R"({"base": "../game", "scenes": {"B": "b.json", "C": "c.json"}})");
    write("tests/b.json", oneEntity("FromTestsB"));
    write("tests/c.json", oneEntity("Box", "Crate"));

    ASSERT_TRUE(lib.loadManifest(dir.path() / "tests")) << errors();
    EXPECT_EQ(lib.startupScene(), "A");
    EXPECT_EQ(lib.sceneNames(), (std::vector<std::string>{"A", "B", "C"}));
    // Gives the first root's name, or the first error's text so that a failed comparison shows the
    // cause.
    auto name = [&](const char* scene) {
        engine::SceneRead r = lib.readScene(scene);
        return r.def && !r.def->roots.empty() ? r.def->roots[0].name
                                              : "errors: " + (r.errors.empty() ? "" : r.errors[0].text());
    };
    EXPECT_EQ(name("A"), "FromGameA");
    EXPECT_EQ(name("B"), "FromTestsB");
    engine::SceneRead c = lib.readScene("C");
    ASSERT_TRUE(c.def) << (c.errors.empty() ? "" : c.errors[0].text());
    EXPECT_EQ(c.def->roots[0].tag, "Box") << "a template listed by the base, read from the base's folder";
}

// The base "." makes the manifest its own base, so the stack grows until the limit of 8 stops it.
TEST_F(Manifests, ABadBaseIsAnErrorNamingTheManifestAndNothingIsListed) {
    const struct {
        const char* base;
        std::string error;
    } cases[] = {
        {"3", "/base: expected the folder of another manifest"},
        {"\"\"", "/base: expected the folder of another manifest"},
        {"\"nowhere\"", "nowhere/manifest.json: "},
        {"\".\"", "/base: more than 8 manifests stacked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // Otherwise an earlier case's error could satisfy this one.
        log.clear();
        write("top/manifest.json", std::string(R"({"base": )") + c.base + R"(, "scenes": {"T": "t.json"}})");
        EXPECT_FALSE(lib.loadManifest(dir.path() / "top"));
        EXPECT_NE(errors().find(c.error), std::string::npos) << errors();
        EXPECT_NE(errors().find("manifest.json"), std::string::npos) << errors();
        EXPECT_FALSE(lib.has("T"));
    }
}

} // namespace enginetest_manifest
