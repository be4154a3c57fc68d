// Ignoring whole groups of pairs at once: bodies already resting on each other part at once, as
// they do when their pairs are ignored one by one.
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"

namespace engine {
namespace {

// The position is the box's centre and size its full extent, so the floor at -0.5 with height 1
// has its top at 0. Without a Rigidbody the box stays put.
Collider& box(World& w, const char* name, glm::vec3 at, glm::vec3 size, bool body) {
    Entity& e = w.createEntity(name);
    e.transform().setLocalPosition(at);
    auto& b = e.add<BoxCollider>();
    b.size = size;
    if (body) e.add<Rigidbody>();
    return b;
}

float heightAfter(World& w, Collider& c, int frames) {
    for (int i = 0; i < frames; ++i) w.frame(0.02);
    return c.entity().transform().position().y;
}

TEST(PhysicsIgnoreGroups, PairsWithinAGroupOrAcrossTwoStopTouchingAtOnce) {
    World w;
    Collider& floor = box(w, "Floor", {0, -0.5f, 0}, {20, 1, 20}, false);
    Collider& low = box(w, "Low", {0, 0.5f, 0}, {1, 1, 1}, true);
    Collider& high = box(w, "High", {0, 1.5f, 0}, {1, 1, 1}, true);
    // One second of frames first lets the boxes rest on each other, so the ignore below has to end
    // contacts that already exist.
    EXPECT_NEAR(heightAfter(w, high, 50), 1.5f, 0.02f) << "stacked";

    std::vector<Collider*> stack{&low, &high};
    // Passing the same group twice ignores the pairs within it; the floor is in neither, so both
    // boxes still land on it.
    w.physics().ignoreCollisions(stack, stack);
    EXPECT_TRUE(w.physics().collisionIgnored(low, high));
    EXPECT_FALSE(w.physics().collisionIgnored(low, floor));
    EXPECT_NEAR(heightAfter(w, high, 50), 0.5f, 0.05f) << "the top box sinks through the lower one";
    EXPECT_NEAR(low.entity().transform().position().y, 0.5f, 0.02f);

    Collider* ground[] = {&floor};
    w.physics().ignoreCollisions(stack, ground);
    // Below -0.5 the centre has passed the floor's own centre, more than a resting box would ever
    // sink.
    EXPECT_LT(heightAfter(w, low, 25), -0.5f) << "both fall through the floor";
    EXPECT_LT(high.entity().transform().position().y, -0.5f);
}

} // namespace
} // namespace engine
