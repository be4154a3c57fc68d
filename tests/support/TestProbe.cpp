/*
 * Registers the probe's fields and operations under text names and implements the operations that
 * need the engine. Operations start work or take a reading, engine callbacks count what happens,
 * and the results stay in public fields for a script or test to compare. Delayed calls and
 * sequence steps both take their pause from the same delay field.
 */
#include "tests/support/TestProbe.h"

#include <chrono>

#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"

namespace testsupport {

engine::InstanceSlot<TestProbe> TestProbe::instance;

// The element type of the probe's items list, described field by field so that its entries can be
// reached by name too.
ENGINE_RECORD(ProbeItem) {
    t.field("name", &ProbeItem::name);
    t.field("count", &ProbeItem::count);
    t.field("thing", &ProbeItem::thing);
}

// The strings are the names seen from outside, so renaming a member in C++ leaves them as they
// are, while changing a string breaks whatever uses it.
ENGINE_COMPONENT(TestProbe) {
    t.slot(TestProbe::instance);
    t.field("delay", &TestProbe::delay);
    t.field("stepCount", &TestProbe::stepCount);
    t.field("key", &TestProbe::key);
    t.field("label", &TestProbe::label);
    t.field("flag", &TestProbe::flag);
    t.field("target", &TestProbe::target);
    t.field("peer", &TestProbe::peer);
    t.field("items", &TestProbe::items);
    t.field("calls", &TestProbe::calls);
    t.field("steps", &TestProbe::steps);
    t.field("frames", &TestProbe::frames);
    t.field("lastTickTime", &TestProbe::lastTickTime);
    t.field("pauses", &TestProbe::pauses);
    t.field("resumes", &TestProbe::resumes);
    t.field("utc", &TestProbe::utc);
    t.field("roll", &TestProbe::roll);
    t.field("online", &TestProbe::online);
    t.field("enters", &TestProbe::enters);
    t.field("stays", &TestProbe::stays);
    t.field("exits", &TestProbe::exits);
    t.field("touched", &TestProbe::touched);
    t.op("Schedule", &TestProbe::Schedule);
    t.op("Tick", &TestProbe::Tick);
    t.op("StartSteps", &TestProbe::StartSteps);
    t.op("StopSteps", &TestProbe::StopSteps);
    t.op("SaveCount", &TestProbe::SaveCount);
    t.op("SetDelay", &TestProbe::SetDelay);
    t.op("AddCalls", &TestProbe::AddCalls);
    t.op("SetLabel", &TestProbe::SetLabel);
    t.op("SetFlag", &TestProbe::SetFlag);
    t.op("SetTarget", &TestProbe::SetTarget);
    t.op("Fail", &TestProbe::Fail);
    t.op("ReadClock", &TestProbe::ReadClock);
    t.op("Roll", &TestProbe::Roll);
    t.op("ReadNetwork", &TestProbe::ReadNetwork);
    t.op("OpenUrl", &TestProbe::OpenUrl);
    t.op("Quit", &TestProbe::Quit);
}

void TestProbe::onCreate() { instance.set(this); }

void TestProbe::Schedule() { callLater(&TestProbe::Tick, delay); }

// Also registered as an operation, so a direct call raises the same count as a delayed one.
void TestProbe::Tick() {
    ++calls;
    lastTickTime = static_cast<float>(world().clock().time());
}

// Only the handle of the latest run is kept, and that is the run StopSteps ends.
void TestProbe::StartSteps() { running_ = startSequence(stepping()); }

void TestProbe::StopSteps() { stopSequence(running_); }

// Waits before counting: with a delay of 1 and 3 steps, the count first rises after about one
// second and ends at 3. Both fields are read again on each pass, so changing them affects a run
// under way. A stepCount of 0 or less finishes without a step, and a further run adds to the old
// total.
engine::Sequence TestProbe::stepping() {
    for (int i = 0; i < stepCount; ++i) {
        co_await wait(delay);
        ++steps;
    }
}

void TestProbe::SaveCount() { world().settings().setInt(key, calls); }

void TestProbe::Fail() {
    engine::Ref<TestProbe> none;
    // The reference was never given a target, so this does not touch the probe's own count.
    none->calls = 0;
}

} // namespace testsupport

namespace testsupport {

void TestProbe::ReadClock() {
    auto since = world().wallClock().now().time_since_epoch();
    // The cast drops the fraction, so 12.9 s is stored as 12.
    utc = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

void TestProbe::onTriggerEnter(engine::Collider& other) {
    ++enters;
    touched = &other.entity();
}

void TestProbe::onTriggerStay(engine::Collider& other) {
    ++stays;
    touched = &other.entity();
}

// Leaving records the other entity as well, so a set `touched` does not mean the contact still
// lasts.
void TestProbe::onTriggerExit(engine::Collider& other) {
    ++exits;
    touched = &other.entity();
}

void TestProbe::Roll() { roll = world().random().range(0, 1000000); }

// A snapshot: later network changes show only after another call.
void TestProbe::ReadNetwork() { online = world().networkReachable(); }

} // namespace testsupport
