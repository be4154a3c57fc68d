#pragma once
// `fpsgame serve`: the game as `play` runs it (the same world, frames, data folder, lock,
// timeline and summary), paced by the wall clock at 60 frames a second (times `speed`), with a
// live page in a browser as its view and its controls.
//
// The first line on the output is the page's address, with the run's token; the timeline
// follows. A frame that comes late is caught up by at most kMaxCatchUp frames run back to back;
// beyond that the pace starts again from now, so a stall never turns into a spiral. What the
// controlling page sends is applied before the next frame, through the input device and the
// widgets, as a person would; with `autopilot` the built-in player plays and the pages watch.
// The run ends as play's does, on a Ctrl-C, or when no page has been on the socket for
// kNoPageLimit seconds after one was (a reload does not end it). With `record`, the session is
// written as a scenario script (SessionRecord) when it ends.
#include <filesystem>
#include <iosfwd>
#include <string>

#include "app/play/Play.h"

namespace app {

struct ServeOptions {
    PlayOptions play;
    std::string listen = "127.0.0.1";
    unsigned short port = 8080;
    bool autopilot = false;
    double speed = 1;
    std::filesystem::path record; // empty: none
    std::filesystem::path threeDir = "/usr/share/javascript/three";
};

inline constexpr int kMaxCatchUp = 5;
inline constexpr double kNoPageLimit = 10;

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

} // namespace app
