#include "platform/framework/soldier/AI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/NPCSpawner.h"
#include "platform/framework/soldier/NavAgent.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace framework {

ENGINE_COMPONENT(AI) {
    t.field("factionNum", &AI::factionNum);
    t.field("eyeHeight", &AI::eyeHeight);
    t.field("damaged", &AI::damaged);
    t.field("huntPlayer", &AI::huntPlayer);
    t.field("ignoreFriendlyFire", &AI::ignoreFriendlyFire);
    t.field("target", &AI::target);
    t.field("targetAI", &AI::targetAI);
    t.field("targetEyeHeight", &AI::targetEyeHeight);
    t.field("attackedByPlayer", &AI::attackedByPlayer);
    t.field("lastAttackTime", &AI::lastAttackTime);
    t.field("playerIsBehind", &AI::playerIsBehind);
    t.field("sightRange", &AI::sightRange);
    t.field("attackRange", &AI::attackRange);
    t.field("turnSpeed", &AI::turnSpeed);
    t.field("fireAngle", &AI::fireAngle);
    t.field("behindDistance", &AI::behindDistance);
    t.field("playerObj", &AI::playerObj);
    t.field("walker", &AI::walker);
    t.field("inventory", &AI::inventory);
    t.field("vocalFx", &AI::vocalFx);
    t.field("npcRegistry", &AI::npcRegistry);
    t.field("spawner", &AI::spawner);
    t.field("spawned", &AI::spawned);
    t.field("agent", &AI::agent);
    t.field("animator", &AI::animator);
    t.field("attack", &AI::attack);
    t.field("colliders", &AI::colliders);
    t.field("sightMask", &AI::sightMask);
}

namespace {
constexpr float kFacedAngle = 1e-3f; // degrees
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
float yawTo(const glm::vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
} // namespace

void AI::fillPlayer() {
    if (!playerObj.alive())
        if (FPSPlayer* p = FPSPlayer::instance.get()) playerObj = &p->entity();
    engine::Entity* p = playerObj.get();
    if (!p || p == player_.get()) return;
    player_ = p; // looked up once per player object
    playerComponent_ = p->get<FPSPlayer>();
    if (!walker.alive()) walker = p->getInChildren<PlayerWalker>(true);
    if (!inventory.alive()) inventory = p->getInChildren<WeaponInventory>(true);
}

void AI::fillDefaults() {
    fillPlayer();
    if (!npcRegistry.alive()) npcRegistry = NPCRegistry::of(world());
    if (!agent.assigned()) agent = get<NavAgent>();
    if (!animator.assigned()) animator = entity().getInChildren<engine::Animator>(true);
    if (!attack.assigned()) attack = entity().getInChildren<SoldierAttack>(true);
}

void AI::onCreate() {
    fillDefaults();
    if (colliders.empty()) {
        std::function<void(engine::Entity&)> gather = [&](engine::Entity& e) {
            for (engine::Collider* c : e.getAll<engine::Collider>()) colliders.emplace_back(c);
            for (auto& ch : e.children()) gather(*ch);
        };
        gather(entity());
    }
}

void AI::onStart() { fillDefaults(); }

void AI::onActivate() {
    fillDefaults();
    if (NPCRegistry* r = npcRegistry.get(); r && alive()) {
        r->registerNpc(*this);
        searchPhase_ = kSearchInterval * static_cast<double>(r->npcs.size() % 8) / 8.0;
    }
    if (!thinking_) startSequence(think());
}

bool AI::alive() const {
    // Asked every frame by this soldier and by every soldier looking for targets: the receiver
    // is kept while it stays on this entity or above it.
    DamageReceiver* r = receiver_.get();
    if (!r || (&r->entity() != &entity() && !r->entity().isAncestorOf(entity()))) {
        r = entity().getInParent<DamageReceiver>();
        receiver_ = r;
    }
    return !r || r->alive();
}

glm::vec3 AI::eyePosition() const { return transform().position() + glm::vec3(0.0f, eyeHeight, 0.0f); }

float AI::eyeOf(const engine::Entity& e) const {
    if (AI* other = e.get<AI>()) return other->eyeHeight;
    if (PlayerWalker* w = e.getInChildren<PlayerWalker>(true)) return 0.25f * w->capsuleHeight();
    return 0.0f;
}

bool AI::validTarget(const engine::Entity& e) const {
    if (!e.activeInHierarchy() || e.destroyPending()) return false;
    if (&e == player_.get())
        if (FPSPlayer* p = playerComponent_.get(); p && &p->entity() == &e) return !p->dead();
    if (FPSPlayer* p = e.get<FPSPlayer>()) return !p->dead();
    if (DamageReceiver* r = e.getInParent<DamageReceiver>()) return r->alive();
    if (AI* other = e.get<AI>()) return other->alive();
    return true;
}

engine::Entity* AI::findTarget() const {
    std::vector<Candidate>& found = candidates_;
    found.clear();
    const glm::vec3 me = transform().position();
    // Range first: it is cheaper than asking whether the hostile lives, and both must hold.
    auto consider = [&](engine::Entity& e, float eye) {
        float d = glm::length(e.transform().position() - me);
        if (d <= sightRange && validTarget(e)) found.push_back({&e, eye, d, found.size()});
    };
    auto soldier = [&](AI* other) {
        if (other && other != this && hostileTo(*other) && other->isActiveAndEnabled())
            consider(other->entity(), other->eyeHeight);
    };
    if (NPCRegistry* r = npcRegistry.get())
        for (const auto& other : r->npcs) soldier(other.get());
    else
        for (AI* other : world().findComponents<AI>()) soldier(other);
    if (engine::Entity* p = playerObj.get(); p && hostileToPlayer()) consider(*p, eyeOf(*p));
    // Nearest first, ties in registry order (std::stable_sort would allocate).
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.dist != b.dist ? a.dist < b.dist : a.order < b.order;
    });
    for (const Candidate& c : found)
        if (canSee(*c.e, c.eye)) {
            seenEye_ = c.eye;
            return c.e;
        }
    return nullptr;
}

bool AI::canSee(const engine::Entity& e, float targetEye) const {
    const glm::vec3 from = eyePosition();
    const glm::vec3 to = e.transform().position() + glm::vec3(0.0f, targetEye, 0.0f);
    glm::vec3 d = to - from;
    const float dist = glm::length(d);
    if (dist <= 0) return true;
    // The soldier's own parts do not block its view.
    engine::RaycastHit hit;
    if (!world().physics().raycastPast(entity(), from, d / dist, hit, dist, static_cast<engine::LayerMask>(sightMask)))
        return true;
    engine::Entity* seen = hit.entity();
    return !seen || seen == &e || e.isAncestorOf(*seen);
}

engine::Sequence AI::think() {
    struct Running {
        AI* self;
        ~Running() { self->thinking_ = false; }
    } running{this};
    thinking_ = true;
    for (;;) {
        co_await nextFrame();
        step(world().clock().deltaTime());
    }
}

void AI::step(float dt) {
    if (!enabled()) return;
    fillPlayer();
    NavAgent* nav = agent.get();
    if (!alive()) {
        if (nav) nav->stop();
        return;
    }
    const glm::vec3 me = transform().position();
    engine::Entity* player = playerObj.get();
    if (player) {
        glm::vec3 toPlayer = flat(player->transform().position() - me);
        playerIsBehind = glm::length(toPlayer) <= behindDistance && glm::dot(toPlayer, flat(transform().forward())) < 0;
    }
    if (huntPlayer && player && validTarget(*player) && target.get() != player) {
        target = player;
        targetAI = nullptr;
        targetEyeHeight = eyeOf(*player);
    }
    engine::Entity* t = target.get();
    if (t && !validTarget(*t)) {
        target = nullptr;
        targetAI = nullptr;
        t = nullptr;
    }
    if (!t && hadTarget_) nextSearch_ = 0; // lost (or taken away): look again at once
    hadTarget_ = t != nullptr;
    // Found just now, the target was seen from where this soldier stands: turning in place
    // moves only its own parts, which sight looks past, so the same ray would say the same.
    bool seenNow = false;
    if (!t) {
        const double now = world().clock().time();
        if (now + engine::kTimeEpsilon >= nextSearch_) {
            if ((t = findTarget())) {
                target = t;
                targetAI = t->get<AI>();
                targetEyeHeight = eyeOf(*t);
                hadTarget_ = true;
                seenNow = targetEyeHeight == seenEye_;
            } else {
                // The next point of this soldier's own grid of search times.
                nextSearch_ =
                    (std::floor((now - searchPhase_) / kSearchInterval) + 1.0) * kSearchInterval + searchPhase_;
            }
        }
    }
    if (!t) {
        if (nav) nav->stop();
        return;
    }
    glm::vec3 to = flat(t->transform().position() - me);
    float dist = glm::length(to);
    // The angles are derived from the rotation only when someone else changed it since.
    engine::Transform& tr = transform();
    if (std::memcmp(&tr.localRotation(), &eulerOf_, sizeof eulerOf_) != 0) {
        euler_ = tr.localEuler();
        eulerOf_ = tr.localRotation();
    }
    glm::vec3 euler = euler_;
    float yaw = euler.y;
    const float want = dist > 0 ? yawTo(to) : 0.0f;
    if (dist > 0) {
        float diff = std::remainder(want - yaw, 360.0f);
        float turn = std::clamp(diff, -turnSpeed * dt, turnSpeed * dt);
        // Facing it already: the transform is left as it is, so a soldier standing still does
        // not count as moved for the physics.
        if (std::abs(turn) > kFacedAngle) {
            yaw += turn;
            euler.y = yaw;
            tr.setLocalEuler(euler);
            euler_ = tr.localEuler();
            eulerOf_ = tr.localRotation();
        }
    }
    // Sight decides whether to stop closing in (only within attackRange) and whether to shoot
    // (only with a shot ready, in range and facing); the ray is cast only when one of them asks.
    SoldierAttack* gun = attack.get();
    const bool canShoot =
        gun && dist <= gun->range && (dist == 0 || engine::angleDistance(yaw, want) <= fireAngle) && gun->ready();
    const bool closeIn = nav && dist <= attackRange;
    const bool seen = (canShoot || closeIn) && (seenNow || canSee(*t, targetEyeHeight));
    if (nav) {
        if (!seen || dist > attackRange) nav->setDestination(t->transform().position());
        else nav->stop();
    }
    if (seen && canShoot) {
        // The soldier carrying the gun, not the gun, is the attacker: the victim turns on it.
        AI* owner = gun->entity().getInParent<AI>();
        gun->shoot(*t, owner ? owner->entity() : gun->entity());
    }
}

// ---- the soldier registry, defined beside the type its list holds (see NPCRegistry.h)

ENGINE_COMPONENT(NPCRegistry) { t.field("npcs", &NPCRegistry::npcs); }

void NPCRegistry::registerNpc(AI& npc) {
    std::erase_if(npcs, [](const engine::Ref<AI>& r) { return !r.alive(); });
    if (!contains(npc)) npcs.emplace_back(&npc);
}

void NPCRegistry::unregisterNpc(AI& npc) {
    std::erase_if(npcs, [&](const engine::Ref<AI>& r) { return !r.alive() || r.get() == &npc; });
}

bool NPCRegistry::contains(const AI& npc) const {
    return std::any_of(npcs.begin(), npcs.end(), [&](const engine::Ref<AI>& r) { return r.get() == &npc; });
}

std::vector<AI*> NPCRegistry::live() const {
    std::vector<AI*> out;
    for (auto& r : npcs)
        if (AI* a = r.get()) out.push_back(a);
    return out;
}

NPCRegistry* NPCRegistry::of(const engine::World& world) { return world.findComponent<NPCRegistry>(true); }

} // namespace framework
