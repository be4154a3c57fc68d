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
    double p = -1, ms = -1;
    if (colon != std::string_view::npos) {
        const std::string_view a = setting.substr(0, colon), b = setting.substr(colon + 1);
        auto [ea, ra] = std::from_chars(a.data(), a.data() + a.size(), p);
        auto [eb, rb] = std::from_chars(b.data(), b.data() + b.size(), ms);
        if (ra != std::errc{} || ea != a.data() + a.size() || rb != std::errc{} || eb != b.data() + b.size()) p = -1;
    }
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

int play(const PlayOptions& given, std::ostream& out, std::ostream& err, PlayDriver* driver) {
    auto fail = [&](const std::string& why) {
        err << "fpsgame: " << why << '\n';
        return 1;
    };
    std::string why;
    if (given.game.dataDir.empty()) return fail("play needs a data folder");
    // A folder reached through a link is resolved once: a link changed during the run moves nothing.
    PlayOptions o = given;
    std::string linkedFolder;
    if (std::error_code ec; std::filesystem::is_symlink(o.game.dataDir, ec)) {
        o.game.dataDir = std::filesystem::canonical(given.game.dataDir, ec);
        if (ec)
            return fail(fmt::format("the data folder \"{}\" is a link that leads nowhere: {}",
                                    given.game.dataDir.string(), ec.message()));
        linkedFolder = fmt::format("data folder \"{}\" is a link: using \"{}\"", given.game.dataDir.string(),
                                   o.game.dataDir.string());
    }
    // A folder that is not there yet is made; saying so shows a mistyped path for what it is.
    std::error_code newEc;
    const bool newDataDir = !std::filesystem::exists(o.game.dataDir, newEc);
    if (!prepareDataDir(o.game.dataDir, why)) return fail(why);
    // Taken before the store opens, held until the game has closed it.
    std::optional<StoreLock> lock = StoreLock::acquire(o.game.dataDir, why);
    if (!lock) return fail(why);
    TraceWriter trace;
    if (!o.trace.empty() && !trace.open(o.trace, why)) return fail(why);
    if (!o.replay.empty() && !std::ofstream(o.replay, std::ios::binary | std::ios::trunc))
        return fail(fmt::format("cannot write the replay \"{}\": {}", o.replay.string(), std::strerror(errno)));

    GameOptions gameOptions = o.game;
    gameOptions.exitOnDestroy = false; // as on a phone: no exit from a collider that left the world
    Game game(gameOptions);
    engine::World& world = game.world();
    if (!world.settings().isOpen()) {
        for (const auto& l : world.log().lines()) err << l.text << '\n';
        return fail(fmt::format("the store in \"{}\" cannot be used", o.game.dataDir.string()));
    }
    if (world.scenes().startupScene().empty()) {
        game.boot(why); // only says why it cannot
        return fail(why);
    }
    if (!o.until.empty() && !world.scenes().has(o.until))
        return fail(fmt::format("--until: no scene \"{}\" in the manifest", o.until));
    if (!o.scene.empty() && !world.scenes().has(o.scene))
        return fail(fmt::format("--scene: no scene \"{}\" in the manifest", o.scene));
    // The lines go to the game log in the data folder; only the last ones are kept in memory.
    world.log().setMaxLines(1000);
    world.setNetworkReachable(o.network);
    sdk::of(world).behaviour() = o.sdk;

    PlayScreen screen(world);
    Timeline timeline(world, screen);
    timeline.addSink([&out](const PlayEvent& e) {
        if (!e.line.empty()) out << readableLine(e) << '\n';
    });
    if (!o.trace.empty()) timeline.addSink([&trace](const PlayEvent& e) { trace.write(e); });
    std::optional<ReplayPage> page;
    if (!o.replay.empty()) {
        page.emplace(world.scenes());
        timeline.addSink([&page](const PlayEvent& e) { page->add(e); });
    }
    std::optional<MotionSampler> sampler;
    if (!o.trace.empty() || page) sampler.emplace(world, timeline);
    Autopilot pilot(world, screen,
                    [&timeline](const std::string& kind, const std::string& line, nlohmann::ordered_json data) {
                        timeline.note(kind, line, std::move(data));
                    });
    RangeRun range(world, [&timeline](const std::string& kind, const std::string& line, nlohmann::ordered_json data) {
        timeline.note(kind, line, std::move(data));
    });
    if (driver && !driver->open(game, timeline, screen, why)) return fail(why);
    timeline.start();
    if (newDataDir)
        timeline.note("new data folder", fmt::format("new data folder {}", o.game.dataDir.string()),
                      {{"dir", o.game.dataDir.string()}});
    // For `fpsgame record`: what the run started from, and every axis and key the driver sets.
    struct DriverListener {
        engine::Input& input;
        ~DriverListener() { input.setDriverListener(nullptr); }
    } listening{engine::inputOf(world)};
    if (!o.trace.empty()) {
        const sdk::Behaviour& behaviour = sdk::of(world).behaviour();
        nlohmann::ordered_json fill = nlohmann::ordered_json::object();
        for (std::size_t f = 0; f < sdk::kAdFormats; ++f)
            fill[std::string(sdk::formatName(static_cast<sdk::AdFormat>(f)))] = behaviour.fill[f];
        for (int t = 1; t <= 3; ++t) fill[fmt::format("tier{}", t)] = behaviour.tierFillChance(t);
        nlohmann::ordered_json stored = nlohmann::ordered_json::object();
#define APP_STORED_KEY(name, def) stored[#name] = world.settings().getInt(#name, def);
        GAME_PROGRESS_KEYS(APP_STORED_KEY)
#undef APP_STORED_KEY
        timeline.note("options", {},
                      {{"seed", o.game.seed},
                       {"fps", o.game.fps},
                       {"network", o.network},
                       {"sdkProfile", std::string(sdk::profileName(behaviour.profile))},
                       {"fill", fill},
                       {"startScene", o.scene},
                       {"progress", stored}});
    }
    if (!o.trace.empty() || driver)
        listening.input.setDriverListener(
            [&timeline, driver, traced = !o.trace.empty()](std::string_view name, bool key, float value) {
                if (traced && key) timeline.note("key", {}, {{"key", name}, {"down", value != 0}});
                else if (traced) timeline.note("input", {}, {{"axis", name}, {"value", value}});
                if (driver) driver->input(name, key, value);
            });
    if (!linkedFolder.empty()) timeline.note("data folder", linkedFolder, {{"folder", o.game.dataDir.string()}});
    for (const auto& c : game.storeCorrections())
        timeline.note(
            "store value",
            fmt::format("stored {} was {}, out of its range or not a whole number: using {}", c.key, c.stored, c.used),
            {{"key", c.key}, {"stored", c.stored}, {"used", c.used}});

    bool traceFailing = false;
    std::size_t commits = world.settings().transactionsWritten();
    auto observe = [&] {
        screen.refresh();
        timeline.afterFrame();
        if (sampler) sampler->afterFrame();
        range.observe();
        trace.endFrame();
        if (driver) driver->afterFrame();
        if (trace.lines().failing() != traceFailing) {
            traceFailing = trace.lines().failing();
            const engine::LineFile& f = trace.lines();
            if (traceFailing)
                timeline.note("trace failing",
                              fmt::format("trace not written: {}; {} event{} wait in memory, retrying", f.error(),
                                          f.waiting(), f.waiting() == 1 ? "" : "s"),
                              {{"reason", f.error()}, {"waiting", f.waiting()}});
            else timeline.note("trace written", "trace written again", {{"dropped", f.dropped()}});
        }
        // What the store has kept is on the output too, so the timeline is never behind it.
        if (world.settings().transactionsWritten() != commits) {
            commits = world.settings().transactionsWritten();
            out.flush();
        }
    };
    if (o.scene.empty() ? !game.boot(why) : !game.load(o.scene, why)) return fail(why);
    observe();
    const bool walking = range.present();

    std::string stop;
    double frozenSince = -1;
    const std::uint64_t refusals = world.sceneRefusals();
    while (stop.empty()) {
        const engine::Clock& clock = world.clock();
        // The game asked for a scene it cannot enter: nothing the player does gets past that.
        if (world.sceneRefusals() != refusals)
            stop = fmt::format("scene \"{}\" could not be entered", world.lastSceneRefusal().scene);
        else if (pilot.finished()) stop = "both campaigns and an arena match are finished";
        else if (!o.until.empty() && world.sceneName() == o.until) stop = fmt::format("reached scene \"{}\"", o.until);
        else if (clock.time() + engine::kTimeEpsilon >= o.seconds)
            stop = fmt::format("the time limit of {} s", o.seconds);
        else if (world.quitRequested()) stop = "the game quit";
        else if (frozenSince >= 0 && clock.unscaledTime() - frozenSince >= kFrozenLimit &&
                 !(driver && driver->person()))
            stop = "the game stayed paused";
        if (!stop.empty()) break;
        if (clock.timeScale() > 0) frozenSince = -1;
        else if (frozenSince < 0) frozenSince = clock.unscaledTime();
        if (!driver || driver->autopilot()) {
            if (walking) range.act();
            else pilot.act();
        }
        if (driver && !(stop = driver->beforeFrame()).empty()) break;
        timeline.beforeFrame();
        game.frame();
        observe();
    }

    range.finish();
    std::string closeWhy;
    const bool closed = !driver || driver->close(closeWhy);
    const Progress p = timeline.progress();
    const engine::Clock& clock = world.clock();
    const CampaignRoad::Campaign& subway = pilot.road().campaigns()[0];
    const CampaignRoad::Campaign& city = pilot.road().campaigns()[1];
    const std::string driverLine = walking
        ? fmt::format("walker     {} lap{} of the loop", range.laps(), range.laps() == 1 ? "" : "s")
        : fmt::format("autopilot  Subway levels won {}, lost {}; Urban City levels won {}, lost {}; "
                      "enemies down {}; the player died {} time{}\n"
                      "  arena      matches won {}, lost {}{}",
                      subway.won, subway.lost, city.won, city.lost, timeline.enemiesDown(), timeline.deaths(),
                      timeline.deaths() == 1 ? "" : "s", pilot.matchesWon(), pilot.matchesLost(),
                      pilot.matchScore().empty() ? "" : "; last " + pilot.matchScore());
    timeline.note("stop", "stopped: " + stop, {{"reason", stop}});
    const sdk::SdkCounters& sdkCounters = sdk::of(world).counters();
    // The last chance for events that waited for space; what is still out is dropped.
    sdk::of(world).analytics().retryFile();
    const engine::LineFile& analyticsFile = sdk::of(world).analytics().lines();
    timeline.note(
        "summary",
        fmt::format("summary after {:.3f} s of game time ({} frames)\n"
                    "  progress   cash {}, Subway levels unlocked {}, Urban City levels unlocked {}, guns {}\n"
                    "  {}\n"
                    "  ads        requested: {}; shown: {}\n"
                    "  tiered ads requested: {}; shown: {}\n"
                    "  ad SDKs    profile {}; refreshes {}, refused shows {}, timeouts {}, late revenue {}\n"
                    "  analytics  {} ({} written to analytics.jsonl, {} dropped)\n"
                    "  game log   {} error{}, {} warning{} (game.log in the data folder)",
                    clock.time(), clock.frameCount(), p.cash, p.subwayUnlocked, p.cityUnlocked, fmt::join(p.guns, ", "),
                    driverLine, counts(timeline.adsRequested()), counts(timeline.adsShown()),
                    counts(timeline.tierAdsRequested()), counts(timeline.tierAdsShown()),
                    sdk::profileName(o.sdk.profile), sdkCounters.refreshes, sdkCounters.refusedShows,
                    sdkCounters.timeouts, sdkCounters.lateRevenue, counts(timeline.analyticsSent()),
                    analyticsFile.written(), analyticsFile.waiting() + analyticsFile.dropped(), timeline.errors(),
                    timeline.errors() == 1 ? "" : "s", timeline.warnings(), timeline.warnings() == 1 ? "" : "s"),
        {{"cash", p.cash},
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
         {"enemiesDown", timeline.enemiesDown()},
         {"deaths", timeline.deaths()},
         {"adsRequested", countsJson(timeline.adsRequested())},
         {"adsShown", countsJson(timeline.adsShown())},
         {"secondNetworkRequested", countsJson(timeline.tierAdsRequested())},
         {"secondNetworkShown", countsJson(timeline.tierAdsShown())},
         {"sdkProfile", sdk::profileName(o.sdk.profile)},
         {"adRefreshes", sdkCounters.refreshes},
         {"refusedShows", sdkCounters.refusedShows},
         {"adTimeouts", sdkCounters.timeouts},
         {"lateRevenue", sdkCounters.lateRevenue},
         {"analytics", countsJson(timeline.analyticsSent())},
         {"analyticsWritten", analyticsFile.written()},
         {"analyticsDropped", analyticsFile.waiting() + analyticsFile.dropped()},
         {"logErrors", timeline.errors()},
         {"logWarnings", timeline.warnings()}});
    trace.endFrame();
    out.flush();
    int rc = closed ? 0 : fail(closeWhy);
    if (world.sceneRefusals() != refusals) {
        const auto& refused = world.lastSceneRefusal();
        std::string why = fmt::format("the game asked for scene \"{}\", which cannot be entered:", refused.scene);
        for (const auto& e : refused.errors) why += "\n  " + e;
        rc = fail(why);
    }
    // What the last frames changed is written now; whatever still cannot be is lost with the game.
    engine::Settings& settings = world.settings();
    settings.commitDurable();
    if (settings.dirtyCount() > 0)
        rc = fail(fmt::format("{} changed progress value{} could not be saved to \"{}\" ({}); the store keeps what "
                              "it held before",
                              settings.dirtyCount(), settings.dirtyCount() == 1 ? "" : "s", settings.file().string(),
                              settings.commitError().empty() ? "the last write failed" : settings.commitError()));
    if (trace.failed())
        rc =
            fail(fmt::format("the trace \"{}\" could not be written in full: {} event line{} not in it ({})",
                             o.trace.string(), trace.lines().waiting() + trace.lines().dropped(),
                             trace.lines().waiting() + trace.lines().dropped() == 1 ? "" : "s", trace.lines().error()));
    if (!out) rc = fail("the timeline could not be written in full to the output");
    if (page && !page->write(o.replay, why)) rc = fail(why);
    if (const std::string logFailure = game.logFileFailure(); !logFailure.empty())
        err << "fpsgame: the game log in \"" << o.game.dataDir.string() << "\" is incomplete: " << logFailure << '\n';
    return rc;
}

} // namespace app
