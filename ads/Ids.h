#pragma once
#include <string>

#include "platform/engine/Component.h"

namespace game {

// The ad settings of the build: unit ids, the SDK key and the user id. The start-up scene holds
// it; at creation it takes every value the build settings give (ads/BuildSettings.h), and keeps
// the placeholder below for each one they leave out. AdManager reads it at every SDK call.
class Ids : public engine::Component {
public:
    std::string AppOpen_adUnitId = "YOUR_AppOpen_AD_UNIT_ID";
    std::string Banner_adUnitId = "YOUR_BANNER_AD_UNIT_ID";
    std::string Intertial_adUnitId = "YOUR_INT_AD_UNIT_ID";
    std::string Mrec_adUnitId = "YOUR_MREC_AD_UNIT_ID";
    std::string Rewarded_adUnitId = "YOUR_REWADED_AD_UNIT_ID";
    std::string Mediation_SDKKey;
    std::string Mediation_UserId;

    void onCreate() override;
};

} // namespace game
