#pragma once
// Exact ray and sphere-overlap tests against the collider shapes, in the shape's own frame
// (centred on the origin, capsule along one axis). A ray that starts inside a shape misses it.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine::geometry {

struct ShapeDims {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    glm::vec3 halfExtents{0.5f}; // box
    float radius = 0.5f;         // sphere, capsule
    float halfSegment = 0.0f;    // capsule: half the distance between the cap centres
    int axis = 1;                // capsule
};

struct RayHit {
    float t = 0.0f; // along the unit direction
    glm::vec3 normal{0.0f};
};

// `dir` has unit length; hits beyond maxT are misses.
bool raySphere(const glm::vec3& origin, const glm::vec3& dir, float radius, float maxT, RayHit& hit);
bool rayBox(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& halfExtents, float maxT, RayHit& hit);
bool rayCapsule(const glm::vec3& origin, const glm::vec3& dir, float radius, float halfSegment, int axis, float maxT,
                RayHit& hit);
bool rayShape(const ShapeDims& s, const glm::vec3& origin, const glm::vec3& dir, float maxT, RayHit& hit);

// Touching counts as overlapping.
bool sphereOverlaps(const ShapeDims& s, const glm::vec3& centre, float radius);

// Whether two placed shapes overlap or touch.
bool shapesOverlap(const ShapeDims& a, const glm::vec3& pa, const glm::quat& qa, const ShapeDims& b,
                   const glm::vec3& pb, const glm::quat& qb);

// Distance from the segment p0-p1 to the shape's surface (0 when they meet), with the closest
// points on each.
float segmentDistance(const ShapeDims& s, const glm::vec3& p0, const glm::vec3& p1, glm::vec3& onSegment,
                      glm::vec3& onShape);

// A capsule (segment p0-p1, `radius`; a sphere when p0 == p1) moved along the unit `dir`: where
// it first touches the shape, within maxT, and the shape's normal there (towards the capsule).
// Touching or overlapping at the start is a hit at 0; moving along or away from the surface it
// touches is none.
bool sweepCapsule(const ShapeDims& s, const glm::vec3& p0, const glm::vec3& p1, float radius, const glm::vec3& dir,
                  float maxT, RayHit& hit);

} // namespace engine::geometry
