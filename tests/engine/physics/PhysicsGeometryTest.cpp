// The exact shape tests that triggers, rays and sweeps rest on, checked against independent
// references: dense sampling for distances, Bullet's GJK for box overlaps.
#include <algorithm>
#include <cmath>
#include <random>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "platform/engine/physics/PhysicsGeometry.h"

namespace engine::geometry {
namespace {

using Kind = ShapeDims::Kind;

// The seed is fixed and each test makes its own generator, so a failing "#i" comes back on the
// next run and no test shifts another's cases. Adding or removing a draw changes every case after
// it in that test.
struct Rng {
    std::mt19937 gen{12345};
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); }
    // Braces evaluate left to right, so x, y and z take their draws in a fixed order.
    glm::vec3 vec(float a, float b) { return {uniform(a, b), uniform(a, b), uniform(a, b)}; }
    glm::quat rotation() {
        glm::quat q(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        // A quaternion this close to zero has no usable direction to normalise, so the identity (w
        // comes first) stands in.
        return glm::length(q) < 1e-3f ? glm::quat(1, 0, 0, 0) : glm::normalize(q);
    }
    // Fills in the dimensions of all kinds whatever k is, so each shape uses up six draws and the
    // cases that follow stay comparable between kinds.
    ShapeDims shape(Kind k) {
        ShapeDims s;
        s.kind = k;
        s.halfExtents = vec(0.1f, 1.5f);
        s.radius = uniform(0.1f, 1.0f);
        s.halfSegment = uniform(0.0f, 1.0f);
        // The cast truncates to 0, 1 or 2; an upper bound of 3 or more could give an index that
        // axisOf can't use.
        s.axis = int(uniform(0, 2.99f));
        return s;
    }
};

glm::vec3 axisOf(int axis) {
    glm::vec3 a(0.0f);
    a[axis] = 1.0f;
    return a;
}

// Distance from a point to the shape's surface, 0 inside.
float pointDistance(const ShapeDims& s, const glm::vec3& p) {
    switch (s.kind) {
    // Clamping gives the box point nearest to p: with half extents of 1, (3, 0, 0) clamps to (1,
    // 0, 0), 2 away. A point inside clamps to itself, giving 0.
    case Kind::Box: return glm::length(p - glm::clamp(p, -s.halfExtents, s.halfExtents));
    case Kind::Sphere: return std::max(0.0f, glm::length(p) - s.radius);
    case Kind::Capsule: {
        glm::vec3 a = axisOf(s.axis);
        // The nearest point of the capsule's core segment. A halfSegment of 0 pins it to the
        // centre, which leaves a sphere.
        float along = std::clamp(glm::dot(p, a), -s.halfSegment, s.halfSegment);
        return std::max(0.0f, glm::length(p - along * a) - s.radius);
    }
    }
    return 0.0f;
}

TEST(PhysicsGeometry, SegmentDistancesMatchDenseSampling) {
    Rng rng;
    for (Kind k : {Kind::Box, Kind::Sphere, Kind::Capsule}) {
        for (int i = 0; i < 200; ++i) {
            ShapeDims s = rng.shape(k);
            glm::vec3 p0 = rng.vec(-3, 3), p1 = rng.vec(-3, 3);
            float sampled = 1e9f;
            for (int j = 0; j <= 4000; ++j)
                sampled = std::min(sampled, pointDistance(s, glm::mix(p0, p1, float(j) / 4000.0f)));
            glm::vec3 onSeg, onShape;
            float d = segmentDistance(s, p0, p1, onSeg, onShape);
            // Exact is never above the samples, and the samples come within their spacing.
            ASSERT_LE(d, sampled + 1e-4f) << int(k) << " #" << i;
            // Moving along the segment changes the distance by no more than the length moved, so
            // the best sample is off by less than one spacing. The longest segment here is about
            // 10.4, a spacing of 0.0026; the extra 1e-4 is for rounding.
            ASSERT_GE(d, sampled - glm::distance(p0, p1) / 4000.0f - 1e-4f) << int(k) << " #" << i;
            // The two reported points must be as far apart as the distance says, which also means
            // they coincide when the segment enters the shape.
            ASSERT_NEAR(glm::distance(onSeg, onShape), d, 1e-3f) << int(k) << " #" << i;
        }
    }
}

TEST(PhysicsGeometry, BoxOverlapsAgreeWithGjk) {
    Rng rng;
    int overlapping = 0, separate = 0;
    for (int i = 0; i < 3000; ++i) {
        ShapeDims a = rng.shape(Kind::Box), b = rng.shape(Kind::Box);
        glm::vec3 pa = rng.vec(-1, 1), pb = rng.vec(-3, 3);
        glm::quat qa = rng.rotation(), qb = rng.rotation();
        btBoxShape ba(btVector3(a.halfExtents.x, a.halfExtents.y, a.halfExtents.z));
        btBoxShape bb(btVector3(b.halfExtents.x, b.halfExtents.y, b.halfExtents.z));
        // Bullet keeps a collision margin on its boxes by default; at zero, GJK sees the full
        // sharp-edged box.
        ba.setMargin(0);
        bb.setMargin(0);
        // Bullet takes the quaternion as x, y, z, w, while glm's constructor takes w first.
        btTransform ta(btQuaternion(qa.x, qa.y, qa.z, qa.w), btVector3(pa.x, pa.y, pa.z));
        btTransform tb(btQuaternion(qb.x, qb.y, qb.z, qb.w), btVector3(pb.x, pb.y, pb.z));
        btGjkEpaSolver2::sResults r;
        bool apart = btGjkEpaSolver2::Distance(&ba, ta, &bb, tb, btVector3(1, 0, 0), r);
        // Distance returns false for overlapping boxes, so -1 only marks an overlap and is no
        // depth. The near-contact skip below therefore drops only pairs that are barely apart.
        float gap = apart ? r.distance : -1.0f;
        if (std::abs(gap) < 1e-3f) continue; // too close to call for either
        bool ours = shapesOverlap(a, pa, qa, b, pb, qb);
        ASSERT_EQ(ours, gap < 0) << "#" << i << " gap " << gap;
        (ours ? overlapping : separate)++;
    }
    // Guards against a generator change that leaves nearly all pairs on one side, where a constant
    // answer would almost pass.
    EXPECT_GT(overlapping, 300);
    EXPECT_GT(separate, 300);
}

TEST(PhysicsGeometry, RoundShapesOverlapByTheirSegments) {
    Rng rng;
    for (Kind k : {Kind::Box, Kind::Sphere, Kind::Capsule}) {
        for (int i = 0; i < 300; ++i) {
            ShapeDims round = rng.shape(i % 2 ? Kind::Sphere : Kind::Capsule), other = rng.shape(k);
            glm::vec3 pr = rng.vec(-3, 3);
            glm::quat qr = rng.rotation();
            // Sampled reference: the round shape's segment against the other at the origin.
            glm::vec3 half =
                round.kind == Kind::Capsule ? qr * (axisOf(round.axis) * round.halfSegment) : glm::vec3(0.0f);
            float sampled = 1e9f;
            for (int j = 0; j <= 2000; ++j)
                sampled = std::min(sampled, pointDistance(other, glm::mix(pr - half, pr + half, float(j) / 2000.0f)));
            // The segment is at most 2 long, so samples lie up to 0.001 apart and the minimum can
            // be slightly too large. Cases within 0.002 of touching are left out.
            if (std::abs(sampled - round.radius) < 2e-3f) continue;
            bool expected = sampled < round.radius;
            EXPECT_EQ(shapesOverlap(round, pr, qr, other, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)), expected)
                << "#" << i;
            // Swapping the arguments must not change the answer, whichever of the two is the round
            // one.
            EXPECT_EQ(shapesOverlap(other, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), round, pr, qr), expected)
                << "#" << i;
        }
    }
}

TEST(PhysicsGeometry, SweptCapsulesStopAtTheFirstTouch) {
    Rng rng;
    int hits = 0;
    for (Kind k : {Kind::Box, Kind::Sphere, Kind::Capsule}) {
        for (int i = 0; i < 400; ++i) {
            ShapeDims s = rng.shape(k);
            float r = rng.uniform(0.05f, 0.6f);
            glm::vec3 start = rng.vec(-4, 4);
            // About half the sweeps use a zero-length segment, which makes the capsule a sphere.
            glm::vec3 half = rng.uniform(0, 1) < 0.5f ? glm::vec3(0.0f) : glm::vec3(0, rng.uniform(0, 0.8f), 0);
            // Pulls the direction towards the shape at the origin, so that enough sweeps hit.
            glm::vec3 dir = glm::normalize(rng.vec(-1, 1) - start * 0.3f);
            glm::vec3 onSeg, onShape;
            float gap0 = segmentDistance(s, start - half, start + half, onSeg, onShape) - r;
            if (gap0 < 1e-3f) continue; // starting in contact is its own case
            RayHit h;
            bool hit = sweepCapsule(s, start - half, start + half, r, dir, 10.0f, h);
            // Reference: march until the gap closes, then again finely over the last step.
            auto touches = [&](float t) {
                return segmentDistance(s, start - half + t * dir, start + half + t * dir, onSeg, onShape) <= r;
            };
            float touch = -1.0f;
            for (float t = 0.0f; t <= 10.0f; t += 5e-3f)
                if (touches(t)) {
                    // Backs up one coarse step, to where nothing touched yet, and closes in by
                    // 1e-4, well inside the 2e-3 allowed below.
                    for (touch = std::max(0.0f, t - 5e-3f); !touches(touch);) touch += 1e-4f;
                    break;
                }
            ASSERT_EQ(hit, touch >= 0.0f) << int(k) << " #" << i;
            if (!hit) continue;
            ++hits;
            ASSERT_NEAR(h.t, touch, 2e-3f) << int(k) << " #" << i;
            // The normal must face against the motion, or at most lie square to it.
            ASSERT_LE(glm::dot(h.normal, dir), 0.0f) << int(k) << " #" << i;
        }
    }
    EXPECT_GT(hits, 200);
}

TEST(PhysicsGeometry, SweepsStartingInContact) {
    ShapeDims floor;
    floor.halfExtents = {5, 0.5f, 5};
    RayHit h;
    // The floor's top is at 0.5 and the sphere's bottom at 1.0 - 0.5, so the gap is exactly zero.
    const glm::vec3 touching(0, 1.0f, 0); // a sphere of radius 0.5 resting on it
    EXPECT_TRUE(sweepCapsule(floor, touching, touching, 0.5f, {0, -1, 0}, 1.0f, h)) << "pressing into it";
    EXPECT_FLOAT_EQ(h.t, 0.0f);
    // Contact alone is no hit: the motion needs a part going into the surface.
    EXPECT_FALSE(sweepCapsule(floor, touching, touching, 0.5f, {1, 0, 0}, 1.0f, h)) << "sliding along it";
    EXPECT_FALSE(sweepCapsule(floor, touching, touching, 0.5f, {0, 1, 0}, 1.0f, h)) << "leaving it";
}

} // namespace
} // namespace engine::geometry
