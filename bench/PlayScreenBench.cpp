// The autopilot's model of the screen (PlayScreen) read after a frame, without the frame: the
// arena with its HUD and the Urban City level with its ten levels under one root.
//  - Steady: nothing changed shape since the last read, the common frame.
//  - RootComes: a root comes or goes (a soldier, corpse or pickup spawned as a root).
//  - ChangeInBigRoot: something changes shape deep inside the big root (a soldier of one level).
//  - SceneRead: the first read of the whole scene, as after a scene load.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/screen/PlayScreen.h"
#include "platform/engine/World.h"

namespace {

constexpr double kFrame = 1.0 / 60;
const char* const kScenes[] = {"ENV", "Urban City"};

std::unique_ptr<engine::World> sceneWorld(const char* scene) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->log().setMaxLines(1000);
    w->settings().setInt("tutorial", 1);
    w->loadScene(w->scenes().startupScene());
    w->frame(kFrame);
    w->loadScene(scene);
    for (int i = 0; i < 30; ++i) w->frame(kFrame);
    return w;
}

// The root holding the most entities.
engine::Entity& biggestRoot(engine::World& w) {
    auto count = [](auto& self, const engine::Entity& e) -> int {
        int n = 1;
        for (const auto& c : e.children()) n += self(self, *c);
        return n;
    };
    engine::Entity* best = nullptr;
    int most = 0;
    for (const auto& r : w.roots())
        if (const int n = count(count, *r); n > most) {
            most = n;
            best = r.get();
        }
    return *best;
}

// The deepest entity along the last children of `e`.
engine::Entity& deepIn(engine::Entity& e) {
    engine::Entity* at = &e;
    while (!at->children().empty()) at = at->children().back().get();
    return *at;
}

void BM_PlayScreenSteady(benchmark::State& state) {
    auto w = sceneWorld(kScenes[state.range(0)]);
    app::PlayScreen screen(*w);
    screen.refresh();
    screen.refresh();
    for (auto _ : state) screen.refresh();
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_PlayScreenSteady)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlayScreenRootComes(benchmark::State& state) {
    auto w = sceneWorld(kScenes[state.range(0)]);
    app::PlayScreen screen(*w);
    screen.refresh();
    engine::Entity& holder = w->createEntity("Holder");
    engine::Entity& marker = w->createEntity("Marker", &holder);
    screen.refresh();
    bool root = false;
    for (auto _ : state) {
        root = !root;
        marker.setParent(root ? nullptr : &holder);
        screen.refresh();
    }
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_PlayScreenRootComes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlayScreenChangeInBigRoot(benchmark::State& state) {
    auto w = sceneWorld(kScenes[state.range(0)]);
    app::PlayScreen screen(*w);
    screen.refresh();
    engine::Entity& e = deepIn(biggestRoot(*w));
    const std::string name = e.name();
    bool renamed = false;
    for (auto _ : state) {
        renamed = !renamed;
        e.setName(renamed ? name + "'" : name);
        screen.refresh();
    }
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_PlayScreenChangeInBigRoot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlayScreenSceneRead(benchmark::State& state) {
    auto w = sceneWorld(kScenes[state.range(0)]);
    for (auto _ : state) {
        app::PlayScreen screen(*w);
        screen.refresh();
        benchmark::DoNotOptimize(screen.buttonsVersion());
    }
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_PlayScreenSceneRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
