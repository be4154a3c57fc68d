/*
 * Holds the steps of the mission flow that do not depend on the controller's type, so the
 * MissionFlow template can call them as plain functions with the world, images and rules passed
 * in. Stored progress goes through PlayerProgress::instance, which is dereferenced without a check
 * and so has to exist before these steps run. streakStep and overlayDue only decide; the caller
 * then does the showing or spawning through the other functions.
 */
#include "missions/MissionFlow.h"

#include "ads/AdManager.h"
#include "platform/engine/World.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/FPSPlayer.h"
#include "progress/Cash.h"
#include "progress/PlayerProgress.h"

namespace game {

// Both tables agree on the second and third kill and part from the fourth. Campaign shows badge 2
// at 4, nothing at 5 and badge 3 from 6 on, while Arena repeats badge 2 for every count from 4. A
// count of 1 falls through to the default step, whose shown is false.
StreakStep streakStep(StreakTable table, int n) {
    if (n == 2) return {true, 0, "Double Kill", 0};
    if (n == 3) return {true, 1, "Triple Kill", 1};
    if (table == StreakTable::Arena) return n >= 4 ? StreakStep{true, 2, "Counter Kill", 2} : StreakStep{};
    if (n == 4) return {true, 2, "Counter Kill", 2};
    if (n >= 6) return {true, 3, "Counter Kill", 2}; // the fourth badge has no sound of its own
    return {};
}

// Only UrbanCity has keys of its own; Subway and None both read the plain key. The three functions
// below choose the same way, so a read and a write for one campaign meet the same key.
int storedSelectedLevel(MissionLevels levels) {
    PlayerProgress& gm = *PlayerProgress::instance;
    return levels == MissionLevels::UrbanCity ? gm.CitySelectedlevel() : gm.Selectedlevel();
}

void storeSelectedLevel(MissionLevels levels, int value) {
    PlayerProgress& gm = *PlayerProgress::instance;
    if (levels == MissionLevels::UrbanCity) gm.CitySelectedlevel(value);
    else gm.Selectedlevel(value);
}

int storedUnlockedLevel(MissionLevels levels) {
    PlayerProgress& gm = *PlayerProgress::instance;
    return levels == MissionLevels::UrbanCity ? gm.CityUnlockedlevel() : gm.UnlockedLevel();
}

void storeUnlockedLevel(MissionLevels levels, int value) {
    PlayerProgress& gm = *PlayerProgress::instance;
    if (levels == MissionLevels::UrbanCity) gm.CityUnlockedlevel(value);
    else gm.UnlockedLevel(value);
}

void showEntity(const engine::Ref<engine::Entity>& e, bool on) { e->setActive(on); }

const engine::Ref<engine::Entity>& listEntry(const std::vector<engine::Ref<engine::Entity>>& list, std::size_t k) {
    return list.at(k);
}

void spawnOverlay(engine::World& world, const engine::Template& overlay) { world.spawn(overlay, glm::vec3(0.0f)); }

bool overlayDue(engine::World& world, OverlayRule rule) {
    switch (rule) {
    case OverlayRule::Never: return false;
    case OverlayRule::Always: return true;
    case OverlayRule::WithNetwork: return world.networkReachable();
    }
    // Reached only by a value outside the enumerators, which counts as no overlay.
    return false;
}

void requestMrec(engine::World& world, bool show) {
    requestAd(world, show ? &AdManager::ShowMRECAd : &AdManager::HideMRECAd);
}

void hideBannerAd(engine::World& world) { requestAd(world, &AdManager::HideBannerAd); }

void reloadCurrentScene(engine::World& world) { world.loadScene(world.sceneName()); }

void payLevelReward() {
    PlayerProgress& gm = *PlayerProgress::instance;
    gm.TotalEarning(cashAfter(gm.TotalEarning(), kMissionReward));
}

int storedCash() { return PlayerProgress::instance->TotalEarning(); }

void setCashText(engine::Text& text) { text.setText(std::to_string(storedCash())); }

void grantOwnedGuns(const OwnedGuns& guns) {
    PlayerProgress& gm = *PlayerProgress::instance;
    // A flag is only ever set here, so a gun the scene marks owned stays owned.
    const std::pair<int, engine::Ref<framework::Weapon>*> list[] = {
        {gm.UMP(), guns.UMP}, {gm.MiniUzi(), guns.MINIUZI}, {gm.ScarL(), guns.ScarL},     {gm.Carbine(), guns.Carbine},
        {gm.M16(), guns.M16}, {gm.M416(), guns.M416},       {gm.Sniper1(), guns.Sniper1}, {gm.Sniper2(), guns.Sniper2},
    };
    // The weapon reference is followed only when its flag is exactly 1, so an unset reference
    // matters only for a gun that is granted.
    for (const auto& [flag, weapon] : list)
        if (flag == 1) (*weapon)->owned = true;
}

void showBadge(engine::Image& image, const std::string& sprite, engine::Text& text, const char* caption,
               engine::AudioSource& audio, const std::string& clip) {
    image.setSprite(sprite);
    image.entity().setActive(true);
    text.setText(caption);
    audio.clip = clip;
    audio.Play();
    // The animator is optional: without one the badge still appears with its caption and sound,
    // only without the pop.
    if (engine::Animator* a = image.entity().get<engine::Animator>()) a->Play("POP");
}

void takeBadgeDown(engine::Image& image) {
    engine::Entity& badge = image.entity();
    badge.setActive(false);
    if (engine::Animator* a = badge.get<engine::Animator>()) a->SetBool("New Bool", true);
}

void fadeScreen(engine::Entity& player) { player.get<framework::FPSPlayer>()->ScreenFade(); }

bool trialAdAsked(engine::World& world) {
    if (!world.networkReachable()) return false;
    requestAd(world, &AdManager::ShowRewardedAd);
    return true;
}

} // namespace game
