/*
 * Counts open ads: the first pauses a running world, and the last to leave ends only that pause.
 */
#include "platform/sdk/ScreenCover.h"

#include "platform/engine/World.h"

namespace sdk {

void ScreenCover::opened() {
    if (open_++ > 0 || world_.paused()) return;
    pausedByAds_ = true;
    world_.setPaused(true);
}

void ScreenCover::left() {
    if (open_ == 0 || --open_ > 0 || !pausedByAds_) return;
    pausedByAds_ = false;
    world_.setPaused(false);
}

} // namespace sdk
