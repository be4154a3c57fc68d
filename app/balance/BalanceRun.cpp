/*
 * Plays one balance case through to its result, and makes the changed scene folders that a sweep
 * plays on. A run checks its case, builds the game on a prepared store, enters the level directly
 * or through the level selection, then repeats pilot, frame and observation until the screen, the
 * clock or the scene's name decides the status. Most figures are gathered from timeline events on
 * the way; shots are read from the weapons at the end. For a sweep, the scenes are copied once per
 * combination of values and edited as JSON, and runs on the same folder share its parsed scenes.
 */
#include "app/balance/BalanceRun.h"
#include "app/balance/BalanceGame.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/game/Game.h"
#include "app/play/Autopilot.h"
#include "app/replay/MotionSampler.h"
#include "app/screen/PlayScreen.h"
#include "app/timeline/Timeline.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Button.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/sdk/Sdks.h"

namespace app {

namespace fs = std::filesystem;

// The order is part of the data: prepareBalanceStore() saves a gun's index here as SelectedGun, so
// ScarL is 2. Moving an entry changes which number stands for which gun.
const std::vector<std::string>& balanceGuns() {
    static const std::vector<std::string> guns = {"UMP", "MiniUzi", "ScarL",   "Carbine",
                                                  "M16", "M416",    "Sniper1", "Sniper2"};
    return guns;
}

// The name serves as the scene to load, the name the running world is compared with and the key
// into the manifest's scenes. An unknown campaign gives an empty view, which runBalanceCase()
// turns into a failed result.
std::string_view balanceScene(std::string_view campaign) {
    if (campaign == "subway") return "Subway";
    if (campaign == "city") return "Urban City";
    return {};
}

void prepareBalanceStore(engine::Settings& store, const BalanceCase& c, bool chosen) {
    const auto& guns = balanceGuns();
    const bool city = c.campaign == "city";
    constexpr int kSubwayDone = 11; // what the last Subway level's Next leaves
    store.setInt("UnlockedLevel", city ? kSubwayDone : c.level);
    store.setInt("CityUnlockedlevel", city ? c.level : 1);
    // The stored choice counts from 0, so level 3 is saved as 2. When the run goes through the
    // level selection nothing is written here, as the choice is made by pressing the button.
    if (chosen) store.setInt(city ? "CitySelectedlevel" : "Selectedlevel", c.level - 1);
    // Only the case's gun is owned: a level that hands out the inventory's first owned gun
    // must hand out this one.
    for (const auto& g : guns) store.setInt(g, g == c.gun ? 1 : 0);
    const auto gun = std::find(guns.begin(), guns.end(), c.gun);
    // A gun outside the list would leave no gun owned and index 0 selected; runBalanceCase() turns
    // such a case away before the store is touched.
    store.setInt("SelectedGun", gun == guns.end() ? 0 : static_cast<int>(gun - guns.begin()));
    store.commit();
}

namespace {

// The shop's firepower per gun (damage bar x fire-rate bar) as its scene sets the bars: what a
// player who came through the shop has seen, read from the scene's data without entering it.
std::map<std::string, float> shopFirepower(engine::SceneLibrary& scenes) {
    std::map<std::string, float> out;
    // Without the shop's scene the map stays empty and the run goes on.
    const auto def = scenes.has("gunselection") ? scenes.read("gunselection") : nullptr;
    if (!def) return out;
    // A std::function, because the lambda calls itself for the children and so needs a name it can
    // capture.
    std::function<void(const std::vector<engine::EntityDef>&)> walk = [&](const auto& entities) {
        for (const engine::EntityDef& e : entities) {
            for (const engine::ComponentDef& c : e.components)
                for (const engine::FieldDef& f : c.fields) {
                    if (f.name != "Weaponattributes" || f.value.kind != engine::SceneValue::Kind::List) continue;
                    for (const engine::SceneValue& gun : f.value.items) {
                        std::string label;
                        float damage = 0, rate = 0;
                        for (const auto& entry : gun.entries) {
                            const engine::SceneValue& v = entry.value;
                            // A bar may be stored as an integer or as a float, so the kind decides
                            // which member holds the number.
                            const float x = v.kind == engine::SceneValue::Kind::Int ? static_cast<float>(v.i) : v.f;
                            // The gun's name is the part after the last slash, "x/M416" giving
                            // "M416". With no slash rfind gives npos, and npos + 1 wraps to 0,
                            // which takes the whole text.
                            if (entry.key == "player") label = v.text.substr(v.text.rfind('/') + 1);
                            else if (entry.key == "Damage") damage = x;
                            else if (entry.key == "Firerate") rate = x;
                        }
                        // Stored only after all entries are read, since their order is not fixed:
                        // damage 0.5 and rate 0.8 give 0.4 whichever comes first. A bar that is
                        // absent counts as 0, and a label met twice keeps the later product.
                        if (!label.empty()) out[label] = damage * rate;
                    }
                }
            walk(e.children);
        }
    };
    walk(def->roots);
    return out;
}

// The level selection as the player meets it, its campaign's level button pressed; false with
// the reason when the level's scene did not come.
bool enterFromLevelSelection(Game& game, const BalanceCase& c, const std::function<void()>& observe, std::string& why) {
    if (!game.load("LevelSelection", why)) return false;
    observe();
    const std::string button = fmt::format("Levels/{}/Level{}", c.campaign == "city" ? "City" : "Subway", c.level);
    engine::Entity* e = game.world().findPath(button);
    engine::Button* b = e ? e->get<engine::Button>() : nullptr;
    // The comma operator sets the reason and then returns false, here and below.
    if (!b || !b->pressable()) return why = fmt::format("no button {} to press", button), false;
    b->press();
    const std::uint64_t loads = game.world().sceneLoads();
    // Waits for the load counter to move, which shows that a scene came without relying on its
    // name. The wait is bounded at some 3600 frames, so a button that leads nowhere ends as a
    // failed run and not as a hang.
    for (int frames = 0; game.world().sceneLoads() == loads; ++frames) {
        if (frames > 60 * 60) return why = "the level did not load from the level selection", false;
        game.frame();
        observe();
    }
    return true;
}

nlohmann::ordered_json levelState(engine::World& world) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // Whole metres are enough to tell where someone stands, and keep the note short: 7.6 becomes
    // 8.
    auto metres = [](float v) { return std::round(v); };
    if (const auto* p = framework::FPSPlayer::instance.get()) {
        const glm::vec3 at = p->entity().transform().position();
        j["hitPoints"] = p->hitPoints;
        j["at"] = {metres(at.x), metres(at.z)};
    }
    if (const auto* inv = world.findComponent<framework::WeaponInventory>())
        if (const framework::Weapon* w = inv->current()) j["gun"] = w->entity().name();
    // Always present, even with no registry or nobody alive, because the caller takes an empty
    // list to mean that the fight has not begun. Player and gun are left out when there is none.
    nlohmann::ordered_json soldiers = nlohmann::ordered_json::array();
    if (const framework::NPCRegistry* reg = framework::NPCRegistry::of(world))
        for (const auto& ref : reg->npcs)
            if (const framework::AI* ai = ref.get(); ai && ai->alive() && ai->entity().activeInHierarchy()) {
                const glm::vec3 at = ai->entity().transform().position();
                soldiers.push_back({ai->entity().name(), metres(at.x), metres(at.z)});
            }
    j["soldiers"] = std::move(soldiers);
    return j;
}

} // namespace

namespace {

GameOptions balanceGameOptions(const BalanceCase& c, const fs::path& scenesDir, const fs::path& buildSettings) {
    GameOptions options;
    options.scenesDir = scenesDir;
    options.buildSettings = buildSettings;
    options.seed = c.seed;
    options.keptScenes = balanceKeptScenes(scenesDir);
    return options;
}

// The store and the SDKs as the case has them, before anything reads them.
engine::World& prepared(Game& game, const BalanceCase& c, BalanceEntry entry, sdk::Profile profile) {
    // Runs inside BalanceGame's initialiser list, after the game is made and before the screen is;
    // returning the world lets the call stand as the screen's argument.
    sdk::of(game.world()).useProfile(profile);
    prepareBalanceStore(game.world().settings(), c, entry == BalanceEntry::Direct);
    return game.world();
}

} // namespace

// Folders are told apart by their path as given, so "a/b" and "a/./b" would be kept twice. With
// eight kept, a sweep that goes round nine folders in turn finds none of them again, as each is
// dropped just before it comes back.
std::shared_ptr<engine::KeptScenes> balanceKeptScenes(const fs::path& scenesDir) {
    // A sweep's folders, one per combination of values, come round again case after case.
    constexpr std::size_t kFolders = 8;
    static std::mutex mutex;
    static std::list<std::pair<fs::path, std::shared_ptr<engine::KeptScenes>>> kept; // the newest first
    std::lock_guard lock(mutex);
    auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == scenesDir; });
    // splice moves the node to the front without copying it, so in both branches the front is the
    // folder asked for.
    if (it != kept.end()) kept.splice(kept.begin(), kept, it);
    else {
        kept.emplace_front(scenesDir, std::make_shared<engine::KeptScenes>());
        // Only the cache's share is let go; a run that still holds the pointer keeps its scenes
        // alive.
        if (kept.size() > kFolders) kept.pop_back();
    }
    return kept.front().second;
}

// Members are made in the order the header declares them, and each later one takes references to
// earlier ones, so that order must stay. The pilot's callback holds this, which is why the object
// must not be copied or moved and runBalanceCase() keeps it on the heap.
BalanceGame::BalanceGame(const BalanceCase& c, const fs::path& scenesDir, const fs::path& buildSettings,
                         BalanceEntry entry, sdk::Profile profile)
    : game(balanceGameOptions(c, scenesDir, buildSettings)), screen(prepared(game, c, entry, profile)),
      timeline(game.world(), screen),
      pilot(game.world(), screen, [this](const std::string& kind, const std::string& line, nlohmann::ordered_json d) {
          timeline.note(kind, line, std::move(d));
      }) {
    pilot.knowShop(c.gun, shopFirepower(game.world().scenes()));
}

BalanceResult runBalanceCase(const BalanceCase& c, const fs::path& scenesDir, const fs::path& buildSettings,
                             const std::function<void(const PlayEvent&)>& sink, BalanceEntry entry,
                             sdk::Profile profile) {
    // Declared before the game, and so destroyed after it, because the timeline's first sink holds
    // a reference to it. An empty status means undecided, and the main loop runs until it is set.
    BalanceResult r;
    const auto& guns = balanceGuns();
    const std::string_view scene = balanceScene(c.campaign);
    if (std::find(guns.begin(), guns.end(), c.gun) == guns.end() || scene.empty() || c.level < 1) {
        r.status = "failed";
        r.why = "no such level or gun";
        return r;
    }
    auto made = std::make_unique<BalanceGame>(c, scenesDir, buildSettings, entry, profile);
    Game& game = made->game;
    engine::World& world = game.world();
    PlayScreen& screen = made->screen;
    Timeline& timeline = made->timeline;
    Autopilot& pilot = made->pilot;
    // The figures come from the timeline's events, as the trace tells them.
    timeline.addSink([&r](const PlayEvent& e) {
        // Each damage event dealt by the player counts as one hit, whatever its amount, while
        // damageTaken sums the amounts that reach the player.
        if (e.kind == "damage") {
            if (e.data.value("victim", "") == "player") r.damageTaken += e.data.value("amount", 0.0);
            if (e.data.value("attacker", "") == "player") ++r.hits;
        } else if (e.kind == "enemy down" && e.data.value("killer", "") == "player") {
            ++r.kills;
        } else if (e.kind == "death") {
            ++r.deaths;
        }
    });
    if (sink) timeline.addSink(sink);
    std::optional<MotionSampler> sampler;
    // Motion is sampled only when a caller listens; the figures of the result do not need it.
    if (sink) sampler.emplace(world, timeline);
    // Started once the sinks are attached, so they are there for the first event.
    timeline.start();
    // The screen is refreshed first because the timeline was built on it, and the sampler, which
    // was given the timeline, comes last.
    auto observe = [&] {
        screen.refresh();
        timeline.afterFrame();
        if (sampler) sampler->afterFrame();
    };
    std::string why;
    if (entry == BalanceEntry::Direct ? !game.load(scene, why) : !enterFromLevelSelection(game, c, observe, why)) {
        r.status = "failed";
        r.why = why;
        return r;
    }
    // The way through the level selection has already observed its last frame, while a direct load
    // has not been observed yet.
    if (entry == BalanceEntry::Direct) observe();
    // As the level selection's choice reads in a play's timeline.
    timeline.note("choose", fmt::format("chose {} level {} of 10", scene, c.level),
                  {{"campaign", scene}, {"level", c.level}, {"levels", 10}});
    // Taken after the level has come, so time spent in the level selection counts neither towards
    // the time limit nor towards the time to win.
    const double start = world.clock().time();
    bool fighting = false;
    // The outcomes are tested in order: a win shown on the same frame as the time limit is still a
    // win. A lost level is "died" only if a death event was counted; otherwise it is put down to
    // the time limit.
    while (true) {
        // The level as the fight begins: what the player holds and whom it faces.
        if (!fighting && screen.visible("Fire")) {
            nlohmann::ordered_json state = levelState(world);
            // The fire button may show before any soldier is there, so the state is taken anew
            // each frame until the list has someone in it, and is then noted once.
            if (!state["soldiers"].empty()) {
                fighting = true;
                timeline.note("level start", {}, std::move(state));
            }
        }
        // The result is what the player is shown first: the banner of a win (its panel with Next
        // follows a few seconds later), the panel of a loss.
        if (screen.visible("LevelCompletePatti") || screen.button("Next")) r.status = "won";
        else if (screen.visible("LevelFailed") || screen.button("Restart")) r.status = r.deaths ? "died" : "time limit";
        else if (world.clock().time() - start >= kBalanceTimeLimit) r.status = "time limit";
        else if (world.sceneName() != scene) {
            // The scene changed with neither a win nor a loss shown, so the run has no result to
            // count and the tally keeps it out of the rates.
            r.status = "failed";
            r.why = fmt::format("the level left for scene \"{}\"", world.sceneName());
        }
        // Tested before the pilot acts, so it never gets to press a button on the result's panel.
        if (!r.status.empty()) break;
        // The pilot acts on what the last observation saw; beforeFrame() and observe() then
        // enclose the one frame that carries its action out.
        pilot.act();
        timeline.beforeFrame();
        game.frame();
        observe();
    }
    // Shots are summed over every weapon in the inventory, not just the one in hand. Without an
    // inventory the count stays 0.
    if (const auto* inv = world.findComponent<framework::WeaponInventory>())
        for (int i = 0; i < static_cast<int>(inv->weaponOrder.size()); ++i)
            if (const framework::Weapon* w = inv->weapon(i)) r.shots += w->shotsFired();
    timeline.note(
        "balance", fmt::format("balance run: {}", r.status),
        {{"status", r.status}, {"campaign", c.campaign}, {"level", c.level}, {"gun", c.gun}, {"seed", c.seed}});
    // Rounded to the millisecond, the step in which the tally counts winning times: 83.45678
    // becomes 83.457.
    r.seconds = std::round((world.clock().time() - start) * 1000) / 1000;
    r.damageTaken = std::round(r.damageTaken * 10) / 10;
    return r;
}

// Sweeps -----------------------------------------------------------------------------------

namespace {

using Json = nlohmann::ordered_json;

// The JSON library writes the double 30 as 30.0, so whole values are turned into integers first
// and stand in the scene file as 30.
Json number(double v) {
    if (std::floor(v) == v && std::fabs(v) < 1e15) return Json(static_cast<long long>(v));
    return Json(v);
}

// The entity at `path` ("A/B/C") among `entities`; nullptr when there is none.
Json* entityAt(Json& entities, std::string_view path) {
    // For "A/B/C" this looks for A and passes "B/C" on to its children; with no slash, substr up
    // to npos takes the whole path. The first entity of a name decides, and later siblings of the
    // same name are not tried.
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    if (!entities.is_array()) return nullptr;
    for (Json& e : entities)
        if (e.is_object() && e.value("name", "") == first) {
            if (slash == std::string_view::npos) return &e;
            if (!e.contains("children")) return nullptr;
            return entityAt(e["children"], path.substr(slash + 1));
        }
    return nullptr;
}

bool setField(Json& entity, const BalanceSet& s, double v, std::string& why) {
    if (entity.contains("components") && entity["components"].is_array())
        for (Json& comp : entity["components"])
            if (comp.is_object() && comp.value("type", "") == s.component) {
                // The first component of the type takes the value. Indexing creates the field when
                // the file does not spell it out.
                comp["fields"][s.field] = number(v);
                return true;
            }
    why = fmt::format("--set {}: \"{}\" has no component {} in its file", s.name(), s.path, s.component);
    return false;
}

bool readJson(const fs::path& file, Json& j, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    // With exceptions turned off, bad JSON comes back as a discarded value, so failure is told by
    // the return value and why.
    j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) why = fmt::format("cannot read \"{}\" as JSON", file.string());
    return !j.is_discarded();
}

bool writeJson(const fs::path& file, const Json& j, std::string& why) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << '\n';
    // Closed before the test, since buffered text is written out only then and a full disk would
    // otherwise go unnoticed.
    out.close();
    if (!out) why = fmt::format("cannot write \"{}\"", file.string());
    return static_cast<bool>(out);
}

} // namespace

BalanceScenes::~BalanceScenes() {
    // The error_code overload keeps a failed removal from throwing out of the destructor. Folders
    // given by folderFor() vanish here, so this object must outlive the runs that read them.
    std::error_code ec;
    if (!temp_.empty()) fs::remove_all(temp_, ec);
}

bool BalanceScenes::folderFor(const BalanceCase& c, fs::path& dir, std::string& why) {
    // Without settings nothing is copied: the runs read the given folder itself.
    if (sets_.empty()) {
        dir = dir_;
        return true;
    }
    if (c.values.size() != sets_.size()) {
        why = fmt::format("the case has {} values for {} settings", c.values.size(), sets_.size());
        return false;
    }
    for (const auto& [values, made] : made_)
        if (values == c.values) {
            dir = made;
            return true;
        }
    std::error_code ec;
    if (temp_.empty()) {
        // mkdtemp writes the chosen name over the X's, so it needs a string it may change. This
        // happens once, and the later combinations go into the same folder.
        std::string pattern = (fs::temp_directory_path(ec) / "fpsgame-balance-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            why = "cannot make a temporary folder for the sweep's scenes";
            return false;
        }
        temp_ = pattern;
    }
    // Folders are numbered by how many are finished: the first combination gets "0", the next "1".
    // The whole tree is copied, so the edits below leave the source folder as it was.
    dir = temp_ / std::to_string(made_.size());
    fs::copy(dir_, dir, fs::copy_options::recursive, ec);
    if (ec) {
        why = fmt::format("cannot copy the scenes to \"{}\": {}", dir.string(), ec.message());
        return false;
    }
    Json manifest;
    if (!readJson(dir / "manifest.json", manifest, why)) return false;
    const std::string scene(balanceScene(c.campaign));
    const fs::path sceneFile = dir / manifest["scenes"].value(scene, "");
    Json level;
    if (!readJson(sceneFile, level, why)) return false;
    // The k-th setting takes the k-th value, which the size check above guarantees to exist.
    for (std::size_t k = 0; k < sets_.size(); ++k) {
        const BalanceSet& s = sets_[k];
        // The level's own template of that name, else a shared one, else an entity by its path.
        Json* entity = nullptr;
        if (level.contains("templates") && level["templates"].contains(s.path)) {
            entity = &level["templates"][s.path];
        } else if (manifest.contains("templates") && manifest["templates"].contains(s.path)) {
            const fs::path file = dir / manifest["templates"][s.path].get<std::string>();
            // Read from the copy and written back for each setting, so a second setting on the
            // same shared template builds on the first.
            Json shared;
            if (!readJson(file, shared, why) || !setField(shared, s, c.values[k], why) || !writeJson(file, shared, why))
                return false;
            // The shared file is already written, and entity is null here, which the check below
            // would take for a path not found.
            continue;
        } else if (level.contains("entities")) {
            entity = entityAt(level["entities"], s.path);
        }
        if (!entity) {
            why = fmt::format("--set {}: \"{}\" is neither a template nor an entity of scene \"{}\"", s.name(), s.path,
                              scene);
            return false;
        }
        if (!setField(*entity, s, c.values[k], why)) return false;
    }
    // Settings on the level itself gather in memory and are written once, after all of them have
    // found their place.
    if (!writeJson(sceneFile, level, why)) return false;
    // Recorded only after every write succeeded, so a folder left half edited is not handed out to
    // a later case.
    made_.emplace_back(c.values, dir);
    return true;
}

} // namespace app
