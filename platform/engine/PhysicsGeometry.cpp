/*
 * Answers where a ray first enters a box, sphere or capsule, and whether a sphere touches one.
 * rayShape and sphereOverlaps choose the test from the shape's kind, and the capsule ray test
 * joins a cylinder side with two raySphere calls for its caps. Nothing is kept between calls, and
 * hit is written only when a ray test returns true.
 */
#include "platform/engine/PhysicsGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace engine::geometry {
namespace {

// An axis number out of range is clamped, so -1 gives x and 5 gives z, and the index stays inside
// the vector.
glm::vec3 axisVector(int axis) {
    glm::vec3 a(0.0f);
    a[std::clamp(axis, 0, 2)] = 1.0f;
    return a;
}

float distanceToSegmentSq(const glm::vec3& p, const glm::vec3& axis, float halfSegment) {
    // The nearest point on the segment: with halfSegment 1, a point 3 along the axis is measured
    // from the end at 1. The axis must have unit length.
    float along = std::clamp(glm::dot(p, axis), -halfSegment, halfSegment);
    glm::vec3 d = p - along * axis;
    return glm::dot(d, d);
}

} // namespace

bool raySphere(const glm::vec3& origin, const glm::vec3& dir, float radius, float maxT, RayHit& hit) {
    // Unit dir reduces the quadratic to t*t + 2bt + c = 0. From (-5,0,0) along +x with radius 1, b
    // = -5, c = 24 and disc = 1, so the near root is t = 4.
    float b = glm::dot(origin, dir);
    float c = glm::dot(origin, origin) - radius * radius;
    if (c <= 0.0f || b > 0.0f) return false; // inside, or pointing away
    float disc = b * b - c;
    if (disc < 0.0f) return false;
    float t = -b - std::sqrt(disc);
    if (t > maxT) return false;
    hit.t = std::max(t, 0.0f);
    hit.normal = glm::normalize(origin + hit.t * dir);
    return true;
}

bool rayBox(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& h, float maxT, RayHit& hit) {
    if (std::abs(origin.x) <= h.x && std::abs(origin.y) <= h.y && std::abs(origin.z) <= h.z) return false;
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by zero. It either misses outright or
        // is not limited by them.
        if (std::abs(dir[i]) < 1e-12f) {
            if (std::abs(origin[i]) > h[i]) return false;
            continue;
        }
        float inv = 1.0f / dir[i];
        float t1 = (-h[i] - origin[i]) * inv;
        float t2 = (h[i] - origin[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        // The face entered last is the one hit, and its normal points against the ray. From
        // (-3,0,0) along +x with h.x = 1, t1 = 2 and the sign is -1.
        if (t1 > tEnter) {
            tEnter = t1;
            axis = i;
            sign = dir[i] > 0.0f ? -1.0f : 1.0f;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    if (axis < 0 || tEnter < 0.0f || tEnter > maxT) return false;
    hit.t = tEnter;
    hit.normal = glm::vec3(0.0f);
    hit.normal[axis] = sign;
    return true;
}

bool rayCapsule(const glm::vec3& origin, const glm::vec3& dir, float radius, float halfSegment, int axis, float maxT,
                RayHit& hit) {
    const glm::vec3 a = axisVector(axis);
    // The whole capsule is tested first: an origin between the caps can lie outside both cap
    // spheres, which would then report hits from inside.
    if (distanceToSegmentSq(origin, a, halfSegment) <= radius * radius) return false;
    bool found = false;
    RayHit best;
    best.t = maxT;
    // The side of the cylinder between the caps.
    glm::vec3 op = origin - glm::dot(origin, a) * a;
    glm::vec3 dp = dir - glm::dot(dir, a) * a;
    float A = glm::dot(dp, dp);
    // Along the axis A is near zero and only a cap can be hit.
    if (A > 1e-12f) {
        float B = glm::dot(op, dp);
        float C = glm::dot(op, op) - radius * radius;
        float disc = B * B - A * C;
        if (disc >= 0.0f) {
            float t = (-B - std::sqrt(disc)) / A;
            if (t >= 0.0f && t <= best.t && std::abs(glm::dot(origin + t * dir, a)) <= halfSegment) {
                best.t = t;
                best.normal = glm::normalize(op + t * dp);
                found = true;
            }
        }
    }
    // The caps.
    for (float s : {-1.0f, 1.0f}) {
        RayHit h;
        glm::vec3 c = s * halfSegment * a;
        // Passing best.t rejects caps beyond the side hit. The !found test still admits a first
        // hit at exactly maxT.
        if (raySphere(origin - c, dir, radius, best.t, h) && (!found || h.t < best.t)) {
            best = h;
            found = true;
        }
    }
    if (found) hit = best;
    return found;
}

bool rayShape(const ShapeDims& s, const glm::vec3& origin, const glm::vec3& dir, float maxT, RayHit& hit) {
    switch (s.kind) {
    case ShapeDims::Kind::Box: return rayBox(origin, dir, s.halfExtents, maxT, hit);
    case ShapeDims::Kind::Sphere: return raySphere(origin, dir, s.radius, maxT, hit);
    case ShapeDims::Kind::Capsule: return rayCapsule(origin, dir, s.radius, s.halfSegment, s.axis, maxT, hit);
    }
    return false;
}

bool sphereOverlaps(const ShapeDims& s, const glm::vec3& centre, float radius) {
    switch (s.kind) {
    case ShapeDims::Kind::Box: {
        // The box point nearest the centre; a centre inside gives distance zero and so overlaps.
        glm::vec3 q = glm::clamp(centre, -s.halfExtents, s.halfExtents);
        glm::vec3 d = centre - q;
        return glm::dot(d, d) <= radius * radius;
    }
    case ShapeDims::Kind::Sphere: {
        float r = s.radius + radius;
        return glm::dot(centre, centre) <= r * r;
    }
    case ShapeDims::Kind::Capsule: {
        float r = s.radius + radius;
        return distanceToSegmentSq(centre, axisVector(s.axis), s.halfSegment) <= r * r;
    }
    }
    return false;
}

} // namespace engine::geometry
