// The world's structure serial and the entities' stamps: every change of shape stamps the entity
// where it happened and each ancestor, and nothing else, so that an observer may trust an
// unstamped subtree to be as it last read it.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "platform/engine/World.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/ui/Text.h"

namespace {

// The paths are those after the change, so a renamed or moved entity is listed under its new path
// and a destroyed one not at all. With an empty set even the world's serial must stand still.
struct ShapeCase {
    const char* what;
    std::function<void(engine::World&)> change;
    std::set<std::string> stamped; // paths; "" the list of roots only
};
// googletest finds this by argument-dependent lookup. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

class StructureStamps : public ::testing::TestWithParam<ShapeCase> {
protected:
    // A { A1 { A11 }, A2 [Text] }, B { B1 }
    void SetUp() override {
        engine::Entity& a = world.createEntity("A");
        world.createEntity("A11", &world.createEntity("A1", &a));
        world.createEntity("A2", &a).add<engine::Text>();
        world.createEntity("B1", &world.createEntity("B"));
        // Runs before the test reads the serial, so that building the tree is over and a higher
        // serial comes from the change under test.
        world.frame(1.0 / 60);
    }
    engine::World world;
};

// The result of the lookup is dereferenced at once, so the path must exist at the moment of the
// call.
engine::Entity& at(engine::World& w, const char* path) { return *w.findPath(path); }

TEST_P(StructureStamps, MarkTheChangedEntityAndItsAncestorsOnly) {
    const ShapeCase& c = GetParam();
    // Stamps are compared with this value of the serial. If it is 20, a stamp of 21 was set by the
    // change and one of 20 or less is older.
    const std::uint64_t before = world.structureSerial();
    std::set<std::string> all;
    std::function<void(const engine::Entity&)> list = [&](const engine::Entity& e) {
        all.insert(e.path());
        for (const auto& ch : e.children()) list(*ch);
    };
    for (const auto& r : world.roots()) list(*r);

    c.change(world);
    world.frame(1.0 / 60); // destroys what was destroyed
    // Destroying a root leaves no entity to stamp, yet the serial must still move. That is why its
    // case holds "" and not an empty set.
    EXPECT_EQ(world.structureSerial() > before, !c.stamped.empty()) << c.what;
    std::set<std::string> stamped;
    std::function<void(const engine::Entity&)> seen = [&](const engine::Entity& e) {
        if (e.structureStamp() > before) stamped.insert(e.path());
        // A stamp ahead of the serial would make an observer that remembers the serial read that
        // entity again without need.
        EXPECT_LE(e.structureStamp(), world.structureSerial()) << c.what;
        for (const auto& ch : e.children()) seen(*ch);
    };
    for (const auto& r : world.roots()) seen(*r);
    std::set<std::string> expected = c.stamped;
    // The list of roots has no entity and so no stamp to collect; its entry has done its work in
    // the serial check.
    expected.erase("");
    EXPECT_EQ(stamped, expected) << c.what;
}

// A move stamps the moved entity and both its old and new ancestors, but nothing below it: A11
// keeps its stamp when A1 goes under B/B1. Reordering stamps A2 and its parent, not the sibling A1
// that shifts.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StructureStamps,
    ::testing::Values(
        ShapeCase{"a child created",
                  [](engine::World& w) { w.createEntity("New", &at(w, "A/A1/A11")); },
                  {"A", "A/A1", "A/A1/A11", "A/A1/A11/New"}},
        ShapeCase{"a root created", [](engine::World& w) { w.createEntity("C"); }, {"", "C"}},
        ShapeCase{"a component added",
                  [](engine::World& w) { at(w, "A/A1/A11").add<engine::Text>(); },
                  {"A", "A/A1", "A/A1/A11"}},
        ShapeCase{"a component removed",
                  [](engine::World& w) { w.destroyLater(*at(w, "A/A2").get<engine::Text>()); },
                  {"A", "A/A2"}},
        ShapeCase{"an entity destroyed", [](engine::World& w) { at(w, "A/A1/A11").destroy(); }, {"A", "A/A1"}},
        ShapeCase{"a root destroyed", [](engine::World& w) { at(w, "B").destroy(); }, {""}},
        ShapeCase{"renamed", [](engine::World& w) { at(w, "A/A1").setName("Renamed"); }, {"A", "A/Renamed"}},
        ShapeCase{"moved to another root",
                  [](engine::World& w) { at(w, "A/A1").setParent(&at(w, "B/B1")); },
                  {"A", "B", "B/B1", "B/B1/A1"}},
        ShapeCase{"made a root", [](engine::World& w) { at(w, "A/A1").setParent(nullptr); }, {"A", "A1"}},
        ShapeCase{"reordered", [](engine::World& w) { at(w, "A/A2").setSiblingIndex(0); }, {"A", "A/A2"}},
        ShapeCase{"spawned below an entity",
                  [](engine::World& w) {
                      // push_back copies inside, so its name has to be set before. Both new
                      // entities count as changed, unlike the child of a moved one.
                      engine::EntityDef def, inside;
                      def.name = "Spawned";
                      inside.name = "Inside";
                      def.children.push_back(inside);
                      w.instantiate(def, &at(w, "B/B1"), "test");
                  },
                  {"B", "B/B1", "B/B1/Spawned", "B/B1/Spawned/Inside"}},
        // Not changes of shape: what is active and what a widget shows are read every frame.
        ShapeCase{"deactivated and edited",
                  [](engine::World& w) {
                      at(w, "A/A1").setActive(false);
                      at(w, "A/A2").get<engine::Text>()->setText("changed");
                  },
                  {}}));

} // namespace
