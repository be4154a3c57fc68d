/*
 * Times two engine services, each in a world of its own built before the timed loop: input reads
 * by name, and whole world frames while audio sources play.
 */
#include "platform/engine/World.h"
#include "platform/engine/audio/Audio.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/input/Input.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace engine;

// What a player controller reads each frame: four axes and four keys.
void BM_InputReadsOfAPlayerFrame(benchmark::State& state) {
    World w;
    Input& in = inputOf(w);
    const char* axes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};
    const char* keys[] = {"Jump", "tab", "left shift", "right shift", "mouse 0", "mouse 1", "Fire1", "Fire2"};
    for (auto* a : axes) in.setAxis(a, 0.5f);
    for (auto* k : keys) in.setKey(k, true);
    // Called once after the setters and before the loop, so the timing covers the reads alone.
    in.onReadInput();
    for (auto _ : state) {
        float sum = 0;
        for (auto* a : axes) sum += in.axis(a);
        bool any = in.keyDown("mouse 0") || in.keyDown("tab") || in.key("left shift") || in.key("Jump");
        // Keeps the compiler from discarding reads whose results nothing else uses.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_InputReadsOfAPlayerFrame);

// The audio service's frame with N sources playing (soldiers' voices, guns, music).
void BM_AudioFrameWithSourcesPlaying(benchmark::State& state) {
    World w;
    Audio& audio = audioOf(w);
    // So long that no source nears the clip's end during the timed frames.
    audio.setClipLength("Loop", 1e9f);
    for (int i = 0; i < state.range(0); ++i) {
        auto& s = w.createEntity("Source " + std::to_string(i)).add<AudioSource>();
        s.clip = "Loop";
        s.loop = true;
        s.Play();
    }
    for (auto _ : state) w.frame(1.0 / 60);
    // Counts sources, not frames: 1000 iterations with 16 sources make 16000 items, so the rates
    // for 16 and 256 compare per source.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AudioFrameWithSourcesPlaying)->Arg(16)->Arg(256);

} // namespace
