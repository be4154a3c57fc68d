#pragma once
// Every call the game makes to a simulated SDK, by name (setSdkKey, loadInterstitial, tierShow,
// logEvent, ...), with a short detail and the frame it was made on. Scenarios and tests count
// them. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Clock;
}

namespace sdk {

struct RecordedCall {
    std::string name;
    std::string detail;
    std::uint64_t frame = 0;
};

class CallRecorder {
public:
    explicit CallRecorder(const engine::Clock& clock) : clock_(clock) {}

    void record(std::string_view name, std::string detail = {});
    std::size_t count(std::string_view name) const;
    const std::vector<RecordedCall>& calls() const { return calls_; }
    // Called for every call after it is kept (the timeline of `play` listens here).
    void addListener(std::function<void(const RecordedCall&)> listener) { listeners_.push_back(std::move(listener)); }

private:
    const engine::Clock& clock_;
    std::vector<RecordedCall> calls_;
    std::map<std::string, std::size_t, std::less<>> counts_;
    std::vector<std::function<void(const RecordedCall&)>> listeners_;
};

} // namespace sdk
