#pragma once
// The timeline of `play`: one event per thing a player would notice, and a few more for tools.
//
// Events come from three places, each on the frame it happens:
//   - while the frame runs: calls to the simulated SDKs (ads requested) and warnings and errors
//     of the game log;
//   - before the frame: what the autopilot did (note()) and what its presses wrote or sent;
//   - after the frame (afterFrame()): analytics events sent, what changed on screen (scene,
//     panels, texts), in the stored progress (cash, purchases, unlocked levels), the player's
//     deaths and respawns, soldiers going down, in the arena the score and the kill feed's new
//     rows (TimelineArena.cpp), and ads shown (full-screen ads opening, banners and MRECs on
//     screen); hits that took hit points, with who hit whom (TimelineDamage.cpp).
// Every event has a readable line unless it is for tools only (raw SDK calls, warnings, progress
// keys the player does not see); sinks get them all. Nothing in an event depends on the wall
// clock, the data folder's path (but for the line that names a folder made for the run) or
// thread timing, so equal runs give equal timelines.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/sdk/Behaviour.h"

namespace engine {
class Entity;
class World;
} // namespace engine
namespace sdk {
class Sdks;
}
namespace framework {
class AI;
class FPSPlayer;
class WeaponInventory;
class NPCRegistry;
} // namespace framework

namespace app {

class PlayScreen;

struct PlayEvent {
    double time = 0; // game time
    std::uint64_t frame = 0;
    std::string scene;
    std::string kind; // "scene", "shown", "hidden", "text", "press", "cash", "bought", ...
    std::string line; // readable; empty for tools only
    nlohmann::ordered_json data = nlohmann::ordered_json::object(); // never "t", "frame", "scene", "event"
};

// The player's progress as the store holds it.
struct Progress {
    int cash = 0;
    int subwayUnlocked = 1;
    int cityUnlocked = 1;
    int selectedGun = 0;
    std::vector<std::string> guns; // owned, in the shop's order
};

class Timeline {
public:
    using Sink = std::function<void(const PlayEvent&)>;

    Timeline(engine::World& world, PlayScreen& screen);
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
    // Starts listening to the game log and the SDKs (the warnings and errors logged before count
    // too) and reports the progress found in the store, and a store that had to be replaced.
    void start();
    void afterFrame();
    // After the autopilot acted: what its presses wrote shows at once, before the frame that
    // commits it.
    void beforeFrame();
    void note(std::string kind, std::string line, nlohmann::ordered_json data = nlohmann::ordered_json::object());

    Progress progress() const;
    // Counts by name, for the summary.
    const std::map<std::string, int>& adsRequested() const { return adsRequested_; }
    const std::map<std::string, int>& adsShown() const { return adsShown_; }
    // The second ad network's, by tier ("tier 1" ...).
    const std::map<std::string, int>& tierAdsRequested() const { return tierRequested_; }
    const std::map<std::string, int>& tierAdsShown() const { return tierShown_; }
    const std::map<std::string, int>& analyticsSent() const { return analytics_; }
    int deaths() const { return deaths_; }
    int enemiesDown() const { return enemiesDown_; }
    // Lines of the game log at those levels.
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }

private:
    struct Key {
        const char* name;
        int def;
        int seen;
    };
    // Who last took hit points from someone: named as the damage events name them.
    struct Blow {
        std::string attacker; // "player", a soldier's name, or empty when nobody is known
        std::string gun;
        float fromX = 0, fromZ = 0;
    };
    struct Soldier {
        engine::Ref<framework::AI> ai;
        std::string name;
        bool hostile;
        float hitPoints = 0;
        int hits = 0; // of its gun, as last seen
        Blow last;
        float x = 0, z = 0; // where it was last seen
    };

    // A soldier whose gun hit this frame, and whom it aimed at.
    struct Shooter {
        const Soldier* soldier;
        const engine::Entity* target;
        float damage;
        glm::vec3 from;
    };

    void emit(std::string kind, std::string line, nlohmann::ordered_json data);
    void sceneCheck();
    void onSdkCall(std::string_view name, const std::string& detail);
    void screenChanges();
    void progressChanges();
    void playerAndSoldiers();
    void ads();
    void frameCut();
    void analyticsEvents();
    void storeHealth();
    void analyticsFileHealth();
    void logLine(engine::LogLevel level, const std::string& text);
    void arenaChanges();
    void damageChanges();
    void watchSoldier(Soldier& s) const;
    static nlohmann::ordered_json blowData(const Blow& b, float atX, float atZ);

    engine::World& world_;
    PlayScreen& screen_;
    sdk::Sdks& sdks_;
    std::vector<Sink> sinks_;
    std::vector<Key> keys_;
    engine::Ref<framework::FPSPlayer> player_;
    engine::Ref<framework::WeaponInventory> inventory_;     // the player's, as last found
    std::uint64_t inventorySearchedAt_ = ~std::uint64_t{0}; // the world's structure serial then
    int playerDeaths_ = 0;
    bool playerDown_ = false; // died and not yet back
    float playerHitPoints_ = 0;
    int playerShots_ = 0; // of all the player's weapons, as last seen
    Blow playerLast_;
    // The arena: the score last shown and the kill-feed rows already told.
    int arenaKills_ = 0, arenaLosses_ = 0;
    std::vector<engine::Ref<engine::Entity>> feedRows_;
    std::vector<Soldier> soldiers_;
    std::vector<Shooter> shooters_; // damageChanges' list, kept for its capacity
    std::uint64_t mediationSerial_ = 0;
    const void* networkAd_ = nullptr;
    struct View {
        sdk::AdFormat format;
        std::string unit;
        bool shown;
    };
    std::vector<View> views_; // banners and MRECs created
    std::map<std::string, int> adsRequested_, adsShown_, analytics_;
    std::map<std::string, int> tierRequested_, tierShown_;
    int deaths_ = 0;
    int enemiesDown_ = 0;
    engine::Ref<framework::NPCRegistry> registry_;
    bool registryLooked_ = false; // this scene has none
    std::size_t transactions_ = SIZE_MAX;
    std::size_t analyticsSeen_ = 0;
    int errors_ = 0, warnings_ = 0;
    bool storeFailing_ = false;
    bool cutReported_ = false; // a frame's game time was cut; said once
    bool analyticsFailing_ = false;
    std::uint64_t sceneLoads_ = 0;
    // Cut off when the timeline ends first: the listeners stay with the world.
    std::shared_ptr<Timeline*> self_;
};

// "  12.500  Subway         shown LevelComplete: ..."
std::string readableLine(const PlayEvent& e);

} // namespace app
