#pragma once
// A stand-alone banner with its own unit id and position. When its scene starts it listens to
// the SDK's banner callbacks (loaded, load failed, clicked, revenue paid; each only logged),
// sets the banner 320 wide and creates it. It never shows or hides the banner itself.
//
// The SDK's banner callbacks belong to the banner format, not to a unit: with AdManager present
// each one's handlers run for every banner, so this banner's revenue is also reported by
// AdManager under "Banner_AD".
#include <string>

#include "platform/engine/Component.h"
#include "platform/sdk/AdMediation.h"

namespace game {

class StandaloneBanner : public engine::Component {
public:
    sdk::BannerPosition adPosition = sdk::BannerPosition::BottomCenter;
    std::string BannerAdUnitId = "ENTER_BANNER_AD_UNIT_ID_HERE";

    void InitializeBannerAds();
    void ShowBanner_Bottom();
    void HideBanner_Bottom();

    // `adPosition` by the SDK's name of it ("BottomCenter", ...), as scenes write it.
    std::string adPositionName() const;
    void setAdPositionName(std::string name); // throws std::invalid_argument for an unknown name

    void onStart() override;
};

} // namespace game
