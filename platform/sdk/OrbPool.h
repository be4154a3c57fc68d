#pragma once
// A pool of reusable objects from the damage-indicator package (a portal's orbs): each item is
// free or used. take() hands out the first free item in the order they were added and marks it
// used; giveBack() frees it again. Items are weak references: one destroyed meanwhile is never
// handed out. A plain record, so the component holding it shows its items to scripts.
#include <vector>

#include "platform/engine/Ref.h"

namespace engine {
class Entity;
}

namespace sdk {

struct OrbPoolItem {
    engine::Ref<engine::Entity> object;
    bool used = false;
};

struct OrbPool {
    std::vector<OrbPoolItem> items;

    // Added free.
    void add(engine::Entity& object);
    // The first free item, now used; nullptr when none is free.
    engine::Entity* take();
    // Frees it; an object not in the pool is ignored.
    void giveBack(const engine::Entity& object);
    std::size_t freeCount() const;
};

} // namespace sdk
