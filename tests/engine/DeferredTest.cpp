// Deferred work on game time: delayed calls and timed sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace enginetest_deferred {

// A world whose frames run at most `steps` fixed steps (0: any number).
engine::WorldOptions boundedTo(int steps) {
    engine::WorldOptions o;
    o.maxFixedSteps = steps;
    return o;
}

std::vector<std::string> journal;

// Journals each call as label, operation and frame count, as in "A.Beta@4". Both targets of a test
// write to one list, so it also shows their common order.
class TestDelayedTarget : public engine::Component {
public:
    std::string label;
    bool chain = false; // Alpha schedules Beta while calls are firing
    float chainDelay = 0.0f;
    void Alpha() {
        note("Alpha");
        if (chain) callLater(&TestDelayedTarget::Beta, chainDelay);
    }
    void Beta() { note("Beta"); }
    void Gamma() { note("Gamma"); }

private:
    void note(const char* op) { journal.push_back(label + op + "@" + std::to_string(world().clock().frameCount())); }
};
// callLater and cancelCalls look operations up by these names; an unregistered name is logged, not
// scheduled.
ENGINE_COMPONENT(TestDelayedTarget) {
    t.op("Alpha", &TestDelayedTarget::Alpha);
    t.op("Beta", &TestDelayedTarget::Beta);
    t.op("Gamma", &TestDelayedTarget::Gamma);
}

class Deferred : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    TestDelayedTarget& target(const std::string& name) {
        auto& t = world.createEntity(name).add<TestDelayedTarget>();
        t.label = name + ".";
        return t;
    }
    void frames(int n, double step = 0.1) {
        for (int i = 0; i < n; ++i) world.frame(step);
    }
    // Frames of any length keep all their game time: the bound on steps is not what this tests.
    engine::World world{boundedTo(0)};
};

TEST_F(Deferred, DelayedCallsFireInDueOrderWithTiesInSchedulingOrder) {
    auto& a = target("A");
    auto& b = target("B");
    // Scheduled out of due order, by member pointer and by name. B.Alpha is due at 0.1 s, the
    // three at 0.2 s keep their scheduling order across components, and A.Gamma at 0.3 s comes
    // last.
    a.callLater(&TestDelayedTarget::Gamma, 0.3f);
    b.callLater("Alpha", 0.1f);
    a.callLater(&TestDelayedTarget::Beta, 0.2f);
    b.callLater(&TestDelayedTarget::Beta, 0.2f);
    a.callLater("Alpha", 0.2f);
    world.frame(1.0); // all due in one frame
    EXPECT_EQ(journal, (std::vector<std::string>{"B.Alpha@1", "A.Beta@1", "B.Beta@1", "A.Alpha@1", "A.Gamma@1"}));
}

TEST_F(Deferred, DelayedCallsWaitForTheirFrameAndACallScheduledWhileFiringWaitsForTheNext) {
    auto& a = target("A");
    a.chain = true;
    // Frames end at 0.1, 0.2 and 0.3 s, so a delay of 0.25 s is over in frame 3. Beta, scheduled
    // there with no delay, runs in frame 4.
    a.callLater(&TestDelayedTarget::Alpha, 0.25f);
    frames(4);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Alpha@3", "A.Beta@4"}));
}

TEST_F(Deferred, HidingCancelsNothingDestroyingDropsTheCallsAndCancelIsByOperation) {
    auto& hidden = target("Hidden");
    auto& gone = target("Gone");
    auto& cancelled = target("Cancelled");
    hidden.callLater(&TestDelayedTarget::Alpha, 0.1f);
    // An inactive entity's delayed call still fires, whereas its sequences end.
    hidden.entity().setActive(false);
    gone.callLater(&TestDelayedTarget::Alpha, 0.3f);
    gone.entity().destroy();
    cancelled.callLater(&TestDelayedTarget::Alpha, 0.1f);
    cancelled.callLater(&TestDelayedTarget::Beta, 0.1f);
    cancelled.callLater(&TestDelayedTarget::Gamma, 0.1f);
    EXPECT_TRUE(cancelled.callPending("Beta"));
    // Calls scheduled by member pointer are found by their registered name; Alpha and Gamma of the
    // same component stay pending.
    cancelled.cancelCalls("Beta");
    EXPECT_FALSE(cancelled.callPending("Beta"));
    EXPECT_TRUE(cancelled.callPending("Alpha"));
    frames(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"Hidden.Alpha@1", "Cancelled.Alpha@1", "Cancelled.Gamma@1"}));
    cancelled.callLater(&TestDelayedTarget::Alpha, 0.1f);
    cancelled.callLater(&TestDelayedTarget::Beta, 0.1f);
    cancelled.cancelCalls();
    frames(2);
    EXPECT_EQ(journal.size(), 3u);
    // gtest evaluates the message only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_EQ(world.log().lines().size(), 0u) << world.log().lines().front().text;
}

TEST_F(Deferred, AnUnknownOperationNameIsLoggedAndNothingIsScheduled) {
    auto& a = target("A");
    a.callLater("Missing", 0.1f);
    EXPECT_TRUE(world.log().contains("TestDelayedTarget: no operation \"Missing\" to call later"));
    EXPECT_EQ(world.scheduler().size(), 0u);
}

TEST_F(Deferred, ADelayBelowZeroOrNotANumberFiresNextFrameWithoutHoldingOthersBack) {
    auto& a = target("A");
    auto& b = target("B");
    a.chain = true;
    // Alpha (0.1 s) and Gamma (0.15 s) both fire in frame 1. Beta is scheduled between them; a
    // delay of -5 s taken as it stands would sort it before Gamma, but it waits for frame 2.
    a.chainDelay = -5.0f;
    a.callLater(&TestDelayedTarget::Alpha, 0.1f);
    b.callLater(&TestDelayedTarget::Gamma, 0.15f);
    world.frame(0.2);
    world.frame(0.2);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Alpha@1", "B.Gamma@1", "A.Beta@2"}));

    journal.clear();
    a.chain = false;
    // NaN compares false with every number, so as a due time it would upset the ordering of the
    // others. From 0.4 s, frame 3 takes Gamma, Beta (0.5 s) and A's Alpha (0.6 s); B's Alpha (0.7
    // s) waits for frame 4.
    a.callLater(&TestDelayedTarget::Gamma, std::numeric_limits<float>::quiet_NaN());
    b.callLater(&TestDelayedTarget::Alpha, 0.3f);
    b.callLater(&TestDelayedTarget::Beta, 0.1f);
    a.callLater(&TestDelayedTarget::Alpha, 0.2f);
    frames(2, 0.2);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Gamma@3", "B.Beta@3", "A.Alpha@3", "B.Alpha@4"}));
    EXPECT_EQ(world.scheduler().size(), 0u);
}

TEST_F(Deferred, TimeScaleZeroHoldsDelayedCallsUntilTheClockRunsAgain) {
    auto& a = target("A");
    a.callLater(&TestDelayedTarget::Alpha, 0.15f);
    world.frame(0.1);
    world.clock().setTimeScale(0);
    // The frame count goes on while game time stays at 0.1 s: 1 + 50 frames, then frame 52 brings
    // it to 0.2 s, past the 0.15 s delay.
    frames(50);
    EXPECT_TRUE(journal.empty());
    world.clock().setTimeScale(1);
    world.frame(0.1);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Alpha@52"}));
}

TEST_F(Deferred, CancellingAndReschedulingEveryFrameKeepsThePendingSetSmall) {
    auto& a = target("A");
    for (int i = 0; i < 1000; ++i) {
        a.cancelCalls("Alpha");
        // A thousand frames are under 17 s of game time, so none of these calls comes due; the set
        // stays small only if cancelling itself removes entries.
        a.callLater(&TestDelayedTarget::Alpha, 60.0f);
        world.frame(1.0 / 60);
    }
    EXPECT_LE(world.scheduler().size(), 1u);
}

// ---- timed sequences

struct Alive {
    // Points into the owner, so it can be read once the coroutine frame is gone. The guard is a
    // coroutine local, destroyed when the body ends or the suspended frame is destroyed.
    bool* flag;
    ~Alive() { *flag = false; }
};

class TestSequenceOwner : public engine::Component {
public:
    std::vector<std::string> steps;
    bool frameAlive = false;
    bool ready = false;
    engine::SequenceHandle handle;

    void note(const std::string& s) { steps.push_back(s + "@" + std::to_string(world().clock().frameCount())); }

    engine::Sequence timed() {
        frameAlive = true;
        Alive guard{&frameAlive};
        note("begin");
        co_await wait(0.25f);
        note("waited");
        co_await nextFrame();
        note("next");
        co_await waitUntil([this] { return ready; });
        note("ready");
        co_await wait(0.0f);
        note("zero");
    }
    engine::Sequence realtime() {
        co_await engine::waitRealtime(0.2f);
        note("realtime");
    }
    engine::Sequence failing() {
        note("begin");
        co_await nextFrame();
        throw std::runtime_error("broken step");
    }
    engine::Sequence failingPredicate() {
        co_await waitUntil([]() -> bool { throw std::runtime_error("broken predicate"); });
        note("never");
    }
    engine::Sequence immediate() {
        note("only");
        // Makes the function a coroutine although it has no co_await; without it the body would be
        // a plain function that returns no Sequence.
        co_return;
    }
    void onUpdate() override {
        if (startInUpdate) {
            startInUpdate = false;
            startSequence(nextFrameOnly());
        }
    }
    bool startInUpdate = false;
    engine::Sequence nextFrameOnly() {
        note("start");
        co_await nextFrame();
        note("next");
    }
};
ENGINE_COMPONENT(TestSequenceOwner) {}

class Sequences : public Deferred {
protected:
    TestSequenceOwner& owner(const std::string& name = "Owner") {
        return world.createEntity(name).add<TestSequenceOwner>();
    }
};

TEST_F(Sequences, RunAtOnceToTheFirstWaitThenResumeInStepEightWhenEachWaitIsOver) {
    auto& o = owner();
    o.handle = o.startSequence(o.timed());
    EXPECT_TRUE(o.handle);
    EXPECT_EQ(o.steps, (std::vector<std::string>{"begin@0"}));
    // The 0.25 s wait ends in frame 3 and the next-frame wait in frame 4. ready is set after frame
    // 6, so waitUntil ends in frame 7, and the zero wait still costs a frame, ending in 8.
    frames(6);
    o.ready = true;
    frames(3);
    EXPECT_EQ(o.steps, (std::vector<std::string>{"begin@0", "waited@3", "next@4", "ready@7", "zero@8"}));
    EXPECT_FALSE(o.frameAlive) << "the finished sequence's frame is gone";
    EXPECT_EQ(world.runningSequences(), 0u);
}

TEST_F(Sequences, AWaitForTheNextFrameStartedDuringUpdateResumesNextFrame) {
    auto& o = owner();
    // Updates run before sequences resume within a frame, so the wait begun in update is reached
    // again in the same frame and must be left until frame 2.
    o.startInUpdate = true;
    frames(3);
    EXPECT_EQ(o.steps, (std::vector<std::string>{"start@1", "next@2"}));
}

TEST_F(Sequences, AStoppedClockHoldsGameTimeWaitsWhileUnscaledWaitsGoOn) {
    auto& o = owner();
    o.startSequence(o.timed());
    o.startSequence(o.realtime());
    world.clock().setTimeScale(0);
    // Two frames of 0.1 s end the realtime wait in frame 2. Game time is still 0 after frame 10,
    // so 0.25 s needs three more frames, which gives frame 13.
    frames(10);
    EXPECT_EQ(o.steps, (std::vector<std::string>{"begin@0", "realtime@2"}));
    world.clock().setTimeScale(1);
    frames(3);
    EXPECT_EQ(o.steps.back(), "waited@13");
}

TEST_F(Sequences, EndWhenStoppedWithTheirComponentAndAtTheNextWaitOfAnInactiveEntity) {
    auto& stopped = owner("Stopped");
    auto& destroyed = owner("Destroyed");
    auto& hidden = owner("Hidden");
    stopped.handle = stopped.startSequence(stopped.timed());
    destroyed.startSequence(destroyed.timed());
    hidden.startSequence(hidden.timed());
    EXPECT_EQ(world.runningSequences(), 3u);

    stopped.stopSequence(stopped.handle);
    // Stopping destroys the coroutine frame during the call, before any world frame runs.
    EXPECT_FALSE(stopped.frameAlive);
    destroyed.entity().destroy();
    hidden.entity().setActive(false);
    world.frame(0.1);
    EXPECT_FALSE(hidden.frameAlive);
    EXPECT_EQ(world.runningSequences(), 0u);
    hidden.entity().setActive(true);
    frames(10);
    // Activating again does not revive the ended sequence. destroyed is left out, as its component
    // went with its entity in the frame above.
    for (auto* o : {&stopped, &hidden}) EXPECT_EQ(o->steps, (std::vector<std::string>{"begin@0"}));
    EXPECT_TRUE(world.log().lines().empty());
}

TEST_F(Sequences, AFailureInsideASequenceIsLoggedAndEndsIt) {
    auto& o = owner();
    o.startSequence(o.failing());
    o.startSequence(o.failingPredicate());
    frames(3);
    EXPECT_EQ(o.steps, (std::vector<std::string>{"begin@0"}));
    EXPECT_EQ(world.log().count("Failure in TestSequenceOwner.sequence on \"Owner\": broken step"), 1u);
    EXPECT_EQ(world.log().count("Failure in TestSequenceOwner.sequence on \"Owner\": broken predicate"), 1u);
    EXPECT_EQ(world.runningSequences(), 0u);
}

TEST_F(Sequences, ASequenceThatNeverWaitsHasNoHandleAndAnInactiveEntityCannotStartOne) {
    auto& o = owner();
    EXPECT_FALSE(o.startSequence(o.immediate()));
    EXPECT_EQ(o.steps, (std::vector<std::string>{"only@0"}));
    o.entity().setActive(false);
    // Calling immediate() makes the sequence without running its body, so a refused start leaves
    // no note behind.
    EXPECT_FALSE(o.startSequence(o.immediate()));
    EXPECT_TRUE(
        world.log().contains("TestSequenceOwner on \"Owner\": a sequence cannot start while the entity is inactive"));
    EXPECT_EQ(o.steps.size(), 1u);
}

} // namespace enginetest_deferred
