#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/ui/Text.h"

namespace game {

// The main menu: the cash display (written as the scene loads, so its first frame shows the
// stored cash, and every frame after) and the roads into play. The campaign
// button leads to "gunselection" 3 s later; the team-deathmatch button leads to "ENV" after 3 s
// of `Loading` and 5 s of `TDMLoading` once the tutorial was finished, and to the tutorial
// scene "StartCutscene" at once before that. Both spawn the interstitial overlay first. The
// store-page and privacy links come from the build settings.
class MainMenu : public engine::Component {
public:
    engine::Ref<engine::Entity> Loading;
    engine::Ref<engine::Text> TotalCOins;
    engine::Ref<engine::Entity> TDMLoading;
    engine::Template intersitial;
    std::vector<std::string> SceneName{"Warehouse ENV", "Disaster City"};

    void Campaign();
    void Campain();
    void TDMMode();
    void TDMLoad();
    void TDM();
    void rateus();
    void Moregames();
    void privacy();
    void Quit();
    void ShowMrec();
    void HideMrec();

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    void showCash();
    void spawnOverlay();
    void openLink(const std::optional<std::string>& link, const char* what);
};

} // namespace game
