// The arena in the middle of a match: both teams kept at strength by the spawner, fighting each
// other and the player (whose hit points do not run out), the dead replaced as they fall.
// Whole frames, engine and physics included; the argument is the number of soldiers, half a
// side. The match is kept from ending so that the fight lasts as long as the benchmark. The
// view-ray benchmark holds 16 soldiers and sets the view's two per-frame rays (ViewRays.h).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/ViewRays.h"
#include "combat/ArenaSpawner.h"
#include "missions/GameController.h"
#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace {

constexpr double kFrame = 1.0 / 60;

std::unique_ptr<engine::World> arenaFight(int soldiers) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->settings().setInt("tutorial", 1);
    w->loadScene(w->scenes().startupScene()); // the ad manager lives there
    w->frame(kFrame);
    w->loadScene("ENV");
    w->frame(kFrame);
    game::ArenaSpawner& s = *game::ArenaSpawner::instance;
    s.minimumEnemies = s.minimumAllies = soldiers / 2;
    s.instantiatedenemys.resize(static_cast<std::size_t>(soldiers / 2));
    s.instantiatedAllies.resize(static_cast<std::size_t>(soldiers / 2));
    framework::FPSPlayer::instance->invulnerable = true;
    for (int i = 0; i < 3 * 60; ++i) w->frame(kFrame); // the teams have met
    return w;
}

void keepMatchGoing() {
    game::GameController& gc = *game::GameController::instance;
    gc.enemy = gc.allie = 0;
    framework::FPSPlayer::instance->invulnerable = true; // respawns clear it
}

void BM_ArenaMatchFrame(benchmark::State& state) {
    auto w = arenaFight(static_cast<int>(state.range(0)));
    if (state.range(1) >= 0) bench::setViewRays(*w, static_cast<int>(state.range(1)));
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 600 == 0) keepMatchGoing();
        w->frame(kFrame);
    }
    int shots = 0, alive = 0;
    for (auto* gun : w->findComponents<framework::SoldierAttack>()) shots += gun->shotsFired();
    for (auto* ai : w->findComponents<framework::AI>()) alive += ai->alive();
    state.counters["soldier_shots"] = shots;
    state.counters["soldiers_alive"] = alive;
}
// The second argument: the view's rays (-1 left as shipped).
BENCHMARK(BM_ArenaMatchFrame)
    ->Args({16, -1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// How the frame grows with the number of soldiers.
BENCHMARK(BM_ArenaMatchFrame)->Args({8, -1})->Args({32, -1})->Args({64, -1})->Unit(benchmark::kMicrosecond);
// What the view's two rays cost: off, as shipped, both on.
BENCHMARK(BM_ArenaMatchFrame)
    ->Args({16, 0})
    ->Args({16, 1})
    ->Args({16, 2})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
