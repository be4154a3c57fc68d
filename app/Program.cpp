/*
 * Turns a command line into one run of one command and returns its exit status. CommandLine binds
 * the options to its own fields, and parse() either ends the program early with a status or gives
 * -1, after which runCommand() picks the command by asking which subcommand was parsed. Printing
 * the command forms, recording a draft and merging shards are handled before the scene folder and
 * build settings are located; the commands after that point read the located paths, which
 * overwrite the typed ones in the shared Options. Play and serve pass through preparePlay(), which
 * must finish before the game starts, while run and inspect hold the lock of a given data folder
 * for as long as their games live. Status 1 marks a failure while doing the work, and 2 mostly a
 * bad request.
 */
#include "app/Program.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "ads/BuildSettings.h"
#include "app/balance/Balance.h"
#include "app/check/SceneChecker.h"
#include "app/game/Game.h"
#include "app/game/GameFiles.h"
#include "app/game/StoreLock.h"
#include "app/game/Version.h"
#include "app/play/Play.h"
#include "app/replay/ReplayPage.h"
#include "app/scenario/JunitReport.h"
#include "app/scenario/ObjectDump.h"
#include "app/scenario/ScenarioRunner.h"
#include "app/scenario/ScriptCommands.h"
#include "app/scenario/TraceRecorder.h"
#include "app/serve/Serve.h"
#include "platform/engine/Log.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Shared by the subcommands, which works because a command line names just one of them. A command
// that does not offer an option leaves its default here.
struct Options {
    // Empty means different things: play and serve replace it with the user's default folder,
    // while run and inspect keep it empty and use a store in memory.
    std::string dataDir;
    std::uint64_t seed = 1;
    int fps = 60;
    std::string scenes;        // empty: found as GameFiles says
    std::string buildSettings; // likewise
};

// Plain messages for bad numbers (CLI11's own ranges print the limits of a double).
const CLI::Validator kAtLeastOne(
    [](std::string& v) -> std::string {
        // from_chars must consume the whole text, so "60x" fails because p stops at the x, and
        // "+5" fails because no plus sign is accepted. Empty text and values beyond long long come
        // back with an error code. The empty string returned on success is how a CLI11 validator
        // says the value passes.
        long long n = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        return ec == std::errc() && p == v.data() + v.size() && n >= 1 ? "" : "must be a whole number of at least 1";
    },
    "N>=1");
const CLI::Validator kNotNegative(
    [](std::string& v) -> std::string {
        // from_chars also reads "inf" and "nan" without an error, so the isfinite test is what
        // keeps them out. "1e3" passes as 1000 and "-1" is turned down by the last test.
        double d = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        return ec == std::errc() && p == v.data() + v.size() && std::isfinite(d) && d >= 0
            ? ""
            : "must be a number of at least 0";
    },
    "S>=0");

// An empty folder name is a mistake (an unset variable, say), never a wish for the default.
CLI::Validator notEmpty(const char* what) {
    // The check runs only on a value that was typed, so a field left at its empty default still
    // means "find it yourself". The text in what is the placeholder that help shows after the
    // option's name.
    return CLI::Validator([](std::string& v) -> std::string { return v.empty() ? "the name is empty" : ""; }, what);
}

// Kept apart from addCommon() because replay, balance and check need the scenes but take no data
// folder, seed or frame rate from there.
void addScenes(CLI::App& cmd, Options& o) {
    cmd.add_option("--scenes", o.scenes,
                   fmt::format("Folder holding the scene manifest (default: ${0}/scenes, else the installed "
                               "scenes beside the program, else those of the source folder it was built from)",
                               GameFiles::kEnvironment))
        ->check(notEmpty("DIR"));
}

// The caller supplies the data folder's help because the default differs: a folder in the user's
// home for play and serve, memory for run and inspect.
void addCommon(CLI::App& cmd, Options& o, const char* dataHelp) {
    cmd.add_option("--data-dir", o.dataDir, dataHelp)->check(notEmpty("DIR"));
    // capture_default_str() reads the field at the moment it is called, so a default changed
    // afterwards would not show in the help.
    cmd.add_option("--seed", o.seed, "Seed of the random source")->capture_default_str();
    cmd.add_option("--fps", o.fps, "Frames per second of unscaled time")->check(kAtLeastOne)->capture_default_str();
    addScenes(cmd, o);
    cmd.add_option("--build-settings", o.buildSettings,
                   "The build's settings file: ad unit ids, SDK key and user id, store and privacy links (default: "
                   "config/build-settings.json found as the scenes are)")
        ->check(notEmpty("FILE"));
}

// $XDG_DATA_HOME/fpsgame, else ~/.local/share/fpsgame.
bool defaultDataDir(fs::path& out, std::string& why) {
    // The variable counts only when it is set, non-empty and absolute. With XDG_DATA_HOME=data the
    // test fails and HOME decides, so the store does not move with the folder the program was
    // started in.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute()) {
        out = fs::path(x) / "fpsgame";
        return true;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        out = fs::path(home) / ".local" / "share" / "fpsgame";
        return true;
    }
    // Reached when neither variable gives a folder; out is left as it was and only why is filled.
    why = "no data folder: HOME is not set; give one with --data-dir";
    return false;
}

// Call this after the paths in o are final: runCommand() has by then put in the located scenes and
// settings, and preparePlay() the default data folder. An empty dataDir is passed on as it is.
GameOptions gameOptions(const Options& o) {
    GameOptions g;
    g.scenesDir = o.scenes;
    g.buildSettings = o.buildSettings;
    g.dataDir = o.dataDir;
    g.seed = o.seed;
    g.fps = o.fps;
    return g;
}

// The accepted names must stay ones that sdk::profileFromName() knows, because the callers
// dereference its result without testing it. That holds for the initial value of profile too,
// which IsMember does not check.
void addSdkProfile(CLI::App& cmd, std::string& profile) {
    cmd.add_option("--sdk-profile", profile,
                   "How the simulated ad SDKs behave: phone (loads take time and may not fill or may time out, "
                   "banners and MRECs refresh, revenue may come late, be 0 or unknown, consent is asked for, "
                   "interstitials are paced, callbacks come from the SDK's thread) or instant (every load fills on "
                   "the next frame, as in scenario scripts); `fpsgame run --help` gives the phone profile's values")
        ->check(CLI::IsMember({"phone", "instant"}))
        ->capture_default_str();
}

// For requests that were well formed but could not be carried out, hence 1; callers that refuse
// the request itself return 2 on their own.
int fail(const std::string& why) {
    std::cerr << "fpsgame: " << why << '\n';
    return 1;
}

// What play and serve set up alike: the data folder, the build settings, the ad SDKs' profile and
// fill, the hitches.
bool preparePlay(Options o, PlayOptions& p, const std::vector<std::string>& adFill, const std::string& hitch,
                 sdk::Profile profile, std::string& why) {
    // The options come in by value, so the folder chosen here does not reach the caller's copy; it
    // gets to the game through p.game. An explicit --data-dir wins, and only an empty one makes
    // the defaults be looked up.
    fs::path dir = o.dataDir;
    if (dir.empty() && !defaultDataDir(dir, why)) return false;
    o.dataDir = dir.string();
    // A game without its ad ids and links would look fine and be wrong; say so before it starts.
    if (std::ifstream settings(o.buildSettings); !settings) {
        why =
            fmt::format("cannot read the build settings \"{}\"; give the file with --build-settings", o.buildSettings);
        return false;
    }
    // The log is declared in the if statement so that it outlives the temporary BuildSettings and
    // its lines can still be read in the body. The last line logged is taken as the reason, with a
    // general text when nothing was logged.
    if (engine::Log log; game::BuildSettings(log, o.buildSettings).unusable()) {
        why = log.lines().empty() ? "the build settings cannot be used" : log.lines().back().text;
        // The logged line may end by saying that placeholders are used, which would be untrue here
        // because the start is refused. Everything from that clause on is cut, so "X; the built-in
        // placeholders are used" becomes "X; the game does not start without its ad ids and
        // links".
        if (const auto k = why.find("; the built-in placeholders are used"); k != std::string::npos) why.erase(k);
        why += "; the game does not start without its ad ids and links";
        return false;
    }
    // The profile comes first because it replaces the whole of p.sdk; each --ad-fill is then
    // applied on top of it. In the other order the profile would wipe out what the user asked for.
    p.sdk = sdk::Behaviour::of(profile);
    for (const auto& fill : adFill)
        if (!parseAdFill(fill, p.sdk, why)) return false;
    // The same order holds here: p.game is assigned whole, so the hitch has to be parsed into it
    // afterwards. An empty hitch skips the parser and leaves the game's own setting.
    p.game = gameOptions(o);
    if (!hitch.empty() && !parseHitch(hitch, p.game, why)) return false;
    return true;
}

// Takes its own copy of the play options, which preparePlay() completes. A failed preparation ends
// with status 1 before play() is entered; otherwise the status is whatever play() returns.
int playCommand(const Options& o, PlayOptions p, const std::vector<std::string>& adFill, const std::string& hitch,
                sdk::Profile profile) {
    std::string why;
    if (!preparePlay(o, p, adFill, hitch, profile, why)) return fail(why);
    return play(p, std::cout, std::cerr);
}

int serveCommand(const Options& o, ServeOptions s, const std::vector<std::string>& adFill, sdk::Profile profile) {
    std::string why;
    // Serve has no --hitch option, so an empty text is passed and the hitch parser is not called.
    // The prepared settings go into the play options nested in s.
    if (!preparePlay(o, s.play, adFill, "", profile, why)) return fail(why);
    return serve(s, std::cout, std::cerr);
}

// A folder's store belongs to one game at a time, a script's as much as a played one; false
// (said) when the folder given cannot be had.
bool holdDataDir(const Options& o, std::optional<StoreLock>& lock) {
    std::string why;
    std::error_code ec;
    // With no folder the store lives in memory, so there is nothing to share and lock stays empty;
    // that still counts as success.
    if (o.dataDir.empty()) return true;
    // This has to be asked before prepareDataDir(), which may create the folder; afterwards it
    // would exist either way and the notice about a new folder could not be given. The error_code
    // overload keeps a failed lookup from throwing.
    const bool made = !fs::exists(o.dataDir, ec);
    // The lock is tried only once the folder is ready, and why holds the reason of whichever step
    // failed. The lock goes to the caller's optional, so the folder stays held after this function
    // returns.
    if (prepareDataDir(o.dataDir, why) && (lock = StoreLock::acquire(o.dataDir, why))) {
        if (made) std::cerr << "fpsgame: new data folder " << o.dataDir << '\n';
        return true;
    }
    std::cerr << "fpsgame: " << why << '\n';
    return false;
}

int inspect(const Options& o, const std::string& scene, double at) {
    // Turned down before the folder is locked or a game is built. The limit also bounds the frame
    // count below: 86400 s at 60 frames a second is 5184000 frames.
    if (at > 24 * 60 * 60) {
        std::cerr << "fpsgame: --at: at most 86400 seconds (a day)\n";
        return 2;
    }
    // Declared before the game so that it is destroyed after it: the folder stays locked until the
    // game has finished with its store.
    std::optional<StoreLock> lock;
    if (!holdDataDir(o, lock)) return 2;
    Game game(gameOptions(o));
    engine::World& world = game.world();
    // Asked before loading so that a misspelt name ends with 2 and a suggestion, while a scene
    // that exists but cannot be entered ends with 1.
    if (!world.scenes().has(scene)) {
        std::cerr << fmt::format("fpsgame: no scene \"{}\" in the manifest{}\n", scene,
                                 didYouMean(scene, world.scenes().sceneNames()));
        return 2;
    }
    std::string why;
    if (!game.load(scene, why)) return fail(why);
    // Rounded to the nearest frame, not cut: 0.29 s at 100 frames a second multiplies out to just
    // under 29 in floating point, and cutting would run 28 frames. At 60 a second, 0.01 s is 0.6
    // of a frame and runs one. With the default of 0 s no frames are run after the load.
    game.frames(static_cast<std::uint64_t>(std::llround(at * o.fps)));
    dumpWorld(world, [](std::string_view line) { std::cout << line << '\n'; });
    // Flushed before the stream is tested, because output still in the buffer has not failed yet.
    // A full disk or a closed pipe then gives status 1 instead of a tree cut short with status 0.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

int run(const Options& o, const std::vector<std::string>& files, const std::string& junit) {
    // Declared before the runner, so the folder is released only after the runner is gone. One
    // lock covers all the scripts of the run.
    std::optional<StoreLock> lock;
    if (!holdDataDir(o, lock)) return 2;
    // The report file is made before the first script, so a bad path costs no run.
    std::ofstream report;
    if (!junit.empty()) {
        // Opening with trunc empties an earlier report at once, so a run that is broken off does
        // not leave old results behind looking like new ones. errno is read straight after the
        // failed open, before another call can change it.
        report.open(junit, std::ios::binary | std::ios::trunc);
        if (!report) {
            std::cerr << fmt::format("fpsgame: cannot write the JUnit report \"{}\": {}\n", junit,
                                     std::strerror(errno));
            return 2;
        }
    }
    ScenarioRunner runner(gameOptions(o), std::cout, std::cerr);
    // Every file is run, even after one has failed; the runner gathers the results, from which the
    // summary, the report and the exit code are all taken.
    for (const auto& f : files) runner.runFile(f);
    runner.printSummary();
    if (!junit.empty()) {
        // Written after the last script, since it needs all the results. The flush brings out
        // write errors that the buffer would hide, and such an error ends with 2 even when every
        // script passed, so a caller does not rely on a broken report.
        writeJunit(report, "fpsgame run", runner.results());
        report.flush();
        if (!report) {
            std::cerr << fmt::format("fpsgame: the JUnit report \"{}\" could not be written\n", junit);
            return 2;
        }
    }
    return runner.exitCode();
}

// Every form the runner knows, one per line, as a script writes it.
int printCommands() {
    const Grammar& g = CommandTable::global().grammar();
    for (std::size_t id = 0; id < g.commands().size(); ++id) {
        const auto& c = g.commands()[id];
        // A command without forms would print nothing in the inner loop, so its bare name is
        // printed here. A form with empty text also gives just the name, without a trailing space.
        if (c.forms.empty()) std::cout << c.name << '\n';
        for (const auto& f : c.forms) std::cout << c.name << (f.text.empty() ? "" : " " + f.text) << '\n';
    }
    return 0;
}

// Every help ends with what the exit status means.
std::string withExitCodes(const std::string& text, const std::string& one, const std::string& two = "a usage error") {
    // The blank line is added only when there is text before it. With an empty text and "a scene
    // has errors" the result is "Exit status: 0 done; 1 a scene has errors; 2 a usage error."
    return fmt::format("{}{}Exit status: 0 done; 1 {}; 2 {}.", text, text.empty() ? "" : "\n\n", one, two);
}

// `fpsgame` alone or with a word that is no command: say which, and what the commands are (2);
// -1 when the line names a command or only asks for help or the version.
int unknownCommand(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> names;
    // The filter accepts everything on purpose: with a filter CLI11 goes through all defined
    // subcommands, while without one it returns only those already parsed, and nothing has been
    // parsed yet. Commands in the empty group are hidden from help and are left out of the names
    // here too.
    for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
        if (!c->get_group().empty()) names.push_back(c->get_name());
    // A first word starting with a dash, such as --version or a mistyped option, is left to CLI11.
    if (argc > 1 && argv[1][0] == '-') return -1;
    // Only the first word is compared, and it must match exactly. For "balance merge" the match is
    // on "balance"; the nested command is CLI11's to check.
    if (argc > 1)
        for (const auto& n : names)
            if (n == argv[1]) return -1;
    const std::string list = fmt::format("{}", fmt::join(names, ", "));
    if (argc <= 1) std::cerr << "fpsgame: give a command: " << list << '\n';
    else
        std::cerr << fmt::format("fpsgame: unknown command \"{}\"{}; the commands are: {}\n", argv[1],
                                 didYouMean(argv[1], names), list);
    std::cerr << "Run fpsgame --help for more information.\n";
    return 2;
}

// The command line: each command's options and help, and the command the parsed line names.
struct CommandLine {
    // CLI11 keeps references to the fields below and writes the parsed values into them. The
    // object therefore has to stay in one place from its construction until the command has run.
    CLI::App cli{"fpsgame: the game headless, its scenario scripts, their recorder and the scene checker"};
    Options opts;
    std::vector<std::string> adFill; // play's and serve's
    PlayOptions playOpts;
    bool noNetwork = false;
    std::string trace, replayPage, hitch, sdkProfile = "phone";
    // Has its own nested play options, so that serve's different default for the seconds does not
    // change play's.
    ServeOptions serveOpts;
    std::string serveTrace, serveReplay, serveRecord, serveProfile = "phone";
    std::string replayTrace, replayOut;
    BalanceOptions balanceOpts;
    bool worker = false;
    // Here report is the HTML report of a whole balance run, while report2 and trace2 belong to
    // the single run of --case.
    std::string report, report2, trace2, csvFile, balanceProfile = "phone";
    std::vector<std::string> mergeParts;
    std::string mergeReport, mergeCsv;
    std::vector<std::string> scripts;
    std::string junit;
    bool listCommands = false;
    std::string recordTraceFile, recordOut;
    std::string inspectScene;
    double inspectAt = 0;
    bool checkStats = false;
    // Set by the add functions and owned by cli. runCommand() calls parsed() on them without a
    // null test, so each must be assigned in the constructor.
    CLI::App *playCmd = nullptr, *serveCmd = nullptr, *replayCmd = nullptr, *balanceCmd = nullptr, *mergeCmd = nullptr,
             *runCmd = nullptr, *recordCmd = nullptr, *inspectCmd = nullptr, *checkCmd = nullptr;

    // The commands in the order the help lists them.
    CommandLine() {
        // Exactly one top-level command per line. This is what lets the commands share opts and
        // adFill, and lets runCommand() treat its last return as the one command left.
        cli.require_subcommand(1);
        // A served game has no time limit unless --seconds is given. The infinity is set directly
        // and so does not pass through kNotNegative, which would refuse it, and addServe() does
        // not print it as a default.
        serveOpts.play.seconds = std::numeric_limits<double>::infinity();
        addPlay();
        addServe();
        addReplay();
        addBalance();
        addRun();
        addRecord();
        addInspect();
        addCheck();
        cli.set_version_flag("--version", fmt::format("fpsgame {} (commit {})", versionNumber(), versionCommit()),
                             "Print the version and the commit it was built from, and stop");
        cli.footer(
            withExitCodes("Run fpsgame COMMAND --help for a command's options.", "the game or an expectation failed"));
    }

    void addPlay() {
        playCmd = cli.add_subcommand(
            "play", "Play the game from its start-up scene with the built-in player and print what happens");
        playCmd->footer(withExitCodes(
            "The built-in player takes the campaign road through the menus and the weapon shop (buying the best gun "
            "its "
            "cash allows) and plays the Subway levels and then the Urban City levels, each to its last; with both won "
            "it takes the team-deathmatch road: the first-run tutorial, then a match in the arena. Progress is kept in "
            "the data folder, so the next play continues where this one stopped; a data folder that does not exist "
            "yet is made, and the timeline says so.",
            "the game could not start, or failed (a scene it asked for, progress it could not save)"));
        addCommon(
            *playCmd, opts,
            "Folder of the store and the game's logs (default: $XDG_DATA_HOME/fpsgame or ~/.local/share/fpsgame)");
        playCmd->add_option("--seconds", playOpts.seconds, "Stop when the game clock reaches this many seconds")
            ->check(kNotNegative)
            ->capture_default_str();
        playCmd->add_option("--until", playOpts.until,
                            "Stop when this scene is reached (\"MainMenu\", \"Subway\", ...)");
        playCmd->add_option("--scene", playOpts.scene,
                            "Start in this scene (\"Range\": the proving ground, walked by the simple player)");
        playCmd->add_flag("--no-network", noNetwork, "Play with the device's network unreachable");
        // Kept as plain text while parsing, because a fill can be applied only after the SDK
        // profile is known; preparePlay() parses it then. The --hitch text waits in the same way,
        // so errors in either end with status 1 and not as usage errors.
        playCmd->add_option(
            "--ad-fill", adFill,
            "Whether loads of an ad format fill: FORMAT=on|off, FORMAT one of interstitial rewarded appopen "
            "banner mrec tier1 tier2 tier3 (repeatable; all fill by default)");
        addSdkProfile(*playCmd, sdkProfile);
        playCmd->add_option("--trace", trace, "Also write every event as a JSON line to this file");
        playCmd->add_option("--replay", replayPage, "Also write a replay page of the run (one HTML file) to this file");
        playCmd->add_option(
            "--hitch", hitch,
            "Frame hitches P:MS: a frame takes MS milliseconds with probability P (0.02:100); game time "
            "and physics catch up by at most 5 fixed steps (0.1 s) a frame");
    }

    // Scene and seconds are bound straight into the nested play options, while the trace, replay
    // and record names are held as strings that runCommand() copies over before serving.
    void addServe() {
        serveCmd = cli.add_subcommand("serve",
                                      "Play the game yourself in a browser: serve it live on a page, in first person");
        serveCmd->footer("Open the address printed on the first line. The game runs at real time as play runs it, "
                         "on the same data folder; the page draws the scene and its widgets and sends your keys, mouse "
                         "and clicks. Ctrl-C ends it, as do --seconds and 10 s with no page open after one was.");
        addCommon(
            *serveCmd, opts,
            "Folder of the store and the game's logs (default: $XDG_DATA_HOME/fpsgame or ~/.local/share/fpsgame)");
        serveCmd->add_option("--port", serveOpts.port, "Port to listen on (0: any free one)")->capture_default_str();
        serveCmd
            ->add_option("--listen", serveOpts.listen, "Address to listen on (other machines reach it only if told)")
            ->capture_default_str();
        serveCmd->add_option("--scene", serveOpts.play.scene, "Start in this scene");
        serveCmd->add_flag("--autopilot", serveOpts.autopilot, "Let the built-in player play while the page watches");
        serveCmd->add_option("--speed", serveOpts.speed, "Game speed against the wall clock")
            ->check(CLI::PositiveNumber)
            ->capture_default_str();
        serveCmd->add_option("--seconds", serveOpts.play.seconds, "Stop when the game clock reaches this many seconds")
            ->check(kNotNegative);
        serveCmd->add_option("--record", serveRecord, "Write the session as a scenario script to this file");
        serveCmd->add_option("--trace", serveTrace, "Also write every event as a JSON line to this file");
        serveCmd->add_option("--replay", serveReplay,
                             "Also write a replay page of the run (one HTML file) to this file");
        // Bound to the same list as play's option, which is harmless because only one of the two
        // commands can be on the line.
        serveCmd->add_option("--ad-fill", adFill, "Whether loads of an ad format fill: FORMAT=on|off (as for play)");
        addSdkProfile(*serveCmd, serveProfile);
    }

    void addReplay() {
        replayCmd =
            cli.add_subcommand("replay", "Make a replay page (one HTML file) from a trace written by play --trace");
        replayCmd->add_option("TRACE", replayTrace, "The trace file")->required();
        replayCmd->add_option("-o,--output", replayOut, "The HTML file to write")->required();
        addScenes(*replayCmd, opts);
        replayCmd->footer(withExitCodes("", "the trace could not be read or the page could not be written"));
    }

    void addBalance() {
        balanceCmd = cli.add_subcommand(
            "balance", "Play each chosen level with each chosen gun over several seeds and report how they went");
        balanceCmd->footer(withExitCodes(
            "Each run is its own game from a store prepared as the level selection leaves it: the level unlocked and "
            "chosen, the gun owned and selected. The table goes to the output as CSV, a row per level, gun and sweep "
            "values, with the win rate's 95 % interval (Wilson).\n"
            "  --set PATH.Component.field=V1,V2,...  sweeps a tuning value: PATH is a template's name (SoldierRifle) "
            "or "
            "an entity's path in the level's scene (Player); repeated, every combination is run; values are numbers.\n"
            "  --shard K/N runs the K-th of N parts of the rows; `balance merge PART.csv...` joins the parts' CSV into "
            "what one whole run writes.",
            "a run could not be made or the report could not be written"));
        // The number of runs doubles as the range of seeds: with 3, each level and gun is played
        // with seeds 1, 2 and 3. That is why balance has no --seed option.
        balanceCmd->add_option("--runs", balanceOpts.runs, "Runs (seeds 1 to N) of each level with each gun")
            ->check(kAtLeastOne)
            ->capture_default_str();
        balanceCmd->add_option("--jobs", balanceOpts.jobs, "Worker processes (default: one per processor)")
            ->check(kAtLeastOne);
        balanceCmd->add_option("--levels", balanceOpts.levels, "subway, city, all, or one level as subway:3")
            ->capture_default_str();
        // The delimiter splits one argument at its commas into several guns. The --set option
        // below must not have one, because the commas in PATH.Component.field=V1,V2 belong to a
        // single sweep and have to arrive in one piece.
        balanceCmd->add_option("--guns", balanceOpts.guns, "Guns to try (default: all of the shop's)")->delimiter(',');
        balanceCmd->add_option("--set", balanceOpts.sets,
                               "Sweep a tuning value: PATH.Component.field=V1,V2,... (repeatable: every combination)");
        balanceCmd->add_option("--shard", balanceOpts.shard, "Run only the K-th of N parts of the rows: K/N");
        balanceCmd->add_option("--case", balanceOpts.oneCase,
                               "Play one run, CAMPAIGN:LEVEL:GUN:SEED (as city:7:UMP:3), and print its row");
        balanceCmd->add_option("--replay", report2, "With --case: write the run's replay page (one HTML file)");
        balanceCmd->add_option("--trace", trace2, "With --case: write the run's events as JSON lines");
        balanceCmd->add_option("-o,--output", report, "Also write an HTML report with charts to this file");
        balanceCmd->add_option("--csv", csvFile, "Also write the CSV to this file");
        // The empty group hides the flag from the help, as it is meant for the processes balance
        // works with and not for a person at the terminal.
        balanceCmd
            ->add_flag("--worker", worker,
                       "Run cases read from the input, one result line each (used by balance itself)")
            ->group("");
        addScenes(*balanceCmd, opts);
        // Added by hand because addCommon() would also bring the data folder, seed and frame rate,
        // which a balance run does not take from the user.
        balanceCmd->add_option("--build-settings", opts.buildSettings, "The build's settings file (as for play)")
            ->check(notEmpty("FILE"));
        addSdkProfile(*balanceCmd, balanceProfile);
        // Nested under balance, so "balance merge" marks both commands as parsed. runCommand() has
        // to test for merge first, or the line would start a whole balance run.
        mergeCmd = balanceCmd->add_subcommand(
            "merge", "Join the CSV of a run's shards into the CSV (and report) that one whole run writes");
        mergeCmd->add_option("PART", mergeParts, "The shards' CSV files, in any order")->required();
        mergeCmd->add_option("-o,--output", mergeReport, "Also write the HTML report to this file");
        mergeCmd->add_option("--csv", mergeCsv, "Also write the CSV to this file");
    }

    void addRun() {
        runCmd = cli.add_subcommand("run", "Run scenario scripts and check their expectations");
        addCommon(*runCmd, opts, "Folder of the store (default: an empty store in memory for each script)");
        // Not marked as required, because "run --commands" is valid without a script. runCommand()
        // checks for an empty list itself.
        runCmd->add_option("FILE", scripts, "Scenario scripts (the language: docs/scenarios.md)");
        runCmd->add_option("--junit", junit, "Also write the results as JUnit XML to this file")
            ->check(notEmpty("FILE"));
        runCmd->add_flag("--commands", listCommands,
                         "Print every command and expectation form the runner knows, and stop");
        runCmd->footer(withExitCodes(
            "Each script runs in a fresh game. Failed expectations print as FILE:LINE: TEXT: got VALUE on the output, "
            "script errors as FILE:LINE: error: REASON on the error output; the last line is N passed, N failed, where "
            "a script with an error or without any expectation counts as one failed. The whole language: "
            "docs/scenarios.md (installed in /usr/share/doc/fpsgame).\n\n"
            "How the simulated ad SDKs behave, as on a phone, and the script forms that set or check it:\n"
            "  - Start-up and loads answer on the frame after they are asked for; `sdk latency S` makes them take S\n"
            "    seconds of unscaled time (0 by default), so a show while a load is in flight can be tried.\n"
            "  - Loads asked of the mediation SDK before its start-up has finished fail with \"NotInitialized\".\n"
            "  - A loaded interstitial, rewarded or app-open ad of the mediation SDK expires an hour after it\n"
            "    loaded, by the wall clock (`utc +S` moves it): it is no longer ready and its load-failed answer\n"
            "    says \"AdExpired\". `sdk expiry S` sets the age (0: never). The second network's ads keep no age\n"
            "    of their own unless `sdk tierexpiry S` gives one.\n"
            "  - A failed banner or MREC load is tried again 10 s later while the view exists; `sdk retry S`\n"
            "    sets the interval (0: never).\n"
            "  - An open full-screen ad of either SDK sends the game to the background (its components hear\n"
            "    onAppPause) and brings it back as it closes, before its close is reported.\n"
            "  - `expect banner \"UNIT\" at POSITION width W` holds when the banner of that unit exists, created at\n"
            "    POSITION (TopLeft ... BottomRight) and W wide.\n"
            "  - `sdk profile phone|instant` sets every sdk setting to that profile's defaults. Scripts start in\n"
            "    `instant`, as above; `phone` is what `play` and `balance` use unless --sdk-profile instant: loads\n"
            "    take 1-4 s (full-screen ads and the second network's tiers) or 0.3-1.5 s (banner, mrec) and fill\n"
            "    with chance 0.9; requests time out after 10 s; a shown banner or MREC refreshes every 30 s; 1\n"
            "    impression in 20 reports revenue 0 and 1 in 20 -1 (\"unknown\"); 1 full-screen ad in 4 reports\n"
            "    its revenue after its hide and 3 rewarded ads in 10 their reward after it; with consent unknown\n"
            "    the SDK's consent dialog is answered (granted) after 3 s; at most 2 interstitials in 60 s; the\n"
            "    second network's ads expire after 3600 s; callbacks are raised on the SDK's thread. Chances are\n"
            "    drawn from the run's seed (--seed).\n"
            "  - `sdk FORMAT latency MIN MAX` draws that format's load time from [MIN, MAX] s; `sdk FORMAT fill P`\n"
            "    fills its loads with chance P (0..1; on = 1, off = 0); FORMAT also tier1..tier3. `sdk timeout S`\n"
            "    fails a load that takes longer than S s as \"Timeout\", and one in flight when the network drops\n"
            "    when its S s are over (0: never, the instant default).\n"
            "  - `sdk refresh S`: a banner or MREC on screen refreshes every S s from when it came on screen, each\n"
            "    refresh a paid impression (0: never, the instant default).\n"
            "  - `sdk revenue unknown`: impressions report -1 until `sdk revenue X` sets a number again (the game\n"
            "    then sends its stored running value with nothing added); `sdk revenuetiming late|ontime`: a\n"
            "    full-screen ad's revenue comes the frame after its hide, or as it opens.\n"
            "  - `sdk rewardorder before|after`: a rewarded ad's reward is reported before its hide or the frame\n"
            "    after it.\n"
            "  - `sdk consent granted|denied|unknown`: the consent the SDK finds at its start, whatever the game\n"
            "    passes; while its consent dialog is open, the player's answer. `sdk consentdelay S`: the dialog\n"
            "    answers itself (granted) S s after the start (0 by default). Ads without consent, or for a user\n"
            "    who opted out of the sale of data or is a child, are non-personalised: the paid impression's\n"
            "    precision then ends in \" (non-personalised)\".\n"
            "  - `sdk FORMAT cap N S` (interstitial, rewarded, appopen): at most N shows in S s; a further show\n"
            "    of a ready ad fails to display with \"FrequencyCapped\" and the ad stays ready (N 0: no cap).\n"
            "  - `expect sdk` also counts setHasUserConsent, setDoNotSell and setIsAgeRestrictedUser, which the\n"
            "    game calls from the build settings' privacy entries before initialize.\n"
            "Frames and physics:\n"
            "  - `hitch MS`: the next frame takes MS milliseconds of unscaled time; game time and the physics catch\n"
            "    up by fixed steps of 0.02 s, at most 5 a frame (0.1 s): past that the frame's game time is cut.\n"
            "  - `physics exitondestroy on|off`: whether a collider deactivated, disabled or destroyed inside a\n"
            "    trigger sends its exit. On in scripts unless they say off; play and balance run with it off.",
            "an expectation failed, or a script holds none",
            "a usage error, or a script error (a script that cannot be "
            "read, an unknown command, a bad target, a syntax error)"));
    }

    void addRecord() {
        recordCmd = cli.add_subcommand(
            "record", "Make a draft scenario script from a trace written by play --trace (or a live session's)");
        recordCmd->add_option("TRACE", recordTraceFile, "The trace file")->required();
        recordCmd->add_option("-o,--output", recordOut, "The script to write")->required()->check(notEmpty("FILE"));
        recordCmd->footer(withExitCodes(
            "The draft sets what the run started from, then gives each press, key, axis and turn at its frame and "
            "after each what was shown (scene, panels, texts, stored progress); it ends with the scene and the stored "
            "cash and unlocks the run ended with, so fpsgame run passes it.",
            "the draft could not be written", "a usage error, or a trace that cannot be read or used"));
    }

    void addInspect() {
        inspectCmd = cli.add_subcommand(
            "inspect", "Print the object tree of a scene: entities, whether they are active, components and fields");
        inspectCmd->add_option("SCENE", inspectScene, "The scene (as the manifest names it)")->required();
        // Only the lower bound is checked while parsing; inspect() enforces the upper one of a
        // day.
        inspectCmd->add_option("--at", inspectAt, "After this many seconds of unscaled time in the scene")
            ->check(kNotNegative)
            ->capture_default_str();
        addCommon(*inspectCmd, opts, "Folder of the store (default: an empty store in memory)");
        inspectCmd->footer(withExitCodes("The game boots, loads the scene, runs --at seconds of frames and prints the "
                                         "tree, as the dump script form does.",
                                         "the scene could not be entered", "a usage error, or no such scene"));
    }

    void addCheck() {
        checkCmd = cli.add_subcommand("check", "Read and validate every scene of the manifest");
        addScenes(*checkCmd, opts);
        checkCmd->add_flag("--stats", checkStats, "Print each scene's colliders, mesh polygons and places checked");
        checkCmd->footer(withExitCodes("", "a scene has errors"));
    }

    // The command line parsed; -1 when a command is to run, else the exit code.
    int parse(int argc, char** argv) {
        // Runs before CLI11 so that a missing or misspelt command gets a message with the list of
        // commands and a suggestion, in place of the library's general error.
        if (const int rc = unknownCommand(cli, argc, argv); rc >= 0) return rc;
        try {
            cli.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            // Help prints and exits 0; a usage error is 2.
            return cli.exit(e) == 0 ? 0 : 2;
        }
        return -1;
    }

    // The parsed command, run.
    int runCommand(const char* argv0) {
        // Comes before the test for missing scripts, so that the listing works with no file given.
        // Neither this nor recording needs the scenes, so both also work where none are installed.
        if (runCmd->parsed() && listCommands) return printCommands();
        if (recordCmd->parsed()) return recordTrace(recordTraceFile, recordOut, std::cerr);
        if (runCmd->parsed() && scripts.empty()) {
            std::cerr
                << "fpsgame run: give one or more scenario scripts (FILE...)\nRun with --help for more information.\n";
            return 2;
        }
        // A merge reads only its parts: it needs no scenes.
        if (mergeCmd->parsed()) {
            std::vector<fs::path> parts(mergeParts.begin(), mergeParts.end());
            return balanceMerge(parts, mergeReport, mergeCsv, std::cout, std::cerr);
        }
        GameFiles files;
        std::string why;
        // From here on each command needs the game's files. A failed search ends with 1, and a
        // successful one overwrites the typed values, so later code sees the located paths whether
        // the user gave them or not.
        if (!GameFiles::locate(opts.scenes, opts.buildSettings, files, why)) return fail(why);
        opts.scenes = files.scenes.string();
        opts.buildSettings = files.buildSettings.string();
        if (playCmd->parsed()) {
            // The flag on the command line is negative and the option is positive, hence the
            // inversion. A new field in playOpts that is held in a separate string has to be
            // copied here as well.
            playOpts.network = !noNetwork;
            playOpts.trace = trace;
            playOpts.replay = replayPage;
            // The dereference relies on the profile being "phone" or "instant", which the initial
            // value and the check in addSdkProfile() ensure.
            return playCommand(opts, playOpts, adFill, hitch, *sdk::profileFromName(sdkProfile));
        }
        if (serveCmd->parsed()) {
            serveOpts.play.trace = serveTrace;
            serveOpts.play.replay = serveReplay;
            serveOpts.record = serveRecord;
            return serveCommand(opts, serveOpts, adFill, *sdk::profileFromName(serveProfile));
        }
        if (balanceCmd->parsed()) return balanceCommand(argv0);
        if (replayCmd->parsed()) return replayFromTrace(replayTrace, opts.scenes, replayOut, std::cerr);
        if (runCmd->parsed()) return run(opts, scripts, junit);
        if (inspectCmd->parsed()) return inspect(opts, inspectScene, inspectAt);
        // Only check can be left: one command is required, and each of the others has returned
        // above.
        return checkScenes(opts.scenes, std::cout, checkStats);
    }

    int balanceCommand(const char* argv0) {
        const sdk::Profile profile = *sdk::profileFromName(balanceProfile);
        // A worker takes its cases from the standard input and answers on the standard output, so
        // it returns before the report and file options are looked at. The sweeps still come from
        // its command line.
        if (worker)
            return balanceWorker(opts.scenes, opts.buildSettings, balanceOpts.sets, std::cin, std::cout, profile);
        balanceOpts.sdkProfile = profile;
        balanceOpts.report = report;
        balanceOpts.replay = report2;
        balanceOpts.trace = trace2;
        balanceOpts.csv = csvFile;
        // Made absolute so that the path no longer depends on the working folder of the process
        // that uses it.
        balanceOpts.scenesDir = fs::absolute(opts.scenes);
        // An empty path is left empty, since making it absolute would not give an empty path back.
        if (!opts.buildSettings.empty()) balanceOpts.buildSettings = fs::absolute(opts.buildSettings);
        std::error_code ec;
        // On Linux this link leads to the running executable itself, however it was started. argv0
        // is a weaker source: started through PATH it may be just "fpsgame", which would be
        // resolved against the current folder, so it serves only when the link cannot be read.
        balanceOpts.program = fs::read_symlink("/proc/self/exe", ec);
        if (ec) balanceOpts.program = fs::absolute(argv0);
        return balance(balanceOpts, std::cout, std::cerr);
    }
};

} // namespace

// The CommandLine has to live through both calls, because the parsed values are kept in it. Any
// status of 0 or more ends the program here, so help and version requests, like usage errors, do
// not reach a command.
int runProgram(int argc, char** argv) {
    CommandLine line;
    if (const int rc = line.parse(argc, argv); rc >= 0) return rc;
    return line.runCommand(argv[0]);
}

} // namespace app
