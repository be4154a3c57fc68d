#pragma once
#include <cstdint>

namespace engine {

// The game clock. Game time advances by the unscaled frame step times the time scale; deferred
// work (delayed calls, sequence waits) runs on game time, so a time scale of 0 holds it.
class Clock {
public:
    // Game time advances by at most maxDelta (a long frame's game time is cut, as a phone's
    // engine does, so the physics steps it owes stay bounded); true when it was cut.
    bool advance(double unscaledStep, double maxDelta = 1e300) {
        unscaledDelta_ = unscaledStep;
        delta_ = unscaledStep * timeScale_;
        const bool cut = delta_ > maxDelta;
        if (cut) delta_ = maxDelta;
        time_ += delta_;
        unscaledTime_ += unscaledStep;
        ++frame_;
        return cut;
    }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return static_cast<float>(delta_); }
    double delta() const { return delta_; }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    std::uint64_t frameCount() const { return frame_; }

private:
    double time_ = 0, unscaledTime_ = 0, delta_ = 0, unscaledDelta_ = 0;
    float timeScale_ = 1;
    std::uint64_t frame_ = 0;
};

// Waits are compared with this slack, so 60 frames of 1/60 s make one second.
inline constexpr double kTimeEpsilon = 1e-7;

} // namespace engine
