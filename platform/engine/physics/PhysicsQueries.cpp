// Rays, sphere casts and sphere overlaps. Rays and overlaps walk Bullet's broadphase and test
// the exact shapes themselves (no allocation, sharp box edges); sphere casts use Bullet's sweep.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <xmmintrin.h>

#include <glm/geometric.hpp>

#include "platform/engine/Entity.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/PhysicsInternal.h"

namespace engine {
namespace detail {
namespace {

constexpr float kRayCut = 1.0e5f;

bool usable(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float limitOf(float maxDistance) {
    if (std::isnan(maxDistance) || maxDistance < 0.0f) return 0.0f;
    return std::min(maxDistance, kRayCut);
}

glm::vec3 toLocal(const btTransform& t, const glm::vec3& p) { return toGlm(t.invXform(toBt(p))); }

glm::vec3 dirToLocal(const btTransform& t, const glm::vec3& d) {
    const btMatrix3x3& m = t.getBasis();
    btVector3 v = toBt(d);
    return {m.tdotx(v), m.tdoty(v), m.tdotz(v)};
}

std::uint32_t idOf(const RaycastHit& h) {
    Collider* c = h.collider.get();
    return c ? c->physicsId() : 0;
}

// Hands every collider of a broadphase object that Derived::wants to Derived::test with its
// world transform: a standalone collider as it is, a body's members each with its place in the
// body (worked out only for the members wanted).
template <class Derived> struct ColliderVisit {
    void visit(const btCollisionObject* o) {
        auto& self = static_cast<Derived&>(*this);
        if (ColliderRec* r = PhysicsImpl::standaloneOf(o)) {
            if (self.wants(*r)) self.test(*r, o->getWorldTransform());
        } else if (BodyRec* b = PhysicsImpl::bodyOf(o)) {
            for (ColliderRec* m : b->members)
                if (self.wants(*m)) self.test(*m, o->getWorldTransform() * b->childTransform(m->child));
        }
    }
};

// Walks the broadphase's trees along a ray from `origin` along the unit `dir` (a box of half
// size `extent` swept along it, for casts): nearer nodes first, and none whose entry lies beyond
// Walk::limit(), which a nearest-hit walk lowers as it finds hits. A shape lies inside its
// node's box, so a node entered beyond the limit holds no hit within it. Uses the impl's stack.
template <class Walk>
void walkRay(PhysicsImpl& impl, const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& extent, Walk& walk) {
    // Slab test against the node's box grown by the extent, all three axes at once: per axis
    // (min + lo) * inv and (max + hi) * inv, the near one picked by the direction's sign (the
    // same sums and products, in the same order, as one axis at a time would give).
    alignas(16) float inv[4], lo[4], hi[4];
    alignas(16) std::uint32_t negative[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        inv[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        negative[i] = inv[i] < 0 ? ~0u : 0u;
        lo[i] = -extent[i] - origin[i]; // added to a box's minimum: relative to the origin
        hi[i] = extent[i] - origin[i];
    }
    inv[3] = lo[3] = hi[3] = 0.0f;
    const __m128 invV = _mm_load_ps(inv), loV = _mm_load_ps(lo), hiV = _mm_load_ps(hi);
    const __m128 negV = _mm_load_ps(reinterpret_cast<const float*>(negative));
    // Whether the ray enters the grown box before `limit`. The entry is the latest near plane
    // (from 0), the exit the earliest far one (from the limit).
    auto enters = [&](const btDbvtNode* n, float limit) {
        const __m128 fromMin = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&n->volume.Mins().x()), loV), invV);
        const __m128 fromMax = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&n->volume.Maxs().x()), hiV), invV);
        const __m128 nearT = _mm_or_ps(_mm_and_ps(negV, fromMax), _mm_andnot_ps(negV, fromMin));
        const __m128 farT = _mm_or_ps(_mm_and_ps(negV, fromMin), _mm_andnot_ps(negV, fromMax));
        // max_ss(x, t) is x > t ? x : t, min_ss(x, t) is x < t ? x : t: std::max(t, x) and
        // std::min(t, x), axis by axis as before.
        __m128 t0 = _mm_max_ss(nearT, _mm_setzero_ps());
        t0 = _mm_max_ss(_mm_shuffle_ps(nearT, nearT, _MM_SHUFFLE(1, 1, 1, 1)), t0);
        t0 = _mm_max_ss(_mm_shuffle_ps(nearT, nearT, _MM_SHUFFLE(2, 2, 2, 2)), t0);
        __m128 t1 = _mm_min_ss(farT, _mm_set_ss(limit));
        t1 = _mm_min_ss(_mm_shuffle_ps(farT, farT, _MM_SHUFFLE(1, 1, 1, 1)), t1);
        t1 = _mm_min_ss(_mm_shuffle_ps(farT, farT, _MM_SHUFFLE(2, 2, 2, 2)), t1);
        return _mm_comile_ss(t0, t1) != 0;
    };
    auto& stack = impl.rayStack;
    const btVector3 d = toBt(dir);
    for (const btDbvt& tree : impl.broadphase->m_sets) {
        if (!tree.m_root) continue;
        stack.clear();
        stack.push_back(tree.m_root);
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            if (!enters(node, walk.limit())) continue;
            if (node->isleaf()) {
                walk.visit(static_cast<const btCollisionObject*>(
                    static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject));
                continue;
            }
            // The child whose centre lies nearer along the ray goes on top, to be walked first.
            const btDbvtNode* a = node->childs[0];
            const btDbvtNode* b = node->childs[1];
            const btVector3 between = (b->volume.Mins() + b->volume.Maxs()) - (a->volume.Mins() + a->volume.Maxs());
            if (between.dot(d) < 0) std::swap(a, b);
            stack.push_back(b);
            stack.push_back(a);
        }
    }
}

// Keeps the nearest hits in the caller's buffer, nearest first; equal distances by creation order.
struct RayWalk : ColliderVisit<RayWalk> {
    glm::vec3 origin{0.0f}, dir{0.0f};
    float maxT = 0.0f;
    LayerMask mask = kAllLayers;
    bool triggers = false;
    const Entity* skip = nullptr; // its subtree's colliders are passed through
    std::span<RaycastHit> out;
    std::size_t count = 0;

    float limit() const { return count == out.size() ? out.back().distance : maxT; }
    bool wants(const ColliderRec& r) const {
        return (!r.trigger || triggers) && PhysicsImpl::layerMatches(r, mask) &&
            !(skip && (r.owner == skip || skip->isAncestorOf(*r.owner)));
    }
    void test(ColliderRec& r, const btTransform& t) {
        geometry::RayHit h;
        if (!geometry::rayShape(r.dims, toLocal(t, origin), dirToLocal(t, dir), limit(), h)) return;
        add(r, h.t, toGlm(t.getBasis() * toBt(h.normal)));
    }

    void add(ColliderRec& r, float t, const glm::vec3& normal) {
        const std::size_t cap = out.size();
        auto after = [&](const RaycastHit& h) { return h.distance > t || (h.distance == t && idOf(h) > r.id); };
        if (count == cap && !after(out[cap - 1])) return;
        std::size_t i = count < cap ? count : cap - 1;
        for (; i > 0 && after(out[i - 1]); --i) out[i] = out[i - 1];
        out[i].collider = Ref<Collider>(r.collider);
        out[i].point = origin + t * dir;
        out[i].normal = normal;
        out[i].distance = t;
        if (count < cap) ++count;
    }
};

struct SweepWalk : ColliderVisit<SweepWalk> {
    glm::vec3 centre{0.0f}, dir{0.0f};
    float halfSegment = 0.0f, radius = 0.0f, maxT = 0.0f;
    PhysicsImpl::SweepFilter accept = nullptr;
    const void* context = nullptr;
    bool startHits = false;
    PhysicsImpl::Sweep best;

    float limit() const { return best.rec ? best.t : maxT; }
    bool wants(const ColliderRec& r) const { return accept(r, context); }
    void test(ColliderRec& r, const btTransform& t) {
        const glm::vec3 up(0.0f, halfSegment, 0.0f);
        geometry::RayHit h;
        if (!geometry::sweepCapsule(r.dims, toLocal(t, centre - up), toLocal(t, centre + up), radius,
                                    dirToLocal(t, dir), limit(), h))
            return;
        if (h.t <= 0.0f && !startHits) return;
        if (best.rec && (h.t > best.t || (h.t == best.t && r.id > best.rec->id))) return;
        best.rec = &r;
        best.t = h.t;
        best.normal = toGlm(t.getBasis() * toBt(h.normal));
    }
};

struct CastFilter {
    LayerMask mask;
    bool triggers;
    static bool accept(const ColliderRec& r, const void* c) {
        auto* f = static_cast<const CastFilter*>(c);
        return (!r.trigger || f->triggers) && PhysicsImpl::layerMatches(r, f->mask);
    }
};

struct OverlapWalk : btBroadphaseAabbCallback, ColliderVisit<OverlapWalk> {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    LayerMask mask = kAllLayers;
    bool triggers = false;
    std::vector<ColliderRec*>* out = nullptr;

    bool process(const btBroadphaseProxy* proxy) override {
        visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    bool wants(const ColliderRec& r) const { return (!r.trigger || triggers) && PhysicsImpl::layerMatches(r, mask); }
    void test(ColliderRec& r, const btTransform& t) {
        if (geometry::sphereOverlaps(r.dims, toLocal(t, centre), radius)) out->push_back(&r);
    }
};

} // namespace

bool PhysicsImpl::layerMatches(const ColliderRec& r, LayerMask mask) {
    return mask == kAllLayers || (mask & layerBit(r.entity().layer())) != 0;
}

bool PhysicsImpl::sweep(const glm::vec3& centre, float halfSegment, float radius, const glm::vec3& dir, float maxT,
                        SweepFilter accept, const void* context, bool startHits, Sweep& out) {
    SweepWalk walk;
    walk.centre = centre;
    walk.dir = dir;
    walk.halfSegment = halfSegment;
    walk.radius = radius;
    walk.maxT = maxT;
    walk.accept = accept;
    walk.context = context;
    walk.startHits = startHits;
    walkRay(*this, centre, dir, glm::vec3(radius, halfSegment + radius, radius), walk);
    out = walk.best;
    return out.rec != nullptr;
}

} // namespace detail

namespace detail {
namespace {
std::size_t rayHits(PhysicsImpl& impl, const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> hits,
                    float maxDistance, LayerMask mask, bool hitTriggers, const Entity* skip) {
    const float len = glm::length(direction);
    if (hits.empty() || !usable(origin) || !usable(direction) || len <= 0.0f) return 0;
    impl.flush();
    RayWalk walk;
    walk.origin = origin;
    walk.dir = direction / len;
    walk.maxT = limitOf(maxDistance);
    walk.mask = mask;
    walk.triggers = hitTriggers;
    walk.skip = skip;
    walk.out = hits;
    walkRay(impl, origin, walk.dir, glm::vec3(0.0f), walk);
    return walk.count;
}

// The nearest hit into `hit`, or an empty hit and false.
bool nearestHit(PhysicsImpl& impl, const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                float maxDistance, LayerMask mask, bool hitTriggers, const Entity* skip) {
    if (rayHits(impl, origin, direction, std::span<RaycastHit>(&hit, 1), maxDistance, mask, hitTriggers, skip) == 1)
        return true;
    hit = RaycastHit{};
    return false;
}
} // namespace
} // namespace detail

bool Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, bool hitTriggers) {
    return detail::nearestHit(*impl_, origin, direction, hit, maxDistance, mask, hitTriggers, nullptr);
}

std::size_t Physics::raycastAll(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> hits,
                                float maxDistance, LayerMask mask, bool hitTriggers) {
    return detail::rayHits(*impl_, origin, direction, hits, maxDistance, mask, hitTriggers, nullptr);
}

bool Physics::raycastPast(const Entity& skip, const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                          float maxDistance, LayerMask mask, bool hitTriggers) {
    return detail::nearestHit(*impl_, origin, direction, hit, maxDistance, mask, hitTriggers, &skip);
}

bool Physics::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask mask, bool hitTriggers) {
    hit = RaycastHit{};
    const float len = glm::length(direction);
    if (!detail::usable(origin) || !detail::usable(direction) || len <= 0.0f || !std::isfinite(radius)) return false;
    if (radius <= 0.0f) return raycast(origin, direction, hit, maxDistance, mask, hitTriggers);
    const glm::vec3 dir = direction / len;
    const float dist = detail::limitOf(maxDistance);
    if (dist <= 0.0f) return false;
    impl_->flush();
    // A sphere that starts touching a collider does not hit it.
    detail::CastFilter filter{mask, hitTriggers};
    detail::PhysicsImpl::Sweep s;
    if (!impl_->sweep(origin, 0.0f, radius, dir, dist, &detail::CastFilter::accept, &filter, false, s)) return false;
    hit.collider = Ref<Collider>(s.rec->collider);
    hit.distance = s.t;
    hit.normal = s.normal;
    hit.point = origin + dir * s.t - s.normal * radius;
    return true;
}

std::size_t Physics::overlapSphere(const glm::vec3& centre, float radius, std::span<Collider*> out, LayerMask mask,
                                   bool hitTriggers) {
    if (out.empty() || !detail::usable(centre) || !(radius >= 0.0f) || !std::isfinite(radius)) return 0;
    impl_->flush();
    auto& found = impl_->scratch;
    found.clear();
    detail::OverlapWalk walk;
    walk.centre = centre;
    walk.radius = radius;
    walk.mask = mask;
    walk.triggers = hitTriggers;
    walk.out = &found;
    const btVector3 r(radius, radius, radius);
    impl_->broadphase->aabbTest(detail::toBt(centre) - r, detail::toBt(centre) + r, walk);
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->id < b->id; });
    const std::size_t n = std::min(found.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = found[i]->collider;
    return n;
}

} // namespace engine

namespace engine {

ENGINE_RECORD(RaycastHit) {
    t.field("collider", &RaycastHit::collider);
    t.field("point", &RaycastHit::point);
    t.field("normal", &RaycastHit::normal);
    t.field("distance", &RaycastHit::distance);
}

} // namespace engine
