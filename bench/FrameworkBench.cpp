// The framework's per-frame cost in an arena-sized fight: 8 against 8 soldiers thinking,
// turning, walking and shooting, with their sight rays through the physics world.
#include <benchmark/benchmark.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/NavAgent.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace {

// A soldier that never dies, so the fight goes on for as long as the benchmark runs.
class BenchReceiver : public framework::DamageReceiver {
public:
    int hits = 0;
    void ApplyDamage(float, glm::vec3, glm::vec3, engine::Entity*, bool, bool, engine::Rigidbody*, float) override {
        ++hits;
    }
    float remainingHitPoints() const override { return 1; }
};

ENGINE_COMPONENT(BenchReceiver) {}

void BM_ArenaFightFrame(benchmark::State& state) {
    engine::World w;
    w.createEntity("NPCRegistry").add<framework::NPCRegistry>();
    for (int i = 0; i < 4; ++i) { // cover between the teams
        engine::Entity& wall = w.createEntity("Wall");
        wall.transform().setLocalPosition({-15.0f + 10.0f * static_cast<float>(i), 1.5f, 0});
        wall.add<engine::BoxCollider>().size = {4, 3, 0.5f};
    }
    for (int i = 0; i < 16; ++i) {
        engine::Entity& e = w.createEntity("Soldier");
        const bool east = i % 2 == 0;
        e.transform().setLocalPosition({static_cast<float>(i) * 2.0f - 16.0f, 0, east ? 25.0f : -25.0f});
        e.add<BenchReceiver>();
        e.add<engine::CapsuleCollider>().center = {0, 1, 0};
        auto& ai = e.add<framework::AI>();
        ai.factionNum = east ? 1 : 2;
        ai.attackRange = 10;
        e.add<framework::NavAgent>();
        e.add<framework::SoldierAttack>();
    }
    for (int i = 0; i < 60; ++i) w.frame(1.0 / 60); // targets found, closing in
    for (auto _ : state) w.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArenaFightFrame);

} // namespace
