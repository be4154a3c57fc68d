// What a soldier's death does that scenario scripts cannot see: the pose copy onto the dead
// body, leaving the NPC registry and the spawner, and removing the parent object.
#include "combat/CharacterDamage.h"

#include <gtest/gtest.h>

#include "platform/engine/World.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/NPCSpawner.h"

namespace {

using game::CharacterDamage;

constexpr double kFrame = 1.0 / 60;

// Compares world position by distance and, of the rotation, only the yaw in degrees; pitch and
// roll are not compared.
void expectPose(engine::Entity& e, glm::vec3 pos, float yaw) {
    EXPECT_NEAR(glm::length(e.transform().position() - pos), 0.0f, 1e-4f) << e.path();
    EXPECT_NEAR(engine::angleDistance(engine::eulerFromQuat(e.transform().rotation()).y, yaw), 0.0f, 1e-3f) << e.path();
}

// Names are matched one level at a time: a child of the source pairs only with a direct child of
// that entity's counterpart, so the same name elsewhere in the tree does not count.
TEST(CopyTransformsRecurse, CopiesNamesakesDownTheTreeAndLeavesTheRest) {
    engine::World w;
    engine::Entity& src = w.createEntity("Soldier");
    engine::Entity& hips = w.createEntity("Hips", &src);
    engine::Entity& chest = w.createEntity("Chest", &hips);
    engine::Entity& deep = w.createEntity("Head", &chest);
    engine::Entity& srcArm = w.createEntity("Arm", &src); // the corpse's "Arm" sits under Hips, not here
    src.transform().setPosition({5, 0, 5});
    // The root's 90 degrees and the chest's 30 add up down the tree, so hips are expected at yaw
    // 90, but chest and head at 90 + 30 = 120.
    src.transform().setLocalEuler({0, 90, 0});
    hips.transform().setLocalPosition({0, 0.9f, 0});
    chest.transform().setLocalPosition({0, 0.5f, 0});
    chest.transform().setLocalEuler({0, 30, 0});
    deep.transform().setLocalPosition({0, 0.6f, 0});
    srcArm.transform().setLocalPosition({1, 1, 1});

    engine::Entity& dst = w.createEntity("Corpse");
    engine::Entity& dHips = w.createEntity("Hips", &dst);
    engine::Entity& dChest = w.createEntity("Chest", &dHips);
    engine::Entity& dHead = w.createEntity("Head", &dChest);
    engine::Entity& dArm = w.createEntity("Arm", &dHips);
    engine::Entity& dExtra = w.createEntity("Helmet", &dst);
    // Each local offset differs from the source's, so a pose that was not copied shows up: the
    // hips start 0.2 above their root and must end at 0.9.
    dHips.transform().setLocalPosition({0, 0.2f, 0});
    dChest.transform().setLocalPosition({0, 0.1f, 0});
    dHead.transform().setLocalPosition({0, 0.1f, 0});
    dArm.transform().setLocalPosition({0.3f, 0, 0});
    dExtra.transform().setLocalPosition({0, 2, 0});

    CharacterDamage::CopyTransformsRecurse(src, dst);
    expectPose(dst, {5, 0, 5}, 90);
    expectPose(dHips, hips.transform().position(), 90);
    expectPose(dChest, chest.transform().position(), 120);
    expectPose(dHead, deep.transform().position(), 120);
    // No namesake among the direct children of the counterpart: they keep their local pose.
    EXPECT_EQ(dArm.transform().localPosition(), glm::vec3(0.3f, 0, 0));
    EXPECT_EQ(dExtra.transform().localPosition(), glm::vec3(0, 2, 0));
}

// A living soldier wired to a registry and a spawner. The world owns the entities and the pointers
// are plain, so once a frame has removed the soldier, `soldier`, `damage` and `ai` must not be
// used; tests take a Ref beforehand.
struct Soldier {
    engine::World w;
    framework::NPCRegistry* registry = nullptr;
    framework::NPCSpawner* spawner = nullptr;
    engine::Entity* holder = nullptr;
    engine::Entity* soldier = nullptr;
    CharacterDamage* damage = nullptr;
    framework::AI* ai = nullptr;

    explicit Soldier(bool withParent) {
        registry = &w.createEntity("Registry").add<framework::NPCRegistry>();
        spawner = &w.createEntity("Spawner").add<framework::NPCSpawner>();
        holder = withParent ? &w.createEntity("Holder") : nullptr;
        soldier = &w.createEntity("Soldier", holder);
        soldier->transform().setPosition({3, 0, 7});
        soldier->transform().setLocalEuler({0, 45, 0});
        // The namesake for the corpse's "Chest", whose expected world height of 1.4 comes from
        // here.
        w.createEntity("Chest", soldier).transform().setLocalPosition({0, 1.4f, 0});
        damage = &soldier->add<CharacterDamage>();
        ai = &soldier->add<framework::AI>(); // joins the registry
        damage->AIComponent = ai;            // a scene's soldier finds it when activated
        // The link is set by hand in both directions, the AI's spawner here and the spawner's list
        // below, because no spawner made this soldier. Without the list entry, the check that the
        // list is empty after death would prove nothing.
        ai->spawner = spawner;
        ai->spawned = true;
        spawner->spawnedNpcs.emplace_back(soldier);
        w.frame(kFrame);
    }
    // Deals exactly the remaining hit points, so one call kills and leaves 0.
    void kill() { damage->ApplyDamage(damage->hitPoints, {1, 0, 0}, {0, 1, 7}, nullptr, true, false, nullptr, 0); }

    // The parts get no position of their own, so the pose a test finds on the body has come from
    // the soldier.
    static engine::Template corpse() {
        auto def = std::make_shared<engine::EntityDef>();
        def->name = "DeadBody";
        engine::EntityDef chest;
        chest.name = "Chest";
        def->children.push_back(chest);
        return engine::Template{"DeadBody", def};
    }
};

TEST(SoldierDeath, LeavesTheRegistryAndSpawnerAndStaysWithoutADeadBody) {
    Soldier s(false);
    ASSERT_TRUE(s.registry->contains(*s.ai));
    engine::Ref<engine::Entity> ref(s.soldier);
    s.kill();
    // Checked before another frame runs: leaving the registry and the spawner happens inside the
    // ApplyDamage call.
    EXPECT_FALSE(s.registry->contains(*s.ai));
    EXPECT_TRUE(s.spawner->spawnedNpcs.empty());
    EXPECT_EQ(s.damage->hitPoints, 0);
    // Removal of an entity shows only after a frame, so survival is judged after one.
    s.w.frame(kFrame);
    EXPECT_TRUE(ref.alive()) << "no dead body: the soldier stays where it fell";
    EXPECT_FALSE(s.damage->dead.alive());
}

TEST(SoldierDeath, ADeadBodyTakesThePoseAndReplacesTheSoldierOrItsParent) {
    for (bool notParent : {false, true}) {
        SCOPED_TRACE(notParent ? "notParent" : "own object");
        Soldier s(true);
        s.damage->deadReplacement = Soldier::corpse();
        s.damage->notParent = notParent;
        engine::Ref<engine::Entity> soldier(s.soldier), holder(s.holder);
        s.kill();
        // Fetched before the frame below, which removes the soldier and its CharacterDamage with
        // it.
        engine::Entity* dead = s.damage->dead.get();
        ASSERT_NE(dead, nullptr);
        EXPECT_EQ(dead->name(), "DeadBody");
        expectPose(*dead, {3, 0, 7}, 45);
        expectPose(*dead->child("Chest"), {3, 1.4f, 7}, 45);
        s.w.frame(kFrame);
        EXPECT_FALSE(soldier.alive());
        // With notParent set the holder goes too; with it clear only the soldier is removed and
        // the holder stays.
        EXPECT_EQ(holder.alive(), !notParent);
        EXPECT_TRUE(engine::Ref<engine::Entity>(dead).alive());
    }
}

} // namespace
