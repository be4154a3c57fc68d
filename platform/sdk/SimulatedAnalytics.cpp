/*
 * Keeps logged events in memory and, when there is a data folder, writes each as a JSON line to a
 * file. logEvent() stores the event first and then passes its line to append(), which opens the
 * file on first use and logs only changes in its health. Dependency checks take another path: the
 * handler waits in pendingChecks_ under a number, the worker answers with that number, and the
 * returned task finds the handler and calls it through delivery_.
 */
#include "platform/sdk/SimulatedAnalytics.h"

#include "platform/sdk/Delivery.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/World.h"
#include "platform/sdk/CallRecorder.h"
#include "platform/sdk/Worker.h"

namespace sdk {

// Integers are widened to double, which is exact up to 2^53. A value of another kind gives
// nullopt; text is not parsed.
std::optional<double> Parameter::number() const {
    if (auto i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}

// The first parameter of that name wins when there are duplicates.
const Parameter* AnalyticsEvent::parameter(std::string_view n) const {
    for (const auto& p : parameters)
        if (p.name == n) return &p;
    return nullptr;
}

namespace {
std::string utcText(engine::WallClock::TimePoint t) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    // Rounds down for times before 1970 too, so the milliseconds never go negative: -1 ms gives
    // second -1 and rest 999, where plain division would give 0 and -1.
    std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const long long rest = ms - static_cast<long long>(secs) * 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, rest);
}
} // namespace

SimulatedAnalytics::SimulatedAnalytics(engine::World& world, const Behaviour& behaviour, CallRecorder& calls,
                                       Worker& worker, Delivery& delivery)
    : world_(world), behaviour_(behaviour), calls_(calls), worker_(worker), delivery_(delivery) {
    // Left empty otherwise, which is how logEvent() knows to skip the file.
    if (!world.options().dataDir.empty()) path_ = world.options().dataDir / "analytics.jsonl";
}

SimulatedAnalytics::~SimulatedAnalytics() = default;

std::string SimulatedAnalytics::jsonLine(const AnalyticsEvent& event, engine::WallClock::TimePoint utc) {
    // The ordered kind keeps keys as inserted; the plain json type would sort them.
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    for (const auto& p : event.parameters) {
        nlohmann::ordered_json v;
        // Assigning the held alternative directly keeps an integer an integer in the output.
        std::visit([&](const auto& x) { v = x; }, p.value);
        params.push_back({{"name", p.name}, {"value", std::move(v)}});
    }
    nlohmann::ordered_json line = {{"event", event.name}, {"utc", utcText(utc)}, {"params", std::move(params)}};
    // An indent of -1 keeps the event on one line. The replace handler matters because the default
    // one throws on text that is not valid UTF-8.
    return line.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

void SimulatedAnalytics::logEvent(std::string_view name, std::vector<Parameter> parameters) {
    calls_.record("logEvent", std::string(name));
    events_.push_back(AnalyticsEvent{std::string(name), std::move(parameters)});
    // Built from the stored event, since parameters has been moved from by now.
    if (!path_.empty()) append(jsonLine(events_.back(), world_.wallClock().now()));
}

void SimulatedAnalytics::append(const std::string& line) {
    // Set after a failed open and not cleared here, so opening is tried once and later events skip
    // the file.
    if (unwritable_) return;
    if (!file_.isOpen()) {
        std::string why;
        if (!file_.open(path_, false, why)) {
            world_.log().errorf("Analytics log {}; events are kept in memory only", why);
            unwritable_ = true;
            return;
        }
    }
    // The state before and after the write is compared so that only a change is logged: of three
    // failing writes in a row the first warns, and the next success reports the recovery.
    const bool wasFailing = file_.failing();
    file_.append(line);
    if (file_.failing() && !wasFailing)
        world_.log().warningf("Analytics log \"{}\" cannot be written ({}); {} event{} wait in memory and go in when "
                              "it can be written again",
                              path_.string(), file_.error(), file_.waiting(), file_.waiting() == 1 ? "" : "s");
    else if (wasFailing && !file_.failing())
        world_.log().infof("Analytics log \"{}\" written again; {} event{} dropped while it could not be",
                           path_.string(), file_.dropped(), file_.dropped() == 1 ? "" : "s");
}

void SimulatedAnalytics::checkAndFixDependencies(std::function<void(const DependencyStatus&)> done) {
    calls_.record("checkDependencies");
    // The game's handler stays on the main thread; the worker only sees the check's number.
    const std::uint64_t id = nextCheck_++;
    pendingChecks_.emplace(id, std::move(done));
    // The failure text is copied into the job now, so a later change of behaviour_ does not affect
    // a check already under way.
    worker_.answer(world_.clock().unscaledTime() + behaviour_.answerDelay(),
                   [this, id, failure = behaviour_.dependencyFailure]() -> Worker::Task {
                       // An empty failure text means the dependencies are available.
                       DependencyStatus status{failure.empty(), failure};
                       return [this, id, status] {
                           auto it = pendingChecks_.find(id);
                           if (it == pendingChecks_.end()) return;
                           // Moved out and erased before the call, so the handler runs once and
                           // may start another check without disturbing this entry. An empty
                           // handler is dropped silently.
                           auto handler = std::move(it->second);
                           pendingChecks_.erase(it);
                           if (!handler) return;
                           // Raised as the ad SDKs raise theirs: on the SDK's thread on a phone.
                           delivery_.call("analytics dependency check callback", [&] { handler(status); });
                       };
                   });
}

std::size_t SimulatedAnalytics::count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& e : events_)
        if (e.name == name) ++n;
    return n;
}

// Searches from the newest event back. The pointer is into events_, so the next logEvent() may
// invalidate it.
const AnalyticsEvent* SimulatedAnalytics::last(std::string_view name) const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

} // namespace sdk
