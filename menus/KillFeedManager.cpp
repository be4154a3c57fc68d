/*
 * Fills one kill-feed row with two names and a picture, and removes it after a fixed delay that
 * starts in onStart, not when the names are set.
 */
#include "menus/KillFeedManager.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(KillFeedManager) {
    t.field("KilledBy", &KillFeedManager::KilledBy);
    t.field("KilledPerson", &KillFeedManager::KilledPerson);
    t.field("howImageDisplay", &KillFeedManager::howImageDisplay);
    t.op("removeRow", &KillFeedManager::removeRow);
}

void KillFeedManager::onStart() { callLater(&KillFeedManager::removeRow, kRowLifetime); }

// Destroys the entity and not only this component, so no caller may go on using the row once the
// delay has run out.
void KillFeedManager::removeRow() { entity().destroy(); }

void KillFeedManager::SetNamesAndHowImage(const std::string& killerName, const std::string& KilledName,
                                          const std::string& howImage) {
    KilledPerson->setText(killerName);
    KilledBy->setText(KilledName);
    howImageDisplay->setSprite(howImage);
}

} // namespace game
