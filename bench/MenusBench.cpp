// A frame of the weapon shop, whose per-frame pass reads the cash and the eight owned flags,
// writes the selected gun and logs it; and a frame of the main menu with its cash display.
#include <benchmark/benchmark.h>

#include <string_view>

#include "platform/engine/World.h"

namespace {

void sceneFrame(benchmark::State& state, std::string_view scene) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    engine::World w(std::move(o));
    w.log().setMaxLines(1000); // the shop logs a line a frame
    w.loadScene("Startup");
    w.frame(1.0 / 60);
    w.loadScene(scene);
    for (int i = 0; i < 10; ++i) w.frame(1.0 / 60);
    for (auto _ : state) w.frame(1.0 / 60);
}

void BM_WeaponShopFrame(benchmark::State& state) { sceneFrame(state, "gunselection"); }
void BM_MainMenuFrame(benchmark::State& state) { sceneFrame(state, "MainMenu"); }

BENCHMARK(BM_WeaponShopFrame);
BENCHMARK(BM_MainMenuFrame);

} // namespace
