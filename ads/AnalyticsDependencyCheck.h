#pragma once
#include "platform/engine/Component.h"
#include "platform/sdk/Analytics.h"

namespace game {

// Asks the analytics service to check its dependencies when its scene starts, without waiting.
// The answer only keeps the service's default application in `app` (when available) and writes
// the status to the log; events are sent whatever it says.
class AnalyticsDependencyCheck : public engine::Component {
public:
    sdk::AnalyticsApp* app = nullptr; // none until the check succeeds

    void onStart() override;
};

} // namespace game
