// The timeline's view of an arena match: the score whenever a side's count moves, and each new
// row of the kill feed (killer, weapon image, victim) as it appears on top of the feed.
#include <algorithm>

#include <fmt/format.h>

#include "app/timeline/Timeline.h"
#include "menus/hud/KillFeed.h"
#include "menus/hud/KillFeedRow.h"
#include "missions/GameController.h"

namespace app {

void Timeline::arenaChanges() {
    const game::GameController* gc = game::GameController::instance.get();
    if (!gc) return;
    if (gc->enemy != arenaKills_ || gc->allie != arenaLosses_) {
        arenaKills_ = gc->enemy;
        arenaLosses_ = gc->allie;
        emit("score", fmt::format("score {} : {} (the player's team : the enemy team)", arenaKills_, arenaLosses_),
             nlohmann::ordered_json{{"kills", arenaKills_}, {"losses", arenaLosses_}});
    }
    const game::KillFeed* feed = game::KillFeed::instance.get();
    if (!feed) return;
    std::erase_if(feedRows_, [](const engine::Ref<engine::Entity>& r) { return !r.alive(); });
    // The newest rows are on top: tell the new ones oldest first.
    const auto& rows = feed->entity().children();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        engine::Entity* row = it->get();
        if (std::any_of(feedRows_.begin(), feedRows_.end(), [&](const auto& r) { return r.get() == row; })) continue;
        feedRows_.emplace_back(row);
        const game::KillFeedRow* m = row->get<game::KillFeedRow>();
        const engine::Text* killer = m ? m->KilledPerson.get() : nullptr;
        const engine::Text* victim = m ? m->KilledBy.get() : nullptr;
        const engine::Image* how = m ? m->howImageDisplay.get() : nullptr;
        if (!killer || !victim || !how) continue;
        emit("kill feed", fmt::format("kill feed: {} [{}] {}", killer->text, how->sprite, victim->text),
             nlohmann::ordered_json{{"killer", killer->text}, {"victim", victim->text}, {"how", how->sprite}});
    }
}

} // namespace app
