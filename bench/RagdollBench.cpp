// Ragdoll corpses: soldiers of the game's ragdoll template shot dead on a floor, their cost per
// frame while they settle and once they are at rest. Run the Release build:
//   ./build/fps_bench --benchmark_filter=Ragdoll --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <vector>

#include "combat/CharacterDamage.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Rigidbody.h"

namespace {

constexpr double kStep = 0.02; // one physics step a frame

struct Yard {
    engine::World w;
    engine::Template soldier;
    std::vector<engine::Entity*> soldiers;
    std::vector<engine::Rigidbody*> parts;

    Yard() : w(options()), soldier(w.findTemplate("SoldierRagdoll")) {
        engine::Entity& floor = w.createEntity("Floor");
        floor.transform().setLocalPosition(glm::vec3(0, -0.5f, 0));
        floor.add<engine::BoxCollider>().size = {80, 1, 80};
        w.frame(kStep);
    }

    static engine::WorldOptions options() {
        engine::WorldOptions o;
        o.scenesDir = FPS_SOURCE_DIR "/scenes";
        return o;
    }

    // N soldiers in a row, standing.
    void standRow(int n) {
        for (engine::Entity* s : soldiers) s->destroy();
        soldiers.clear();
        parts.clear();
        w.frame(kStep);
        for (int i = 0; i < n; ++i)
            soldiers.push_back(w.spawn(soldier, {-20.0f + 4.0f * float(i), 0, 0}, engine::quatFromEuler({0, 180, 0})));
        w.frame(kStep);
    }

    // Each shot in the chest from the front, the corpses left lying.
    void killRow(int n) {
        standRow(n);
        shootRow();
    }

    void shootRow() {
        for (engine::Entity* s : soldiers) {
            auto* damage = s->get<game::CharacterDamage>();
            damage->removeBody = false; // the corpses stay to be measured
            engine::Entity* chest = s->child("Hips")->child("Chest");
            damage->ApplyDamage(damage->hitPoints, {0, 0, -1}, s->transform().position() + glm::vec3(0, 1.5f, 10),
                                nullptr, true, false, chest->get<engine::Rigidbody>(), 2);
            for (auto& b : damage->bodies)
                if (engine::Rigidbody* rb = b.get()) parts.push_back(rb);
        }
    }

    long awake() const {
        long n = 0;
        for (engine::Rigidbody* rb : parts) n += rb->isSleeping() ? 0 : 1;
        return n;
    }
};

// The deaths themselves: the shots and the two frames in which the bodies go physical and are
// pushed.
void RagdollDeaths(benchmark::State& state) {
    Yard y;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        y.standRow(n);
        state.ResumeTiming();
        y.shootRow();
        y.w.frame(kStep);
        y.w.frame(kStep);
    }
    state.counters["parts"] = double(y.parts.size());
}
BENCHMARK(RagdollDeaths)->Arg(8)->Unit(benchmark::kMicrosecond);

// The first five seconds after the deaths: the corpses fall and settle. They die again every
// 250 frames (outside the timing); restFrame is the frame of a cycle by which all of them sleep.
void RagdollSettling(benchmark::State& state) {
    Yard y;
    const int n = static_cast<int>(state.range(0));
    constexpr long kCycle = 250;
    long frames = 0, awake = 0, restFrames = 0, cycles = 0, restAt = kCycle;
    for (auto _ : state) {
        if (frames % kCycle == 0) {
            state.PauseTiming();
            if (frames > 0) {
                restFrames += restAt;
                ++cycles;
            }
            restAt = kCycle;
            y.killRow(n);
            state.ResumeTiming();
        }
        y.w.frame(kStep);
        const long now = y.awake();
        awake += now;
        if (now == 0 && restAt == kCycle) restAt = frames % kCycle;
        ++frames;
    }
    state.counters["parts"] = double(y.parts.size());
    state.counters["awakeParts/frame"] = double(awake) / double(frames);
    state.counters["restFrame"] = cycles ? double(restFrames) / double(cycles) : double(restAt);
}
BENCHMARK(RagdollSettling)->Arg(8)->Unit(benchmark::kMicrosecond);

// The same corpses ten seconds later, lying still.
void RagdollAtRest(benchmark::State& state) {
    Yard y;
    y.killRow(static_cast<int>(state.range(0)));
    for (int i = 0; i < 500; ++i) y.w.frame(kStep);
    long frames = 0, awake = 0;
    for (auto _ : state) {
        y.w.frame(kStep);
        awake += y.awake();
        ++frames;
    }
    state.counters["parts"] = double(y.parts.size());
    state.counters["awakeParts/frame"] = double(awake) / double(frames);
}
BENCHMARK(RagdollAtRest)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
