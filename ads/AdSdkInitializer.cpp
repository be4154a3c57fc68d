#include "ads/AdSdkInitializer.h"

#include "ads/AdManager.h"
#include "ads/BuildSettings.h"
#include "ads/Ids.h"
#include "ads/MainThreadHandoff.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT_AS(AdSdkInitializer, "Initilize") { t.field("Ids", &AdSdkInitializer::Ids); }

void AdSdkInitializer::onStart() {
    sdk::AdMediation& ads = sdk::of(world()).ads();
    // The configuration passed with the callback is not read.
    ads.initialized += handoffOf(world()).wrap<const sdk::Configuration&>([](const sdk::Configuration&) {
        AdManager::Instance->InitializeInterstitialAds();
        AdManager::Instance->InitializeBannerAds();
        AdManager::Instance->InitializeRewardedAds();
        AdManager::Instance->InitializeMRecAds();
        AdManager::Instance->Onappaopen();
    });
    ads.setSdkKey(Ids->Mediation_SDKKey);
    ads.setUserId(Ids->Mediation_UserId);
    // The privacy signals go before the start: an SDK applies them to the first request. With the
    // consent unknown none is passed, and the SDK asks the player itself.
    const BuildSettings& build = buildSettingsOf(world());
    if (build.consent == "granted" || build.consent == "denied") ads.setHasUserConsent(*build.consent == "granted");
    ads.setDoNotSell(build.doNotSell.value_or(false));
    ads.setIsAgeRestrictedUser(build.childDirected.value_or(false));
    ads.initialize();
}

} // namespace game
