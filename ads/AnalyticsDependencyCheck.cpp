/*
 * Starts the analytics dependency check and handles its answer later, in a callback.
 */
#include "ads/AnalyticsDependencyCheck.h"

#include "ads/MainThreadHandoff.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT_AS(AnalyticsDependencyCheck, "analyticstest") {}

void AnalyticsDependencyCheck::onStart() {
    sdk::Analytics& analytics = sdk::of(world()).analytics();
    analytics.checkAndFixDependencies(handoffOf(world()).wrap<const sdk::DependencyStatus&>(
        [self = engine::Ref<AnalyticsDependencyCheck>(this), &analytics](const sdk::DependencyStatus& status) {
            // The answer may come after the component has gone; then nothing is stored or logged.
            AnalyticsDependencyCheck* me = self.get();
            if (!me) return;
            if (!status.available) {
                me->log().errorf("Could not resolve all analytics dependencies: {}", status.text());
                // On failure app is left as it was, so readers of app must expect null.
                return;
            }
            me->app = analytics.defaultApp();
            // A healthy start is news, not an error.
            me->log().infof("Analytics dependency status: {}", status.text());
        }));
}

} // namespace game
