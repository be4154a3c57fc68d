/*
 * Registers a component and a record under the names by which their fields and operations are
 * reached, and has the component's hooks and Later() write entity paths to a journal, so that the
 * order of calls can be checked.
 */
#include "tests/support/TestFieldProbe.h"

#include "platform/engine/Entity.h"
#include "platform/engine/Registry.h"

namespace testsupport {

// Shared by all probes and not tied to a world, so entries from an earlier world stay until
// somebody clears them.
std::vector<std::string> TestFieldProbe::journal;

ENGINE_RECORD(TestFieldRecord) {
    t.field("a", &TestFieldRecord::a);
    t.field("b", &TestFieldRecord::b);
    t.field("c", &TestFieldRecord::c);
}

ENGINE_COMPONENT(TestFieldProbe) {
    using P = TestFieldProbe;
    t.field("count", &P::count);
    t.field("speed", &P::speed);
    t.field("flag", &P::flag);
    t.field("text", &P::text);
    t.field("offset", &P::offset);
    t.field("colour", &P::colour);
    t.field("other", &P::other);
    t.field("peer", &P::peer);
    t.field("prefab", &P::prefab);
    t.event("fired", &P::fired);
    t.field("numbers", &P::numbers);
    t.field("points", &P::points);
    t.field("grid", &P::grid);
    t.field("record", &P::record);
    t.field("records", &P::records);
    t.field("curve", &P::curve);
    t.op("Hit", &P::Hit);
    t.op("SetCount", &P::SetCount);
    t.op("SetSpeed", &P::SetSpeed);
    t.op("SetFlag", &P::SetFlag);
    t.op("SetText", &P::SetText);
    t.op("Aim", &P::Aim);
    t.op("Later", &P::Later);
    // Both accessors are called `stored`; the type int lets the right overloads be picked. They
    // work on `count`, so writing 5 to "stored" makes "count" 5 too.
    t.property<int>("stored", &P::stored, &P::stored);
}

ENGINE_COMPONENT(TestFieldProbeChild) { t.op("Hit", &TestFieldProbeChild::Hit); }

void TestFieldProbe::Later() { journal.push_back(entity().path() + ".later"); }

void TestFieldProbe::onCreate() {
    otherAtCreate = other ? other->path() : "-";
    journal.push_back(entity().path() + ".create");
}
void TestFieldProbe::onStart() { journal.push_back(entity().path() + ".start"); }
void TestFieldProbe::onDestroy() { journal.push_back(entity().path() + ".destroy"); }

} // namespace testsupport
