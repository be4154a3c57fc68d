#pragma once
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/ui/Button.h"

namespace game {

// The Subway campaign's level buttons, the arena entry and the way back to the main menu. A
// level press stores the level as "Selectedlevel" and loads "Subway" 4 s later, behind the
// loading panel and the interstitial overlay; its "subway" event carries the selection stored
// before the press. The arena loads "ENV" 4 s later and stores nothing.
class SubwayLevelSelection : public engine::Component {
public:
    std::vector<engine::Ref<engine::Button>> LevelButtons;
    engine::Ref<engine::Entity> loading;
    engine::Template intersitial;

    void PlayLevelSubway(int level);
    void multiplayer();
    void levelback();

    void onStart() override;

private:
    void openedLevel();
    void SelectedLevel();
    void UnlockedLevels();
    engine::Sequence loadAfterWait(const char* scene);
};

} // namespace game
