#pragma once
// The simulated second ad network behind AdNetwork (its contract is there).
//
// Which tier a unit id is, and so whether its loads fill, comes from setTierUnitIds() (or the
// source given to setTierUnitIdSource(), asked once, when a tier is first needed); a unit id
// that is none of the three never fills. Loads are answered by the worker after the
// behaviour's latency (the tier's range when it has one) and fill with the tier's chance; with a
// timeout they fail as the mediation SDK's do. Opening and closing follow the same frames as the
// mediation SDK's full-screen ads (open the frame after show, autoclose the frame after that); a
// paid event reported late comes the frame after the close.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/Behaviour.h"
#include "platform/sdk/Delivery.h"

namespace engine {
class World;
}

namespace sdk {

class CallRecorder;
class ScreenCover;
class Worker;
class SimulatedAdNetwork;

class SimulatedInterstitialAd final : public InterstitialAd,
                                      public std::enable_shared_from_this<SimulatedInterstitialAd> {
public:
    enum class State { Created, Loading, Loaded, Failed, Open, Shown, Destroyed };

    SimulatedInterstitialAd(SimulatedAdNetwork& network, std::string adUnitId)
        : network_(network), unitId_(std::move(adUnitId)) {}

    const std::string& adUnitId() const override { return unitId_; }
    void load(const AdRequest& request) override;
    bool isLoaded() const override;
    void show() override;
    void destroy() override;

    State state() const { return state_; }

private:
    friend class SimulatedAdNetwork;
    void loadAnswered(std::uint64_t load, const std::optional<AdError>& error);
    void timedOut(std::uint64_t load);
    void opened();
    void closedNow();
    void failShow(AdError error);
    bool tooOld() const;
    void leaveScreen();

    SimulatedAdNetwork& network_;
    std::string unitId_;
    State state_ = State::Created;
    std::uint64_t loads_ = 0;
    bool closing_ = false;
    bool covering_ = false; // it has come on screen and not left it
    bool latePaid_ = false; // its paid event comes after the close
    AdValue value_;
    std::chrono::system_clock::time_point loadedAt_{};
};

class SimulatedAdNetwork final : public AdNetwork {
public:
    SimulatedAdNetwork(engine::World& world, const Behaviour& behaviour, CallRecorder& calls, Worker& worker,
                       ScreenCover& cover, Delivery& delivery, SdkCounters& counters)
        : world_(world), behaviour_(behaviour), calls_(calls), worker_(worker), cover_(cover), delivery_(delivery),
          counters_(counters) {}

    std::shared_ptr<InterstitialAd> createInterstitial(std::string_view adUnitId) override;

    // The unit ids of tiers 1, 2 and 3.
    void setTierUnitIds(std::array<std::string, kTiers> ids) {
        tierIds_ = std::move(ids);
        tierSource_ = nullptr;
    }
    void setTierUnitIdSource(std::function<std::array<std::string, kTiers>()> source) {
        tierSource_ = std::move(source);
    }
    // 1 to 3; 0 when the id is empty or none of them.
    int tierOf(std::string_view adUnitId) const;

    // The ad of this network on screen, if any.
    std::shared_ptr<SimulatedInterstitialAd> openAd() const { return open_.lock(); }
    // Closes the open ad on the next frame; false when none is open.
    bool closeOpenAd();

private:
    friend class SimulatedInterstitialAd;
    template <class CB, class... V> void raise(const CB& callbacks, const char* what, const V&... values);
    double due() const;

    engine::World& world_;
    const Behaviour& behaviour_;
    CallRecorder& calls_;
    Worker& worker_;
    ScreenCover& cover_;
    Delivery& delivery_;
    SdkCounters& counters_;
    mutable std::array<std::string, kTiers> tierIds_;
    mutable std::function<std::array<std::string, kTiers>()> tierSource_;
    std::weak_ptr<SimulatedInterstitialAd> open_;
};

} // namespace sdk
