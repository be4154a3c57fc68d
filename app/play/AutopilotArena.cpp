// The autopilot's arena road, taken once the Subway campaign is won: from the level selection
// back to the main menu, its team-deathmatch button (or, when that road leads nowhere in this
// build, the level selection's own arena button, reached through the campaign road), a whole
// match, Home.
//
// In the match it fights as on a campaign level while the fire controls are on screen; with
// them gone (the player died) it waits for the respawn. Low on hit points (the health bar
// under 80 of 200) and with a kit shown on the health-kit button, it takes a kit. The won or
// lost panel ends the match: it reads the score off the panel and presses Home. A trial station
// it stands in is taken as on a campaign level.
#include <fmt/format.h>

#include "app/play/Autopilot.h"
#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"

namespace app {

namespace {
using Json = nlohmann::ordered_json;
constexpr float kLowHitPoints = 80;
constexpr int kMatchDeaths = 40; // the dead that end the match for a side
} // namespace

bool Autopilot::arena() {
    if (arena_ == Arena::Home) {
        releaseControls();
        return true;
    }
    const bool mainMenu = screen_.button(names_.campaign) && screen_.button(names_.teamDeathmatch);
    if (mainMenu) {
        releaseControls();
        if (!ready()) return true;
        const char* road = menuRoadBlocked_ ? "Campaign" : "Team Deathmatch";
        if (arena_ == Arena::ToMenu) notify_("arena", "on to a team-deathmatch match", Json{{"road", road}});
        if (pressLabel(road)) {
            arena_ = Arena::ToMatch;
            leave();
        }
        return true;
    }
    if (levelScreen_) {
        releaseControls();
        if (!ready()) return true;
        // Back to the main menu, unless its road led nowhere: then this screen's arena button.
        if (pressLabel(menuRoadBlocked_ ? "Team Deathmatch" : "Back")) leave();
        return true;
    }
    if (shopScreen_) return false; // on the way to the level selection, as ever

    const bool won = screen_.visible(names_.levelComplete), lost = screen_.visible(names_.levelFailed);
    if ((won || lost) && screen_.button(names_.home)) {
        releaseControls();
        if (!ready()) return true;
        // The panel shows the other side's count; the side that lost has 40 dead.
        const auto other = shownNumber(won ? "CompleteEnemyScore" : "failedAlliesScore").value_or(0);
        const int kills = won ? kMatchDeaths : other, losses = won ? other : kMatchDeaths;
        matchScore_ = fmt::format("{} : {}", kills, losses);
        ++(won ? matchesWon_ : matchesLost_);
        notify_(won ? "match won" : "match lost",
                fmt::format("{} the match, {} kills to {} losses", won ? "won" : "lost", kills, losses),
                Json{{"kills", kills}, {"losses", losses}});
        if (pressLabel(names_.home)) {
            arena_ = Arena::Home;
            leave();
        }
        return true;
    }
    if (screen_.visible(names_.tdmCounter) || screen_.visible(names_.respawnPanel)) {
        arena_ = Arena::Match;
        if (screen_.visible(names_.fire)) {
            respawning_ = false;
            fightInArena();
        } else {
            releaseControls();
            if (!respawning_ && screen_.visible(names_.respawnPanel))
                notify_("respawn wait", "waiting to respawn", Json::object());
            respawning_ = respawning_ || screen_.visible(names_.respawnPanel);
        }
        return true;
    }
    return false;
}

void Autopilot::fightInArena() {
    const framework::FPSPlayer* p = framework::FPSPlayer::instance.get();
    const auto kits = shownNumber(names_.kits);
    if (p && p->hitPoints > 0 && p->hitPoints < kLowHitPoints && kits && *kits > 0 && ready()) {
        notify_("health kit", fmt::format("took a health kit at {:.0f} hit points", p->hitPoints),
                Json{{"hitPoints", p->hitPoints}, {"kits", *kits}});
        pressLabel("HealthKit");
    }
    trialOffer();
    fight();
}

} // namespace app
