#pragma once
// A walk-in cutscene of the "Urban City" map: a trigger volume on the player's path. When the
// player walks in it fires `Trigger`, switches itself off, hides HUD groups 0-3 and, on the
// levels that have one, lends the main camera to cutscene object number `cutsceneNumber` of
// the level's list for `duration` seconds (the screen fading half a second before the end).
// At the end the camera and the HUD come back and `END` fires; on level index 9 the camera
// stays with the cutscene and only `END` fires, for the scene to go on from there.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"

namespace game {

class CityCutscene : public engine::Component {
public:
    static constexpr float kFadeLead = 0.5f;

    int cutsceneNumber = 0;
    float duration = 0;
    engine::Ref<engine::Entity> SpawnPosition;
    engine::SceneEvent Trigger;
    engine::SceneEvent END;

    void fade();
    void playerposnull();
    void cutsceneEnd();

    void onTriggerEnter(engine::Collider& other) override;

private:
    // The level's list of cutscene objects for the levels that have a walk-in cutscene.
    std::vector<engine::Ref<engine::Entity>>* listOf(int levelIndex) const;
};

} // namespace game
