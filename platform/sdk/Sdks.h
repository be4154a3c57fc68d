#pragma once
// The simulated SDKs of one world: the ad-mediation SDK, the second ad network, analytics and
// the damage indicators, with the behaviour they follow, the record of every call made to
// them and the worker thread they answer on. sdk::of(world) makes them on first use and the
// world owns them; there is nothing process-wide.
#include "platform/engine/World.h"
#include "platform/sdk/Behaviour.h"
#include "platform/sdk/CallRecorder.h"
#include "platform/sdk/Delivery.h"
#include "platform/sdk/ScreenCover.h"
#include "platform/sdk/SimulatedAdMediation.h"
#include "platform/sdk/SimulatedAdNetwork.h"
#include "platform/sdk/SimulatedAnalytics.h"
#include "platform/sdk/SimulatedDamageIndicators.h"
#include "platform/sdk/Worker.h"

namespace sdk {

class Sdks final : public engine::Service {
public:
    explicit Sdks(engine::World& world);

    Behaviour& behaviour() { return behaviour_; }
    CallRecorder& calls() { return calls_; }
    SimulatedAdMediation& ads() { return ads_; }
    SimulatedAdNetwork& network() { return network_; }
    SimulatedAnalytics& analytics() { return analytics_; }
    SimulatedDamageIndicators& indicators() { return indicators_; }
    const Worker& worker() const { return worker_; }
    const SdkCounters& counters() const { return counters_; }
    // Every setting to that profile's defaults.
    void useProfile(Profile p) { behaviour_ = Behaviour::of(p); }
    const ScreenCover& cover() const { return cover_; }

    // Closes the full-screen ad that is open, of either ad SDK, on the next frame; false when
    // none is open.
    bool closeFullScreenAd();

    void onSceneUnloading() override { indicators_.clear(); }
    void onFrameEnd() override {
        indicators_.update();
        ads_.expireOld();
    }

private:
    Behaviour behaviour_;
    CallRecorder calls_;
    Worker worker_; // before the back ends, which post to it, and joined after them
    ScreenCover cover_;
    engine::Random random_; // the SDKs' own draws, so that ads do not move the game's
    SdkCounters counters_;
    Delivery delivery_;
    SimulatedAdMediation ads_;
    SimulatedAdNetwork network_;
    SimulatedAnalytics analytics_;
    SimulatedDamageIndicators indicators_;
};

// The world's SDKs, made on first use. Main thread.
Sdks& of(engine::World& world);

} // namespace sdk
