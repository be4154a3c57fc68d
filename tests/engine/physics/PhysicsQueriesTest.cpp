#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/physics/SphereCollider.h"

namespace engine {
namespace {

class PhysicsQueries : public ::testing::Test {
protected:
    template <class C> C& put(const std::string& name, glm::vec3 at, int layer = 0) {
        Entity& e = world.createEntity(name);
        e.transform().setLocalPosition(at);
        e.setLayer(layer);
        return e.add<C>();
    }
    BoxCollider& box(const std::string& name, glm::vec3 at, glm::vec3 size = glm::vec3(1.0f), int layer = 0) {
        auto& b = put<BoxCollider>(name, at, layer);
        b.size = size;
        return b;
    }
    std::string nameOf(const RaycastHit& h) { return h.entity() ? h.entity()->name() : "-"; }

    World world;
    Physics& physics = world.physics();
};

TEST_F(PhysicsQueries, RaysHitTheNearestMatchingCollider) {
    // Along +z from the origin: a trigger at 2, a box on layer 3 at 4, a sphere at 6, a capsule
    // lying along x at 8, a box turned 45 degrees at 10.
    box("Trigger", {0, 0, 2}).isTrigger = true;
    box("Layer3", {0, 0, 4}, glm::vec3(1.0f), 3);
    put<SphereCollider>("Sphere", {0, 0, 6}).radius = 0.5f;
    auto& cap = put<CapsuleCollider>("Capsule", {0, 0.3f, 8});
    cap.radius = 0.4f;
    cap.direction = 0;
    box("Turned", {0, 0, 10}, glm::vec3(1.0f)).entity().transform().setLocalEuler({0, 45, 0});
    physics.syncTransforms();

    struct Case {
        const char* what;
        glm::vec3 origin;
        float maxDistance;
        LayerMask mask;
        bool triggers;
        const char* hit;
        float distance;
        glm::vec3 normal;
    };
    const LayerMask noLayer3 = kAllLayers & ~layerBit(3);
    const float capsuleSurface = 8.0f - std::sqrt(0.4f * 0.4f - 0.3f * 0.3f); // the ray runs 0.3 below its axis
    const Case cases[] = {
        {"triggers are skipped by default", {0, 0, 0}, kUnlimited, kAllLayers, false, "Layer3", 3.5f, {0, 0, -1}},
        {"triggers when asked", {0, 0, 0}, kUnlimited, kAllLayers, true, "Trigger", 1.5f, {0, 0, -1}},
        {"masked layer", {0, 0, 0}, kUnlimited, noLayer3, false, "Sphere", 5.5f, {0, 0, -1}},
        {"only layer 3", {0, 0, 0}, kUnlimited, layerBit(3), false, "Layer3", 3.5f, {0, 0, -1}},
        {"too short", {0, 0, 0}, 3.4f, kAllLayers, false, "-", 0, {0, 0, 0}},
        {"starting inside skips that one", {0, 0, 4}, kUnlimited, kAllLayers, false, "Sphere", 1.5f, {0, 0, -1}},
        {"capsule side",
         {0, 0, 7},
         kUnlimited,
         kAllLayers,
         false,
         "Capsule",
         capsuleSurface - 7.0f,
         glm::normalize(glm::vec3(0, -0.3f, capsuleSurface - 8.0f))},
        {"turned box, just beside its edge",
         {0.1f, 0, 9},
         kUnlimited,
         kAllLayers,
         false,
         "Turned",
         1.1f - std::sqrt(0.5f),
         glm::normalize(glm::vec3(1, 0, -1))},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool any = physics.raycast(c.origin, {0, 0, 1}, hit, c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(nameOf(hit), c.hit) << c.what;
        EXPECT_EQ(any, std::string(c.hit) != "-") << c.what;
        if (!any) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.what;
        EXPECT_NEAR(glm::distance(hit.point, c.origin + glm::vec3(0, 0, c.distance)), 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 1e-3f) << c.what;
    }
}

TEST_F(PhysicsQueries, AllHitsComeNearestFirstIntoAReusedBuffer) {
    // Made far to near, so that creation order is not the answer.
    for (int i = 5; i >= 0; --i)
        box(fmt::format("B{}", i), {0, 0, 2.0f + 2.0f * static_cast<float>(i)}, glm::vec3(0.5f), i % 2);
    physics.syncTransforms();
    std::array<RaycastHit, 4> buf;
    auto names = [&](std::size_t n) {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(nameOf(buf[i]));
        return v;
    };
    std::size_t n = physics.raycastAll({0, 0, 0}, {0, 0, 1}, buf);
    EXPECT_EQ(names(n), (std::vector<std::string>{"B0", "B1", "B2", "B3"})); // the nearest four of six
    EXPECT_FLOAT_EQ(buf[1].distance, 3.75f);

    n = physics.raycastAll({0, 0, 0}, {0, 0, 1}, buf, kUnlimited, layerBit(1));
    EXPECT_EQ(names(n), (std::vector<std::string>{"B1", "B3", "B5"}));

    n = physics.raycastAll({0, 0, 20}, {0, 0, -1}, buf, 12.0f); // backwards, cut short
    EXPECT_EQ(names(n), (std::vector<std::string>{"B5", "B4", "B3"}));
    EXPECT_FLOAT_EQ(buf[0].distance, 7.75f);
}

TEST_F(PhysicsQueries, ARayPastACasterSkipsItsWholeSubtreeAndNothingElse) {
    // The caster's own box at 1, its child's at 3 (the child of a child's at 5), a sibling
    // soldier's box at 7 and a wall at 9, all along +z.
    BoxCollider& caster = box("Caster", {0, 0, 1});
    Entity& arm = world.createEntity("Arm", &caster.entity());
    arm.transform().setLocalPosition({0, 0, 2});
    arm.add<BoxCollider>();
    Entity& hand = world.createEntity("Hand", &arm);
    hand.transform().setLocalPosition({0, 0, 2});
    hand.add<BoxCollider>();
    box("Other", {0, 0, 7});
    box("Wall", {0, 0, 9}, glm::vec3(1.0f), 2);
    physics.syncTransforms();

    struct Case {
        const char* what;
        const Entity* skip;
        float maxDistance;
        LayerMask mask;
        const char* hit;
    };
    const Case cases[] = {
        {"the caster and everything below it", &caster.entity(), kUnlimited, kAllLayers, "Other"},
        {"only the arm's branch", &arm, kUnlimited, kAllLayers, "Caster"},
        {"a leaf", &hand, kUnlimited, kAllLayers, "Caster"},
        {"past the caster to the wall's layer only", &caster.entity(), kUnlimited, layerBit(2), "Wall"},
        {"nothing else within reach", &caster.entity(), 6.0f, kAllLayers, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found = physics.raycastPast(*c.skip, {0, 0, -2}, {0, 0, 1}, hit, c.maxDistance, c.mask);
        EXPECT_EQ(found, std::string(c.hit) != "-");
        EXPECT_EQ(nameOf(hit), c.hit);
    }
}

TEST_F(PhysicsQueries, SphereCastsSweepAWholeSphere) {
    // A small ball 0.4 beside the line, then a wall: a ray passes the ball, a fat sphere does not.
    put<SphereCollider>("Ball", {0.4f, 0, 5}).radius = 0.1f;
    box("Wall", {0, 0, 10}, {4, 4, 1}, 2);
    box("Fog", {0, 0, 3}, {4, 4, 1}).isTrigger = true;
    physics.syncTransforms();
    struct Case {
        const char* what;
        float radius;
        LayerMask mask;
        bool triggers;
        const char* hit;
        float distance;
    };
    const Case cases[] = {
        {"thin: the ray passes the ball", 0.0f, kAllLayers, false, "Wall", 9.5f},
        {"fat: the ball", 0.5f, kAllLayers, false, "Ball", 5.0f - std::sqrt(0.36f - 0.16f)},
        {"the wall's layer masked", 0.1f, ~layerBit(2), false, "-", 0},
        {"triggers when asked", 0.5f, kAllLayers, true, "Fog", 2.0f},
        {"only the wall's layer", 0.3f, layerBit(2), false, "Wall", 9.2f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool any = physics.sphereCast({0, 0, 0}, c.radius, {0, 0, 1}, hit, 50.0f, c.mask, c.triggers);
        EXPECT_EQ(nameOf(hit), c.hit) << c.what;
        EXPECT_EQ(any, std::string(c.hit) != "-") << c.what;
        if (any) {
            EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.what;
        }
    }
    RaycastHit hit;
    EXPECT_FALSE(physics.sphereCast({0, 0, 10}, 0.5f, {0, 0, 1}, hit)) << "starting inside the wall";
}

TEST_F(PhysicsQueries, OverlapSphereFindsTouchingShapesInCreationOrder) {
    box("Near", {1.2f, 0, 0});                  // face 0.7 away
    box("Corner", {1.2f, 1.2f, 0});             // corner 0.99 away
    put<CapsuleCollider>("Pole", {0, 0, 1.8f}); // side 1.3 away
    put<SphereCollider>("Far", {3, 0, 0});      // 2.5 away
    box("Zone", {0, 0, 0}, glm::vec3(10.0f)).isTrigger = true;
    box("Other", {-1.2f, 0, 0}, glm::vec3(1.0f), 5);
    physics.syncTransforms();
    std::array<Collider*, 8> out{};
    auto names = [&](std::size_t n) {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(out[i]->entity().name());
        return v;
    };
    EXPECT_EQ(names(physics.overlapSphere({0, 0, 0}, 1.0f, out)),
              (std::vector<std::string>{"Near", "Corner", "Other"}));
    EXPECT_EQ(names(physics.overlapSphere({0, 0, 0}, 1.4f, out, ~layerBit(5), true)),
              (std::vector<std::string>{"Near", "Corner", "Pole", "Zone"}));
    EXPECT_EQ(names(physics.overlapSphere({0, 0, 0}, 1.4f, std::span(out.data(), 2))),
              (std::vector<std::string>{"Near", "Corner"}));
}

TEST_F(PhysicsQueries, CollidersFollowTheirEntityAndScale) {
    auto& b = box("Box", {0, 0, 5});
    Entity& parent = world.createEntity("Parent");
    b.entity().setParent(&parent);
    physics.syncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);

    parent.transform().setLocalPosition({0, 0, 2});    // the box is now at z 7
    parent.transform().setLocalScale(glm::vec3(2.0f)); // and its position doubles: z 12, 2 deep
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 11.0f);

    b.size = {1, 1, 4}; // changed fields count at the next step too
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 8.0f);
}

TEST_F(PhysicsQueries, InactiveEntitiesAndDisabledCollidersAreOutOfTheWorld) {
    Entity& parent = world.createEntity("Parent");
    auto& b = box("Box", {0, 0, 5});
    b.entity().setParent(&parent);
    RaycastHit hit;
    auto hits = [&] { return physics.raycast({0, 0, 0}, {0, 0, 1}, hit); };
    ASSERT_TRUE(hits());
    EXPECT_EQ(physics.colliderCount(), 1u);

    b.entity().setActive(false);
    EXPECT_FALSE(hits());
    EXPECT_EQ(physics.colliderCount(), 0u);
    b.entity().setActive(true);
    EXPECT_TRUE(hits());

    parent.setActive(false);
    EXPECT_FALSE(hits());
    parent.setActive(true);
    b.setEnabled(false);
    EXPECT_FALSE(hits());
    b.setEnabled(true);
    EXPECT_TRUE(hits());

    // Made under an inactive parent: out until the parent comes on.
    parent.setActive(false);
    Entity& late = world.createEntity("Late", &parent);
    late.transform().setLocalPosition({0, 0, 3});
    late.add<BoxCollider>();
    EXPECT_FALSE(hits());
    parent.setActive(true);
    ASSERT_TRUE(hits());
    EXPECT_EQ(hit.entity(), &late);
}

TEST_F(PhysicsQueries, AKeptHitOutlivesItsCollider) {
    auto& b = box("Box", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    b.entity().destroy();
    world.frame(0.02);
    EXPECT_EQ(hit.collider.get(), nullptr);
    EXPECT_EQ(hit.entity(), nullptr);
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_THROW((void)hit.collider->isTrigger, MissingReference);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsQueries, BodyMembersAreHitOneByOne) {
    // A body with two colliders: its own box and a child's sphere.
    Entity& body = world.createEntity("Body");
    body.transform().setLocalPosition({0, 0, 5});
    body.add<BoxCollider>();
    Entity& arm = world.createEntity("Arm", &body);
    arm.transform().setLocalPosition({0, 2, 0});
    arm.setLayer(4);
    arm.add<SphereCollider>();
    auto& rb = body.add<Rigidbody>();
    rb.isKinematic = true;
    physics.syncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 2, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity(), &arm);
    EXPECT_EQ(hit.rigidbody(), &rb);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_FALSE(physics.raycast({0, 2, 0}, {0, 0, 1}, hit, kUnlimited, ~layerBit(4)));
    ASSERT_TRUE(physics.sphereCast({0, 2, 0}, 0.25f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity(), &arm);
    std::array<Collider*, 4> out{};
    ASSERT_EQ(physics.overlapSphere({0, 0, 3}, 1.6f, out), 1u);
    EXPECT_EQ(&out[0]->entity(), &body);

    body.transform().setLocalPosition({0, 0, 8}); // a kinematic body follows its entity
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 2, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 7.5f);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// The step's quick look and the broadphase's slack must never leave a collider where it was:
// each case moves something the way the game does and asks a ray where the collider is now.
TEST_F(PhysicsQueries, MovedCollidersAreFoundWhereTheyAreNow) {
    RaycastHit hit;
    // A static box walked in small steps (inside its broadphase slack) and turned.
    Entity& walker = world.createEntity("Walker");
    auto& part = box("Part", {0, 0, 0}, {1, 1, 1});
    part.entity().setParent(&walker);
    part.entity().transform().setLocalPosition({0, 0, 5});
    for (int i = 1; i <= 30; ++i) {
        walker.transform().setLocalPosition({0.02f * float(i), 0, 0.05f * float(i)});
        world.frame(0.02);
        ASSERT_TRUE(physics.raycast({0.02f * float(i), 0, 0}, {0, 0, 1}, hit)) << i;
        EXPECT_NEAR(hit.distance, 4.5f + 0.05f * float(i), 1e-4f) << i;
        // Just past its side, where it was a step before, nothing.
        EXPECT_FALSE(physics.raycast({0.02f * float(i) - 0.51f, 0, 0}, {0, 0, 1}, hit)) << i;
    }
    walker.transform().setLocalEuler({0, 90, 0}); // the part swings round to +x of the walker
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 0, 1.5f}, {1, 0, 0}, hit));
    EXPECT_EQ(nameOf(hit), "Part");
    EXPECT_NEAR(hit.distance, 5.1f, 1e-4f);

    // A member on a child of its body's entity, moved within the body, then the body removed:
    // the collider then follows its own entity again.
    Entity& carrier = world.createEntity("Carrier");
    carrier.transform().setLocalPosition({0, 20, 0});
    auto& held = box("Held", {0, 0, 0});
    held.entity().setParent(&carrier);
    held.entity().transform().setLocalPosition({0, 0, 3});
    Rigidbody& rb = carrier.add<Rigidbody>();
    rb.isKinematic = true;
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 20, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    held.entity().transform().setLocalPosition({0, 0, 6}); // moved within the body
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 20, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 5.5f);
    carrier.transform().setLocalPosition({0, 30, 0}); // the body moves its member along
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 30, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 5.5f);
    rb.setEnabled(false); // a standalone collider again
    world.frame(0.02);
    carrier.transform().setLocalPosition({0, 40, 0});
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({0, 40, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 5.5f);
    EXPECT_FALSE(physics.raycast({0, 30, 0}, {0, 0, 1}, hit));

    // Under a parent stretched along x, turning the collider changes the world scale its shape
    // is built with: a quarter turn's half makes both its sides sqrt(5) long.
    Entity& stretched = world.createEntity("Stretched");
    stretched.transform().setLocalPosition({0, 60, 0});
    stretched.transform().setLocalScale({3, 1, 1});
    auto& slab = box("Slab", {0, 0, 0}, {1, 1, 1});
    slab.entity().setParent(&stretched);
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({-10, 60, 0}, {1, 0, 0}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 8.5f); // 3 wide
    slab.entity().transform().setLocalEuler({0, 0, 45});
    world.frame(0.02);
    ASSERT_TRUE(physics.raycast({-10, 60, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(2.5f), 1e-3f);
}

// The nearest hits among many colliders along one ray, whatever the order the trees hold them
// in: a full buffer keeps the nearest, equal distances by creation order.
TEST_F(PhysicsQueries, NearestHitsAmongManyAlongTheRay) {
    std::vector<std::string> created;
    for (int i = 0; i < 60; ++i) {
        const float z = 3.0f + float((i * 37) % 60); // every distance once, in a shuffled order
        box(fmt::format("B{}", i), {0, 0, z});
        created.push_back(fmt::format("B{}", i));
    }
    box("Twin", {0, 0, 3.0f}); // as near as the nearest, created later
    physics.syncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(nameOf(hit), "B0");
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    ASSERT_TRUE(physics.raycast({0, 0, 70}, {0, 0, -1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 7.5f);
    std::array<RaycastHit, 4> hits;
    ASSERT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}, hits), 4u);
    EXPECT_EQ(nameOf(hits[0]), "B0");
    EXPECT_EQ(nameOf(hits[1]), "Twin");
    EXPECT_FLOAT_EQ(hits[2].distance, 3.5f);
    EXPECT_FLOAT_EQ(hits[3].distance, 4.5f);
    // Cut short by the distance, and by a layer mask tested before the shape.
    EXPECT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}, hits, 4.0f), 3u);
    EXPECT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}, hits, kUnlimited, layerBit(4)), 0u);
}

} // namespace
} // namespace engine
