#pragma once
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/ui/Button.h"

namespace game {

// The Urban City campaign's level buttons: a press stores the level as "CitySelectedlevel" and
// loads "Urban City" 4 s later, behind the loading panel and the interstitial overlay. No
// analytics event and no MREC on this path.
class CityLevelSelection : public engine::Component {
public:
    std::vector<engine::Ref<engine::Button>> LevelButtons;
    engine::Ref<engine::Entity> loading;
    engine::Template intersitial;

    void PlayLevelCity(int level);

    void onStart() override;

private:
    void openedLevel();
    void SelectedLevel();
    void UnlockedLevels();
    engine::Sequence loadCity();
};

} // namespace game
