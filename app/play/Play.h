#pragma once
// `fpsgame play`: the game from its start-up scene with the autopilot at the controls, its
// timeline on the output and, when asked, in a trace file, and a summary at the end.
//
// Before anything starts: the data folder must be writable, its lock free (one game per
// folder) and the trace file writable; otherwise a clear message and exit code 1. The run stops
// when the autopilot has finished both campaigns and an arena match, when the game clock
// reaches `seconds`, when the scene `until` is reached, when the game quits, or when the game
// stays paused for a minute with nothing to resume it. With a scene to start in that holds the
// simple player (a proving ground), the walker of RangeRun takes the autopilot's place. With a
// trace or a replay page asked for, the positions of the player and the soldiers are sampled
// into the timeline too (MotionSampler).
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/Game.h"
#include "platform/sdk/Behaviour.h"

namespace app {

struct PlayOptions {
    GameOptions game;      // its data folder must be set
    double seconds = 3600; // of game time
    std::string until;     // a scene name; empty: none
    std::string scene;     // start in this scene instead (after the start-up scene's first frame)
    bool network = true;
    // The ad SDKs' behaviour: the phone profile unless told otherwise, fill per format and tier.
    sdk::Behaviour sdk = sdk::Behaviour::of(sdk::Profile::Phone);
    std::filesystem::path trace;
    std::filesystem::path replay; // the replay page to write; empty: none
};

// "interstitial=off", "tier2=on", ... into `b`; false with the reason.
bool parseAdFill(std::string_view setting, sdk::Behaviour& b, std::string& why);

// "P:MS" (a frame of MS milliseconds with probability P) into `game`; false with the reason.
bool parseHitch(std::string_view setting, GameOptions& game, std::string& why);

int play(const PlayOptions& options, std::ostream& out, std::ostream& err);

} // namespace app
