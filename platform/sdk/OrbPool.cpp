/*
 * Lends weakly held objects in the order they were added; lending and returning only flip a flag,
 * and neither removes an item.
 */
#include "platform/sdk/OrbPool.h"

#include "platform/engine/Entity.h"
#include "platform/engine/Registry.h"

namespace sdk {

ENGINE_RECORD(OrbPoolItem) {
    t.field("object", &OrbPoolItem::object);
    t.field("used", &OrbPoolItem::used);
}

ENGINE_RECORD(OrbPool) { t.field("items", &OrbPool::items); }

void OrbPool::add(engine::Entity& object) { items.push_back({engine::Ref<engine::Entity>(&object), false}); }

engine::Entity* OrbPool::take() {
    for (auto& item : items) {
        // A destroyed object reads as null here. Its item stays in the list and is passed over, so
        // freeCount() can be smaller than the number of unused items.
        engine::Entity* e = item.object.get();
        if (item.used || !e) continue;
        item.used = true;
        return e;
    }
    return nullptr;
}

void OrbPool::giveBack(const engine::Entity& object) {
    for (auto& item : items)
        if (item.object.get() == &object) item.used = false;
}

std::size_t OrbPool::freeCount() const {
    std::size_t n = 0;
    for (const auto& item : items)
        if (!item.used && item.object.get()) ++n;
    return n;
}

} // namespace sdk
