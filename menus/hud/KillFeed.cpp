/*
 * Turns each reported kill into a row spawned from the template under this entity, then passes it
 * the names and the image picked by index.
 */
#include "menus/hud/KillFeed.h"

#include "menus/hud/KillFeedRow.h"
#include "platform/engine/World.h"

namespace game {

engine::InstanceSlot<KillFeed> KillFeed::instance;

ENGINE_COMPONENT(KillFeed) {
    t.slot(KillFeed::instance);
    t.field("killListingWithImagePrefab", &KillFeed::killListingWithImagePrefab);
    t.field("howImages", &KillFeed::howImages);
}

void KillFeed::onStart() { instance.set(this); }

void KillFeed::AddNewKillListingWithHowImage(const std::string& killer, const std::string& killed, int howIndex) {
    const engine::Template& row = killListingWithImagePrefab;
    // Checked first, because the next line reads the template's definition.
    if (!row) throw engine::MissingReference("the row template is not set");
    engine::Entity* copy = world().spawn(row, row.def->position, engine::quatFromEuler(row.def->rotation), &entity());
    // Without this move the row would not be sure to stand before the older ones.
    copy->setSiblingIndex(0);
    const std::string& how = howImages.at(static_cast<std::size_t>(howIndex));
    copy->getInChildren<KillFeedRow>(true)->SetNamesAndHowImage(killer, killed, how);
}

} // namespace game
