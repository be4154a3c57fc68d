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

#include "platform/engine/BoxCollider.h"
#include "platform/engine/CapsuleCollider.h"
#include "platform/engine/CharacterController.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/SphereCollider.h"
#include "platform/engine/World.h"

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
    e.transform().localPosition = at;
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
        e.transform().localPosition = {-10.0f + 2.5f * float(i % 8), 0.5f + layer,
                                       -10.0f + 2.5f * float((i / 8) % 4) + 5.0f * layer};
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
        e.transform().localPosition = {-9.0f + 1.2f * float(i), 1, 0};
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
        e.transform().localPosition = {2.0f * float(i % 10), 2.0f * float((i / 10) % 5), 3.0f * float(i / 50)};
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
// not growing with N. What grows with N is the step's look at every collider's transform
// (nothing tells the physics when a transform changes).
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
        if (t) t->transform().localPosition = {s < 10.0f ? s : 20.0f - s, 0, 1.0f};
        ph.onFixedStep(0.02f);
        ++step;
    }
    state.counters["contacts/step"] = benchmark::Counter(double(BenchTriggerCounter::events) / double(step));
}
void PhysicsTriggerAmongStatic(benchmark::State& state) { triggerAmongStatic(state, true); }
void PhysicsStaticOnly(benchmark::State& state) { triggerAmongStatic(state, false); }
BENCHMARK(PhysicsTriggerAmongStatic)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsStaticOnly)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace engine
