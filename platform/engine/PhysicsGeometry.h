#pragma once
// Exact ray and sphere-overlap tests against the collider shapes, in the shape's own frame
// (centred on the origin, capsule along one axis). A ray that starts inside a shape misses it.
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
    float t = 0.0f;   // along the unit direction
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

} // namespace engine::geometry
