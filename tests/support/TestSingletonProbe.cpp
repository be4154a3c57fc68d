/*
 * Looks up the world's TestSingleton on request and records its entity's name.
 */
#include "tests/support/TestSingletonProbe.h"

#include "platform/engine/Entity.h"
#include "tests/support/TestSingleton.h"

namespace app {

ENGINE_COMPONENT(TestSingletonProbe) {
    t.field("found", &TestSingletonProbe::found);
    t.op("Ask", &TestSingletonProbe::Ask);
}

void TestSingletonProbe::Ask() {
    TestSingleton* s = TestSingleton::Instance(world());
    // Empty before the first Ask, so "none" means asked and not found.
    found = s ? s->entity().name() : "none";
}

} // namespace app
