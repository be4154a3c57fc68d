#include "app/game/Version.h"

// Both come from the build's configuration (CMakeLists.txt), defined for this file alone.
#ifndef FPS_VERSION
#define FPS_VERSION "0"
#endif
#ifndef FPS_COMMIT
#define FPS_COMMIT "unknown"
#endif

namespace app {
const char* versionNumber() { return FPS_VERSION; }
const char* versionCommit() { return FPS_COMMIT; }
} // namespace app
