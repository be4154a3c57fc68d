// Trigger contacts: the broadphase's pairs with a trigger, tested on their exact shapes after
// each step, compared with the contacts of the step before, and delivered.
#include <algorithm>

#include "platform/engine/Entity.h"
#include "platform/engine/physics/PhysicsInternal.h"

namespace engine::detail {

// The user index says what the untyped user pointer holds, so it is checked before the cast. A
// rigid body gives null here, which is how collectContacts tells the two kinds apart.
ColliderRec* PhysicsImpl::standaloneOf(const btCollisionObject* o) {
    return o->getUserIndex() == kColliderObject ? static_cast<ColliderRec*>(o->getUserPointer()) : nullptr;
}

BodyRec* PhysicsImpl::bodyOf(const btCollisionObject* o) {
    return o->getUserIndex() == kBodyObject ? static_cast<BodyRec*>(o->getUserPointer()) : nullptr;
}

// Brings a pair into one order whichever way round it arrives: the trigger first, and of two
// triggers the one with the lower id. Triggers 7 and 4 give t = 4, o = 7; trigger 9 with plain
// collider 2 gives t = 9, o = 2. At least one of the two must be a trigger.
void PhysicsImpl::addFound(ColliderRec& a, ColliderRec& b) {
    const bool aFirst = a.trigger && (!b.trigger || a.id < b.id);
    ColliderRec& t = aFirst ? a : b;
    ColliderRec& o = aFirst ? b : a;
    Contact k;
    k.t = t.id;
    k.o = o.id;
    // Catches only a repeat that follows directly; collectContacts removes the rest after sorting.
    if (!found.empty() && found.back().same(k)) return;
    k.tc = Ref<Collider>(t.collider);
    k.oc = Ref<Collider>(o.collider);
    found.push_back(k);
}

// Keeps standalone triggers out of the solver's contacts. Their pairs still stand in the
// broadphase's cache, where collectContacts reads them.
bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    const ColliderRec* ra = PhysicsImpl::standaloneOf(a);
    const ColliderRec* rb = PhysicsImpl::standaloneOf(b);
    if ((ra && ra->trigger) || (rb && rb->trigger)) return false;
    return btCollisionDispatcher::needsCollision(a, b);
}

void PhysicsImpl::testPair(ColliderRec& a, ColliderRec& b) {
    if (isIgnored(a.id, b.id)) return;
    const btTransform ta = a.worldTransform(), tb = b.worldTransform();
    if (geometry::shapesOverlap(a.dims, toGlm(ta.getOrigin()), toGlm(ta.getRotation()), b.dims, toGlm(tb.getOrigin()),
                                toGlm(tb.getRotation())))
        addFound(a, b);
}

void PhysicsImpl::collectContacts() {
    found.clear();
    // The broadphase's pairs are those whose boxes overlap; the shapes themselves decide.
    const btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        ColliderRec* sa = standaloneOf(a);
        ColliderRec* sb = standaloneOf(b);
        if (!(sa && sa->trigger) && !(sb && sb->trigger)) continue;
        if (sa && sb) {
            testPair(*sa, *sb);
        } else if (BodyRec* body = bodyOf(sa ? b : a)) {
            // Just one side is standalone here, and the check above makes it the trigger. The
            // broadphase knows the body as one object, so each member is tested by itself and one
            // pair may yield several contacts.
            for (ColliderRec* m : body->members) testPair(sa ? *sa : *sb, *m);
        }
    }
    // The merge in updateTriggers and the binary search in findInside both rely on this order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(), [](const Contact& x, const Contact& y) { return x.same(y); }),
                found.end());
}

// The pointer holds only until `inside` next changes, so it must not be kept across a hook.
Contact* PhysicsImpl::findInside(std::uint32_t t, std::uint32_t o) {
    Contact key;
    key.t = t;
    key.o = o;
    auto it = std::lower_bound(inside.begin(), inside.end(), key);
    return it != inside.end() && it->same(key) ? &*it : nullptr;
}

// Walks two sorted lists side by side. With (1,5) and (2,6) in `inside` and (2,6) and (4,7) in
// `found`, it queues an exit for (1,5), a stay for (2,6) and an enter for (4,7).
void PhysicsImpl::updateTriggers() {
    collectContacts();
    events.clear();
    eventPhases.clear();
    next.clear();
    std::size_t i = 0, j = 0;
    while (i < inside.size() || j < found.size()) {
        if (j == found.size() || (i < inside.size() && inside[i] < found[j])) {
            // A contact that no side has entered ends without an exit.
            if (inside[i].sides) {
                events.push_back(inside[i]);
                eventPhases.push_back(TriggerPhase::Exit);
            }
            ++i;
        } else if (i == inside.size() || found[j] < inside[i]) {
            next.push_back(found[j]);
            events.push_back(found[j]);
            eventPhases.push_back(TriggerPhase::Enter);
            ++j;
        } else {
            next.push_back(found[j]);
            // The sides already entered are carried over; without them the contact would get
            // neither stays nor an exit.
            next.back().sides = inside[i].sides;
            events.push_back(next.back());
            eventPhases.push_back(TriggerPhase::Stay);
            ++i;
            ++j;
        }
    }
    // Done before any hook runs, so that findInside and dropContacts work on this step's contacts.
    inside.swap(next);
    // Hooks may take colliders out of the world meanwhile: their contacts then leave `inside`
    // with exits for the sides that had entered, so enter and stay look the contact up again
    // before each side. Nobody gets an exit before its enter or anything after its exit.
    for (std::size_t e = 0; e < events.size(); ++e) {
        const Contact k = events[e];
        const TriggerPhase phase = eventPhases[e];
        Collider* t = k.tc.get();
        Collider* o = k.oc.get();
        if (!t || !o) continue;
        if (phase == TriggerPhase::Exit) {
            deliver(phase, *t, *o, k.sides);
            continue;
        }
        // Bit 1 stands for the trigger's entity, bit 2 for the other collider's.
        for (std::uint8_t side : {std::uint8_t(1), std::uint8_t(2)}) {
            Contact* live = findInside(k.t, k.o);
            if (!live) break;
            // Marked before the hook is called: if that hook removes a collider, dropContacts sees
            // the bit and sends this side its exit, while a side not yet reached gets none.
            if (phase == TriggerPhase::Enter) live->sides |= side;
            else if (!(live->sides & side)) continue;
            deliver(phase, *t, *o, side);
        }
    }
}

// Contacts are erased first and exits sent from a copy, so a hook that leads back here neither
// disturbs a list being walked nor causes a second exit. Without `notify` they are still erased,
// only silently.
void PhysicsImpl::dropContacts(std::uint32_t id, bool notify) {
    std::vector<Contact> gone;
    std::erase_if(inside, [&](const Contact& k) {
        if (k.t != id && k.o != id) return false;
        if (k.sides) gone.push_back(k);
        return true;
    });
    if (!notify || !exitOnLeave) return;
    for (const Contact& k : gone)
        if (Collider* t = k.tc.get())
            if (Collider* o = k.oc.get()) deliver(TriggerPhase::Exit, *t, *o, k.sides);
}

void PhysicsImpl::deliver(TriggerPhase phase, Collider& trigger, Collider& other, std::uint8_t sides) {
    if (sides & 1) deliverTo(trigger.entity(), phase, other);
    if (sides & 2) deliverTo(other.entity(), phase, trigger);
}

void PhysicsImpl::deliverTo(Entity& e, TriggerPhase phase, Collider& other) {
    if (beingDestroyed(e)) return;
    // Indexed by the phase's value, so the order must match that of TriggerPhase.
    static constexpr const char* names[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
    const char* name = names[static_cast<int>(phase)];
    // By index: a hook may add components. Nothing is destroyed before frame step 10.
    for (std::size_t i = 0; i < e.components().size(); ++i) {
        Component* c = e.components()[i].get();
        if (!c->created()) continue;
        world.guard(c, name, [&] {
            switch (phase) {
            case TriggerPhase::Enter: c->onTriggerEnter(other); break;
            case TriggerPhase::Stay: c->onTriggerStay(other); break;
            case TriggerPhase::Exit: c->onTriggerExit(other); break;
            }
        });
    }
}

} // namespace engine::detail
