/*
 * Plays an ad's life from load to close, keeping its stage in state_ and reporting each outcome
 * through callbacks. load() decides how the request will go from the state of the world at the
 * call, then leaves the answer to the worker, whose task comes back to loadAnswered(). show() and
 * closeOpenAd() post opened() and closedNow() to the main thread, so callbacks arrive after the
 * call that caused them. Posted work holds a weak pointer and checks state_ again, because the ad
 * may be gone or destroyed by then. The ads share the network's open_ slot, which lets one be open
 * at a time.
 */
#include "platform/sdk/SimulatedAdNetwork.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/World.h"
#include "platform/sdk/CallRecorder.h"
#include "platform/sdk/ScreenCover.h"
#include "platform/sdk/Worker.h"

namespace sdk {

namespace {
enum ErrorCodes {
    kInvalidUnit = 1,
    kNetworkError = 2,
    kNoFill = 3,
    kNotReady = 4,
    kAlreadyShowing = 5,
    kExpired = 6,
    kTimeout = 7
};
}

template <class CB, class... V>
void SimulatedAdNetwork::raise(const CB& callbacks, const char* what, const V&... values) {
    delivery_.raise(callbacks, what, values...);
}

double SimulatedAdNetwork::due() const { return world_.clock().unscaledTime() + behaviour_.answerDelay(); }

std::shared_ptr<InterstitialAd> SimulatedAdNetwork::createInterstitial(std::string_view adUnitId) {
    calls_.record("tierCreate", fmt::format("{} tier {}", adUnitId, tierOf(adUnitId)));
    return std::make_shared<SimulatedInterstitialAd>(*this, std::string(adUnitId));
}

// The tier is the position in tierIds_ plus one, so an id found at index 1 is tier 2. The source's
// answer is stored and the source dropped, which is why both members are mutable.
int SimulatedAdNetwork::tierOf(std::string_view adUnitId) const {
    if (tierSource_) {
        tierIds_ = tierSource_();
        tierSource_ = nullptr;
    }
    // Without this an empty id would match a tier whose own id is still empty.
    if (adUnitId.empty()) return 0;
    for (std::size_t i = 0; i < tierIds_.size(); ++i)
        if (tierIds_[i] == adUnitId) return static_cast<int>(i) + 1;
    return 0;
}

bool SimulatedAdNetwork::closeOpenAd() {
    auto ad = open_.lock();
    if (!ad) return false;
    // Closing takes effect in a later task, so repeated calls until then still return true but
    // must not post a second close.
    if (!ad->closing_) {
        ad->closing_ = true;
        world_.mainThread().post([weak = std::weak_ptr(ad)] {
            if (auto self = weak.lock()) self->closedNow();
        });
    }
    return true;
}

// ---------------------------------------------------------------- the ad object

void SimulatedInterstitialAd::load(const AdRequest&) {
    const int tier = network_.tierOf(unitId_);
    network_.calls_.record("tierLoad", fmt::format("{} tier {}", unitId_, tier));
    // A loaded ad may be loaded again, which puts it back to Loading. While loading, open, shown
    // or destroyed the call is recorded and otherwise ignored.
    if (state_ != State::Created && state_ != State::Failed && state_ != State::Loaded) return;
    state_ = State::Loading;
    const Behaviour& b = network_.behaviour_;
    engine::World& world = network_.world_;
    const double now = world.clock().unscaledTime();
    const double took = tier == 0 ? b.answerDelay() : network_.delivery_.loadTime(tierKind(tier));
    const bool network = world.networkReachable();
    const bool fill = network_.delivery_.happens(b.tierFillChance(tier));
    const double timeout = b.timeout;
    // The load's number travels with its answer, so an answer is taken only for the latest load.
    const std::uint64_t load = ++loads_;
    Worker& worker = network_.worker_;
    // Two steps: the outer function is the worker's job, and the task it returns goes through the
    // main thread's queue to timedOut().
    auto fails = [&worker, weak = weak_from_this(), load](double at) {
        worker.answer(at, [weak, load]() -> Worker::Task {
            return [weak, load] {
                if (auto self = weak.lock()) self->timedOut(load);
            };
        });
    };
    const bool checked = tier != 0 && network && timeout > 0; // a request that can time out
    // With a timeout of 5 s, a load taking 8 s fails at 5 s and its real answer is never
    // scheduled; one taking 3 s is answered at 3 s.
    if (checked && took > timeout) return fails(now + timeout);
    worker.answer(now + took,
                  [weak = weak_from_this(), load, unit = unitId_, tier, network, fill, checked, fails,
                   at = now + timeout, &world]() -> Worker::Task {
                      // The network's answer, made on the worker from what the request carried.
                      std::optional<AdError> error;
                      // The order decides which error wins: an unknown unit id is reported even
                      // when the network is also down.
                      if (tier == 0)
                          error = AdError{kInvalidUnit, fmt::format("Ad unit id \"{}\" is not set up", unit)};
                      else if (!network) error = AdError{kNetworkError, "Network error"};
                      else if (!fill) error = AdError{kNoFill, "No fill"};
                      // Reachability is read again here, when the answer arrives. With a load at
                      // 10 s taking 3 s and a timeout of 5 s, a loss seen at 13 s fails at 15 s;
                      // seen at 16 s, it fails at once, as max() keeps the due time out of the
                      // past.
                      return [weak, load, error, checked, fails, at, &world] {
                          // The network went away while the request was out: it fails when its timeout is over.
                          if (checked && !world.networkReachable())
                              return fails(std::max(at, world.clock().unscaledTime()));
                          if (auto self = weak.lock()) self->loadAnswered(load, error);
                      };
                  });
}

void SimulatedInterstitialAd::timedOut(std::uint64_t load) {
    // Checked before counting, so a timeout that no longer matters leaves the counter alone.
    if (state_ != State::Loading || load != loads_) return;
    ++network_.counters_.timeouts;
    loadAnswered(load, AdError{kTimeout, "Request timed out"});
}

void SimulatedInterstitialAd::loadAnswered(std::uint64_t load, const std::optional<AdError>& error) {
    if (state_ != State::Loading || load != loads_) return;
    if (error) {
        // The state is set before the callback is raised, so a handler that calls load() again is
        // not turned away as still loading.
        state_ = State::Failed;
        network_.raise(failedToLoad, "second network load failed callback", *error);
    } else {
        state_ = State::Loaded;
        loadedAt_ = network_.world_.wallClock().now();
        network_.raise(loaded, "second network loaded callback");
    }
}

void SimulatedInterstitialAd::failShow(AdError error) {
    network_.world_.mainThread().post([weak = weak_from_this(), error = std::move(error)] {
        auto self = weak.lock();
        if (self && self->state_ != State::Destroyed)
            self->network_.raise(self->failedToShow, "second network show failed callback", error);
    });
}

// Only a loaded ad can expire, and a limit of zero or less turns expiry off. An age equal to the
// limit is already too old.
bool SimulatedInterstitialAd::tooOld() const {
    const double limit = network_.behaviour_.tierAdExpiry;
    if (state_ != State::Loaded || limit <= 0) return false;
    const std::chrono::duration<double> age = network_.world_.wallClock().now() - loadedAt_;
    return age.count() >= limit;
}

bool SimulatedInterstitialAd::isLoaded() const { return state_ == State::Loaded && !tooOld(); }

void SimulatedInterstitialAd::show() {
    network_.calls_.record("tierShow", fmt::format("{} tier {}", unitId_, network_.tierOf(unitId_)));
    if (state_ == State::Destroyed) return;
    // Tested before the loaded check so the caller gets the expiry error. The state becomes
    // Failed, so a second show() reports not ready until a new load.
    if (tooOld()) {
        state_ = State::Failed;
        return failShow(AdError{kExpired, "The ad has expired"});
    }
    if (state_ != State::Loaded) return failShow(AdError{kNotReady, "The ad is not loaded"});
    // The ad stays Loaded after this refusal and can be shown once the other has closed.
    if (network_.open_.lock()) return failShow(AdError{kAlreadyShowing, "Another ad is being shown"});
    state_ = State::Open;
    // The slot is taken now, not in opened(), so another ad's show() in the same frame is refused.
    network_.open_ = weak_from_this();
    network_.world_.mainThread().post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->opened();
    });
}

void SimulatedInterstitialAd::opened() {
    if (state_ != State::Open) return;
    const Behaviour& b = network_.behaviour_;
    covering_ = true;
    network_.cover_.opened();
    // Value and lateness are settled once here; closedNow() later reports this same value_.
    value_ = AdValue{network_.delivery_.revenue(), "USD", b.precision};
    latePaid_ = network_.delivery_.happens(b.lateRevenueChance);
    network_.raise(opening, "second network opening callback");
    if (!latePaid_) network_.raise(paid, "second network paid callback", value_);
    // The handlers just raised may have destroyed this ad, so the state is checked again.
    if (b.autoclose && state_ == State::Open) network_.closeOpenAd();
}

void SimulatedInterstitialAd::closedNow() {
    if (state_ != State::Open) return;
    state_ = State::Shown;
    // The slot is freed before the closed callback, so its handler can show the next ad.
    leaveScreen();
    network_.raise(closed, "second network closed callback");
    if (!latePaid_) return;
    network_.world_.mainThread().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->state_ == State::Destroyed) return;
        ++self->network_.counters_.lateRevenue;
        self->network_.raise(self->paid, "second network paid callback", self->value_);
    });
}

void SimulatedInterstitialAd::destroy() {
    network_.calls_.record("tierDestroy", fmt::format("{} tier {}", unitId_, network_.tierOf(unitId_)));
    // Only an open ad may clear the slot; after its close, open_ can already belong to another ad.
    // No closed callback is raised on this path.
    if (state_ == State::Open) leaveScreen();
    state_ = State::Destroyed;
}

void SimulatedInterstitialAd::leaveScreen() {
    network_.open_.reset();
    // An ad destroyed between show() and opened() never covered the screen, so the cover is not
    // told that it left.
    if (covering_) {
        covering_ = false;
        network_.cover_.left(); // the game is back in front before the close is reported
    }
}

} // namespace sdk
