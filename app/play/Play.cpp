/*
 * Runs the game without its usual front end, frame by frame, and tells what happens. PlaySession
 * prepares the data folder, files, game and listeners in that order, then loops: a player or
 * driver acts, the game runs one frame, and observe() reports what changed. Reports travel as
 * events through the timeline, whose sinks feed the text output, the trace and the replay page.
 * When a stop reason turns up, the summary is noted and the exit code is worked out from whatever
 * could not be saved or written. The two parse functions turn command-line settings into options
 * beforehand.
 */
#include "app/play/Play.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/game/StoreLock.h"
#include "app/play/Autopilot.h"
#include "app/play/RangeRun.h"
#include "app/replay/MotionSampler.h"
#include "app/replay/ReplayPage.h"
#include "app/screen/PlayScreen.h"
#include "app/timeline/Timeline.h"
#include "app/timeline/TraceWriter.h"
#include "platform/engine/input/Input.h"
#include "platform/sdk/Sdks.h"
#include "progress/PlayerProgress.h"

namespace app {

namespace {

constexpr double kFrozenLimit = 60; // unscaled seconds at time scale 0 before giving up

// The map keeps its names sorted, so equal counts give equal text: {banner: 2, mrec: 1} becomes
// "banner 2, mrec 1".
std::string counts(const std::map<std::string, int>& m) {
    if (m.empty()) return "none";
    std::string s;
    for (const auto& [name, n] : m) s += fmt::format("{}{} {}", s.empty() ? "" : ", ", name, n);
    return s;
}

nlohmann::ordered_json countsJson(const std::map<std::string, int>& m) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [name, n] : m) j[name] = n;
    return j;
}

} // namespace

bool parseAdFill(std::string_view setting, sdk::Behaviour& b, std::string& why) {
    const auto eq = setting.find('=');
    // Without an equals sign, find() gives npos and the name takes the whole setting; the check
    // below rejects that before the name is looked up. "banner=on" splits into "banner" and "on",
    // which sets a fill of 1.0. On failure `b` is left as it was.
    const std::string_view name = setting.substr(0, eq),
                           value = eq == std::string_view::npos ? "" : setting.substr(eq + 1);
    if (eq == std::string_view::npos || (value != "on" && value != "off")) {
        why = fmt::format("--ad-fill \"{}\": write FORMAT=on or FORMAT=off", setting);
        return false;
    }
    if (auto kind = sdk::loadKindFromName(name)) {
        b.setKindFill(*kind, value == "on" ? 1.0 : 0.0);
        return true;
    }
    why =
        fmt::format("--ad-fill \"{}\": unknown ad format \"{}\" (interstitial, rewarded, appopen, banner, mrec, tier1, "
                    "tier2, tier3)",
                    setting, name);
    return false;
}

bool parseHitch(std::string_view setting, GameOptions& game, std::string& why) {
    const auto colon = setting.find(':');
    // Both start at -1, outside the accepted ranges, so a missing colon falls through to the same
    // message as a bad number.
    double p = -1, ms = -1;
    if (colon != std::string_view::npos) {
        const std::string_view a = setting.substr(0, colon), b = setting.substr(colon + 1);
        auto [ea, ra] = std::from_chars(a.data(), a.data() + a.size(), p);
        auto [eb, rb] = std::from_chars(b.data(), b.data() + b.size(), ms);
        // from_chars stops at the first character it cannot use and still reports success, so the
        // end pointers are checked as well: in "0.02:100x" the second number ends before the x and
        // the setting is refused.
        if (ra != std::errc{} || ea != a.data() + a.size() || rb != std::errc{} || eb != b.data() + b.size()) p = -1;
    }
    // The condition is written as a negated whole because from_chars also reads "nan": comparisons
    // with NaN are false, so it is refused here, where the opposite tests joined by "or" would let
    // it through.
    if (!(p >= 0 && p <= 1 && ms > 0 && ms <= 60000)) {
        why = fmt::format("--hitch \"{}\": write P:MS, P a probability from 0 to 1 and MS milliseconds from above 0 "
                          "to 60000 (0.02:100)",
                          setting);
        return false;
    }
    game.hitchProbability = p;
    game.hitchMs = ms;
    return true;
}

namespace {

// One run of `play`, from the checks before the game starts to the summary and the exit code.
// Members come up in the order the run needs them and go down in the reverse: the game before
// the trace and the store's lock.
class PlaySession {
public:
    // `given` is kept by reference and must outlive the session; `o_` is the copy that may change.
    // `driver` may be null, and each use of it checks for that.
    PlaySession(const PlayOptions& given, std::ostream& out, std::ostream& err, PlayDriver* driver)
        : given_(given), o_(given), out_(out), err_(err), driver_(driver) {}

    int run() {
        // The order matters, since each step uses what the one before it made, and the chain stops
        // at the first failure with the reason left in why_. Nothing has reached the timeline by
        // then, so a failure here goes to the error stream without a summary.
        if (!prepareFolder() || !openFiles() || !openGame() || !wire()) return fail(why_);
        start();
        // The timeline is started before the first scene is entered, so that what happens while
        // entering it can be told as well.
        if (o_.scene.empty() ? !game_->boot(why_) : !game_->load(o_.scene, why_)) return fail(why_);
        observe();
        loop();
        range_->finish();
        std::string closeWhy;
        // A driver that fails to close does not end the run here: the summary is still written,
        // and exitCode() reports the failure afterwards.
        const bool closed = !driver_ || driver_->close(closeWhy);
        summarize();
        return exitCode(closed, closeWhy);
    }

private:
    int fail(const std::string& why) {
        err_ << "fpsgame: " << why << '\n';
        return 1;
    }
    engine::World& world() { return game_->world(); }
    void note(const std::string& kind, const std::string& line, nlohmann::ordered_json data) {
        timeline_->note(kind, line, std::move(data));
    }

    // The data folder resolved and made, and its lock taken before the store opens.
    bool prepareFolder() {
        // The comma expression stores the reason and yields false, which keeps the refusal on one
        // line; openGame() uses the same form.
        if (given_.game.dataDir.empty()) return (why_ = "play needs a data folder", false);
        // A folder reached through a link is resolved once: a link changed during the run moves nothing.
        if (std::error_code ec; std::filesystem::is_symlink(o_.game.dataDir, ec)) {
            // On an error canonical() returns an empty path, so the messages quote the folder from
            // given_, which still holds the name as it was typed.
            o_.game.dataDir = std::filesystem::canonical(given_.game.dataDir, ec);
            if (ec) {
                why_ = fmt::format("the data folder \"{}\" is a link that leads nowhere: {}",
                                   given_.game.dataDir.string(), ec.message());
                return false;
            }
            linkedFolder_ = fmt::format("data folder \"{}\" is a link: using \"{}\"", given_.game.dataDir.string(),
                                        o_.game.dataDir.string());
        }
        // A folder that is not there yet is made; saying so shows a mistyped path for what it is.
        std::error_code newEc;
        // This has to be asked before prepareDataDir(), after which the folder exists either way.
        newDataDir_ = !std::filesystem::exists(o_.game.dataDir, newEc);
        if (!prepareDataDir(o_.game.dataDir, why_)) return false;
        lock_ = StoreLock::acquire(o_.game.dataDir, why_);
        return lock_.has_value();
    }

    bool openFiles() {
        if (!o_.trace.empty() && !trace_.open(o_.trace, why_)) return false;
        // The temporary stream opens the replay and closes it at once, to find out before a long
        // run whether it can be written. It also empties a file already there; the page itself is
        // written in exitCode().
        if (!o_.replay.empty() && !std::ofstream(o_.replay, std::ios::binary | std::ios::trunc)) {
            why_ = fmt::format("cannot write the replay \"{}\": {}", o_.replay.string(), std::strerror(errno));
            return false;
        }
        return true;
    }

    bool openGame() {
        GameOptions gameOptions = o_.game;
        gameOptions.exitOnDestroy = false; // as on a phone: no exit from a collider that left the world
        game_.emplace(gameOptions);
        engine::World& w = world();
        // The game object exists even when its store did not open, so this has to be checked. The
        // world's log lines are printed first because they carry the details behind the short
        // reason.
        if (!w.settings().isOpen()) {
            for (const auto& l : w.log().lines()) err_ << l.text << '\n';
            why_ = fmt::format("the store in \"{}\" cannot be used", o_.game.dataDir.string());
            return false;
        }
        if (w.scenes().startupScene().empty()) {
            game_->boot(why_); // only says why it cannot
            return false;
        }
        // Both scene names are checked before the first frame. A mistyped --until would otherwise
        // never match, and the run would go on until something else stopped it.
        if (!o_.until.empty() && !w.scenes().has(o_.until))
            return (why_ = fmt::format("--until: no scene \"{}\" in the manifest", o_.until), false);
        if (!o_.scene.empty() && !w.scenes().has(o_.scene))
            return (why_ = fmt::format("--scene: no scene \"{}\" in the manifest", o_.scene), false);
        // The lines go to the game log in the data folder; only the last ones are kept in memory.
        w.log().setMaxLines(1000);
        // Network state and SDK behaviour are set before run() enters the first scene, so code
        // that runs at start-up already meets the chosen values.
        w.setNetworkReachable(o_.network);
        sdk::of(w).behaviour() = o_.sdk;
        return true;
    }

    // The screen, the timeline and its sinks, the samplers and the players; then the driver.
    bool wire() {
        engine::World& w = world();
        screen_.emplace(w);
        timeline_.emplace(w, *screen_);
        // Events with an empty line, such as "options", "key" and "input", are skipped here; they
        // reach only the trace and the replay page.
        timeline_->addSink([this](const PlayEvent& e) {
            if (!e.line.empty()) out_ << readableLine(e) << '\n';
        });
        if (!o_.trace.empty()) timeline_->addSink([this](const PlayEvent& e) { trace_.write(e); });
        if (!o_.replay.empty()) {
            page_.emplace(w.scenes());
            timeline_->addSink([this](const PlayEvent& e) { page_->add(e); });
        }
        // Motion is sampled only when a trace or a replay page is there to take it.
        if (!o_.trace.empty() || page_) sampler_.emplace(w, *timeline_);
        auto notify = [this](const std::string& kind, const std::string& line, nlohmann::ordered_json data) {
            note(kind, line, std::move(data));
        };
        pilot_.emplace(w, *screen_, notify);
        range_.emplace(w, notify);
        // The driver is opened last because it is handed the game, the timeline and the screen,
        // which must exist by then.
        return !driver_ || driver_->open(*game_, *timeline_, *screen_, why_);
    }

    // The timeline starts with what the run started from.
    void start() {
        engine::World& w = world();
        timeline_->start();
        if (newDataDir_)
            note("new data folder", fmt::format("new data folder {}", o_.game.dataDir.string()),
                 {{"dir", o_.game.dataDir.string()}});
        // This is made whether or not a listener gets installed below; its destructor then clears
        // the listener on every way out of the run, including a failed boot.
        listening_.emplace(engine::inputOf(w));
        if (!o_.trace.empty()) noteOptions();
        listenToDriverInput();
        if (!linkedFolder_.empty()) note("data folder", linkedFolder_, {{"folder", o_.game.dataDir.string()}});
        for (const auto& c : game_->storeCorrections())
            note("store value",
                 fmt::format("stored {} was {}, out of its range or not a whole number: using {}", c.key, c.stored,
                             c.used),
                 {{"key", c.key}, {"stored", c.stored}, {"used", c.used}});
        // This is the starting point for observe(), which flushes the output when the number of
        // written transactions differs from it.
        commits_ = w.settings().transactionsWritten();
    }

    // For `fpsgame record`: the seed, the SDKs' fill and the stored progress the run started from.
    void noteOptions() {
        engine::World& w = world();
        const sdk::Behaviour& behaviour = sdk::of(w).behaviour();
        nlohmann::ordered_json fill = nlohmann::ordered_json::object();
        for (std::size_t f = 0; f < sdk::kAdFormats; ++f)
            fill[std::string(sdk::formatName(static_cast<sdk::AdFormat>(f)))] = behaviour.fill[f];
        for (int t = 1; t <= 3; ++t) fill[fmt::format("tier{}", t)] = behaviour.tierFillChance(t);
        nlohmann::ordered_json stored = nlohmann::ordered_json::object();
// GAME_PROGRESS_KEYS applies this macro to its keys, so a key added to that list is recorded
// without a change here. The name serves both as the JSON key and as the store key, and `def`
// stands in when the store has no value.
#define APP_STORED_KEY(name, def) stored[#name] = w.settings().getInt(#name, def);
        GAME_PROGRESS_KEYS(APP_STORED_KEY)
#undef APP_STORED_KEY
        note("options", {},
             {{"seed", o_.game.seed},
              {"fps", o_.game.fps},
              {"network", o_.network},
              {"sdkProfile", std::string(sdk::profileName(behaviour.profile))},
              {"fill", fill},
              {"startScene", o_.scene},
              {"progress", stored}});
    }

    // Every axis and key the driver sets, into the trace and to the driver.
    void listenToDriverInput() {
        // With neither a trace nor a driver nobody would use the input, so no listener is
        // installed.
        if (o_.trace.empty() && !driver_) return;
        listening_->input.setDriverListener(
            [this, traced = !o_.trace.empty()](std::string_view name, bool key, float value) {
                // A key is noted as down for a value other than 0, while an axis keeps its number.
                // The line is empty, so these frequent events stay off the text output.
                if (traced && key) note("key", {}, {{"key", name}, {"down", value != 0}});
                else if (traced) note("input", {}, {{"axis", name}, {"value", value}});
                if (driver_) driver_->input(name, key, value);
            });
    }

    // After each frame: what the frame changed, told.
    void observe() {
        // The timeline was built on this screen, so the screen is refreshed before the timeline
        // looks at the frame. The driver comes after both and after the trace's endFrame().
        screen_->refresh();
        timeline_->afterFrame();
        if (sampler_) sampler_->afterFrame();
        range_->observe();
        trace_.endFrame();
        if (driver_) driver_->afterFrame();
        noteTraceHealth();
        // What the store has kept is on the output too, so the timeline is never behind it.
        if (world().settings().transactionsWritten() != commits_) {
            commits_ = world().settings().transactionsWritten();
            out_.flush();
        }
    }

    void noteTraceHealth() {
        const engine::LineFile& f = trace_.lines();
        // Only a change of state is told: one note when writing starts to fail and one when it
        // works again, rather than one per frame. The note goes to the text output too, so it can
        // be read while the trace itself is stuck.
        if (f.failing() == traceFailing_) return;
        traceFailing_ = f.failing();
        if (traceFailing_)
            note("trace failing",
                 fmt::format("trace not written: {}; {} event{} wait in memory, retrying", f.error(), f.waiting(),
                             f.waiting() == 1 ? "" : "s"),
                 {{"reason", f.error()}, {"waiting", f.waiting()}});
        else note("trace written", "trace written again", {{"dropped", f.dropped()}});
    }

    void loop() {
        // Who plays is settled once, after the first scene has been entered and observed; later
        // scenes do not change it.
        walking_ = range_->present();
        // Counting starts from here, so stopReason() and exitCode() react only to scenes refused
        // during the loop.
        refusals_ = world().sceneRefusals();
        while ((stop_ = stopReason()).empty()) {
            const engine::Clock& clock = world().clock();
            // The start of a freeze is kept in unscaled time, which goes on while the time scale
            // is 0. A freeze first seen at 100 s ends the run at 160 s, and a single moment of
            // running time in between resets it to -1.
            if (clock.timeScale() > 0) frozenSince_ = -1;
            else if (frozenSince_ < 0) frozenSince_ = clock.unscaledTime();
            // The player acts before game_->frame(), so its input is in place for the frame about
            // to run. A driver can switch this automatic play off from one frame to the next.
            if (!driver_ || driver_->autopilot()) {
                if (walking_) range_->act();
                else pilot_->act();
            }
            // The driver may end the run just before a frame. Its reason lands in stop_, the same
            // place the loop condition fills, so summarize() need not know which of them stopped
            // the run.
            if (driver_ && !(stop_ = driver_->beforeFrame()).empty()) break;
            timeline_->beforeFrame();
            game_->frame();
            observe();
        }
    }

    // Why the run stops before the next frame; empty: it goes on.
    std::string stopReason() {
        engine::World& w = world();
        const engine::Clock& clock = w.clock();
        // The game asked for a scene it cannot enter: nothing the player does gets past that.
        if (w.sceneRefusals() != refusals_)
            return fmt::format("scene \"{}\" could not be entered", w.lastSceneRefusal().scene);
        // The order of these tests decides which reason is told when several hold at once:
        // finishing the campaigns and the match, for instance, comes before the time limit.
        if (pilot_->finished()) return "both campaigns and an arena match are finished";
        if (!o_.until.empty() && w.sceneName() == o_.until) return fmt::format("reached scene \"{}\"", o_.until);
        // Game time is a sum of frame steps and can end up a hair under the limit; the tolerance
        // keeps such rounding from adding one more frame.
        if (clock.time() + engine::kTimeEpsilon >= o_.seconds) return fmt::format("the time limit of {} s", o_.seconds);
        if (w.quitRequested()) return "the game quit";
        // A person at the controls may leave the game paused as long as they like; the limit
        // applies when nobody is there to resume it.
        if (frozenSince_ >= 0 && clock.unscaledTime() - frozenSince_ >= kFrozenLimit && !(driver_ && driver_->person()))
            return "the game stayed paused";
        return {};
    }

    std::string playerLine() const {
        if (walking_)
            return fmt::format("walker     {} lap{} of the loop", range_->laps(), range_->laps() == 1 ? "" : "s");
        const CampaignRoad::Campaign& subway = pilot_->road().campaigns()[0];
        const CampaignRoad::Campaign& city = pilot_->road().campaigns()[1];
        return fmt::format("autopilot  Subway levels won {}, lost {}; Urban City levels won {}, lost {}; "
                           "enemies down {}; the player died {} time{}\n"
                           "  arena      matches won {}, lost {}{}",
                           subway.won, subway.lost, city.won, city.lost, timeline_->enemiesDown(), timeline_->deaths(),
                           timeline_->deaths() == 1 ? "" : "s", pilot_->matchesWon(), pilot_->matchesLost(),
                           pilot_->matchScore().empty() ? "" : "; last " + pilot_->matchScore());
    }

    // The stop and the summary, the run's last events.
    void summarize() {
        // Progress and the player's line are gathered before the "stop" note, so the summary
        // describes the state in which the run stopped.
        const Progress p = timeline_->progress();
        const std::string driverLine = playerLine();
        note("stop", "stopped: " + stop_, {{"reason", stop_}});
        // The last chance for events that waited for space; what is still out is dropped.
        sdk::of(world()).analytics().retryFile();
        note("summary", summaryLine(p, driverLine), summaryData(p));
        trace_.endFrame();
        out_.flush();
    }

    std::string summaryLine(const Progress& p, const std::string& driverLine) {
        const Timeline& t = *timeline_;
        const engine::Clock& clock = world().clock();
        const sdk::SdkCounters& sdkCounters = sdk::of(world()).counters();
        // Events still waiting are counted as dropped, because the last retry is already behind
        // them: 3 waiting and 2 dropped are shown as 5.
        const engine::LineFile& analyticsFile = sdk::of(world()).analytics().lines();
        return fmt::format("summary after {:.3f} s of game time ({} frames)\n"
                           "  progress   cash {}, Subway levels unlocked {}, Urban City levels unlocked {}, guns {}\n"
                           "  {}\n"
                           "  ads        requested: {}; shown: {}\n"
                           "  tiered ads requested: {}; shown: {}\n"
                           "  ad SDKs    profile {}; refreshes {}, refused shows {}, timeouts {}, late revenue {}\n"
                           "  analytics  {} ({} written to analytics.jsonl, {} dropped)\n"
                           "  game log   {} error{}, {} warning{} (game.log in the data folder)",
                           clock.time(), clock.frameCount(), p.cash, p.subwayUnlocked, p.cityUnlocked,
                           fmt::join(p.guns, ", "), driverLine, counts(t.adsRequested()), counts(t.adsShown()),
                           counts(t.tierAdsRequested()), counts(t.tierAdsShown()), sdk::profileName(o_.sdk.profile),
                           sdkCounters.refreshes, sdkCounters.refusedShows, sdkCounters.timeouts,
                           sdkCounters.lateRevenue, counts(t.analyticsSent()), analyticsFile.written(),
                           analyticsFile.waiting() + analyticsFile.dropped(), t.errors(), t.errors() == 1 ? "" : "s",
                           t.warnings(), t.warnings() == 1 ? "" : "s");
    }

    nlohmann::ordered_json summaryData(const Progress& p) {
        const Timeline& t = *timeline_;
        const Autopilot& pilot = *pilot_;
        const CampaignRoad::Campaign& subway = pilot.road().campaigns()[0];
        const CampaignRoad::Campaign& city = pilot.road().campaigns()[1];
        const sdk::SdkCounters& sdkCounters = sdk::of(world()).counters();
        const engine::LineFile& analyticsFile = sdk::of(world()).analytics().lines();
        // Each inner list is a pair that starts with a string, which makes nlohmann::json build an
        // object here instead of an array of arrays.
        return {{"cash", p.cash},
                {"subwayUnlocked", p.subwayUnlocked},
                {"cityUnlocked", p.cityUnlocked},
                {"guns", p.guns},
                {"won", pilot.levelsWon()},
                {"lost", pilot.levelsLost()},
                {"subwayWon", subway.won},
                {"subwayLost", subway.lost},
                {"cityWon", city.won},
                {"cityLost", city.lost},
                {"matchesWon", pilot.matchesWon()},
                {"matchesLost", pilot.matchesLost()},
                {"matchScore", pilot.matchScore()},
                {"enemiesDown", t.enemiesDown()},
                {"deaths", t.deaths()},
                {"adsRequested", countsJson(t.adsRequested())},
                {"adsShown", countsJson(t.adsShown())},
                {"secondNetworkRequested", countsJson(t.tierAdsRequested())},
                {"secondNetworkShown", countsJson(t.tierAdsShown())},
                {"sdkProfile", sdk::profileName(o_.sdk.profile)},
                {"adRefreshes", sdkCounters.refreshes},
                {"refusedShows", sdkCounters.refusedShows},
                {"adTimeouts", sdkCounters.timeouts},
                {"lateRevenue", sdkCounters.lateRevenue},
                {"analytics", countsJson(t.analyticsSent())},
                {"analyticsWritten", analyticsFile.written()},
                {"analyticsDropped", analyticsFile.waiting() + analyticsFile.dropped()},
                {"logErrors", t.errors()},
                {"logWarnings", t.warnings()}};
    }

    // Everything that went wrong is said; the last of it sets the exit code.
    int exitCode(bool closed, const std::string& closeWhy) {
        engine::World& w = world();
        // From here on a failure sets `rc` without returning, so that later checks still run and a
        // run with several problems reports them all. fail() gives 1 whichever it was.
        int rc = closed ? 0 : fail(closeWhy);
        // The stop reason named only the scene; here the errors that kept it from being entered
        // are listed, and the run counts as failed.
        if (w.sceneRefusals() != refusals_) {
            const auto& refused = w.lastSceneRefusal();
            std::string why = fmt::format("the game asked for scene \"{}\", which cannot be entered:", refused.scene);
            for (const auto& e : refused.errors) why += "\n  " + e;
            rc = fail(why);
        }
        // What the last frames changed is written now; whatever still cannot be is lost with the game.
        engine::Settings& settings = w.settings();
        // Whatever is still dirty after this commit could not be stored, so dirtyCount() is read
        // only afterwards.
        settings.commitDurable();
        if (settings.dirtyCount() > 0)
            rc = fail(fmt::format(
                "{} changed progress value{} could not be saved to \"{}\" ({}); the store keeps what it held before",
                settings.dirtyCount(), settings.dirtyCount() == 1 ? "" : "s", settings.file().string(),
                settings.commitError().empty() ? "the last write failed" : settings.commitError()));
        if (trace_.failed()) {
            const engine::LineFile& f = trace_.lines();
            rc = fail(fmt::format("the trace \"{}\" could not be written in full: {} event line{} not in it ({})",
                                  o_.trace.string(), f.waiting() + f.dropped(),
                                  f.waiting() + f.dropped() == 1 ? "" : "s", f.error()));
        }
        // A stream keeps its failed state, so this one test also catches writes that went wrong
        // much earlier, and the flush in summarize() has already pushed out what was buffered.
        if (!out_) rc = fail("the timeline could not be written in full to the output");
        // The page is written this late so that it includes the "stop" and "summary" events.
        if (page_ && !page_->write(o_.replay, why_)) rc = fail(why_);
        // An incomplete game log is only mentioned; it leaves the exit code alone.
        if (const std::string logFailure = game_->logFileFailure(); !logFailure.empty())
            err_ << "fpsgame: the game log in \"" << o_.game.dataDir.string() << "\" is incomplete: " << logFailure
                 << '\n';
        return rc;
    }

    // Hands the input device's driver listener back as the run ends.
    struct DriverListener {
        explicit DriverListener(engine::Input& in) : input(in) {}
        // Copying is ruled out because the end of a copy would clear the listener while the
        // original still relied on it.
        DriverListener(const DriverListener&) = delete;
        DriverListener& operator=(const DriverListener&) = delete;
        ~DriverListener() { input.setDriverListener(nullptr); }
        engine::Input& input;
    };

    const PlayOptions& given_;
    PlayOptions o_; // with the data folder's link resolved
    std::ostream& out_;
    std::ostream& err_;
    PlayDriver* driver_;
    // Shared by the steps of the run: the one that fails leaves its reason here for fail() to
    // print.
    std::string why_;
    std::string linkedFolder_;
    bool newDataDir_ = false;

    std::optional<StoreLock> lock_;
    TraceWriter trace_;
    std::optional<Game> game_;
    std::optional<PlayScreen> screen_;
    std::optional<Timeline> timeline_;
    std::optional<ReplayPage> page_;
    std::optional<MotionSampler> sampler_;
    std::optional<Autopilot> pilot_;
    std::optional<RangeRun> range_;
    // It stands after game_ and the driver-facing members, so it is destroyed first: the listener
    // is cleared while the game's input device still exists.
    std::optional<DriverListener> listening_;

    bool traceFailing_ = false;
    std::size_t commits_ = 0; // the store's transactions as last seen
    bool walking_ = false;    // the simple player's walker plays, not the autopilot
    std::uint64_t refusals_ = 0;
    // The unscaled time at which the time scale was first seen at 0, or -1 while the game runs.
    double frozenSince_ = -1;
    std::string stop_;
};

} // namespace

int play(const PlayOptions& given, std::ostream& out, std::ostream& err, PlayDriver* driver) {
    // The session is a temporary that lives until run() has returned, so the game is closed and
    // the store's lock released before the caller gets the exit code.
    return PlaySession(given, out, err, driver).run();
}

} // namespace app
