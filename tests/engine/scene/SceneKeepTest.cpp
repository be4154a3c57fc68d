// Read scenes are kept and given again while their files are unchanged; a file edited, broken
// or removed between two loads of a level behaves as on a first read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/engine/World.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFieldProbe.h"

namespace enginetest_scenekeep {

namespace fs = std::filesystem;
using testsupport::TestFieldProbe;

std::string probe(const std::string& name, const std::string& type, const std::string& text) {
    return R"({"name": ")" + name + R"(", "components": [{"type": ")" + type + R"(", "fields": {"text": ")" + text +
        R"("}}]})";
}

class KeptScenes : public ::testing::Test {
protected:
    void SetUp() override {
        write("manifest.json", R"({"startup": "Level", "scenes": {"Level": "level.json", "Menu": "menu.json"},
                                   "templates": {"Crate": "crate.json"}})");
        writeLevel("TestFieldProbe", "one");
        writeCrate("TestFieldProbe", "wood");
        write("menu.json", R"({"entities": [{"name": "Menu"}]})");
        engine::WorldOptions o;
        o.scenesDir = dir.path();
        world = std::make_unique<engine::World>(o);
    }
    void write(const std::string& file, const std::string& text) { std::ofstream(dir.path() / file) << text; }
    void writeLevel(const std::string& type, const std::string& text) {
        write("level.json",
              R"({"entities": [)" + probe("Guard", type, text) + R"(, {"name": "Box", "template": "Crate"}]})");
    }
    void writeCrate(const std::string& type, const std::string& text) {
        write("crate.json", probe("Crate", type, text));
    }
    // As if written long before the game started: only the file's size, time and number tell then.
    void age(const std::string& file) {
        fs::last_write_time(dir.path() / file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    void load(const std::string& scene) {
        world->loadScene(scene);
        world->frame(0.1);
    }
    std::string text(const char* path) {
        engine::Entity* e = world->findPath(path);
        TestFieldProbe* p = e ? e->get<TestFieldProbe>() : nullptr;
        return p ? p->text : "(none)";
    }
    std::string refusal() {
        std::string all;
        for (const auto& e : world->lastSceneRefusal().errors) all += e + "\n";
        return all;
    }

    testsupport::TempDir dir{"scene-keep-test"};
    std::unique_ptr<engine::World> world;
};

TEST_F(KeptScenes, AnUnchangedFileGivesTheSameDefinitionAgainOldOrJustWritten) {
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "old files" : "files just written");
        if (old) {
            age("level.json");
            age("crate.json");
        }
        load("Level");
        const auto first = world->scenes().readScene("Level").def;
        ASSERT_TRUE(first);
        load("Menu");
        load("Level");
        EXPECT_EQ(world->scenes().readScene("Level").def, first);
        EXPECT_EQ(text("Guard"), "one");
        EXPECT_EQ(text("Box"), "wood");
    }
}

// Each case changes the files between two loads of the level; the second load shows what a first
// read of the changed files would, and once they are mended the level loads with them again.
TEST_F(KeptScenes, AChangeBetweenTwoLoadsIsReadAsOnAFirstRead) {
    const struct {
        const char* what;
        bool old; // the files were written long before the first load
        std::function<void()> change;
        const char* guard; // after the second load; nullptr: the load is refused
        const char* box;
        const char* error;
    } cases[] = {
        {"level edited within the clock's tick", false,
         [this] {
             // The same size and time: only the bytes tell, as after a quick second save.
             const fs::file_time_type before = fs::last_write_time(dir.path() / "level.json");
             writeLevel("TestFieldProbe", "two");
             fs::last_write_time(dir.path() / "level.json", before);
         },
         "two", "wood", ""},
        {"old level edited", true, [this] { writeLevel("TestFieldProbe", "three"); }, "three", "wood", ""},
        {"template edited", false, [this] { writeCrate("TestFieldProbe", "iron"); }, "one", "iron", ""},
        {"old template edited", true, [this] { writeCrate("TestFieldProbe", "steel"); }, "one", "steel", ""},
        {"level broken", false, [this] { writeLevel("NoSuchProbe", "one"); }, nullptr, nullptr,
         "level.json: /entities/0/components/0/type: unknown component type \"NoSuchProbe\""},
        {"level no longer JSON", true, [this] { write("level.json", "{\"entities\": ["); }, nullptr, nullptr,
         "level.json: byte"},
        {"template broken", false, [this] { writeCrate("NoSuchProbe", "wood"); }, nullptr, nullptr,
         "level.json: /entities/1/template: template \"Crate\" cannot be used"},
        {"level removed", true, [this] { fs::remove(dir.path() / "level.json"); }, nullptr, nullptr,
         "level.json: cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeLevel("TestFieldProbe", "one");
        writeCrate("TestFieldProbe", "wood");
        if (c.old) {
            age("level.json");
            age("crate.json");
        }
        load("Level");
        ASSERT_EQ(world->sceneName(), "Level");
        ASSERT_EQ(text("Guard"), "one");
        const std::uint64_t loads = world->sceneLoads(), refusals = world->sceneRefusals();

        c.change();
        load("Level");
        if (c.guard) {
            EXPECT_EQ(world->sceneLoads(), loads + 1);
            EXPECT_EQ(text("Guard"), c.guard);
            EXPECT_EQ(text("Box"), c.box);
            continue;
        }
        EXPECT_EQ(world->sceneLoads(), loads) << "the level was entered";
        EXPECT_EQ(world->sceneRefusals(), refusals + 1);
        EXPECT_NE(refusal().find(c.error), std::string::npos) << refusal();
        EXPECT_EQ(text("Guard"), "one") << "the game keeps the level it had";

        writeLevel("TestFieldProbe", "mended");
        writeCrate("TestFieldProbe", "mended");
        load("Level");
        EXPECT_EQ(world->sceneLoads(), loads + 1);
        EXPECT_EQ(text("Guard"), "mended");
        EXPECT_EQ(text("Box"), "mended");
    }
}

// Worlds made one after another on the same scenes share what was read: a world takes the
// definitions the one before it read, and a file or manifest changed in between is read anew.
TEST_F(KeptScenes, WorldsSharingWhatIsKeptReadOnlyWhatChangedSince) {
    auto kept = std::make_shared<engine::KeptScenes>();
    auto next = [&] {
        world.reset();
        engine::WorldOptions o;
        o.scenesDir = dir.path();
        o.keptScenes = kept;
        world = std::make_unique<engine::World>(o);
    };
    next();
    load("Level");
    const auto first = world->scenes().readScene("Level").def;
    ASSERT_TRUE(first);
    next();
    load("Level");
    EXPECT_EQ(world->sceneDefinition(), first) << "the second world read the level again";
    EXPECT_EQ(text("Guard"), "one");

    writeCrate("TestFieldProbe", "iron");
    next();
    load("Level");
    EXPECT_NE(world->sceneDefinition(), first);
    EXPECT_EQ(text("Box"), "iron");

    // The same name for another file, and a scene more.
    write("other.json", "{\"entities\": [" + probe("Guard", "TestFieldProbe", "other") + "]}");
    write("manifest.json", R"({"startup": "Level", "scenes": {"Level": "other.json", "Menu": "menu.json",
                               "Extra": "menu.json"}, "templates": {"Crate": "crate.json"}})");
    next();
    EXPECT_TRUE(world->scenes().has("Extra"));
    load("Level");
    EXPECT_EQ(text("Guard"), "other");
    EXPECT_EQ(world->findPath("Box"), nullptr);

    write("manifest.json", "{");
    next();
    EXPECT_FALSE(world->scenes().has("Level")) << "a broken manifest lists nothing";
}

} // namespace enginetest_scenekeep
