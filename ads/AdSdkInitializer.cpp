#include "ads/AdSdkInitializer.h"

#include "ads/AdManager.h"
#include "ads/Ids.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT_AS(AdSdkInitializer, "Initilize") { t.field("Ids", &AdSdkInitializer::Ids); }

void AdSdkInitializer::onStart() {
    sdk::AdMediation& ads = sdk::of(world()).ads();
    // The configuration passed with the callback is not read.
    ads.initialized += [](const sdk::Configuration&) {
        AdManager::Instance->InitializeInterstitialAds();
        AdManager::Instance->InitializeBannerAds();
        AdManager::Instance->InitializeRewardedAds();
        AdManager::Instance->InitializeMRecAds();
        AdManager::Instance->Onappaopen();
    };
    ads.setSdkKey(Ids->Mediation_SDKKey);
    ads.setUserId(Ids->Mediation_UserId);
    ads.initialize();
}

} // namespace game
