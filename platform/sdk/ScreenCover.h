#pragma once
// A full-screen ad is another screen of the phone: while one is open the game is in the
// background, and it comes back when the last one leaves. A game already in the background
// when an ad opens (paused by the device) is left to whoever paused it.
#include <cstddef>

namespace engine {
class World;
}

namespace sdk {

class ScreenCover {
public:
    explicit ScreenCover(engine::World& world) : world_(world) {}

    // Main thread: an ad came on screen / left it (each opened() is matched by one left()).
    void opened();
    void left();
    // A full-screen ad is on screen now (a live view shows it).
    bool covered() const { return open_ > 0; }

private:
    engine::World& world_;
    std::size_t open_ = 0;
    bool pausedByAds_ = false;
};

} // namespace sdk
