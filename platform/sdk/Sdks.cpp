/*
 * Builds one world's SDK objects around shared state and finds or creates them on request.
 */
#include "platform/sdk/Sdks.h"

namespace sdk {

Sdks::Sdks(engine::World& world)
    : calls_(world.clock()), worker_(world.mainThread()), cover_(world),
      ads_(world, behaviour_, calls_, worker_, cover_), network_(world, behaviour_, calls_, worker_, cover_),
      analytics_(world, behaviour_, calls_, worker_), indicators_(world) {}

bool Sdks::closeFullScreenAd() {
    // Both are asked before the results are combined, as || on the calls would skip the second
    // when the first had an ad.
    const bool ad = ads_.closeOpenAd();
    const bool net = network_.closeOpenAd();
    return ad || net;
}

Sdks& of(engine::World& world) {
    if (auto* s = world.service<Sdks>()) return *s;
    return world.adoptService(std::make_unique<Sdks>(world));
}

} // namespace sdk
