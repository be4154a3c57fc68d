/*
 * Registers both test components by name, so that bindings and scene data can reach their members.
 */
#include "tests/framework/FrameworkTestSupport.h"

namespace fwtest {

ENGINE_COMPONENT(FwTestReceiver) { t.field("hitPoints", &FwTestReceiver::hitPoints); }

} // namespace fwtest

namespace fwtest {

ENGINE_COMPONENT(FwEventCounter) {
    t.field("count", &FwEventCounter::count);
    t.op("hit", &FwEventCounter::hit);
}

} // namespace fwtest
