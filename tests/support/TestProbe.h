#pragma once
// A diagnostic component for the engine's own test scenes: it counts what the engine does to it
// (frames, delayed calls, sequence steps) so scenario scripts can pin the engine's timing down.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Device.h"

namespace testsupport {

struct ProbeItem {
    std::string name;
    int count = 0;
    engine::Ref<engine::Entity> thing;
};

class TestProbe : public engine::Component {
public:
    static engine::InstanceSlot<TestProbe> instance;

    float delay = 1;   // of Schedule and of each step of StartSteps
    int stepCount = 3; // steps of one StartSteps run
    std::string key = "ProbeCount";
    std::string label;
    bool flag = false;
    engine::Ref<engine::Entity> target;
    engine::Ref<TestProbe> peer;
    std::vector<ProbeItem> items;

    int calls = 0;           // Tick
    int steps = 0;           // sequence steps
    int frames = 0;          // onUpdate
    float lastTickTime = -1; // game time of the last Tick
    int pauses = 0, resumes = 0;
    int utc = 0;                          // wall clock seconds (UTC) when last read
    int roll = -1;                        // the last random draw
    bool online = false;                  // network reachability when last read
    int enters = 0, stays = 0, exits = 0; // trigger contacts
    engine::Ref<engine::Entity> touched;  // the other side of the last one

    void Schedule(); // Tick after `delay`
    void Tick();
    void StartSteps();
    void StopSteps();
    void SaveCount(); // stores `calls` under `key`
    void SetDelay(float seconds) { delay = seconds; }
    void AddCalls(int n) { calls += n; }
    void SetLabel(std::string text) { label = std::move(text); }
    void SetFlag(bool on) { flag = on; }
    void SetTarget(engine::Entity* e) { target = e; }
    void Fail(); // reads through an empty reference, as a broken scene would
    void ReadClock();
    void Roll(); // a draw in [0, 1000000)
    void ReadNetwork();
    void OpenUrl(const std::string& url) { engine::deviceOf(world()).openUrl(url); }
    void Quit() { world().quit(); }

    void onCreate() override;
    void onUpdate() override { ++frames; }
    void onAppPause(bool paused) override { ++(paused ? pauses : resumes); }
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Sequence stepping();
    engine::SequenceHandle running_;
};

} // namespace testsupport
