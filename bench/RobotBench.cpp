// The robot's bursts: the shot rays go into the robot's own buffer of 6 hits, so a shot
// allocates nothing, whether its rays find the player or not. A shot is two frames of a burst:
// one that only flickers the flashes, one that also casts both muzzles' rays.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "combat/Robot.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/sdk/Sdks.h"

namespace {

constexpr double kFrame = 1.0 / 60;

std::unique_ptr<engine::World> rangeWorld(bool playerInLine) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->loadScene("Range");
    w->frame(kFrame);
    auto* robot = w->findComponent<game::Robot>();
    robot->speed = 0;
    // Between the wake-up and the alert radius, straight ahead of the guns (or well off them).
    const glm::vec3 at = robot->transform().position() + robot->transform().forward() * 12.0f;
    w->find("Player")->transform().setPosition(at + (playerInLine ? glm::vec3(0) : glm::vec3(6, 0, 0)));
    w->frame(kFrame);
    w->physics().syncTransforms();
    // The package keeps a few "Shot" indicators at once, so showing one more replaces the oldest.
    sdk::of(*w).indicators().configure("Shot", sdk::IndicatorType{1.5, 4});
    return w;
}

void robotShot(benchmark::State& state, bool playerInLine) {
    auto w = rangeWorld(playerInLine);
    auto* robot = w->findComponent<game::Robot>();
    auto& indicators = sdk::of(*w).indicators();
    auto shot = [&] {
        robot->_shootMode = true;
        robot->_shootTime = 0;
        robot->FireGuns(); // flicker only
        robot->FireGuns(); // and the rays
    };
    for (int i = 0; i < 8; ++i) shot(); // Bullet sizes its traversal stack, the package its list
    const std::size_t hitsBefore = indicators.activations("Shot");
    long shots = 0, allocations = 0;
    for (auto _ : state) {
        const long before = static_cast<long>(bench::allocations());
        shot();
        allocations += static_cast<long>(bench::allocations()) - before;
        ++shots;
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations)); // over all the shots
    state.counters["indicators/shot"] =
        benchmark::Counter(double(indicators.activations("Shot") - hitsBefore) / double(shots));
}

void RobotShotHittingThePlayer(benchmark::State& state) { robotShot(state, true); }
void RobotShotMissing(benchmark::State& state) { robotShot(state, false); }
BENCHMARK(RobotShotHittingThePlayer);
BENCHMARK(RobotShotMissing);

} // namespace
