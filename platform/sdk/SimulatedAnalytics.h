#pragma once
// The simulated analytics service behind Analytics (its contract is there).
//
// Each event is kept in memory and, when the world has a data folder, appended to
// `analytics.jsonl` there as one JSON line, flushed at once so a killed game loses no event it
// had sent:
//   {"event":"subway","utc":"2026-01-01T00:00:12.500Z","params":[{"name":"subway_Start","value":"3"}]}
// Texts are escaped to plain ASCII (bytes that are not UTF-8 become U+FFFD); numbers keep their
// kind (integer or floating point). A file that cannot be opened is logged once; events are
// still kept in memory. A write that fails (a full disk) is logged once and its line waits, whole,
// to go in with a later event once there is space (engine::LineFile); what had to be dropped is
// counted.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/engine/WallClock.h"
#include "platform/engine/store/LineFile.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/Behaviour.h"

namespace engine {
class World;
}

namespace sdk {

class CallRecorder;
class Worker;
class Delivery;

class SimulatedAnalytics final : public Analytics {
public:
    SimulatedAnalytics(engine::World& world, const Behaviour& behaviour, CallRecorder& calls, Worker& worker,
                       Delivery& delivery);
    ~SimulatedAnalytics() override;
    SimulatedAnalytics(const SimulatedAnalytics&) = delete;
    SimulatedAnalytics& operator=(const SimulatedAnalytics&) = delete;

    void logEvent(std::string_view name, std::vector<Parameter> parameters) override;
    void checkAndFixDependencies(std::function<void(const DependencyStatus&)> done) override;
    AnalyticsApp* defaultApp() override { return &app_; }

    // ---- what tests and scenarios observe
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    std::size_t count(std::string_view name) const;
    // The last event of that name, or nullptr.
    const AnalyticsEvent* last(std::string_view name) const;
    // Empty when the world has no data folder.
    const std::filesystem::path& file() const { return path_; }
    // The analytics log's lines: written, waiting for space, dropped.
    const engine::LineFile& lines() const { return file_; }
    // Tries the lines that wait for space again.
    void retryFile() { file_.retry(); }

    static std::string jsonLine(const AnalyticsEvent& event, engine::WallClock::TimePoint utc);

private:
    void append(const std::string& line);

    engine::World& world_;
    const Behaviour& behaviour_;
    CallRecorder& calls_;
    Worker& worker_;
    Delivery& delivery_;
    AnalyticsApp app_{"default"};
    std::vector<AnalyticsEvent> events_;
    std::filesystem::path path_;
    std::map<std::uint64_t, std::function<void(const DependencyStatus&)>> pendingChecks_;
    std::uint64_t nextCheck_ = 1;
    engine::LineFile file_;
    bool unwritable_ = false;
};

} // namespace sdk
