/*
 * Fills in one kill's names and image, and schedules its own removal when it starts.
 */
#include "menus/hud/KillFeedRow.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT_AS(KillFeedRow, "KillFeedManager") {
    t.field("KilledBy", &KillFeedRow::KilledBy);
    t.field("KilledPerson", &KillFeedRow::KilledPerson);
    t.field("howImageDisplay", &KillFeedRow::howImageDisplay);
    t.op("removeRow", &KillFeedRow::removeRow);
}

void KillFeedRow::onStart() { callLater(&KillFeedRow::removeRow, kRowLifetime); }

// Destroys the row's entity and not just this component, so the whole row leaves the feed.
void KillFeedRow::removeRow() { entity().destroy(); }

void KillFeedRow::SetNamesAndHowImage(const std::string& killerName, const std::string& KilledName,
                                      const std::string& howImage) {
    // Swapping only one of these two lines would show one name twice.
    KilledPerson->setText(killerName);
    KilledBy->setText(KilledName);
    howImageDisplay->setSprite(howImage);
}

} // namespace game
