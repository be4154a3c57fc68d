// Scenes from files: loading by name, switching, survivors, templates and spawning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"
#include "platform/engine/animation/AnimationCurve.h"
#include "tests/support/TestFieldProbe.h"

namespace enginetest_scenes {

using testsupport::TestFieldProbe;
// One static list takes the entries of the probes and outlives the worlds that hold them, so what
// an earlier test wrote stays here until SetUp clears it.
std::vector<std::string>& journal = TestFieldProbe::journal;

// The data folder is built from FPS_SOURCE_DIR and not from the working directory.
engine::WorldOptions fixtureScenes() {
    engine::WorldOptions o;
    o.scenesDir = std::filesystem::path(FPS_SOURCE_DIR) / "tests/engine/data";
    return o;
}

class Scenes : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    // Throws instead of returning null, so a wrong path fails the running test with that path in
    // the message. The reference is good only while the entity lives, so look it up again after a
    // scene switch.
    TestFieldProbe& probe(std::string_view path) {
        engine::Entity* e = world.findPath(path);
        if (!e || !e->get<TestFieldProbe>()) throw std::runtime_error("no probe at " + std::string(path));
        return *e->get<TestFieldProbe>();
    }
    // loadScene merely records the request; the frame is what enters Main. The journal is cleared
    // last, so a test that begins here counts hooks from zero and sees nothing of the load itself.
    void enterMain() {
        world.loadScene("Main");
        world.frame(0.1);
        ASSERT_EQ(world.sceneName(), "Main");
        journal.clear();
    }
    // googletest builds a new fixture object for each test, so no scene, log or load count carries
    // over from one to the next.
    engine::World world{fixtureScenes()};
};

TEST_F(Scenes, ASceneLoadsByNameAtTheStartOfTheNextFrame) {
    EXPECT_TRUE(world.scenes().has("Second Scene"));
    world.loadScene("Main");
    // Nothing changes inside loadScene. Until the next frame the world keeps its old name, here
    // still empty, and has no roots; the pending flag is what shows the request.
    EXPECT_EQ(world.sceneName(), "");
    EXPECT_TRUE(world.roots().empty());
    EXPECT_TRUE(world.sceneChangePending());
    world.frame(0.1);
    EXPECT_EQ(world.sceneName(), "Main");
    EXPECT_FALSE(world.sceneChangePending());
    EXPECT_EQ(world.sceneLoads(), 1u);
    EXPECT_TRUE(world.log().contains("Scene \"Main\" loaded"));
    // Every hook of the load ran before the first start.
    auto firstStart = std::find_if(journal.begin(), journal.end(), [](auto& s) { return s.ends_with(".start"); });
    // If no probe started, firstStart is end() and the whole journal must consist of create
    // entries.
    EXPECT_TRUE(std::all_of(journal.begin(), firstStart, [](auto& s) { return s.ends_with(".create"); }));
    // No create hook runs for Hidden. The switching test relies on this when it expects no destroy
    // hook for it either.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Hidden.create"), 0);
}

// The expected values come from the Main scene in the data folder, so a change to that scene has
// to be matched here.
TEST_F(Scenes, EveryFieldKindIsWrittenAndReferencesAcrossRootsAreSetBeforeTheHooks) {
    enterMain();
    engine::Entity& player = *world.findPath("Player");
    EXPECT_EQ(player.tag(), "Player");
    EXPECT_EQ(player.layer(), 8);
    EXPECT_EQ(player.transform().position(), glm::vec3(1, 2, 3));
    // The rotation turns Player's forward to +x. That result goes through floating-point maths,
    // hence a tolerance, while the stored position is compared exactly.
    EXPECT_NEAR(player.transform().forward().x, 1.0f, 1e-5f);
    auto& p = probe("Player");
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.speed, 2.5f);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.text, "hello");
    EXPECT_EQ(p.offset, glm::vec3(1, 2, 3));
    EXPECT_EQ(p.colour, glm::vec4(1, 0, 0, 1));
    // References are compared by address: they must lead to the live objects of this world, not to
    // others with equal values.
    EXPECT_EQ(p.other.get(), world.findPath("World/Camera"));
    EXPECT_EQ(p.peer.get(), &probe("World/Camera"));
    // otherAtCreate holds the path that the reference gave during onCreate. It can be right only
    // if World/Camera exists and Player's reference to it is set before Player's hook runs.
    EXPECT_EQ(p.otherAtCreate, "World/Camera") << "a later root must exist when an earlier one's onCreate runs";
    EXPECT_EQ(p.prefab.name, "Bullet");
    EXPECT_TRUE(p.prefab);
    EXPECT_EQ(p.numbers, (std::vector<int>{4, 5, 6}));
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.points[1].get(), world.findPath("World/Camera"));
    EXPECT_EQ(p.record.a, 7);
    EXPECT_EQ(p.record.b, "x");
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.records[1].b, "y");
    EXPECT_FLOAT_EQ(p.curve.evaluate(0.5f), 1.0f);
    // The event test below observes six effects: count, speed, text, flag and aimedAt on the
    // camera, and hits on the player.
    EXPECT_EQ(p.fired.bindings.size(), 6u);
}

TEST_F(Scenes, SceneEventsCallTheirListenersWithFixedAndPassedArguments) {
    enterMain();
    auto& p = probe("Player");
    auto& camera = probe("World/Camera");
    // The passed 4.5 must arrive in speed. The 5 in count and the "fixed" in text do not come from
    // this call, so they have to be arguments bound in the scene.
    p.fired.invoke(engine::Value(4.5f));
    EXPECT_EQ(camera.count, 5);
    EXPECT_EQ(camera.speed, 4.5f);
    EXPECT_EQ(camera.text, "fixed");
    EXPECT_TRUE(camera.flag);
    EXPECT_EQ(camera.aimedAt, world.findPath("Player"));
    EXPECT_EQ(p.hits, 1);
    // Without a value the float listener fails; the others still run.
    p.fired.invoke();
    EXPECT_EQ(p.hits, 2);
    // A failing listener ends as a log line that gives component type, method, target path and
    // reason. Nothing is thrown out of invoke.
    EXPECT_TRUE(
        world.log().contains("Failure in TestFieldProbe.SetSpeed on \"World/Camera\": expected a number, got nothing"));
}

TEST_F(Scenes, TemplateInstancesMergeComponentsAndChildrenAndCountMakesNumberedCopies) {
    enterMain();
    auto& guard = probe("Guard");
    EXPECT_EQ(guard.count, 9);
    EXPECT_EQ(guard.text, "soldier");
    EXPECT_EQ(guard.other.get(), world.findPath("Guard/Gun")) << "\"./\" is the instance's own root";
    // A single component shows that the probe fields of the instance went into the template's
    // probe; appending them as a component of their own would give two.
    EXPECT_EQ(guard.entity().components().size(), 1u);
    auto& gun = probe("Guard/Gun");
    EXPECT_EQ(gun.text, "override");
    EXPECT_EQ(gun.count, 2);
    ASSERT_NE(world.findPath("Guard/Extra"), nullptr);
    // These are Gun and Extra. An entry for Gun that was added instead of merged by name would
    // make three.
    EXPECT_EQ(world.findPath("Guard")->children().size(), 2u);

    auto& box = probe("Box");
    EXPECT_EQ(box.text, "crate");
    EXPECT_EQ(box.other.get(), world.findPath("Box/Lid"));
    EXPECT_EQ(box.entity().transform().position(), glm::vec3(5, 0, 0));

    // With three copies the first keeps the plain name and the others are numbered from 1, so
    // "Wall (3)" would be a fourth.
    for (auto name : {"Wall", "Wall (1)", "Wall (2)"}) EXPECT_NE(world.findPath(name), nullptr) << name;
    EXPECT_EQ(world.findPath("Wall (3)"), nullptr);
}

TEST_F(Scenes, SpawningDeepCopiesATemplateAndRemapsItsReferencesToTheCopy) {
    enterMain();
    // One copy is spawned from a template held in a scene field and the other by name; both ways
    // have to pass the same checks.
    engine::Template bullet = probe("Player").prefab;
    engine::Entity* first = world.spawn(bullet, {1, 0, 0});
    engine::Entity* second = world.spawn("Bullet", {2, 0, 0});
    ASSERT_TRUE(first && second);
    // The root refers to Trail and to itself, and Trail refers back to the root. Checking two
    // copies exposes a reference that still leads to the template or to the other copy.
    for (engine::Entity* copy : {first, second}) {
        auto& head = *copy->get<TestFieldProbe>();
        engine::Entity* trail = copy->child("Trail");
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(head.other.get(), trail);
        EXPECT_EQ(head.peer.get(), &head);
        EXPECT_EQ(trail->get<TestFieldProbe>()->other.get(), copy);
        // References are remapped before onCreate runs, as in a scene load, so the hook already
        // sees the copy's own Trail.
        EXPECT_EQ(head.otherAtCreate, copy->path() + "/Trail");
    }
    EXPECT_EQ(second->transform().position(), glm::vec3(2, 0, 0));
    // An edit to one copy must not reach the template: the next spawn still reads "bullet".
    first->get<TestFieldProbe>()->text = "changed";
    EXPECT_EQ(world.spawn(bullet, {})->get<TestFieldProbe>()->text, "bullet");

    // glm::quat takes w first, so (1, 0, 0, 0) is no rotation. The last argument is the parent to
    // place the copy under.
    engine::Entity* shared = world.spawn("Crate", {0, 0, 0}, glm::quat(1, 0, 0, 0), world.findPath("World"));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->parent(), world.findPath("World"));
    EXPECT_EQ(shared->get<TestFieldProbe>()->other.get(), shared->child("Lid"));

    // The two failures differ. An unknown name logs a line and returns null, which a caller has to
    // check, while an empty Template throws MissingReference.
    EXPECT_EQ(world.spawn("Nothing", {}), nullptr);
    EXPECT_TRUE(world.log().contains("No template \"Nothing\" to spawn"));
    EXPECT_THROW(world.spawn(engine::Template{}, {}), engine::MissingReference);
}

TEST_F(Scenes, ASpawnedCopyKeepsTheRotationItWasGiven) {
    enterMain();
    // The x angles 89.5 and -89.7 lie close to a quarter turn, where converting a quaternion back
    // to Euler angles can lose precision, and 200 is more than half a turn. A rotation stored
    // through such angles could come out different.
    for (glm::vec3 euler : {glm::vec3(89.5f, 30, 45), glm::vec3(-89.7f, 10, 80), glm::vec3(20, 200, 10)}) {
        glm::quat q = engine::quatFromEuler(euler);
        engine::Entity* e = world.spawn("Bullet", {}, q);
        for (glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)}) {
            // Rotated axes are compared instead of quaternion components, because q and -q are the
            // same rotation with opposite components.
            glm::vec3 want = q * axis, got = e->transform().rotation() * axis;
            EXPECT_NEAR(glm::length(want - got), 0.0f, 1e-4f) << euler.x << " " << euler.y << " " << euler.z;
        }
    }
}

TEST_F(Scenes, SwitchingDestroysWhatDoesNotSurviveWithItsHooksAndKeepsSurvivors) {
    enterMain();
    // A Ref tests false once its object is destroyed, which a raw pointer could not show.
    engine::Ref<engine::Entity> keeper(world.findPath("Keeper"));
    engine::Ref<engine::Entity> player(world.findPath("Player"));
    // The call is due after 0.5 s and the ten frames at the end run for 1.0 s, so a call that
    // outlived Player would have left "Player.later" in the journal.
    probe("Player").callLater(&TestFieldProbe::Later, 0.5f);
    world.loadScene("Second Scene");
    world.frame(0.1);
    EXPECT_EQ(world.sceneName(), "Second Scene");
    EXPECT_FALSE(player);
    ASSERT_TRUE(keeper);
    EXPECT_EQ(world.findPath("Keeper"), keeper.get());
    EXPECT_EQ(probe("Arrival").text, "second");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Player.destroy"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "World/Camera.destroy"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Keeper.destroy"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Hidden.destroy"), 0) << "never created";
    auto destroyed = std::find(journal.begin(), journal.end(), "Player.destroy");
    auto arrived = std::find(journal.begin(), journal.end(), "Arrival.create");
    // The old scene is taken down before the new one comes up, so the two never run their hooks
    // interleaved here.
    EXPECT_LT(destroyed, arrived);
    for (int i = 0; i < 10; ++i) world.frame(0.1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Player.later"), 0);
    // The two roots are Keeper, which survived, and Arrival from the new scene.
    EXPECT_EQ(world.roots().size(), 2u);
}

TEST_F(Scenes, ABackgroundLoadSwitchesOnTheFrameAfterTheRequest) {
    enterMain();
    // Main stays current until the next frame. The test then allows exactly one frame, so the
    // switch may not slip to a later one when the reading is slow.
    world.loadSceneInBackground("Second Scene");
    EXPECT_TRUE(world.sceneChangePending());
    EXPECT_EQ(world.sceneName(), "Main");
    world.frame(0.1);
    EXPECT_EQ(world.sceneName(), "Second Scene");
    EXPECT_FALSE(world.sceneChangePending());
    EXPECT_EQ(world.findPath("Player"), nullptr);
}

TEST(SceneReading, MakesNoObjectsSoThatAWorkerCanReadWhileTheMainThreadRuns) {
    engine::Log log;
    engine::SceneLibrary lib(log);
    ASSERT_TRUE(lib.loadManifest(fixtureScenes().scenesDir));
    std::uint32_t slot, generation;
    {
        // The inner block frees this object before the read, which leaves its slot in the handle
        // table open for reuse.
        engine::Object probe;
        slot = probe.handleIndex();
        generation = probe.handleGeneration();
    }
    // Component references and event bindings ask about component types here.
    engine::SceneRead r = lib.readScene("Main");
    // Without a definition the parse may have stopped early, and the handle check would prove
    // little.
    ASSERT_TRUE(r.def);
    // The next object should get the freed slot back with the generation one higher: slot 5,
    // generation 3 becomes slot 5, generation 4. An object made and freed during the parse would
    // have used up that generation, giving 5.
    engine::Object after;
    EXPECT_EQ(after.handleIndex(), slot);
    EXPECT_EQ(after.handleGeneration(), generation + 1) << "the parse made and freed objects in the handle table";
}

// A name the manifest does not list, or a scene file with errors, leaves the current scene.
struct RefusedCase {
    const char* scene;
    bool background;
    // Texts that must be found in the log; some of them are just the beginning of a longer
    // message.
    std::vector<std::string> lines;
};

// Adds a parameter to the Scenes fixture, so the refused cases start from the same world and the
// same enterMain.
class RefusedScenes : public Scenes, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedScenes, AreLoggedAndTheCurrentSceneStays) {
    enterMain();
    engine::Ref<engine::Entity> player(world.findPath("Player"));
    if (GetParam().background) world.loadSceneInBackground(GetParam().scene);
    else world.loadScene(GetParam().scene);
    // The first frame takes up the request, and the second shows that no late switch follows.
    world.frame(0.1);
    world.frame(0.1);
    EXPECT_EQ(world.sceneName(), "Main");
    EXPECT_TRUE(player);
    // The one load is that of Main in enterMain; a refused request does not count.
    EXPECT_EQ(world.sceneLoads(), 1u);
    EXPECT_TRUE(journal.empty() ||
                std::none_of(journal.begin(), journal.end(), [](auto& s) { return s.ends_with(".destroy"); }));
    for (auto& line : GetParam().lines) EXPECT_TRUE(world.log().contains(line)) << line;
}

// "../main" and "main.json" look like file names but are refused as unknown scene names. "Broken"
// and "No File" get past the name and fail in reading, so they also log the error of the file.
INSTANTIATE_TEST_SUITE_P(
    Engine, RefusedScenes,
    ::testing::Values(
        RefusedCase{"Nowhere", false, {"Scene \"Nowhere\" is not in this build; staying in \"Main\""}},
        RefusedCase{"Nowhere", true, {"Scene \"Nowhere\" is not in this build; staying in \"Main\""}},
        RefusedCase{"../main", false, {"Scene \"../main\" is not in this build"}},
        RefusedCase{"main.json", false, {"Scene \"main.json\" is not in this build"}},
        RefusedCase{"Broken",
                    false,
                    {"broken.json: /entities/1/components/0/type: unknown component type \"NoSuchComponent\"",
                     "Scene \"Broken\" has errors and was not entered; staying in \"Main\""}},
        RefusedCase{"Broken",
                    true,
                    {"broken.json: /entities/1/components/0/type: unknown component type \"NoSuchComponent\"",
                     "Scene \"Broken\" has errors and was not entered; staying in \"Main\""}},
        RefusedCase{"No File", false, {"no_such_file.json: cannot be read", "Scene \"No File\" has errors"}}),
    [](const auto& info) {
        // googletest wants distinct names of letters, digits and underscores, so other characters
        // are dropped and the index is appended. "../main" at index 2 becomes "main2", and
        // "Nowhere" in the background becomes "NowhereBackground1".
        std::string n;
        for (char c : std::string(info.param.scene))
            if (std::isalnum(static_cast<unsigned char>(c))) n += c;
        return n + (info.param.background ? "Background" : "") + std::to_string(info.index);
    });

} // namespace enginetest_scenes
