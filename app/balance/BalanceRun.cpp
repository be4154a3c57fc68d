#include "app/balance/BalanceRun.h"

#include <algorithm>
#include <cmath>

#include "app/Game.h"
#include "app/play/Autopilot.h"
#include "app/play/PlayScreen.h"
#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/sdk/Sdks.h"

namespace app {

const std::vector<std::string>& balanceGuns() {
    static const std::vector<std::string> guns = {"UMP", "MiniUzi", "ScarL",   "Carbine",
                                                  "M16", "M416",    "Sniper1", "Sniper2"};
    return guns;
}

std::string_view balanceScene(std::string_view campaign) {
    if (campaign == "subway") return "Subway";
    if (campaign == "city") return "Urban City";
    return {};
}

BalanceResult runBalanceCase(const BalanceCase& c, const std::filesystem::path& scenesDir,
                             const std::filesystem::path& buildSettings, sdk::Profile profile) {
    BalanceResult r;
    const auto& guns = balanceGuns();
    const auto gun = std::find(guns.begin(), guns.end(), c.gun);
    const std::string_view scene = balanceScene(c.campaign);
    if (gun == guns.end() || scene.empty() || c.level < 1) {
        r.end = "no such level or gun";
        return r;
    }
    GameOptions options;
    options.scenesDir = scenesDir;
    options.buildSettings = buildSettings;
    options.seed = c.seed;
    // As play runs: no exit from a collider that leaves the world inside a trigger.
    options.exitOnDestroy = false;
    Game game(options); // an in-memory store
    engine::World& world = game.world();
    sdk::of(world).useProfile(profile);
    engine::Settings& store = world.settings();
    const bool city = c.campaign == "city";
    store.setInt("UnlockedLevel", city ? 11 : c.level);
    store.setInt("CityUnlockedlevel", city ? c.level : 1);
    store.setInt(city ? "CitySelectedlevel" : "Selectedlevel", c.level - 1);
    store.setInt(*gun, 1);
    store.setInt("SelectedGun", static_cast<int>(gun - guns.begin()));
    store.commit();

    std::string why;
    if (!game.load(scene, why)) {
        r.end = why;
        return r;
    }
    PlayScreen screen(world);
    Autopilot pilot(world, screen, [](const std::string&, const std::string&, nlohmann::ordered_json) {});
    screen.refresh();
    const double start = world.clock().time();
    float lastHp = -1;
    int deathsBefore = -1;
    const framework::FPSPlayer* seen = nullptr;
    while (true) {
        // The result is what the player is shown first: the banner of a win (its panel with Next
        // follows a few seconds later), the panel of a loss.
        if (screen.visible("LevelCompletePatti") || screen.button("Next")) r.end = "won";
        else if (screen.visible("LevelFailed") || screen.button("Restart")) r.end = "lost";
        else if (world.clock().time() - start >= kBalanceTimeLimit) r.end = "time limit";
        else if (world.sceneName() != scene) r.end = "left the level";
        if (!r.end.empty()) break;
        pilot.act();
        game.frame();
        screen.refresh();
        if (const framework::FPSPlayer* p = framework::FPSPlayer::instance.get()) {
            if (p != seen) {
                seen = p;
                lastHp = p->hitPoints;
                deathsBefore = p->deaths();
            }
            if (p->hitPoints < lastHp) r.hitPointsLost += static_cast<double>(lastHp - std::max(p->hitPoints, 0.0f));
            lastHp = p->hitPoints;
            r.deaths = p->deaths() - deathsBefore;
        }
    }
    r.seconds = std::round((world.clock().time() - start) * 1000) / 1000;
    r.hitPointsLost = std::round(r.hitPointsLost * 10) / 10;
    return r;
}

} // namespace app
