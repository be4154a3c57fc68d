#pragma once
// One row of the kill feed. The field names do not follow their content: KilledPerson shows
// the killer, KilledBy the victim. The row removes itself 5 s of game time after its first
// frame, so the removal waits while the clock is stopped.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace game {

class KillFeedRow : public engine::Component {
public:
    static constexpr float kRowLifetime = 5.0f;

    engine::Ref<engine::Text> KilledBy;
    engine::Ref<engine::Text> KilledPerson;
    engine::Ref<engine::Image> howImageDisplay;

    void SetNamesAndHowImage(const std::string& killerName, const std::string& KilledName, const std::string& howImage);
    void removeRow(); // delayed call

    void onStart() override;
};

} // namespace game
