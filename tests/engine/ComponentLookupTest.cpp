// Component lookups by class: the first component in order that is of the class or derived from
// it, the same answers dynamic_cast gives, for every registered type however the lookups come.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/physics/SphereCollider.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace enginetest_lookup {

class TestLookupBase : public engine::Component {};
ENGINE_COMPONENT(TestLookupBase) {}
class TestLookupDerived : public TestLookupBase {};
ENGINE_COMPONENT(TestLookupDerived) {}
class TestLookupOther : public engine::Component {};
ENGINE_COMPONENT(TestLookupOther) {}

// An interface beside the component base, and a component whose engine base is not its first:
// lookups through either must still land on the right object.
struct TestLookupFace {
    virtual ~TestLookupFace() = default;
    int face = 7;
};
class TestLookupFaced : public engine::Component, public TestLookupFace {};
ENGINE_COMPONENT(TestLookupFaced) {}
struct TestLookupPad {
    virtual ~TestLookupPad() = default;
    double pad[3] = {1, 2, 3};
};
class TestLookupLate : public TestLookupPad, public engine::Component {};
ENGINE_COMPONENT(TestLookupLate) {}

using Check = std::function<void(engine::Component&)>;

// For each queried class: does componentCast agree with dynamic_cast on this component.
template <class T> Check agrees(const char* name) {
    return [name](engine::Component& c) {
        EXPECT_EQ(engine::componentCast<T>(&c), dynamic_cast<T*>(&c)) << c.typeInfo().name << " as " << name;
    };
}

TEST(ComponentLookup, AgreesWithDynamicCastForEveryRegisteredTypeAndEveryQueriedClass) {
    engine::World world;
    engine::Entity& holder = world.createEntity("Holder");
    holder.setActive(false); // components stay uncreated: no hooks run
    for (const auto& type : engine::Registry::global().types()) holder.add(*type);
    const std::vector<Check> checks = {
        agrees<engine::Component>("Component"),
        agrees<engine::Collider>("Collider"),
        agrees<engine::BoxCollider>("BoxCollider"),
        agrees<engine::SphereCollider>("SphereCollider"),
        agrees<engine::CharacterController>("CharacterController"),
        agrees<engine::Rigidbody>("Rigidbody"),
        agrees<engine::Button>("Button"),
        agrees<const engine::Text>("const Text"),
        agrees<TestLookupBase>("TestLookupBase"),
        agrees<TestLookupDerived>("TestLookupDerived"),
        agrees<TestLookupFace>("TestLookupFace"),
        agrees<TestLookupLate>("TestLookupLate"),
    };
    // Twice in each order: the first pass learns the answers, the second reads them back.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : holder.components())
            for (const auto& check : checks) check(*c);
        for (auto it = checks.rbegin(); it != checks.rend(); ++it)
            for (auto c = holder.components().rbegin(); c != holder.components().rend(); ++c) (*it)(**c);
    }
    for (const auto& type : engine::Registry::global().types())
        for (const auto& c : holder.components())
            EXPECT_EQ(type->isA(*c), type->isAFn(*c)) << c->typeInfo().name << " is a " << type->name;
}

TEST(ComponentLookup, FindsTheFirstMatchInOrderIncludingDerivedTypesAndSeesLaterChanges) {
    engine::World world;
    engine::Entity& a = world.createEntity("A");
    EXPECT_EQ(a.get<TestLookupBase>(), nullptr);
    auto& other = a.add<TestLookupOther>();
    auto& derived = a.add<TestLookupDerived>();
    auto& base = a.add<TestLookupBase>();
    EXPECT_EQ(a.get<TestLookupBase>(), &derived);
    EXPECT_EQ(a.get<TestLookupDerived>(), &derived);
    EXPECT_EQ(a.get<engine::Component>(), &other);
    EXPECT_EQ(a.getAll<TestLookupBase>(), (std::vector<TestLookupBase*>{&derived, &base}));

    // Another entity with only the base: the answer for the derived class is per type, not per entity.
    engine::Entity& b = world.createEntity("B", &a);
    auto& onlyBase = b.add<TestLookupBase>();
    EXPECT_EQ(b.get<TestLookupDerived>(), nullptr);
    EXPECT_EQ(b.get<TestLookupBase>(), &onlyBase);
    EXPECT_EQ(b.getInParent<TestLookupDerived>(), &derived);
    EXPECT_EQ(b.getInParent<TestLookupOther>(), &other);

    // Re-parented: the parent's components are no longer found above it.
    b.setParent(nullptr);
    EXPECT_EQ(b.getInParent<TestLookupDerived>(), nullptr);

    // Added later: found at once; through the interface and the late base, the very objects.
    auto& faced = b.add<TestLookupFaced>();
    auto& late = b.add<TestLookupLate>();
    EXPECT_EQ(b.get<TestLookupFace>(), static_cast<TestLookupFace*>(&faced));
    EXPECT_EQ(b.get<TestLookupFace>()->face, 7);
    EXPECT_EQ(b.get<TestLookupLate>(), &late);
    EXPECT_EQ(b.get<TestLookupLate>()->pad[2], 3.0);
    EXPECT_EQ(world.findComponents<TestLookupBase>(), (std::vector<TestLookupBase*>{&derived, &base, &onlyBase}));
    EXPECT_EQ(world.findComponent<TestLookupFace>(), static_cast<TestLookupFace*>(&faced));

    // Destroyed with its entity: no longer found in the world.
    a.destroy();
    world.frame(0.1);
    EXPECT_EQ(world.findComponents<TestLookupBase>(), (std::vector<TestLookupBase*>{&onlyBase}));
}

} // namespace enginetest_lookup
