/*
 * Answers ray, overlap, distance and sweep questions about a box, sphere or capsule in closed form
 * or by a few iterations, keeping nothing between calls. Rays go by shape kind to one routine
 * each, and the capsule's reuses the sphere's for its caps. Everything else with a round shape in
 * it treats that shape as a segment with a radius, so overlap and sweep both rest on
 * segmentDistance; two boxes have no such form and are tested by separating axes. Apart from
 * shapesOverlap, which converts the poses itself, the functions expect points and directions
 * already moved into the shape's frame.
 */
#include "platform/engine/physics/PhysicsGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace engine::geometry {
namespace {

// The clamp keeps the index inside the vector: an axis below 0 acts as x, one above 2 as z.
glm::vec3 axisVector(int axis) {
    glm::vec3 a(0.0f);
    a[std::clamp(axis, 0, 2)] = 1.0f;
    return a;
}

// The segment is centred on the origin and `axis` must have unit length. With p (3, 5, 0), the y
// axis and a half segment of 2, `along` is clamped from 5 to 2, leaving (3, 3, 0) and a result of
// 18.
float distanceToSegmentSq(const glm::vec3& p, const glm::vec3& axis, float halfSegment) {
    float along = std::clamp(glm::dot(p, axis), -halfSegment, halfSegment);
    glm::vec3 d = p - along * axis;
    return glm::dot(d, d);
}

} // namespace

// Takes the smaller root of t² + 2bt + c = 0, which has no leading factor only because `dir` is a
// unit vector. From (0, 0, -5) along +z at radius 1: b = -5, c = 24, disc = 1, so t = 4 and the
// normal is (0, 0, -1).
bool raySphere(const glm::vec3& origin, const glm::vec3& dir, float radius, float maxT, RayHit& hit) {
    float b = glm::dot(origin, dir);
    float c = glm::dot(origin, origin) - radius * radius;
    if (c <= 0.0f || b > 0.0f) return false; // inside, or pointing away
    float disc = b * b - c;
    if (disc < 0.0f) return false;
    float t = -b - std::sqrt(disc);
    if (t > maxT) return false;
    // Past the test above c is positive and b is not, so the root can only fall below 0 by
    // rounding.
    hit.t = std::max(t, 0.0f);
    hit.normal = glm::normalize(origin + hit.t * dir);
    return true;
}

// Narrows the stretch of t that lies between both faces on each axis; the last face entered is the
// one hit. From (-3, 0, 0) along +x with half extents 1, x gives 2 to 4 and the other axes set no
// limit, so t = 2 and the normal is (-1, 0, 0).
bool rayBox(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& h, float maxT, RayHit& hit) {
    if (std::abs(origin.x) <= h.x && std::abs(origin.y) <= h.y && std::abs(origin.z) <= h.z) return false;
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two faces would divide by nearly zero. It is either outside them
        // for its whole length, or they do not limit it.
        if (std::abs(dir[i]) < 1e-12f) {
            if (std::abs(origin[i]) > h[i]) return false;
            continue;
        }
        float inv = 1.0f / dir[i];
        float t1 = (-h[i] - origin[i]) * inv;
        float t2 = (h[i] - origin[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        // Strictly greater, so a ray that enters exactly through an edge takes the normal of the
        // lower axis.
        if (t1 > tEnter) {
            tEnter = t1;
            axis = i;
            sign = dir[i] > 0.0f ? -1.0f : 1.0f;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    // `axis` stays -1 for a zero direction. The origin is outside the box here, so a negative
    // entry means the box lies behind it.
    if (axis < 0 || tEnter < 0.0f || tEnter > maxT) return false;
    hit.t = tEnter;
    hit.normal = glm::vec3(0.0f);
    hit.normal[axis] = sign;
    return true;
}

bool rayCapsule(const glm::vec3& origin, const glm::vec3& dir, float radius, float halfSegment, int axis, float maxT,
                RayHit& hit) {
    const glm::vec3 a = axisVector(axis);
    if (distanceToSegmentSq(origin, a, halfSegment) <= radius * radius) return false;
    bool found = false;
    RayHit best;
    // The nearest hit so far also serves as the distance limit, so each later test can only bring
    // it closer.
    best.t = maxT;
    // The side of the cylinder between the caps.
    glm::vec3 op = origin - glm::dot(origin, a) * a;
    glm::vec3 dp = dir - glm::dot(dir, a) * a;
    float A = glm::dot(dp, dp);
    // A ray along the axis never crosses the side, only the caps. A is not 1 in general, since
    // `dp` has lost the part of `dir` along the axis, so it must stay in the quadratic.
    if (A > 1e-12f) {
        float B = glm::dot(op, dp);
        float C = glm::dot(op, op) - radius * radius;
        float disc = B * B - A * C;
        if (disc >= 0.0f) {
            float t = (-B - std::sqrt(disc)) / A;
            // An origin inside the endless cylinder but beyond a cap gives a negative t here and
            // is left to the caps, as is a hit past the ends of the segment.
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
        // On a tie with the side the side's normal stays; the `!found` lets through a cap hit at
        // exactly maxT.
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
        // Clamping gives the box point nearest the centre, or the centre itself when it is inside,
        // which makes the distance 0.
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

namespace {

// Closest points of two segments (p1-q1, p2-q2).
float segmentSegmentSq(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2, const glm::vec3& q2,
                       glm::vec3& c1, glm::vec3& c2) {
    const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    // Segments this short count as points, so that nothing below divides by a length near zero.
    if (a <= 1e-12f && e <= 1e-12f) {
        // both points
    } else if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            // Parallel segments have no single closest pair, so s starts at 0 and the clamping of
            // t below corrects it.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Once t is clamped to an end of the second segment, s must be found again for that
            // end. For (0,0,0)-(2,0,0) and (3,1,0)-(3,5,0), t comes out at -0.25 and becomes 0, s
            // is clamped from 1.5 to 1, and the squared distance is 2.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + s * d1;
    c2 = p2 + t * d2;
    const glm::vec3 d = c1 - c2;
    return glm::dot(d, d);
}

// Squared distance from the segment to the box: per axis a piecewise quadratic in the segment
// parameter, so it is exact on each piece between the slab crossings.
float segmentBoxSq(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& h, glm::vec3& onSegment) {
    const glm::vec3 b = p1 - p0;
    // Room for both ends and two crossings on each of three axes.
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    cuts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(b[i]) < 1e-12f) continue;
        for (float bound : {-h[i], h[i]}) {
            float s = (bound - p0[i]) / b[i];
            if (s > 0.0f && s < 1.0f) cuts[n++] = s;
        }
    }
    std::sort(cuts, cuts + n);
    float best = std::numeric_limits<float>::infinity(), bestS = 0.0f;
    for (int k = 0; k + 1 < n; ++k) {
        // No face is crossed inside a piece, so its midpoint tells for the whole piece which face,
        // if any, the segment is beyond on each axis. NaN marks an axis between its faces, which
        // adds no distance.
        const float s0 = cuts[k], s1 = cuts[k + 1], mid = 0.5f * (s0 + s1);
        float A = 0.0f, B = 0.0f, C = 0.0f;
        for (int i = 0; i < 3; ++i) {
            float x = p0[i] + mid * b[i];
            float bound = x > h[i] ? h[i] : x < -h[i] ? -h[i] : std::numeric_limits<float>::quiet_NaN();
            if (std::isnan(bound)) continue;
            float o = p0[i] - bound;
            A += b[i] * b[i];
            B += 2.0f * b[i] * o;
            C += o * o;
        }
        // The lowest point of As² + Bs + C, kept within the piece. For (-2,2,0)-(2,2,0) and half
        // extents 1 the cuts are 0, 0.25, 0.75 and 1; the first piece gives s = 0.25 and a squared
        // distance of 1, and the equal middle piece does not replace it.
        float s = A > 0.0f ? std::clamp(-B / (2.0f * A), s0, s1) : s0;
        // Rounding could leave a tiny negative value, whose square root the caller would get as
        // NaN.
        float f = std::max(0.0f, (A * s + B) * s + C);
        if (f < best) {
            best = f;
            bestS = s;
        }
    }
    onSegment = p0 + bestS * b;
    return best;
}

} // namespace

float segmentDistance(const ShapeDims& s, const glm::vec3& p0, const glm::vec3& p1, glm::vec3& onSegment,
                      glm::vec3& onShape) {
    switch (s.kind) {
    case ShapeDims::Kind::Box: {
        float d2 = segmentBoxSq(p0, p1, s.halfExtents, onSegment);
        onShape = glm::clamp(onSegment, -s.halfExtents, s.halfExtents);
        return std::sqrt(d2);
    }
    case ShapeDims::Kind::Sphere: {
        glm::vec3 centre(0.0f);
        // The sphere's centre goes in as a segment of no length and is also the output; t stays 0,
        // so it is written back unchanged.
        float d2 = segmentSegmentSq(p0, p1, centre, centre, onSegment, centre);
        float d = std::sqrt(d2);
        onShape = d > s.radius ? onSegment * (s.radius / d) : onSegment; // inside: the same point
        return std::max(0.0f, d - s.radius);
    }
    case ShapeDims::Kind::Capsule: {
        const glm::vec3 a = axisVector(s.axis) * s.halfSegment;
        glm::vec3 onAxis;
        float d = std::sqrt(segmentSegmentSq(p0, p1, -a, a, onSegment, onAxis));
        onShape = d > s.radius ? onAxis + (onSegment - onAxis) * (s.radius / d) : onSegment;
        return std::max(0.0f, d - s.radius);
    }
    }
    return 0.0f;
}

namespace {

bool round(const ShapeDims& s) { return s.kind != ShapeDims::Kind::Box; }

// Separating axes of two boxes; b placed by rotation r (columns: b's axes in a's frame) and
// centre t, both in a's frame.
bool boxesOverlap(const glm::vec3& ea, const glm::vec3& eb, const glm::mat3& r, const glm::vec3& t) {
    constexpr float eps = 1e-6f; // parallel edges make near-zero cross axes
    float R[3][3], A[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = r[j][i]; // a's axis i . b's axis j
            A[i][j] = std::abs(R[i][j]) + eps;
        }
    // Along each of a's axes the boxes are apart when the centres are further than both half
    // widths together. For half extents 1 and b turned 45 degrees about z, the limit along x is
    // about 2.414: an offset of 2.3 is not separated there, 2.5 is.
    for (int i = 0; i < 3; ++i)
        if (std::abs(t[i]) > ea[i] + eb[0] * A[i][0] + eb[1] * A[i][1] + eb[2] * A[i][2]) return false;
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * A[0][j] + ea[1] * A[1][j] + ea[2] * A[2][j];
        if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + eb[j]) return false;
    }
    // The nine cross products of an edge of a with an edge of b. Face axes alone would miss boxes
    // that pass each other edge to edge.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * A[i2][j] + ea[i2] * A[i1][j];
            float rb = eb[j1] * A[i][j2] + eb[j2] * A[i][j1];
            if (std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

} // namespace

bool shapesOverlap(const ShapeDims& a, const glm::vec3& pa, const glm::quat& qa, const ShapeDims& b,
                   const glm::vec3& pb, const glm::quat& qb) {
    if (!round(a) && !round(b)) {
        // The conjugate is the inverse only for unit quaternions, so both rotations must be
        // normalized.
        const glm::quat inv = glm::conjugate(qa);
        return boxesOverlap(a.halfExtents, b.halfExtents, glm::mat3_cast(inv * qb), inv * (pb - pa));
    }
    // A sphere or capsule is a segment with a radius: its distance to the other shape decides.
    const bool aRound = round(a);
    const ShapeDims& seg = aRound ? a : b;
    const ShapeDims& other = aRound ? b : a;
    const glm::vec3& ps = aRound ? pa : pb;
    const glm::quat& qs = aRound ? qa : qb;
    const glm::vec3& po = aRound ? pb : pa;
    const glm::quat inv = glm::conjugate(aRound ? qb : qa);
    const glm::vec3 half =
        seg.kind == ShapeDims::Kind::Capsule ? qs * (axisVector(seg.axis) * seg.halfSegment) : glm::vec3(0.0f);
    glm::vec3 onSeg, onShape;
    // Only the segment's own radius is compared, as segmentDistance already takes off the other
    // shape's. Spheres of radius 1 and 0.5 with centres 1.5 apart give 1 <= 1, a touch.
    return segmentDistance(other, inv * (ps - half - po), inv * (ps + half - po), onSeg, onShape) <= seg.radius;
}

bool sweepCapsule(const ShapeDims& s, const glm::vec3& p0, const glm::vec3& p1, float radius, const glm::vec3& dir,
                  float maxT, RayHit& hit) {
    // The distance between a convex shape and a translating convex one is convex in time, so
    // Newton steps from the near side never pass the first contact.
    constexpr float kTolerance = 1e-5f;
    float t = 0.0f;
    for (int i = 0; i < 24; ++i) {
        glm::vec3 onSeg, onShape;
        const glm::vec3 off = t * dir;
        const float gap = segmentDistance(s, p0 + off, p1 + off, onSeg, onShape) - radius;
        const glm::vec3 away = onSeg - onShape;
        const float len = glm::length(away);
        // When the segment itself has reached the shape there is no direction between the points,
        // so the normal faces back along the motion.
        const glm::vec3 n = len > 1e-9f ? away / len : -dir;
        if (gap <= kTolerance) {
            // Only a bare touch at the start can be waved through; a deeper overlap is a hit at 0
            // whichever way the capsule moves.
            if (t == 0.0f && glm::dot(n, dir) >= 0.0f && gap > -kTolerance) return false; // leaving a touch
            hit.t = t;
            hit.normal = n;
            return true;
        }
        const float closing = -glm::dot(dir, n);
        if (closing <= 1e-7f) return false; // never gets nearer
        // The gap over the speed at which it closes along the current normal. A sphere of radius
        // 0.5 going +x from x = -5 towards a box of half extent 1 has a gap of 3.5 and closing
        // speed 1, so the next pass finds the contact at t = 3.5.
        t += gap / closing;
        if (t > maxT) return false;
        // Stored on every pass for the case where the steps run out. A later pass may still return
        // false, so `hit` means something only when the result is true.
        hit.t = t;
        hit.normal = n;
    }
    return true; // still closing in after all those steps: stop here, short of the contact
}

} // namespace engine::geometry
