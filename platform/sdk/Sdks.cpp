/*
 * Wires one world's simulated SDKs to shared settings, call record, worker and delivery, and makes
 * the set when a world is first asked for it.
 */
#include "platform/sdk/Sdks.h"

namespace sdk {

Sdks::Sdks(engine::World& world)
    : calls_(world.clock()), worker_(world.mainThread()), cover_(world), random_(world.options().seed ^ 0x5d4a1e7bULL),
      delivery_(world, behaviour_, worker_, random_),
      ads_(world, behaviour_, calls_, worker_, cover_, delivery_, counters_),
      network_(world, behaviour_, calls_, worker_, cover_, delivery_, counters_),
      analytics_(world, behaviour_, calls_, worker_, delivery_), indicators_(world) {}

bool Sdks::closeFullScreenAd() {
    // Both are asked before the results are combined: a short-circuiting || would skip the second.
    const bool ad = ads_.closeOpenAd();
    const bool net = network_.closeOpenAd();
    return ad || net;
}

Sdks& of(engine::World& world) {
    if (auto* s = world.service<Sdks>()) return *s;
    return world.adoptService(std::make_unique<Sdks>(world));
}

} // namespace sdk
