#pragma once
// A small level for navigation tests: a 30 × 30 ground, split at z = 0 by a wall 3 m high with
// one doorway (2.5 m wide at x = kDoorX) that a door with an ActiveSwitch can shut.
#include <string>

#include "platform/engine/ActiveSwitch.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"

namespace navtest {

inline engine::Entity& box(engine::World& w, const std::string& name, glm::vec3 at, glm::vec3 size,
                           engine::Entity* parent = nullptr) {
    engine::Entity& e = w.createEntity(name, parent);
    e.transform().setLocalPosition(at);
    e.add<engine::BoxCollider>().size = size;
    return e;
}

struct WalledRoom {
    static constexpr float kDoorX = 5.0f, kDoorWidth = 2.5f, kHalf = 15.0f;
    engine::World w;
    engine::Entity* door = nullptr;

    WalledRoom() {
        box(w, "Ground", {0, -0.5f, 0}, {2 * kHalf, 1, 2 * kHalf});
        const float left = kDoorX - kDoorWidth / 2, right = kDoorX + kDoorWidth / 2;
        box(w, "WallWest", {(-kHalf + left) / 2, 1.5f, 0}, {left + kHalf, 3, 0.4f});
        box(w, "WallEast", {(kHalf + right) / 2, 1.5f, 0}, {kHalf - right, 3, 0.4f});
        door = &box(w, "Door", {kDoorX, 1.5f, 0}, {kDoorWidth, 3, 0.3f});
        door->add<engine::ActiveSwitch>();
        door->setActive(false);
    }
};

} // namespace navtest
