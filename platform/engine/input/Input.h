#pragma once
// The input of a world. Whatever drives the game (the scenario runner, the autopilot, a test)
// sets it; the game reads it.
//
// Axes ("Horizontal", "Mouse X", ...) and keys or buttons, which share one set of names
// ("Jump", "tab", "left shift", "mouse 0"), are taken in at the frame's input step (frame
// step 4) and read the same for the whole frame, whenever the driver changes them: an axis
// reads the value last set (0 for one never set); a key is held from setKey(name, true) to
// setKey(name, false). A key that went down since the last input step reads as down for that
// one frame (keyDown), and likewise up (keyUp), so each edge is seen once, in one frame, even
// when the key went down and up again between two frames. Between frames edges read false.
// The mouse position, cursor lock and visibility and the XR flag are plain values, set by
// the driver or the game.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/engine/World.h"

namespace engine {

enum class CursorLockMode { None, Locked, Confined };

class Input : public Service {
public:
    explicit Input(World&) {}

    // ---- set by the driver
    void setAxis(std::string_view name, float value);
    void setKey(std::string_view name, bool down);
    void setMousePosition(const glm::vec2& p) { mousePosition_ = p; }
    void setXrPresent(bool on) { xrPresent_ = on; }
    // Told of each axis or key the driver changes, in order (a recorder of the session); a key
    // reports 1 down, 0 up.
    using DriverListener = std::function<void(std::string_view name, bool key, float value)>;
    void setDriverListener(DriverListener listener) { driverListener_ = std::move(listener); }

    // ---- read by the game
    float axis(std::string_view name) const;
    bool key(std::string_view name) const;     // held
    bool keyDown(std::string_view name) const; // went down just before this frame
    bool keyUp(std::string_view name) const;   // went up just before this frame
    bool mouseButton(int button) const { return key(mouseName(button)); }
    bool mouseButtonDown(int button) const { return keyDown(mouseName(button)); }
    bool mouseButtonUp(int button) const { return keyUp(mouseName(button)); }
    static std::string mouseName(int button) { return "mouse " + std::to_string(button); }
    const glm::vec2& mousePosition() const { return mousePosition_; }
    bool xrPresent() const { return xrPresent_; }

    // ---- set by the game
    CursorLockMode cursorLock() const { return cursorLock_; }
    void setCursorLock(CursorLockMode m) { cursorLock_ = m; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool v) { cursorVisible_ = v; }

    void onReadInput() override;
    void onFrameEnd() override;

private:
    struct AxisState {
        float set = 0;   // as the driver last set it
        float frame = 0; // as read this frame
    };
    struct KeyState {
        bool set = false;      // as the driver last set it
        bool wentDown = false; // since the last input step
        bool wentUp = false;
        bool held = false; // this frame
        bool down = false;
        bool up = false;
    };
    const KeyState* find(std::string_view name) const;

    std::map<std::string, AxisState, std::less<>> axes_;
    std::map<std::string, KeyState, std::less<>> keys_;
    glm::vec2 mousePosition_{0.0f};
    CursorLockMode cursorLock_ = CursorLockMode::None;
    bool cursorVisible_ = true;
    bool xrPresent_ = false;
    DriverListener driverListener_;
};

// The world's input service, made on first use.
Input& inputOf(World& world);

} // namespace engine
