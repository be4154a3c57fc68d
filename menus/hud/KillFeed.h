#pragma once
// The kill feed on the HUD: one row per reported kill, the newest on top. The rows are the
// children of this entity, whose layout stacks them in child order; the feed keeps no list of
// its own. Each row takes itself away 5 s of game time after its first frame (KillFeedRow).
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"

namespace game {

class KillFeed : public engine::Component {
public:
    static engine::InstanceSlot<KillFeed> instance;

    engine::Template killListingWithImagePrefab; // carries a KillFeedRow
    std::vector<std::string> howImages;          // sprites, by the report's howIndex

    void AddNewKillListingWithHowImage(const std::string& killer, const std::string& killed, int howIndex);

    void onStart() override;
};

} // namespace game
