#pragma once
// What a page may send the game: one JSON object per WebSocket text message, at most
// kMaxPageMessage bytes.
//
//   {"t":"key","name":"mouse 0","down":true}   a key or button the game reads, held or let go
//   {"t":"axis","name":"Horizontal","v":-1}    an axis held at a value in [-1, 1]
//   {"t":"look","x":2.5,"y":-1}                mouse movement since the last one, in the units of
//                                              "Mouse X" / "Mouse Y" (added up over a frame)
//   {"t":"click","id":12}                      a press of the button the server called 12
//   {"t":"slide","id":7,"v":0.25}              a slider the server called 7 dragged to that value
//   {"t":"close"}                              the page closed the full-screen ad on it
//
// Anything else (bad JSON, another shape, an unknown key or axis, a number out of range, extra
// fields) is refused with the reason; the parser never throws and keeps nothing of a refused
// message.
#include <cstddef>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::size_t kMaxPageMessage = 1024;

struct PageMessage {
    enum class Kind { Key, Axis, Look, Click, Slide, Close };
    Kind kind = Kind::Key;
    std::string name; // key, axis
    bool down = false;
    float x = 0, y = 0; // axis value (x), look movement, slider value (x)
    int id = 0;         // click, slide
};

bool parsePageMessage(std::string_view text, PageMessage& out, std::string& why);

// The keys and axes a page may hold: the ones the game reads.
bool pageKey(std::string_view name);
bool pageAxis(std::string_view name);

} // namespace app
