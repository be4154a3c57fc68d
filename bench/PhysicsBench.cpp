// Physics benchmarks. Run the Release build:
//   ./build/fps_bench --benchmark_filter=Physics --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/physics/SphereCollider.h"

namespace engine {

// Counts trigger events, so the benchmarks show the triggers at work.
class BenchTriggerCounter : public Component {
public:
    static long events;
    void onTriggerEnter(Collider&) override { ++events; }
    void onTriggerStay(Collider&) override { ++events; }
    void onTriggerExit(Collider&) override { ++events; }
};
long BenchTriggerCounter::events = 0;
ENGINE_COMPONENT(BenchTriggerCounter) {}

namespace {

Entity& boxAt(World& w, const char* name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
    Entity& e = w.createEntity(name);
    e.transform().setLocalPosition(at);
    auto& b = e.add<BoxCollider>();
    b.size = size;
    b.isTrigger = trigger;
    return e;
}

// 64 bodies tumbling on a floor and kicked now and then, 32 trigger volumes among them, 16
// character controllers walking circles through it all. One iteration: the 16 moves and a step.
void PhysicsStep(benchmark::State& state) {
    World w;
    Physics& ph = w.physics();
    boxAt(w, "Floor", {0, -0.5f, 0}, {60, 1, 60});
    const glm::vec3 walls[] = {{-15, 1, 0}, {15, 1, 0}, {0, 1, -15}, {0, 1, 15}};
    for (int i = 0; i < 4; ++i) boxAt(w, "Wall", walls[i], i < 2 ? glm::vec3(1, 2, 30) : glm::vec3(30, 2, 1));
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 64; ++i) {
        Entity& e = w.createEntity("Body");
        const float layer = float(i / 32);
        e.transform().setLocalPosition(
            {-10.0f + 2.5f * float(i % 8), 0.5f + layer, -10.0f + 2.5f * float((i / 8) % 4) + 5.0f * layer});
        if (i % 2) e.add<SphereCollider>();
        else e.add<BoxCollider>();
        bodies.push_back(&e.add<Rigidbody>());
    }
    for (int i = 0; i < 32; ++i) {
        Entity& t = boxAt(w, "Zone", {-12.0f + 3.0f * float(i % 8), 1, -12.0f + 6.0f * float(i / 8)}, {2, 2, 2}, true);
        t.add<BenchTriggerCounter>();
    }
    std::vector<CharacterController*> walkers;
    for (int i = 0; i < 16; ++i) {
        Entity& e = w.createEntity("Walker");
        e.transform().setLocalPosition({-9.0f + 1.2f * float(i), 1, 0});
        walkers.push_back(&e.add<CharacterController>());
    }
    w.frame(0.02); // builds everything
    for (int i = 0; i < 50; ++i) ph.onFixedStep(0.02f);
    BenchTriggerCounter::events = 0;
    long step = 0;
    for (auto _ : state) {
        const float a = 0.05f * float(step);
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            float phase = a + float(i);
            walkers[i]->move({0.08f * std::cos(phase), -0.02f, 0.08f * std::sin(phase)});
        }
        if (step % 25 == 0)
            for (std::size_t i = 0; i < bodies.size(); ++i)
                bodies[i]->addImpulse({std::sin(float(step + i)) * 2.0f, 4.0f, std::cos(float(step + i)) * 2.0f});
        ph.onFixedStep(0.02f);
        ++step;
    }
    state.counters["triggerEvents/step"] = benchmark::Counter(double(BenchTriggerCounter::events) / double(step));
}
BENCHMARK(PhysicsStep)->Unit(benchmark::kMicrosecond);

// 500 colliders; rays through rows of them, up to 6 hits each into one reused buffer.
void PhysicsRaycastAll6(benchmark::State& state) {
    World w;
    Physics& ph = w.physics();
    for (int i = 0; i < 500; ++i) {
        Entity& e = w.createEntity("C");
        // 50 rows along z of 10 each, a row every 2 units in x and y.
        e.transform().setLocalPosition({2.0f * float(i % 10), 2.0f * float((i / 10) % 5), 3.0f * float(i / 50)});
        switch (i % 3) {
        case 0: e.add<BoxCollider>(); break;
        case 1: e.add<SphereCollider>(); break;
        default: e.add<CapsuleCollider>(); break;
        }
    }
    ph.syncTransforms();
    std::array<RaycastHit, 6> hits;
    ph.raycastAll({0.1f, 0.05f, -5.0f}, {0, 0, 1}, hits); // Bullet sizes its traversal stack once
    long rays = 0, hitCount = 0, allocations = 0;
    for (auto _ : state) {
        const float x = 2.0f * float(rays % 10), y = 2.0f * float((rays / 10) % 5);
        const long before = static_cast<long>(bench::allocations());
        std::size_t n = ph.raycastAll({x + 0.1f, y + 0.05f, -5.0f}, {0, 0, 1}, hits, 200.0f);
        allocations += static_cast<long>(bench::allocations()) - before;
        benchmark::DoNotOptimize(n);
        hitCount += long(n);
        ++rays;
    }
    state.counters["hits/ray"] = benchmark::Counter(double(hitCount) / double(rays));
    state.counters["allocations"] = benchmark::Counter(double(allocations)); // over all the rays
}
BENCHMARK(PhysicsRaycastAll6);

// One trigger volume (on a kinematic body) moving among N static colliders, against the same
// world without it: the difference is the trigger's own cost, found through the broadphase and
// not growing with N. What grows with N is the step's look at every collider's own fields
// (nothing tells the physics when one is written; a written transform does tell it).
void triggerAmongStatic(benchmark::State& state, bool withTrigger) {
    const int n = int(state.range(0));
    World w;
    Physics& ph = w.physics();
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i)
        boxAt(w, "Static", {2.0f * float(i % side), 0, 2.0f * float(i / side)}, glm::vec3(1.0f));
    Entity* t = nullptr;
    if (withTrigger) {
        t = &boxAt(w, "Zone", {0, 0, 0}, {3, 3, 3}, true);
        t->add<Rigidbody>().isKinematic = true;
        t->add<BenchTriggerCounter>();
    }
    w.frame(0.02);
    BenchTriggerCounter::events = 0;
    long step = 0;
    for (auto _ : state) {
        // Back and forth along the first rows, over some 4 colliders at a time.
        const float s = float(step % 200) * 0.1f;
        if (t) t->transform().setLocalPosition({s < 10.0f ? s : 20.0f - s, 0, 1.0f});
        ph.onFixedStep(0.02f);
        ++step;
    }
    state.counters["contacts/step"] = benchmark::Counter(double(BenchTriggerCounter::events) / double(step));
}
void PhysicsTriggerAmongStatic(benchmark::State& state) { triggerAmongStatic(state, true); }
void PhysicsStaticOnly(benchmark::State& state) { triggerAmongStatic(state, false); }
BENCHMARK(PhysicsTriggerAmongStatic)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsStaticOnly)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A level's greybox: N static boxes under the level's root (as a scene builds them), nothing
// moving. The step's cost is the look at each collider's own fields; the chain of entities
// above it is looked at only when one of them is written.
void PhysicsGreyboxStep(benchmark::State& state) {
    const int n = int(state.range(0));
    World w;
    Physics& ph = w.physics();
    Entity& level = w.createEntity("Level");
    Entity& block = w.createEntity("Block", &level);
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i)
        boxAt(w, "Wall", {2.0f * float(i % side), 0, 2.0f * float(i / side)}, glm::vec3(1.0f)).setParent(&block);
    w.frame(0.02);
    for (auto _ : state) ph.onFixedStep(0.02f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PhysicsGreyboxStep)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

// N unit boxes 4 apart on a square, sight-like rays among them: from a point between the boxes,
// 30 long in one of 16 directions, the nearest hit. A ray's cost should grow with the boxes near
// it, not with N.
void PhysicsRayAmongColliders(benchmark::State& state) {
    const int n = int(state.range(0));
    World w;
    Physics& ph = w.physics();
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i)
        boxAt(w, "Static", {4.0f * float(i % side), 0, 4.0f * float(i / side)}, glm::vec3(1.0f));
    w.frame(0.02);
    long rays = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const float x = 2.0f + 4.0f * float(rays * 7 % side), z = 2.0f + 4.0f * float(rays * 13 % side);
        const float a = 0.3927f * float(rays % 16) + 0.1f;
        hits += ph.raycast({x, 0.1f, z}, {std::cos(a), 0, std::sin(a)}, hit, 30.0f) ? 1 : 0;
        ++rays;
    }
    state.counters["hits/ray"] = benchmark::Counter(double(hits) / double(rays));
}
BENCHMARK(PhysicsRayAmongColliders)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

} // namespace
} // namespace engine

namespace engine {
namespace {

// A level as the game's are: a floor and 400 crates and pillars. Deterministic sizes. Callers
// add their movers and call onSceneLoaded, as a scene load does.
void buildLevel(World& w) {
    boxAt(w, "Floor", {0, -0.5f, 0}, {120, 1, 120});
    for (int i = 0; i < 400; ++i) {
        const float x = -50.0f + 5.0f * float(i % 20) + float((i * 7) % 3);
        const float z = -50.0f + 5.0f * float(i / 20) + float((i * 11) % 3);
        const float h = 0.5f + float((i * 13) % 5);
        boxAt(w, "Crate", {x, 0.5f * h, z}, {1.0f + float(i % 2), h, 1.0f});
    }
}

// A soldier as the game builds one: colliders on parts under a root that walks.
Entity& soldierAt(World& w, glm::vec3 at) {
    Entity& root = w.createEntity("Soldier");
    root.transform().setLocalPosition(at);
    auto part = [&](const char* name, Entity& parent, glm::vec3 p, glm::vec3 size) -> Entity& {
        Entity& e = w.createEntity(name, &parent);
        e.transform().setLocalPosition(p);
        e.add<BoxCollider>().size = size;
        return e;
    };
    Entity& hips = part("Hips", root, {0, 0.9f, 0}, {0.45f, 0.3f, 0.3f});
    Entity& chest = part("Chest", hips, {0, 0.5f, 0}, {0.5f, 0.8f, 0.3f});
    Entity& head = w.createEntity("Head", &chest);
    head.transform().setLocalPosition({0, 0.6f, 0});
    head.add<SphereCollider>().radius = 0.22f;
    part("Legs", hips, {0, -0.45f, 0}, {0.4f, 0.9f, 0.3f});
    return root;
}

// The rays of a fight each frame: soldiers looking for each other (up to 16 hits to a target
// some way off) and the crosshair's nearest hit with no distance limit.
void PhysicsSightRays(benchmark::State& state) {
    World w;
    Physics& ph = w.physics();
    buildLevel(w);
    std::vector<Entity*> soldiers;
    for (int i = 0; i < 12; ++i)
        soldiers.push_back(&soldierAt(w, {-40.0f + 7.3f * float(i), 0, -20.0f + 3.1f * float(i % 5)}));
    ph.onSceneLoaded();
    std::array<RaycastHit, 16> hits;
    long frame = 0, hitCount = 0, rays = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
            const glm::vec3 from = soldiers[i]->transform().position() + glm::vec3(0, 1.7f, 0);
            const glm::vec3 to = soldiers[(i + 1 + std::size_t(frame) % 5) % soldiers.size()]->transform().position() +
                glm::vec3(0, 1.7f, 0);
            const float dist = glm::length(to - from);
            hitCount += long(ph.raycastAll(from, (to - from) / dist, hits, dist));
            ++rays;
        }
        const float a = 0.01f * float(frame);
        RaycastHit hit;
        hitCount += ph.raycast({0, 1.7f, 0}, {std::cos(a), -0.02f, std::sin(a)}, hit) ? 1 : 0;
        ++rays;
        ++frame;
    }
    state.counters["rays/frame"] = benchmark::Counter(double(rays) / double(frame));
    state.counters["hits/ray"] = benchmark::Counter(double(hitCount) / double(rays));
}
BENCHMARK(PhysicsSightRays)->Unit(benchmark::kMicrosecond);

// Soldiers walking and turning through the level: the step's sync of colliders whose entities
// moved (their parts' world poses change every step), with nothing else awake.
void PhysicsWalkingSoldiers(benchmark::State& state) {
    World w;
    Physics& ph = w.physics();
    buildLevel(w);
    std::vector<Entity*> soldiers;
    for (int i = 0; i < 8; ++i) soldiers.push_back(&soldierAt(w, {-30.0f + 7.0f * float(i), 0, 2.5f}));
    ph.onSceneLoaded();
    w.frame(0.02);
    long step = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
            Transform& t = soldiers[i]->transform();
            const float a = 0.02f * float(step) + float(i);
            t.setLocalPosition(t.localPosition() + glm::vec3(0.06f * std::cos(a), 0, 0.06f * std::sin(a)));
            t.setLocalYaw(glm::degrees(a));
        }
        ph.onFixedStep(0.02f);
        ++step;
    }
}
BENCHMARK(PhysicsWalkingSoldiers)->Unit(benchmark::kMicrosecond);

// Corpses as the game makes them: four parts each (nested bodies that ignore each other),
// dropped onto the floor among crates and left to come to rest, again and again. One
// iteration is one step; a cycle of 150 steps (3 s) drops them anew.
void PhysicsCorpses(benchmark::State& state) {
    World w;
    Physics& ph = w.physics();
    buildLevel(w);
    struct Corpse {
        Entity* root;
        std::vector<Rigidbody*> parts;
    };
    std::vector<Corpse> corpses;
    for (int i = 0; i < 2; ++i) {
        Entity& root = w.createEntity("Corpse");
        auto part = [&](const char* name, Entity& parent, glm::vec3 p, glm::vec3 size, bool sphere) -> Entity& {
            Entity& e = w.createEntity(name, &parent);
            e.transform().setLocalPosition(p);
            if (sphere) e.add<SphereCollider>().radius = 0.22f;
            else e.add<BoxCollider>().size = size;
            e.add<Rigidbody>().mass = 8.0f;
            return e;
        };
        Entity& hips = part("Hips", root, {0, 0.2f, 0}, {0.45f, 0.3f, 0.3f}, false);
        Entity& chest = part("Chest", hips, {0, 0.5f, 0}, {0.5f, 0.8f, 0.3f}, false);
        part("Head", chest, {0, 0.6f, 0}, {}, true);
        part("Legs", hips, {0, -0.45f, 0}, {0.4f, 0.9f, 0.3f}, false);
        corpses.push_back({&root, {}});
    }
    ph.onSceneLoaded();
    w.frame(0.02);
    for (Corpse& c : corpses) {
        std::vector<Collider*> cs;
        auto gather = [&](auto& self, Entity& e) -> void {
            if (auto* rb = e.get<Rigidbody>()) c.parts.push_back(rb);
            if (auto* col = e.get<Collider>()) cs.push_back(col);
            for (auto& ch : e.children()) self(self, *ch);
        };
        gather(gather, *c.root);
        for (std::size_t i = 0; i < cs.size(); ++i)
            for (std::size_t j = i + 1; j < cs.size(); ++j) ph.ignoreCollision(*cs[i], *cs[j]);
    }
    const glm::vec3 local[] = {{0, 0.2f, 0}, {0, 0.5f, 0}, {0, 0.6f, 0}, {0, -0.45f, 0}};
    long step = 0, awake = 0;
    for (auto _ : state) {
        if (step % 150 == 0)
            for (std::size_t k = 0; k < corpses.size(); ++k) {
                Corpse& c = corpses[k];
                c.root->transform().setLocalPosition(
                    {-47.5f + 5.0f * float(k), 1.0f, -47.5f + 2.5f * float(step / 150 % 7)});
                for (std::size_t i = 0; i < c.parts.size(); ++i) {
                    Transform& t = c.parts[i]->entity().transform();
                    t.setLocalPosition(local[i]);
                    t.setLocalRotation(glm::quat(1, 0, 0, 0));
                    c.parts[i]->velocity = glm::vec3(0.0f);
                    c.parts[i]->angularVelocity = glm::vec3(0.0f);
                }
                c.parts[1]->addImpulse({30.0f, 0, 10.0f * float(k)});
            }
        ph.onFixedStep(0.02f);
        for (Corpse& c : corpses)
            for (Rigidbody* rb : c.parts) awake += rb->isSleeping() ? 0 : 1;
        ++step;
    }
    state.counters["awakeParts/step"] = benchmark::Counter(double(awake) / double(step));
}
BENCHMARK(PhysicsCorpses)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace engine
