// The fixed frame order and the game clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "tests/support/TempDir.h"

namespace enginetest_frame {

// A world whose frames run at most `steps` fixed steps (0: any number).
engine::WorldOptions boundedTo(int steps) {
    engine::WorldOptions o;
    o.maxFixedSteps = steps;
    return o;
}

// No fixture clears this, so a test that reads it clears it first, after its setup.
std::vector<std::string> journal;

class TestFrameProbe : public engine::Component {
public:
    bool destroyWhenLate = false;
    void onStart() override { journal.push_back("2 start"); }
    void onUpdate() override { journal.push_back("6 update"); }
    void Fire() { journal.push_back("7 delayed"); }
    void onLateUpdate() override {
        journal.push_back("9 late");
        // Destroying is put off: "10 destroy" is expected after "9 late", in the same frame.
        if (destroyWhenLate) entity().destroy();
    }
    void onDestroy() override {
        journal.push_back("10 destroy");
        // Changes a setting as late as the destroy step, so a dirty count of 0 in onFrameEnd shows
        // that the commit came after it.
        world().settings().setInt("frameTestKey", world().settings().getInt("frameTestKey", 0) + 1);
    }
    engine::Sequence steps() {
        co_await wait(0.01f);
        journal.push_back("8 sequence");
    }
};
ENGINE_COMPONENT(TestFrameProbe) { t.op("Fire", &TestFrameProbe::Fire); }

class RecordingService : public engine::Service {
public:
    explicit RecordingService(engine::World& w) : world_(w) {}
    void onSceneUnloading() override { journal.push_back("1 unloading"); }
    void onSceneLoaded() override { journal.push_back("1 loaded"); }
    void onReadInput() override { journal.push_back("4 input"); }
    void onFixedStep(float step) override {
        // Whole milliseconds: a step of 0.02 s reads "5 fixed 20".
        journal.push_back("5 fixed " + std::to_string(static_cast<int>(step * 1000)));
    }
    void onFrameEnd() override {
        journal.push_back(world_.settings().dirtyCount() == 0 ? "11 committed" : "11 still dirty");
    }

private:
    engine::World& world_;
};

std::filesystem::path dataDir() { return std::filesystem::path(FPS_SOURCE_DIR) / "tests/engine/data"; }

TEST(Frame, RunsItsStepsInTheFixedOrder) {
    const testsupport::TempDir tmp("frame-test");
    const std::filesystem::path& store = tmp.path();
    {
        // The inner block ends the world before tmp, which holds its data directory.
        engine::WorldOptions options;
        options.scenesDir = dataDir();
        options.dataDir = store;
        engine::World world(options);
        RecordingService service(world);
        world.addService(&service);
        engine::Entity& e = world.createEntity("Probe");
        // The scene load is carried out in the first step of the frame; without this the probe
        // would go with the old scene before its hooks could run.
        e.keepAcrossSceneLoads();
        auto& probe = e.add<TestFrameProbe>();
        probe.destroyWhenLate = true;
        // Both 0.01 s waits are shorter than the 0.02 s frame, so call and sequence come due in
        // it; 0.02 s is also exactly one fixed step.
        probe.callLater(&TestFrameProbe::Fire, 0.01f);
        probe.startSequence(probe.steps());
        world.mainThread().post([] { journal.push_back("3 queue"); });
        world.loadScene("Empty");
        journal.clear();

        world.frame(0.02);
        EXPECT_EQ(
            journal,
            (std::vector<std::string>{"1 unloading", "1 loaded", "2 start", "3 queue", "4 input", "5 fixed 20",
                                      "6 update", "7 delayed", "8 sequence", "9 late", "10 destroy", "11 committed"}));
        EXPECT_EQ(world.sceneName(), "Empty");
        EXPECT_EQ(world.settings().transactionsWritten(), 1u);
        world.removeService(&service);
    }
}

TEST(Frame, PhysicsStepsFollowGameTimeInFixedSteps) {
    engine::World world{boundedTo(0)};
    struct Counter : engine::Service {
        int steps = 0;
        void onFixedStep(float) override { ++steps; }
    } counter;
    world.addService(&counter);
    // A frame of 1/60 s is shorter than a 0.02 s step, so the rest must carry over from frame to
    // frame for the count to reach 50.
    for (int i = 0; i < 60; ++i) world.frame(1.0 / 60); // one second: fifty steps of 0.02 s
    EXPECT_EQ(counter.steps, 50);
    world.clock().setTimeScale(0);
    world.frame(1.0);
    EXPECT_EQ(counter.steps, 50);
    world.clock().setTimeScale(2);
    // At scale 2, 0.1 s is 0.2 s of game time: ten more steps, 60 in all.
    world.frame(0.1);
    EXPECT_EQ(counter.steps, 60);
}

// A hitch: the frame runs at most the world's bound of fixed steps, and its game time (what
// delayed calls and animations see) is cut to match, while unscaled time keeps the real length.
TEST(Frame, ALongFrameRunsAtMostTheBoundOfFixedStepsAndItsGameTimeIsCut) {
    struct Case {
        int bound;
        double frame;
        float timeScale;
        int steps;
        double gameTime;
        bool cut;
    };
    // 0.2 s asks for ten steps: bound 5 leaves 0.1 s, bound 3 leaves 0.06 s, bound 0 runs all ten.
    // 0.1 s at scale 1 meets the bound exactly and is not cut, while scale 2 doubles it and is.
    // 1/30 s runs one step, and its rest still counts as game time.
    const Case cases[] = {
        {5, 0.2, 1.0f, 5, 0.1, true},  {5, 0.1, 1.0f, 5, 0.1, false},  {5, 0.1, 2.0f, 5, 0.1, true},
        {3, 0.2, 1.0f, 3, 0.06, true}, {0, 0.2, 1.0f, 10, 0.2, false}, {5, 1.0 / 30, 1.0f, 1, 1.0 / 30, false},
    };
    for (const Case& c : cases) {
        engine::World world{boundedTo(c.bound)};
        struct Counter : engine::Service {
            int steps = 0;
            void onFixedStep(float) override { ++steps; }
        } counter;
        world.addService(&counter);
        world.clock().setTimeScale(c.timeScale);
        world.frame(c.frame);
        world.removeService(&counter);
        EXPECT_EQ(counter.steps, c.steps) << c.bound << ": " << c.frame;
        EXPECT_NEAR(world.clock().time(), c.gameTime, 1e-9) << c.bound << ": " << c.frame;
        EXPECT_DOUBLE_EQ(world.clock().unscaledTime(), c.frame);
        EXPECT_EQ(world.cutFrames(), c.cut ? 1u : 0u) << c.bound << ": " << c.frame;
    }
}

TEST(Clock, KeepsScaledAndUnscaledTimeStepsAndFrames) {
    engine::World world{boundedTo(0)};
    auto& clock = world.clock();
    EXPECT_EQ(clock.time(), 0.0);
    // Half a second is 25 fixed steps, so a bound below that would cut the game time checked here.
    world.frame(0.5);
    EXPECT_DOUBLE_EQ(clock.time(), 0.5);
    clock.setTimeScale(0.5f);
    world.frame(0.5);
    EXPECT_DOUBLE_EQ(clock.time(), 0.75);
    EXPECT_FLOAT_EQ(clock.deltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(clock.unscaledDeltaTime(), 0.5f);
    // A negative scale is held at 0: game time stays at 0.5 + 0.25 = 0.75 s while unscaled time
    // reaches 1.5 s.
    clock.setTimeScale(-3);
    EXPECT_EQ(clock.timeScale(), 0.0f);
    world.frame(0.5);
    EXPECT_DOUBLE_EQ(clock.time(), 0.75);
    EXPECT_DOUBLE_EQ(clock.unscaledTime(), 1.5);
    EXPECT_EQ(clock.frameCount(), 3u);
}

TEST(Clock, SixtyFramesOfASixtiethMakeOneSecondForWaits) {
    engine::World world;
    auto& c = world.createEntity("E").add<TestFrameProbe>();
    c.callLater(&TestFrameProbe::Fire, 1.0f);
    journal.clear();
    // After 59 frames 0.983 s have passed. Sixty additions of 1/60 may land slightly off 1.0 in
    // floating point, and the call must still fire in frame 60, not 61.
    for (int i = 0; i < 59; ++i) world.frame(1.0 / 60);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "7 delayed"), 0);
    world.frame(1.0 / 60);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "7 delayed"), 1);
}

} // namespace enginetest_frame
