/*
 * Turns what happens in the game into a stream of PlayEvents for the sinks, stamped with time,
 * frame and scene. Log lines and SDK calls arrive through listeners. The rest is found by
 * comparing the world with what was last seen, in `beforeFrame` and `afterFrame`, so a lasting
 * state is reported when it changes and not on every frame. `start` adds the listeners and takes
 * the first look at the progress store. Sinks have to be added before it to hear the opening
 * events. Everything leaves through `emit`, which announces a new scene before any event from it.
 */
#include "app/timeline/Timeline.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/screen/PlayScreen.h"
#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/sdk/Sdks.h"
#include "progress/PlayerProgress.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The progress keys with their defaults, as the game's progress store declares them.
struct KeyDef {
    const char* name;
    int def;
};
// Run over the store's own key list, so a key added there is watched here too. #name turns the key
// into its text.
#define APP_PROGRESS_KEY(name, def) KeyDef{#name, def},
constexpr KeyDef kKeys[] = {GAME_PROGRESS_KEYS(APP_PROGRESS_KEY)};
#undef APP_PROGRESS_KEY

// The guns' owned flags in the shop's order; each name must be a property of the store.
#define APP_GUN(name) ((void)static_cast<int (game::PlayerProgress::*)() const>(&game::PlayerProgress::name), #name)
// The cast is there for the compiler: a name that is not an `int name() const` of PlayerProgress
// does not build. The comma then yields the name as text.
constexpr const char* kGuns[] = {APP_GUN(UMP), APP_GUN(MiniUzi), APP_GUN(ScarL),   APP_GUN(Carbine),
                                 APP_GUN(M16), APP_GUN(M416),    APP_GUN(Sniper1), APP_GUN(Sniper2)};
#undef APP_GUN
// The same check for keys used one by one: a misspelt name breaks the build instead of quietly
// reading a key that does not exist.
#define APP_KEY(name) ((void)static_cast<int (game::PlayerProgress::*)() const>(&game::PlayerProgress::name), #name)
constexpr std::string_view kCash = APP_KEY(TotalEarning);
constexpr std::string_view kSubwayUnlocked = APP_KEY(UnlockedLevel);
constexpr std::string_view kCityUnlocked = APP_KEY(CityUnlockedlevel);
constexpr std::string_view kSelectedGun = APP_KEY(SelectedGun);
#undef APP_KEY

bool isGun(std::string_view key) { return std::find(std::begin(kGuns), std::end(kGuns), key) != std::end(kGuns); }

// A key missing from the table has the default 0.
int defaultOf(std::string_view key) {
    for (const auto& k : kKeys)
        if (key == k.name) return k.def;
    return 0;
}

// "showInterstitial" -> "interstitial"; empty when the call is not of that verb.
std::string formatOf(std::string_view call, std::string_view verb) {
    // The verb must open the call and be followed by something, so a bare "load" gives an empty
    // result as well.
    if (call.substr(0, verb.size()) != verb || call.size() == verb.size()) return {};
    std::string f(call.substr(verb.size()));
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return f;
}

// Quotes and escapes the text, so a line break or a quote inside it cannot break up the readable
// line.
std::string jsonText(const std::string& s) { return Json(s).dump(); }

// Rounds to the microsecond: 1.23456789 becomes 1.234568.
double roundedTime(double t) { return std::round(t * 1e6) / 1e6; }

} // namespace

// Fills the keys with their defaults for now; `start` reads the stored values. self_ is a shared
// cell with this object's address, which the listeners watch through weak pointers.
Timeline::Timeline(engine::World& world, PlayScreen& screen)
    : world_(world), screen_(screen), sdks_(sdk::of(world)), self_(std::make_shared<Timeline*>(this)) {
    for (const auto& k : kKeys) keys_.push_back(Key{k.name, k.def, k.def});
}

// The listeners stay registered after this object is gone. An emptied cell, or one that can no
// longer be locked, makes them do nothing.
Timeline::~Timeline() { *self_ = nullptr; }

void Timeline::start() {
    std::weak_ptr<Timeline*> self = self_;
    // What went wrong while the world was made (the store opening, the manifest) counts as well.
    for (const auto& l : world_.log().lines()) logLine(l.level, l.text);
    // Added after the lines already in the log were gone through, so none of those is counted
    // twice.
    world_.log().addListener([self](const engine::LogLine& l) {
        if (auto p = self.lock(); p && *p) (*p)->logLine(l.level, l.text);
    });
    // Calls recorded before this point are not reported.
    sdks_.calls().addListener([self](const sdk::RecordedCall& c) {
        if (auto p = self.lock(); p && *p) (*p)->onSdkCall(c.name, c.detail);
    });
    const engine::Settings& s = world_.settings();
    if (const auto& moved = s.movedAside())
        emit("store replaced",
             fmt::format(
                 "progress store replaced: \"{}\" could not be used as it was ({}); moved it aside to \"{}\"{}{}",
                 moved->from.string(), moved->reason, moved->to.string(),
                 moved->keptKeys ? fmt::format(", kept its {} good keys", moved->keptKeys) : std::string(),
                 moved->lostKeys.empty() ? std::string() : fmt::format("; lost: {}", fmt::join(moved->lostKeys, ", "))),
             Json{{"from", moved->from.string()},
                  {"to", moved->to.string()},
                  {"reason", moved->reason},
                  {"keptKeys", moved->keptKeys},
                  {"lostKeys", moved->lostKeys}});
    // The baseline for progressChanges: what the store holds at the start is summed up in one
    // event below and not reported as changes.
    for (Key& k : keys_) k.seen = s.getInt(k.name, k.def);
    const Progress p = progress();
    emit("progress",
         fmt::format("progress: cash {}, Subway levels unlocked {}, Urban City levels unlocked {}, guns {}", p.cash,
                     p.subwayUnlocked, p.cityUnlocked, fmt::join(p.guns, ", ")),
         Json{{"cash", p.cash},
              {"subwayUnlocked", p.subwayUnlocked},
              {"cityUnlocked", p.cityUnlocked},
              {"guns", p.guns}});
}

// Warnings and errors are counted and sent with an empty readable line; their text travels in the
// data.
void Timeline::logLine(engine::LogLevel level, const std::string& text) {
    if (level == engine::LogLevel::Info || level == engine::LogLevel::Debug) return;
    const bool error = level == engine::LogLevel::Error;
    ++(error ? errors_ : warnings_);
    emit(error ? "error" : "warning", {}, Json{{"text", text}});
}

// A commit that fails is said when it first does, and again when writing works once more.
void Timeline::storeHealth() {
    const engine::Settings& s = world_.settings();
    // Acts when the state flips, so a failure lasting many frames gives one event at its start and
    // one at its end.
    if (s.commitFailing() == storeFailing_) return;
    storeFailing_ = s.commitFailing();
    if (storeFailing_)
        emit("store failing", fmt::format("progress not saved: {}; kept in memory, retrying", s.commitError()),
             Json{{"reason", s.commitError()}, {"unsaved", s.dirtyCount()}});
    else emit("store saved", "progress saved again", Json::object());
}

// A full disk stops the analytics log's lines; they wait and go in once there is space again.
void Timeline::analyticsFileHealth() {
    const engine::LineFile& f = sdks_.analytics().lines();
    if (f.failing() == analyticsFailing_) return;
    analyticsFailing_ = f.failing();
    if (analyticsFailing_)
        emit("analytics failing",
             fmt::format("analytics log not written: {}; {} event{} wait in memory, retrying", f.error(), f.waiting(),
                         f.waiting() == 1 ? "" : "s"),
             Json{{"reason", f.error()}, {"waiting", f.waiting()}, {"dropped", f.dropped()}});
    else
        emit("analytics written",
             fmt::format("analytics log written again; {} event{} dropped", f.dropped(), f.dropped() == 1 ? "" : "s"),
             Json{{"dropped", f.dropped()}});
}

void Timeline::sceneCheck() {
    // The scene comes first on its first frame, before what that frame did.
    if (world_.sceneLoads() == sceneLoads_) return;
    // The number of loads is compared, not the name, so loading the same scene again counts as
    // new. It is stored before the emit below, so later checks see this load as already handled.
    sceneLoads_ = world_.sceneLoads();
    // If they stayed, playerAndSoldiers would report those whose reference is now empty as down.
    soldiers_.clear(); // the old scene's soldiers went with it
    feedRows_.clear();
    arenaKills_ = arenaLosses_ = 0;
    registry_.reset();
    // Allows one new registry lookup in this scene.
    registryLooked_ = false;
    emit("scene", fmt::format("scene {}", jsonText(world_.sceneName())), Json{{"name", world_.sceneName()}});
}

void Timeline::emit(std::string kind, std::string line, Json data) {
    // Listeners can fire in the middle of a scene's first frame, before afterFrame looks. Checking
    // here still puts the scene event ahead of theirs. The "scene" kind is left out because
    // sceneCheck itself emits it.
    if (kind != "scene") sceneCheck();
    PlayEvent e;
    e.time = roundedTime(world_.clock().time());
    e.frame = world_.clock().frameCount();
    e.scene = world_.sceneName();
    e.kind = std::move(kind);
    e.line = std::move(line);
    e.data = std::move(data);
    for (const auto& s : sinks_) s(e);
}

// Lets other code put its own events into the same stream, with the same stamps and the same scene
// check.
void Timeline::note(std::string kind, std::string line, Json data) {
    emit(std::move(kind), std::move(line), std::move(data));
}

// Picks up events and store changes made between frames, so they are reported ahead of what the
// coming frame does.
void Timeline::beforeFrame() {
    analyticsEvents();
    progressChanges();
}

// Read from the service, which keeps an event once its call is recorded.
void Timeline::analyticsEvents() {
    const auto& events = sdks_.analytics().events();
    // analyticsSeen_ is the index of the first event not yet reported, so each call goes on where
    // the last one stopped.
    for (; analyticsSeen_ < events.size(); ++analyticsSeen_) {
        const sdk::AnalyticsEvent& ev = events[analyticsSeen_];
        ++analytics_[ev.name];
        std::string shown;
        Json params = Json::object();
        // A parameter that is neither text nor number is left out of both the line and the data.
        for (const auto& p : ev.parameters) {
            if (const std::string* t = p.text()) {
                shown += fmt::format(" {}={}", p.name, jsonText(*t));
                params[p.name] = *t;
            } else if (auto n = p.number()) {
                shown += fmt::format(" {}={}", p.name, *n);
                params[p.name] = *n;
            }
        }
        emit("analytics", fmt::format("analytics event {}{}", jsonText(ev.name), shown),
             Json{{"name", ev.name}, {"params", params}});
    }
}

void Timeline::onSdkCall(std::string_view name, const std::string& detail) {
    // The bare call goes out first, whatever it is; the ad events below come on top of it.
    emit("sdk", {}, Json{{"call", name}, {"detail", detail}});
    // An ad request is a load (the mediation's full-screen formats, the second network's tiers)
    // or a banner or MREC being created; whether it was shown comes from the screen, after the
    // frame. The second network's are counted by tier, apart from the mediation's.
    if (name == "tierLoad") {
        // The last " tier " is taken, and the +1 skips its leading space: "abc tier 2" gives "tier
        // 2". Without one the request is counted under "tier ?".
        const auto at = detail.rfind(" tier ");
        const std::string tier = at == std::string::npos ? "tier ?" : detail.substr(at + 1);
        ++tierRequested_[tier];
        emit("ad requested", fmt::format("ad requested: second network {}", tier),
             Json{{"format", "interstitial"}, {"network", "second"}, {"call", name}, {"unit", detail}});
        return;
    }
    // "loadInterstitial" gives "interstitial" here. "createBanner" gives nothing, so the second
    // verb is tried and yields "banner".
    std::string format = formatOf(name, "load");
    if (format.empty()) {
        format = formatOf(name, "create");
        if (!format.empty()) {
            // The unit is what stands before " at ": "abc at top" gives "abc", and a detail
            // without it is taken whole. The view starts as not shown, and `ads` watches it from
            // then on.
            const auto at = detail.find(" at ");
            views_.push_back(
                View{format == "banner" ? sdk::AdFormat::Banner : sdk::AdFormat::Mrec, detail.substr(0, at), false});
        }
    }
    // A call with neither verb is no ad request and ends here.
    if (format.empty()) return;
    ++adsRequested_[format];
    emit("ad requested", fmt::format("ad requested: {}", format),
         Json{{"format", format}, {"call", name}, {"unit", detail}});
}

// The order of these calls is the order in which a frame's findings reach the sinks. sceneCheck
// leads so that the lists of the old scene are cleared before the later steps compare against
// them.
void Timeline::afterFrame() {
    sceneCheck();
    analyticsEvents();
    screenChanges();
    progressChanges();
    storeHealth();
    analyticsFileHealth();
    damageChanges();
    playerAndSoldiers();
    arenaChanges();
    ads();
    frameCut();
}

void Timeline::frameCut() {
    if (cutReported_ || world_.cutFrames() == 0) return;
    cutReported_ = true;
    const engine::WorldOptions& w = world_.options();
    // The most game time one frame can cover: with 5 steps of 0.02 s, for instance, that is 0.1 s,
    // however long the frame took.
    const double most = w.maxFixedSteps * w.fixedStep;
    emit(
        "cut",
        fmt::format("a frame of {:.0f} ms ran {} physics steps and only {:.3f} s of game time (cut at the bound; later "
                    "cuts are not reported)",
                    world_.clock().unscaledDeltaTime() * 1000.0, w.maxFixedSteps, most),
        Json{{"unscaled", world_.clock().unscaledDeltaTime()}, {"gameTime", most}, {"steps", w.maxFixedSteps}});
}

void Timeline::screenChanges() {
    for (const auto& c : screen_.panelChanges()) {
        if (!c.shown) {
            // Gone with its entity or only hidden: a recorded script checks the two differently.
            Json data{{"path", c.path}};
            if (!world_.findPath(c.path)) data["gone"] = true;
            emit("hidden", fmt::format("hidden {}", c.name), std::move(data));
            continue;
        }
        std::string line = fmt::format("shown {}", c.name);
        // std::exchange hands out ": " once and a space from then on, giving a line like: shown
        // Shop: "Guns" [Buy]. A panel without texts and buttons gets no colon.
        std::string sep = ": ";
        for (const auto& t : c.texts) line += std::exchange(sep, " ") + jsonText(t);
        for (const auto& b : c.buttons) line += std::exchange(sep, " ") + "[" + b + "]";
        emit("shown", std::move(line), Json{{"path", c.path}, {"texts", c.texts}, {"buttons", c.buttons}});
    }
    for (const auto& t : screen_.textChanges())
        emit("text", fmt::format("{}: {}", t.name, jsonText(t.text)), Json{{"path", t.path}, {"text", t.text}});
}

void Timeline::progressChanges() {
    // The shortcut below needs an open store with nothing unsaved; otherwise the keys are compared
    // one by one even if the transaction count stands still.
    const engine::Settings& s = world_.settings();
    // Nothing was written since the last look: no key can have changed.
    if (s.isOpen() && s.transactionsWritten() == transactions_ && s.dirtyCount() == 0) return;
    transactions_ = s.transactionsWritten();
    int cashBefore = 0, cashNow = 0;
    bool cashChanged = false;
    std::vector<std::string> got;
    for (Key& k : keys_) {
        const int now = s.getInt(k.name, k.def);
        if (now == k.seen) continue;
        // Moves the baseline on while fetching the old value, so a change is reported once.
        const int before = std::exchange(k.seen, now);
        emit("progress", {}, Json{{"key", k.name}, {"from", before}, {"to", now}});
        // Cash and guns are only noted here. Whether a gun was bought depends on both, and the
        // keys may come in either order, so that is settled after the loop.
        if (k.name == kCash) {
            cashChanged = true;
            cashBefore = before;
            cashNow = now;
        } else if (isGun(k.name) && now == 1) {
            got.push_back(k.name);
        } else if ((k.name == kSubwayUnlocked || k.name == kCityUnlocked) && now > before) {
            // Reached when the level went up; a drop, as on a reset, leaves just the plain
            // progress event.
            const char* campaign = k.name == kSubwayUnlocked ? "Subway" : "Urban City";
            emit("unlocked", fmt::format("{} levels unlocked: {} → {}", campaign, before, now),
                 Json{{"campaign", campaign}, {"from", before}, {"to", now}});
        }
    }
    for (const auto& g : got) {
        // Bought when the cash went down on the same frame; one gun per frame is all a shop sells.
        const int price = cashChanged && cashNow < cashBefore && got.size() == 1 ? cashBefore - cashNow : -1;
        if (price >= 0) emit("bought", fmt::format("bought {} for {}", g, price), Json{{"gun", g}, {"price", price}});
        else emit("gun", fmt::format("got {}", g), Json{{"gun", g}});
    }
    // Comes after the guns, so a purchase is told before its effect on the cash. The difference is
    // taken as long long, since two distant ints could overflow an int.
    if (cashChanged)
        emit("cash",
             fmt::format("cash {} → {} ({:+})", cashBefore, cashNow, static_cast<long long>(cashNow) - cashBefore),
             Json{{"from", cashBefore}, {"to", cashNow}});
}

void Timeline::playerAndSoldiers() {
    framework::FPSPlayer* p = framework::FPSPlayer::instance.get();
    // Another player object, or none, starts a new baseline. Deaths that the new one already
    // counts are not reported as fresh.
    if (p != player_.get()) {
        player_ = p;
        playerDeaths_ = p ? p->deaths() : 0;
        playerDown_ = false;
        playerHitPoints_ = p ? p->hitPoints : 0;
        playerLast_ = {};
    }
    // Compares the player's death count and not its present state, so a death followed by a return
    // within one frame is still noticed.
    if (p && p->deaths() > playerDeaths_) {
        playerDeaths_ = p->deaths();
        ++deaths_;
        playerDown_ = true;
        const glm::vec3 at = p->entity().transform().position();
        Json data = blowData(playerLast_, at.x, at.z);
        emit("death", "the player died", std::move(data));
    } else if (p && playerDown_ && !p->dead()) {
        // As this is the other branch of the death check, a return is reported on a later frame
        // than the death.
        playerDown_ = false;
        emit("respawn", fmt::format("the player is back with {:.0f} hit points", p->hitPoints),
             Json{{"hitPoints", p->hitPoints}});
    }

    // A soldier seen alive is down once it is dead or gone; the game may take it out of the
    // registry on the frame it dies.
    for (auto it = soldiers_.begin(); it != soldiers_.end();) {
        // An empty reference means the object is gone, which counts as down just like a dead
        // soldier. The iterator moves on by itself only for the living, because erase already
        // returns the next one.
        const framework::AI* ai = it->ai.get();
        if (ai && ai->alive()) {
            ++it;
            continue;
        }
        if (it->hostile) ++enemiesDown_;
        // The name, side and position come from the copies kept in the entry, as the soldier
        // itself may no longer exist.
        Json data = {{"name", it->name}};
        data.update(blowData(it->last, it->x, it->z));
        emit(it->hostile ? "enemy down" : "ally down",
             fmt::format("{} down: {}", it->hostile ? "enemy" : "ally", it->name), std::move(data));
        it = soldiers_.erase(it);
    }
    framework::NPCRegistry* reg = registry_.get();
    // Looks the registry up once per scene, so a scene without one is not searched on every frame.
    if (!reg && !registryLooked_) {
        registryLooked_ = true;
        reg = framework::NPCRegistry::of(world_);
        registry_ = reg;
    }
    if (reg) {
        for (const auto& ref : reg->npcs) {
            framework::AI* ai = ref.get();
            // A soldier enters the list once it is alive and active. One that was not seen so is
            // not reported as down later.
            if (!ai || !ai->alive() || !ai->entity().activeInHierarchy()) continue;
            // Without this check a soldier would be added again on each frame and its end counted
            // many times.
            const bool known =
                std::any_of(soldiers_.begin(), soldiers_.end(), [&](const Soldier& s) { return s.ai == ref; });
            if (known) continue;
            soldiers_.push_back(Soldier{ref, ai->entity().name(), ai->hostileToPlayer(), 0, 0, {}, 0, 0});
            watchSoldier(soldiers_.back());
        }
    }
}

void Timeline::ads() {
    // The serial tells ads apart: one that stays open for many frames is counted once, and a
    // second of the same format and unit counts anew.
    if (const auto& open = sdks_.ads().openAd(); open && open->serial != mediationSerial_) {
        mediationSerial_ = open->serial;
        const std::string format(sdk::formatName(open->format));
        ++adsShown_[format];
        emit("ad shown", fmt::format("ad shown: {}", format), Json{{"format", format}, {"unit", open->unitId}});
    }
    const auto net = sdks_.network().openAd();
    if (net.get() != networkAd_) {
        // Also stored when the ad has closed and the pointer is null. That gives no event, but the
        // next ad is then seen as new.
        networkAd_ = net.get();
        if (net) {
            const std::string tier = fmt::format("tier {}", sdks_.network().tierOf(net->adUnitId()));
            ++tierShown_[tier];
            emit("ad shown", fmt::format("ad shown: second network {}", tier),
                 Json{{"format", "interstitial"}, {"network", "second"}, {"unit", net->adUnitId()}});
        }
    }
    // Banners and MRECs are on screen while loaded and visible.
    for (View& v : views_) {
        const sdk::SimulatedAdMediation::View* view = sdks_.ads().view(v.format, v.unit);
        // A view that cannot be found counts as not shown, so one that disappears while on screen
        // is reported as hidden.
        const bool shown = view && view->loaded && view->visible;
        if (shown == v.shown) continue;
        v.shown = shown;
        const std::string format(sdk::formatName(v.format));
        // Showing a hidden banner again counts as another showing.
        if (shown) ++adsShown_[format];
        emit(shown ? "ad shown" : "ad hidden", fmt::format("ad {}: {}", shown ? "shown" : "hidden", format),
             Json{{"format", format}, {"unit", v.unit}});
    }
}

// Reads the store afresh on each call, with a key's declared default where nothing is stored. The
// guns come out in the order of kGuns, and only a value of exactly 1 means owned.
Progress Timeline::progress() const {
    const engine::Settings& s = world_.settings();
    Progress p;
    p.cash = s.getInt(kCash, defaultOf(kCash));
    p.subwayUnlocked = s.getInt(kSubwayUnlocked, defaultOf(kSubwayUnlocked));
    p.cityUnlocked = s.getInt(kCityUnlocked, defaultOf(kCityUnlocked));
    p.selectedGun = s.getInt(kSelectedGun, defaultOf(kSelectedGun));
    for (const char* g : kGuns)
        if (s.getInt(g, defaultOf(g)) == 1) p.guns.emplace_back(g);
    return p;
}

// The time takes nine columns, so 12.5 becomes "   12.500". With two spaces, fourteen columns for
// the scene and one more space, the text starts after 26 characters; a longer scene name pushes it
// further right.
std::string readableLine(const PlayEvent& e) {
    std::string out = fmt::format("{:9.3f}  {:<14} ", e.time, e.scene.empty() ? "-" : e.scene);
    // Measured from the finished prefix and not fixed, so the following lines also fit under a
    // long scene name.
    const std::size_t indent = out.size();
    // Further lines of a block line up under the first.
    for (std::size_t at = 0;;) {
        const std::size_t nl = e.line.find('\n', at);
        out.append(e.line, at, nl == std::string::npos ? std::string::npos : nl - at);
        // The last piece has no line break after it and ends the loop. A text ending in a line
        // break therefore gives a final line of just the indent.
        if (nl == std::string::npos) break;
        out += '\n';
        out.append(indent, ' ');
        at = nl + 1;
    }
    return out;
}

} // namespace app
