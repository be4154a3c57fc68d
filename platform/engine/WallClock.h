#pragma once
#include <chrono>

namespace engine {

// The wall clock (UTC), injectable so that runs and tests are repeatable.
class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~WallClock() = default;
    virtual TimePoint now() const = 0;
    // Called once a frame with the unscaled step; a simulated clock moves on with the game.
    virtual void tick(double) {}
};

class SystemWallClock final : public WallClock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

class SimulatedWallClock final : public WallClock {
public:
    // 2026-01-01T00:00:00Z unless told otherwise.
    explicit SimulatedWallClock(TimePoint start = TimePoint(std::chrono::seconds(1767225600))) : now_(start) {}
    TimePoint now() const override { return now_; }
    void tick(double seconds) override { advance(seconds); }
    void advance(double seconds) {
        now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    }

private:
    TimePoint now_;
};

} // namespace engine
