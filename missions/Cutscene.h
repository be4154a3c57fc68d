#pragma once
// A walk-in cutscene of the "Subway" map: a trigger volume on the player's path. When the
// player walks in it fires `Trigger`, switches itself off (its pending calls still run) and,
// by the stored level index, lends the main camera to the level's cutscene object number
// `cutsceneNumber`; `duration` seconds later (the screen fading half a second before) the
// camera and HUD groups 0-2 come back and `END` fires. Level index 1 stops the clock 4.2 s in
// until the scene resumes it; level index 3 starts only when the scene calls `delay`; level
// index 5 plays in two stages. The lists and the player come from SubwayController.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"

namespace game {

class Cutscene : public engine::Component {
public:
    static constexpr float kClockStop = 4.2f;
    static constexpr float kFadeLead = 0.5f;

    int cutsceneNumber = 0;
    float duration = 0;
    engine::Ref<engine::Entity> SpawnPosition;
    engine::SceneEvent Trigger;
    engine::SceneEvent END;

    void fade();
    void playerposnull();
    void timestop();
    void CutsceneOff();
    void delay();
    void cutscenelvl4();
    void cutscenelvl6();

    void onTriggerEnter(engine::Collider& other) override;

private:
    // The level's list of cutscene objects by level index, or nullptr for none.
    std::vector<engine::Ref<engine::Entity>>* listOf(int levelIndex) const;
    void startCutscene(std::vector<engine::Ref<engine::Entity>>& list);
    void showCutscene(std::vector<engine::Ref<engine::Entity>>& list, std::size_t n);
    void endsAfter(float seconds);
};

} // namespace game
