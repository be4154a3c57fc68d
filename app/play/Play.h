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

#include "app/game/Game.h"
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

class Timeline;
class PlayScreen;

// What paces a run and stands beside the built-in player, in place of play's own run as fast as
// it goes: `serve` and its page. Each hook is called on the game's thread.
class PlayDriver {
public:
    virtual ~PlayDriver() = default;
    // The world is set up and nothing has run yet; false with the reason ends the run before it
    // starts (nothing is printed before this).
    virtual bool open(Game& game, Timeline& timeline, PlayScreen& screen, std::string& why) = 0;
    // Whether the built-in player acts before the next frame.
    virtual bool autopilot() const = 0;
    // A person may hold the game paused as long as they like.
    virtual bool person() const = 0;
    // Before each frame (after the built-in player acted): waits for the frame's turn and applies
    // what came in; a reason to stop ends the run before that frame.
    virtual std::string beforeFrame() = 0;
    // Each axis or key that the page or the built-in player sets, as it is set (a key: 1 down, 0 up).
    virtual void input(std::string_view name, bool key, float value) = 0;
    // After each frame, the screen and timeline having seen it.
    virtual void afterFrame() = 0;
    // The run has stopped, before the summary; false with the reason fails the run.
    virtual bool close(std::string& why) = 0;
};

// "interstitial=off", "tier2=on", ... into `b`; false with the reason.
bool parseAdFill(std::string_view setting, sdk::Behaviour& b, std::string& why);

// "P:MS" (a frame of MS milliseconds with probability P) into `game`; false with the reason.
bool parseHitch(std::string_view setting, GameOptions& game, std::string& why);

// With a driver, it paces the frames and the built-in player acts only when it says so.
int play(const PlayOptions& options, std::ostream& out, std::ostream& err, PlayDriver* driver = nullptr);

} // namespace app
