#include "ads/Ids.h"

#include "ads/BuildSettings.h"
#include "platform/engine/World.h"

namespace game {

// The SDK key is no scene field: it comes from the build settings only, and a scene file or the
// scenario runner never shows it.
ENGINE_COMPONENT(Ids) {
    t.field("AppOpen_adUnitId", &Ids::AppOpen_adUnitId);
    t.field("Banner_adUnitId", &Ids::Banner_adUnitId);
    t.field("Intertial_adUnitId", &Ids::Intertial_adUnitId);
    t.field("Mrec_adUnitId", &Ids::Mrec_adUnitId);
    t.field("Rewarded_adUnitId", &Ids::Rewarded_adUnitId);
    t.field("Mediation_UserId", &Ids::Mediation_UserId);
}

void Ids::onCreate() {
    const BuildSettings& build = buildSettingsOf(world());
    auto take = [](std::string& field, const std::optional<std::string>& value) {
        if (value) field = *value;
    };
    take(AppOpen_adUnitId, build.appOpenUnit);
    take(Banner_adUnitId, build.bannerUnit);
    take(Intertial_adUnitId, build.interstitialUnit);
    take(Mrec_adUnitId, build.mrecUnit);
    take(Rewarded_adUnitId, build.rewardedUnit);
    take(Mediation_SDKKey, build.sdkKey);
    take(Mediation_UserId, build.userId);
}

} // namespace game
