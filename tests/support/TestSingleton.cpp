/*
 * Registers TestSingleton as a component without fields or ops.
 */
#include "tests/support/TestSingleton.h"

namespace app {

ENGINE_COMPONENT(TestSingleton) {}

} // namespace app
