// The pushes a dying soldier gives, which only the bodies' velocities show: the ragdoll's
// push 0.02 s after the death, and the dead body's push at once (the corpse's chest, every body
// of it after an explosion, or whatever rigid body the sphere cast meets first).
#include "combat/CharacterDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/soldier/AI.h"

namespace {

using game::CharacterDamage;

constexpr double kFrame = 1.0 / 60;
// Shared by every body whose push is measured, so an impulse of 10 must show as a speed of 10 / 2
// = 5.
constexpr float kMass = 2;
const glm::vec3 kSoldierAt(0, 0, 10);
const glm::vec3 kAttackerAt(0, 1, 0);

// Gravity is off so that a bone's velocity holds nothing but the push under test.
engine::Rigidbody& addBone(engine::World& w, engine::Entity& parent, const char* name, glm::vec3 at, bool kinematic) {
    engine::Entity& e = w.createEntity(name, &parent);
    e.transform().setLocalPosition(at);
    e.add<engine::BoxCollider>().size = glm::vec3(0.3f);
    auto& rb = e.add<engine::Rigidbody>();
    rb.mass = kMass;
    rb.useGravity = false;
    rb.isKinematic = kinematic;
    return rb;
}

// The template counterpart of addBone: components are looked up by type name and fields set by
// name. The collider has no fields given and so keeps its default size.
engine::EntityDef boneDef(const char* name, glm::vec3 at) {
    engine::EntityDef d;
    d.name = name;
    d.position = at;
    d.components.push_back({engine::Registry::global().find("BoxCollider"), true, {}, "", ""});
    engine::ComponentDef rb{engine::Registry::global().find("Rigidbody"), true, {}, "", ""};
    rb.fields.push_back({"mass", kMass, "", ""});
    rb.fields.push_back({"useGravity", false, "", ""});
    d.components.push_back(rb);
    return d;
}

// The world must stay declared before `soldier`, whose initializer creates the entity in it.
struct Fight {
    engine::World w;
    engine::Entity& soldier = w.createEntity("Soldier");
    CharacterDamage* damage = nullptr;

    explicit Fight(bool ragdoll) {
        soldier.transform().setPosition(kSoldierAt);
        if (ragdoll) {
            engine::Rigidbody& hips = addBone(w, soldier, "Hips", {0, 0.9f, 0}, true);
            // The parent of the hips is the soldier itself, so both bones are its direct children,
            // which is where bone() looks for them.
            addBone(w, *hips.entity().parent(), "Chest", {0, 1.4f, 0}, true);
        }
        damage = &soldier.add<CharacterDamage>();
        damage->AIComponent = &soldier.add<framework::AI>();
        w.frame(kFrame); // a ragdoll's first frame: kinematic, animator on
    }
    // Deals all the remaining hit points, so a single call is the death. `body` is the rigid body
    // that was hit, or null when none is known.
    void hit(glm::vec3 dir, bool explosion, engine::Rigidbody* body = nullptr) {
        damage->ApplyDamage(damage->hitPoints, dir, kAttackerAt, nullptr, true, explosion, body, 0);
    }
    engine::Rigidbody& bone(const char* name) { return *soldier.child(name)->get<engine::Rigidbody>(); }
};

// The blast is taken to start 2.5 below the attacker, which tilts the push upwards: from (0, -1.5,
// 0) to the soldier at (0, 0, 10) gives about (0, 0.15, 0.99).
glm::vec3 awayFromBelowAttacker(glm::vec3 at) { return glm::normalize(at - (kAttackerAt - glm::vec3(0, 2.5f, 0))); }

// `lo` and `hi` are impulses, turned into speeds through kMass: 2.5 to 4.5 allows 1.25 to 2.25. A
// body at rest skips the direction check, since dividing by its speed would give NaN; with a
// positive `lo` it has already failed the lower bound.
void expectAlong(glm::vec3 v, glm::vec3 dir, float lo, float hi) {
    const float speed = glm::length(v);
    EXPECT_GE(speed, lo / kMass - 1e-4f);
    EXPECT_LE(speed, hi / kMass + 1e-4f);
    if (speed > 0) {
        EXPECT_NEAR(glm::dot(v / speed, dir), 1.0f, 1e-4f);
    }
}

TEST(RagdollPush, TheHitBodyAlongTheAttackOrEveryBodyAwayFromAnExplosion) {
    {
        SCOPED_TRACE("a shot on the chest");
        Fight f(true);
        // The bodies must have been gathered by now, since the push picks its targets among the
        // soldier's bones.
        ASSERT_EQ(f.damage->bodies.size(), 2u);
        EXPECT_TRUE(f.bone("Hips").isKinematic);
        engine::Rigidbody& chest = f.bone("Chest");
        f.hit({0, 0, 1}, false, &chest);
        f.w.frame(kFrame); // the ragdoll goes physical
        EXPECT_FALSE(chest.isKinematic);
        EXPECT_TRUE(f.w.physics().collisionIgnored(*chest.entity().get<engine::Collider>(),
                                                   *f.bone("Hips").entity().get<engine::Collider>()))
            << "the parts of a ragdoll do not collide";
        EXPECT_EQ(chest.velocity, glm::vec3(0.0f)) << "the push waits 0.02 s";
        // One frame is 0.0167 s, short of the 0.02 s delay; the second brings the time to 0.033 s,
        // and the push has happened.
        f.w.frame(kFrame);
        // The impulse of 2.75 follows the attack direction passed to hit(), not the line from the
        // attacker, and gives a speed of 1.375.
        EXPECT_NEAR(glm::length(chest.velocity - glm::vec3(0, 0, 2.75f / kMass)), 0.0f, 1e-4f);
        EXPECT_EQ(f.bone("Hips").velocity, glm::vec3(0.0f));
    }
    {
        SCOPED_TRACE("a shot with no body given pushes nothing");
        Fight f(true);
        // Two frames pass as in the case above, so a push would have had time to show.
        f.hit({0, 0, 1}, false);
        f.w.frame(kFrame);
        f.w.frame(kFrame);
        EXPECT_EQ(f.bone("Chest").velocity, glm::vec3(0.0f));
        EXPECT_EQ(f.bone("Hips").velocity, glm::vec3(0.0f));
    }
    {
        SCOPED_TRACE("an explosion");
        Fight f(true);
        f.hit({0, 0, 1}, true);
        f.w.frame(kFrame);
        f.w.frame(kFrame);
        // Both bones share one direction, measured to the soldier's own position rather than to
        // each bone. The strength is only checked against a range.
        for (const char* b : {"Hips", "Chest"})
            expectAlong(f.bone(b).velocity, awayFromBelowAttacker(kSoldierAt), 2.5f, 4.5f);
    }
}

// A soldier without bones whose death spawns a dead body with the chest nested under the hips. The
// chest is added to the hips before the hips go into the template, because push_back stores a
// copy.
struct Corpse : Fight {
    Corpse() : Fight(false) {
        auto def = std::make_shared<engine::EntityDef>();
        def->name = "DeadBody";
        engine::EntityDef hips = boneDef("Hips", {0, 0.2f, 0});
        hips.children.push_back(boneDef("Chest", {0, 0.3f, 0}));
        def->children.push_back(hips);
        damage->deadReplacement = engine::Template{"DeadBody", def};
    }
    // Valid only after hit() has spawned the body, and before a further frame, which may remove
    // the soldier that holds `damage`.
    engine::Rigidbody& part(const char* path) { return *damage->dead->findPath(path)->get<engine::Rigidbody>(); }
};

TEST(DeadBodyPush, TheChestFromTheAttackerEveryPartAfterAnExplosionOrWhatTheCastMeets) {
    {
        SCOPED_TRACE("a shot");
        Corpse c;
        c.hit({0, 0, 1}, false);
        // The line from attacker to soldier, (0, -1, 10) normalized, differs from the attack
        // direction (0, 0, 1) passed in, so the check tells the two apart. No frame runs first:
        // the push is immediate.
        expectAlong(c.part("Hips/Chest").velocity, glm::normalize(kSoldierAt - kAttackerAt), 10, 10);
        EXPECT_EQ(c.part("Hips").velocity, glm::vec3(0.0f));
    }
    {
        SCOPED_TRACE("an explosion");
        Corpse c;
        c.hit({0, 0, 1}, true);
        // Stronger than the ragdoll's blast: impulses of 4.5 to 7.5, so speeds of 2.25 to 3.75.
        for (const char* p : {"Hips", "Hips/Chest"})
            expectAlong(c.part(p).velocity, awayFromBelowAttacker(kSoldierAt), 4.5f, 7.5f);
    }
    for (float x : {0.0f, 0.6f}) {
        SCOPED_TRACE(x == 0 ? "a crate in the way, attack straight along z"
                            : "a crate in the way, attack with a sideways part");
        Corpse c;
        engine::Entity& crate = c.w.createEntity("Crate");
        crate.setLayer(13);
        crate.transform().setPosition({0, 1, 5});
        // The cube spans z from 2 to 8 and x from -3 to 3, between attacker and soldier. A line
        // from the attacker along the sideways direction reaches its near face at x = 1.2, so it
        // is met in both cases.
        crate.add<engine::BoxCollider>().size = glm::vec3(6.0f);
        auto& rb = crate.add<engine::Rigidbody>();
        rb.mass = kMass;
        rb.useGravity = false;
        const glm::vec3 dir = glm::normalize(glm::vec3(x, 0, 1));
        c.hit(dir, false);
        // With an attack straight along z the crate is left alone and the chest is pushed as
        // usual; only the sideways attack moves the crate, and then along the attack direction.
        if (x == 0) {
            EXPECT_EQ(rb.velocity, glm::vec3(0.0f));
            expectAlong(c.part("Hips/Chest").velocity, glm::normalize(kSoldierAt - kAttackerAt), 10, 10);
        } else {
            expectAlong(rb.velocity, dir, 10, 10);
            EXPECT_EQ(c.part("Hips/Chest").velocity, glm::vec3(0.0f)) << "nothing else is pushed";
        }
    }
}

// The game's dead body on a floor, its boxes overlapping at the hips: the parts do not push each
// other, so it comes to rest and falls asleep; a crate landing on it or a hit wakes it.
TEST(DeadBodyRest, ItsPartsLeaveEachOtherAloneSleepAtRestAndWakeWhenTouchedOrHit) {
    // The scenes directory is needed for the shipped "SoldierDeadBody" template, which is looked
    // up by name below.
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    engine::World w(o);
    engine::Entity& soldier = w.createEntity("Soldier");
    soldier.transform().setPosition(kSoldierAt);
    auto& damage = soldier.add<CharacterDamage>();
    damage.AIComponent = &soldier.add<framework::AI>();
    damage.deadReplacement = w.findTemplate("SoldierDeadBody");
    ASSERT_TRUE(damage.deadReplacement);
    engine::Entity& floor = w.createEntity("Floor");
    // A box 1 thick centred at -0.5 puts the floor's surface at y = 0, level with the soldier's
    // feet.
    floor.transform().setPosition({0, -0.5f, 10});
    floor.add<engine::BoxCollider>().size = {20, 1, 20};
    w.frame(kFrame);
    damage.ApplyDamage(damage.hitPoints, {0, 0, 1}, kAttackerAt, nullptr, true, false, nullptr, 0);
    // `damage` is read here for the last time, because the frames that follow may remove the
    // soldier; the corpse and its parts live on.
    engine::Entity* corpse = damage.dead.get();
    ASSERT_NE(corpse, nullptr);
    std::vector<engine::Rigidbody*> parts;
    for (const char* path : {"Hips", "Hips/Chest", "Hips/Chest/Head", "Hips/Legs"})
        parts.push_back(corpse->findPath(path)->get<engine::Rigidbody>());
    // Every ordered pair is tried, 4 x 3 = 12, so the answer must hold whichever collider comes
    // first.
    for (auto* a : parts)
        for (auto* b : parts)
            if (a != b) {
                EXPECT_TRUE(w.physics().collisionIgnored(*a->entity().get<engine::Collider>(),
                                                         *b->entity().get<engine::Collider>()));
            }
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) w.frame(kFrame);
    };
    auto allAsleep = [&] { return std::all_of(parts.begin(), parts.end(), [](auto* p) { return p->isSleeping(); }); };
    frames(4 * 60);
    ASSERT_TRUE(allAsleep());
    engine::Transform& chest = parts[1]->entity().transform();
    const glm::vec3 restedAt = chest.position();
    frames(60);
    // Exact equality is intended: a sleeping body is not moved at all, while even slight jitter
    // would change the position.
    EXPECT_EQ(chest.position(), restedAt) << "asleep, it stays put";

    engine::Entity& crate = w.createEntity("Crate");
    crate.transform().setPosition(restedAt + glm::vec3(0, 1.0f, 0));
    crate.add<engine::BoxCollider>().size = glm::vec3(0.4f);
    crate.add<engine::Rigidbody>().mass = 20;
    frames(30);
    EXPECT_FALSE(parts[1]->isSleeping()) << "the crate landed on it";
    // The body has to fall asleep again, or the hit below could not be seen to wake it.
    frames(4 * 60);
    ASSERT_TRUE(allAsleep());
    parts[0]->addImpulse({0, 0, 40});
    frames(1);
    EXPECT_FALSE(parts[0]->isSleeping()) << "hit";
    EXPECT_GT(glm::length(parts[0]->velocity), 0.1f);
}

} // namespace
