/*
 * Plays an ad-mediation service: it notes the game's requests in the call record, decides their
 * outcome from the behaviour settings, and raises the game's callback lists later, from worker
 * answers or main-thread posts. A full-screen ad goes from a slot per unit, which a load fills and
 * a show empties, into the single open ad, which is then opened and closed by posted steps.
 * Banners and MRECs live in view maps and earn by impressions and refreshes. State may change
 * before deferred work runs, so start-ups, open ads and views are numbered, and work whose number
 * no longer matches is dropped. Loads can succeed only once start-up has finished.
 */
#include "platform/sdk/SimulatedAdMediation.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/World.h"
#include "platform/sdk/CallRecorder.h"
#include "platform/sdk/ScreenCover.h"
#include "platform/sdk/Worker.h"

namespace sdk {

std::string_view errorCodeName(ErrorCode code) {
    switch (code) {
    case ErrorCode::NoFill: return "NoFill";
    case ErrorCode::NoNetwork: return "NoNetwork";
    case ErrorCode::AdNotReady: return "AdNotReady";
    case ErrorCode::AlreadyShowing: return "AlreadyShowing";
    case ErrorCode::NotInitialized: return "NotInitialized";
    case ErrorCode::AdExpired: return "AdExpired";
    case ErrorCode::Timeout: return "Timeout";
    case ErrorCode::FrequencyCapped: return "FrequencyCapped";
    }
    return "Unknown";
}

namespace {
// Indexed by the enumerator's value in both directions, so the order here has to follow
// BannerPosition.
constexpr std::string_view kPositionNames[] = {"TopLeft",     "TopCenter",  "TopRight",     "Centered",   "CenterLeft",
                                               "CenterRight", "BottomLeft", "BottomCenter", "BottomRight"};
}

std::string_view positionName(BannerPosition p) { return kPositionNames[static_cast<std::size_t>(p)]; }

std::optional<BannerPosition> positionFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kPositionNames); ++i)
        if (kPositionNames[i] == name) return static_cast<BannerPosition>(i);
    return std::nullopt;
}

namespace {
// The word in the recorded call names: loadInterstitial, showAppOpen, createMrec, ...
std::string_view kindWord(AdFormat f) {
    switch (f) {
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Rewarded";
    case AdFormat::AppOpen: return "AppOpen";
    case AdFormat::Banner: return "Banner";
    case AdFormat::Mrec: return "Mrec";
    }
    return "";
}

std::string callName(std::string_view verb, AdFormat f) { return fmt::format("{}{}", verb, kindWord(f)); }

const ErrorInfo kNotStarted{ErrorCode::NotInitialized, "The SDK has not finished initialising"};

// Made on the worker from what the request captured.
std::optional<ErrorInfo> serviceAnswer(bool started, bool network, bool fill) {
    // The first obstacle decides the code: with start-up unfinished and no network, the answer is
    // NotInitialized, not NoNetwork.
    if (!started) return kNotStarted;
    if (!network) return ErrorInfo{ErrorCode::NoNetwork, "No network connection"};
    if (!fill) return ErrorInfo{ErrorCode::NoFill, "No fill"};
    return std::nullopt;
}
} // namespace

const ErrorInfo kTimedOut{ErrorCode::Timeout, "The request timed out"};

SimulatedAdMediation::SimulatedAdMediation(engine::World& world, const Behaviour& behaviour, CallRecorder& calls,
                                           Worker& worker, ScreenCover& cover, Delivery& delivery,
                                           SdkCounters& counters)
    : world_(world), behaviour_(behaviour), calls_(calls), worker_(worker), cover_(cover), delivery_(delivery),
      counters_(counters) {}

template <class CB, class... V>
void SimulatedAdMediation::raise(const CB& callbacks, const char* what, const V&... values) {
    delivery_.raise(callbacks, what, values...);
}

// Unscaled time, so the game's time scale does not stretch or stop the SDK's answers.
double SimulatedAdMediation::due() const { return world_.clock().unscaledTime() + behaviour_.answerDelay(); }

FullScreenCallbacks& SimulatedAdMediation::fullScreen(AdFormat f) {
    switch (f) {
    case AdFormat::Rewarded: return rewarded;
    case AdFormat::AppOpen: return appOpen;
    // Banner and Mrec would land here too, but their callbacks are reached through views();
    // callers pass only full-screen formats.
    default: return interstitial;
    }
}

// Holds the configured revenue as it is at this call; what an impression really pays is drawn
// later by paidInfo().
AdInfo SimulatedAdMediation::infoFor(AdFormat f, std::string_view unitId, std::string placement) const {
    return AdInfo{std::string(unitId),  std::string(formatName(f)), behaviour_.network,
                  std::move(placement), behaviour_.revenue,         behaviour_.precision};
}

// Call it once per impression: it may draw random numbers, and running it on its own result would
// append the suffix twice.
AdInfo SimulatedAdMediation::paidInfo(AdInfo info) {
    info.revenue = delivery_.revenue();
    if (!personalised()) info.revenuePrecision += " (non-personalised)";
    return info;
}

// One load of the service: it answers after its load time, or fails when the timeout comes first.
// With a timeout, an answer that finds the network gone since the request is no answer: the load
// fails when its timeout is over.
void SimulatedAdMediation::requestLoad(std::size_t kind, bool started, Answered answered) {
    const double now = world_.clock().unscaledTime();
    const double took = delivery_.loadTime(kind);
    const double timeout = behaviour_.timeout;
    const bool network = world_.networkReachable();
    // Fill chances exist per ad format; a load kind beyond them gets chance 0 and so never fills.
    const double chance = kind < kAdFormats ? behaviour_.fill[kind] : 0.0;
    // Drawn whatever the start-up and network state, so these do not shift the random numbers that
    // follow.
    const bool fill = delivery_.happens(chance);
    auto timedOut = [this, answered] {
        ++counters_.timeouts;
        answered(kTimedOut);
    };
    // With a timeout of 10 and a load time of 14, the failure comes at now + 10; a load time of
    // exactly 10 is still answered normally. Without start-up or network this branch is skipped,
    // and that error comes after the load time, however long.
    if (started && network && timeout > 0 && took > timeout) {
        worker_.answer(now + timeout, [timedOut]() -> Worker::Task { return timedOut; });
        return;
    }
    // The outer function makes the answer and the task it returns delivers it. Everything is
    // captured by value because both run after this call has returned.
    worker_.answer(now + took, [=, this]() -> Worker::Task {
        return [=, this, error = serviceAnswer(started, network, fill)] {
            // A second look at the network, at delivery. Asked at 100 with a load time of 3 and a
            // timeout of 10, a load that finds the network gone at 103 fails at 110. The max()
            // keeps the due time from lying in the past when delivery itself came after the
            // deadline.
            if (timeout > 0 && started && network && !world_.networkReachable()) {
                const double at = now + timeout;
                worker_.answer(std::max(at, world_.clock().unscaledTime()),
                               [timedOut]() -> Worker::Task { return timedOut; });
                return;
            }
            answered(error);
        };
    });
}

// ---------------------------------------------------------------- start-up

void SimulatedAdMediation::setSdkKey(std::string_view key) {
    // The key itself goes nowhere: not into the record, not into the log.
    calls_.record("setSdkKey", key.empty() ? "empty" : "set");
    sdkKeySet_ = !key.empty();
}

void SimulatedAdMediation::setUserId(std::string_view userId) {
    calls_.record("setUserId", std::string(userId));
    userId_ = std::string(userId);
}

void SimulatedAdMediation::setHasUserConsent(bool granted) {
    calls_.record("setHasUserConsent", granted ? "true" : "false");
    // Only noted here: initialize() turns it into the working consent, so a later call has no
    // effect until the next start-up. The opt-out and child flags below are read afresh for each
    // paid impression instead.
    passedConsent_ = granted ? Consent::Granted : Consent::Denied;
}

void SimulatedAdMediation::setDoNotSell(bool optedOut) {
    calls_.record("setDoNotSell", optedOut ? "true" : "false");
    doNotSell_ = optedOut;
}

void SimulatedAdMediation::setIsAgeRestrictedUser(bool child) {
    calls_.record("setIsAgeRestrictedUser", child ? "true" : "false");
    childDirected_ = child;
}

// With no consent known the SDK asks the player first; start-up ends only after the answer.
void SimulatedAdMediation::initialize() {
    calls_.record("initialize");
    // A consent set in the behaviour wins over the one the game passed; the dialog opens only when
    // the result is still unknown.
    consent_ = behaviour_.consent.value_or(passedConsent_);
    consentDialog_ = consent_ == Consent::Unknown;
    // With an answer delay of 0.2 and a consent delay of 3, start-up ends 3.2 seconds from now if
    // nobody answers the dialog. A negative consent delay counts as 0.
    startUp(due() + (consentDialog_ ? std::max(0.0, behaviour_.consentDelay) : 0.0));
}

void SimulatedAdMediation::startUp(double at) {
    // Taking a new serial cancels the start-up still pending, so calling initialize() twice before
    // the answer raises one callback, and answerConsent() can replace the dialog's own delayed
    // answer.
    worker_.answer(at, [this, serial = ++startUps_]() -> Worker::Task {
        return [this, serial] {
            if (serial != startUps_) return;
            if (consentDialog_) { // answered by itself after its delay
                consentDialog_ = false;
                consent_ = Consent::Granted;
            }
            // Set before the raise, so a handler that loads an ad at once is accepted and
            // configuration() already gives the country.
            initialized_ = true;
            raise(initialized, "ad SDK initialised callback", configuration());
        };
    });
}

bool SimulatedAdMediation::answerConsent(Consent answer) {
    // Unknown is no answer and leaves the dialog open.
    if (!consentDialog_ || answer == Consent::Unknown) return false;
    // Cleared before the restart; otherwise the new start-up would take the dialog as unanswered
    // and overwrite a denial with Granted.
    consentDialog_ = false;
    consent_ = answer;
    startUp(due());
    return true;
}

Configuration SimulatedAdMediation::configuration() const {
    // Read when asked, so a country set by a scenario shows in the next paid impression.
    return initialized_ ? Configuration{behaviour_.country} : Configuration{};
}

// ---------------------------------------------------------------- full-screen ads

void SimulatedAdMediation::load(AdFormat f, std::string_view unitId) {
    calls_.record(callName("load", f), std::string(unitId));
    auto [it, made] = slots(f).try_emplace(std::string(unitId));
    Slot& slot = it->second;
    // Checked first, so that an ad past its age does not count as ready and block the new load.
    expired(f, it->first, slot);
    // A repeated load is ignored without a callback: the pending answer, or the ad already there,
    // serves for both.
    if (slot.loading || slot.ready) return;
    if (!initialized_) {
        // Refused at once, as a real SDK does; the answer still comes later, on the main thread.
        worker_.answer(due(), [this, f, unit = it->first]() -> Worker::Task {
            return [this, f, unit] { raise(fullScreen(f).loadFailed, "ad load failed callback", unit, kNotStarted); };
        });
        // The slot is left neither loading nor ready, so the same unit can be loaded again after
        // start-up.
        return;
    }
    slot.loading = true;
    requestLoad(static_cast<std::size_t>(f), true,
                [this, f, unit = it->first, info = infoFor(f, unitId)](const std::optional<ErrorInfo>& error) {
                    Slot& s = slots(f)[unit];
                    // Cleared before the callbacks, so a handler may call load again straight from
                    // the failure.
                    s.loading = false;
                    if (error) {
                        raise(fullScreen(f).loadFailed, "ad load failed callback", unit, *error);
                    } else {
                        s.ready = true;
                        s.loadedAt = world_.wallClock().now();
                        raise(fullScreen(f).loaded, "ad loaded callback", unit, info);
                    }
                });
}

bool SimulatedAdMediation::expired(AdFormat f, const std::string& unitId, Slot& slot) {
    // An expiry of 0 or less turns ageing off. An ad whose age equals the expiry exactly is
    // already too old.
    if (!slot.ready || behaviour_.adExpiry <= 0) return false;
    const std::chrono::duration<double> age = world_.wallClock().now() - slot.loadedAt;
    if (age.count() < behaviour_.adExpiry) return false;
    // The ad is dropped at once, which also keeps the expiry from being reported twice. The
    // callback is posted, so no handler runs in the middle of a load, a show or the loop in
    // expireOld().
    slot.ready = false;
    world_.mainThread().post([this, f, unitId] {
        raise(fullScreen(f).loadFailed, "ad load failed callback", unitId,
              ErrorInfo{ErrorCode::AdExpired, "The ad expired"});
    });
    return true;
}

void SimulatedAdMediation::expireOld() {
    if (behaviour_.adExpiry <= 0) return;
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        for (auto& [unit, slot] : slots(f)) expired(f, unit, slot);
}

bool SimulatedAdMediation::isReady(AdFormat f, std::string_view unitId) {
    calls_.record(fmt::format("is{}Ready", kindWord(f)), std::string(unitId));
    // Looked up without inserting, so asking about a unit that was never loaded leaves no slot
    // behind.
    auto it = slots(f).find(unitId);
    if (it == slots(f).end()) return false;
    expired(f, it->first, it->second);
    return it->second.ready;
}

void SimulatedAdMediation::show(AdFormat f, std::string_view unitId, std::optional<std::string> placement,
                                std::optional<std::string> customData) {
    std::string detail(unitId);
    if (placement) detail += fmt::format(" placement={}", *placement);
    if (customData) detail += fmt::format(" data={}", *customData);
    calls_.record(callName("show", f), std::move(detail));

    AdInfo info = infoFor(f, unitId, placement.value_or(""));
    auto fail = [&](ErrorCode code, const char* message) {
        // Refusals are posted, not raised inside show(), and carry their own copy of the info
        // because nothing else keeps it.
        world_.mainThread().post([this, f, info, error = ErrorInfo{code, message}] {
            raise(fullScreen(f).displayFailed, "ad display failed callback", info.adUnitId, error, info);
        });
    };
    // Tested before the slot is touched, so an ad refused here stays ready for a later show.
    if (open_) return fail(ErrorCode::AlreadyShowing, "Another full-screen ad is showing");
    auto it = slots(f).find(unitId);
    if (it != slots(f).end()) expired(f, it->first, it->second);
    if (it == slots(f).end() || !it->second.ready) return fail(ErrorCode::AdNotReady, "No ad is ready");
    // Has to be the last test: capped() counts the show as soon as it allows it, and a show
    // refused for another reason must not use up the cap. A capped ad stays ready.
    if (capped(f)) {
        ++counters_.refusedShows;
        return fail(ErrorCode::FrequencyCapped, "Too many ads of this format were shown lately");
    }
    it->second.ready = false;
    // Set now, not when the ad appears, so a second show in the same frame is refused with
    // AlreadyShowing.
    open_ = OpenAd{f, std::string(unitId), std::move(info), ++serial_, false};
    world_.mainThread().post([this, serial = serial_] { opened(serial); });
}

// A show counts against its format's cap from the moment it is asked for.
bool SimulatedAdMediation::capped(AdFormat f) {
    const Behaviour::Cap& cap = behaviour_.caps[static_cast<std::size_t>(f)];
    auto& times = showTimes_[static_cast<std::size_t>(f)];
    const double now = world_.clock().unscaledTime();
    // Forgetting the times means a cap switched on later starts from an empty count.
    if (cap.shows <= 0 || cap.seconds <= 0) {
        times.clear();
        return false;
    }
    while (!times.empty() && times.front() <= now - cap.seconds + engine::kTimeEpsilon) times.pop_front();
    // A sliding window: with 2 shows per 60 seconds, shows at 0 and 30 pass, one at 50 is refused,
    // and one at 60 passes because the show at 0 has just left the window. Refused shows are not
    // added, so asking again does not lengthen the wait.
    if (times.size() >= static_cast<std::size_t>(cap.shows)) return true;
    times.push_back(now);
    return false;
}

void SimulatedAdMediation::opened(std::uint64_t serial) {
    if (!open_ || open_->serial != serial) return;
    // Drawn once and stored in the open ad, so the displayed, reward, hidden and revenue callbacks
    // all report the same amount.
    open_->info = paidInfo(open_->info);
    open_->lateRevenue = delivery_.happens(behaviour_.lateRevenueChance);
    // A copy, so that the callbacks below do not depend on what handlers do to the open ad.
    const OpenAd ad = *open_;
    // Remembers that cover_.opened() was called, so closed() matches it with exactly one left(),
    // and with none for an ad that never came on screen.
    covering_ = true;
    cover_.opened();
    raise(fullScreen(ad.format).displayed, "ad displayed callback", ad.unitId, ad.info);
    if (!ad.lateRevenue) raise(fullScreen(ad.format).revenuePaid, "ad revenue paid callback", ad.unitId, ad.info);
    if (behaviour_.autoclose) closeOpenAd();
}

bool SimulatedAdMediation::closeOpenAd() {
    if (!open_) return false;
    // Further requests while a close is pending still return true but post nothing, so autoclose
    // and a close asked for by a handler do not collide.
    if (!open_->closing) {
        open_->closing = true;
        world_.mainThread().post([this, serial = open_->serial] { closed(serial); });
    }
    return true;
}

void SimulatedAdMediation::closed(std::uint64_t serial) {
    if (!open_ || open_->serial != serial) return;
    const OpenAd ad = *open_;
    open_.reset(); // the screen is free before the game hears of it, so it may show the next ad
    if (covering_) {
        covering_ = false;
        cover_.left(); // the game is back in front before the ad's close is reported
    }
    // Without late reports the order is displayed, revenue, reward, hidden. With both late it is
    // displayed, hidden, and then reward and revenue from the posted task.
    const bool rewards = ad.format == AdFormat::Rewarded && behaviour_.reward;
    const bool rewardAfter = rewards && delivery_.happens(behaviour_.rewardAfterChance);
    const Reward reward{behaviour_.rewardLabel, behaviour_.rewardAmount};
    if (rewards && !rewardAfter) raise(rewarded.rewardReceived, "ad reward callback", ad.unitId, reward, ad.info);
    raise(fullScreen(ad.format).hidden, "ad hidden callback", ad.unitId, ad.info);
    if (!rewardAfter && !ad.lateRevenue) return;
    // What the network reports after the hide comes a frame later: the reward, then the revenue.
    world_.mainThread().post([this, ad, rewardAfter, reward] {
        // Works on captured copies, because by now the open ad may be the next one.
        if (rewardAfter) raise(rewarded.rewardReceived, "ad reward callback", ad.unitId, reward, ad.info);
        if (ad.lateRevenue) {
            ++counters_.lateRevenue;
            raise(fullScreen(ad.format).revenuePaid, "ad revenue paid callback", ad.unitId, ad.info);
        }
    });
}

// ---------------------------------------------------------------- banners and MRECs

void SimulatedAdMediation::createView(AdFormat f, std::string_view unitId, BannerPosition position) {
    calls_.record(callName("create", f), fmt::format("{} at {}", unitId, positionName(position)));
    View v;
    v.position = position;
    // The number comes from the counter that open ads use as well and is never reused, so answers
    // meant for a replaced view cannot match the new one.
    v.generation = ++serial_;
    if (f == AdFormat::Banner)
        if (auto w = widths_.find(unitId); w != widths_.end()) v.width = w->second;
    viewMap(f)[std::string(unitId)] = v; // a second create replaces the first
    // Loading starts at once although the view is still hidden; it pays nothing until it is both
    // loaded and visible.
    requestView(f, std::string(unitId), v.generation);
}

void SimulatedAdMediation::requestView(AdFormat f, const std::string& unitId, std::uint64_t gen) {
    // Unlike load(), an unfinished start-up is passed on, not refused here. The failure then takes
    // the usual path through viewAnswered(), and each retry reads the start-up state again.
    requestLoad(static_cast<std::size_t>(f), initialized_,
                [this, f, gen, unit = unitId, info = infoFor(f, unitId)](const std::optional<ErrorInfo>& error) {
                    viewAnswered(f, unit, gen, info, error);
                });
}

void SimulatedAdMediation::viewAnswered(AdFormat f, const std::string& unit, std::uint64_t gen, const AdInfo& info,
                                        const std::optional<ErrorInfo>& error) {
    auto it = viewMap(f).find(unit);
    if (it == viewMap(f).end() || it->second.generation != gen) return; // destroyed or re-created meanwhile
    if (error) {
        raise(views(f).loadFailed, "view ad load failed callback", unit, *error);
        // With no retry time the view stays empty until it is created again.
        if (behaviour_.viewRetry <= 0) return;
        const double retryAt = world_.clock().unscaledTime() + behaviour_.viewRetry;
        worker_.answer(retryAt, [this, f, gen, unit]() -> Worker::Task {
            return [this, f, gen, unit] {
                auto v = viewMap(f).find(unit);
                // The view may have been destroyed or replaced during the wait, so it is looked up
                // afresh.
                if (v != viewMap(f).end() && v->second.generation == gen && !v->second.loaded)
                    requestView(f, unit, gen);
            };
        });
        return;
    }
    it->second.loaded = true;
    // Read before the raise, since a handler may show the view. In that case setViewVisible()
    // finds it loaded and pays the impression itself, and the old value false keeps it from being
    // paid a second time below.
    const bool visible = it->second.visible;
    const std::uint64_t spell = it->second.spell;
    raise(views(f).loaded, "view ad loaded callback", unit, info);
    if (!visible) return;
    payViewImpression(f, unit, gen);
    refreshLater(f, unit, gen, spell, world_.clock().unscaledTime() + behaviour_.refresh);
}

void SimulatedAdMediation::setViewVisible(AdFormat f, std::string_view unitId, bool visible) {
    calls_.record(callName(visible ? "show" : "hide", f), std::string(unitId));
    auto it = viewMap(f).find(unitId);
    if (it == viewMap(f).end()) return;
    View& v = it->second;
    // Showing a view that is already visible earns nothing new. One shown before its ad has loaded
    // is paid from viewAnswered() when the ad arrives.
    const bool comesOnScreen = visible && !v.visible;
    if (visible != v.visible) ++v.spell; // a refresh due for the last spell on screen is dropped
    v.visible = visible;
    if (comesOnScreen && v.loaded) {
        world_.mainThread().post(
            [this, f, unit = std::string(unitId), gen = v.generation] { payViewImpression(f, unit, gen); });
        refreshLater(f, std::string(unitId), v.generation, v.spell, world_.clock().unscaledTime() + behaviour_.refresh);
    }
}

void SimulatedAdMediation::payViewImpression(AdFormat f, const std::string& unitId, std::uint64_t gen) {
    auto it = viewMap(f).find(unitId);
    // Checked again because this can run from a posted task, after the view was hidden, destroyed
    // or replaced.
    if (it == viewMap(f).end() || it->second.generation != gen || !it->second.visible || !it->second.loaded) return;
    raise(views(f).revenuePaid, "view ad revenue paid callback", unitId, paidInfo(infoFor(f, unitId)));
}

// Refreshes run from the time the view came on screen, one chain per spell there: a refresh that
// fills is a new impression; one that does not keeps the ad shown and pays nothing.
void SimulatedAdMediation::refreshLater(AdFormat f, const std::string& unitId, std::uint64_t gen, std::uint64_t spell,
                                        double at) {
    if (behaviour_.refresh <= 0) return;
    auto it = viewMap(f).find(unitId);
    // Allows one chain per spell: a second request while a refresh of the same spell is pending is
    // dropped.
    if (it == viewMap(f).end() || it->second.refreshSpell == spell) return;
    it->second.refreshSpell = spell;
    auto next = [this, f, gen, spell, unit = unitId, at]() {
        auto v = viewMap(f).find(unit);
        // A chain ends here by itself once its view is hidden, destroyed or replaced; nothing has
        // to cancel it.
        if (v == viewMap(f).end() || v->second.generation != gen || v->second.spell != spell || !v->second.visible)
            return;
        // The fill chance comes first, so its draw is made even while the network is gone.
        if (delivery_.happens(behaviour_.fill[static_cast<std::size_t>(f)]) && world_.networkReachable()) {
            ++counters_.refreshes;
            raise(views(f).revenuePaid, "view ad revenue paid callback", unit, paidInfo(infoFor(f, unit)));
        }
        v = viewMap(f).find(unit); // a handler may have destroyed it
        if (v == viewMap(f).end() || v->second.generation != gen) return;
        // Releases the claim, or the call below would be turned away as a duplicate. A visible
        // view's spell is at least 1, so 0 matches none.
        v->second.refreshSpell = 0;
        // Counted from the planned time, not from the current one, so late frames do not add up:
        // on screen at 20 with a refresh of 15, the refreshes are due at 35, 50 and 65.
        refreshLater(f, unit, gen, spell, at + behaviour_.refresh);
    };
    worker_.answer(at, [next]() -> Worker::Task { return next; });
}

void SimulatedAdMediation::setBannerWidth(std::string_view unitId, float width) {
    calls_.record("setBannerWidth", fmt::format("{} {}", unitId, width));
    // Kept apart from the banner, so a width set before creation, or before a destroy and
    // re-creation, still applies.
    widths_[std::string(unitId)] = width;
    if (auto it = banners_.find(unitId); it != banners_.end()) it->second.width = width;
}

void SimulatedAdMediation::setBannerBackgroundColor(std::string_view unitId, const glm::vec4& colour) {
    calls_.record("setBannerBackgroundColor", std::string(unitId));
    // Unlike the width, the colour lives only in an existing banner, and creating the banner again
    // starts without one.
    if (auto it = banners_.find(unitId); it != banners_.end()) it->second.background = colour;
}

void SimulatedAdMediation::destroyView(AdFormat f, std::string_view unitId) {
    calls_.record(callName("destroy", f), std::string(unitId));
    // Pending loads, retries and refreshes are not cancelled; they find the view gone, or a
    // different generation, and stop.
    if (auto it = viewMap(f).find(unitId); it != viewMap(f).end()) viewMap(f).erase(it);
}

// The pointer leads into the map and is valid only until that view is destroyed, so look it up
// again instead of keeping it.
const SimulatedAdMediation::View* SimulatedAdMediation::view(AdFormat f, std::string_view unitId) const {
    const ViewMap& m = f == AdFormat::Banner ? banners_ : mrecs_;
    auto it = m.find(unitId);
    return it == m.end() ? nullptr : &it->second;
}

} // namespace sdk
