/*
 * Asks the analytics SDK at start to check its dependencies and keeps the default app once they
 * are available. The answer passes through the main-thread hand-off and is dropped if the
 * component has gone by then.
 */
#include "ads/analyticstest.h"

#include "ads/MainThreadHandoff.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT(analyticstest) {}

void analyticstest::onStart() {
    sdk::Analytics& analytics = sdk::of(world()).analytics();
    analytics.checkAndFixDependencies(handoffOf(world()).wrap<const sdk::DependencyStatus&>(
        [self = engine::Ref<analyticstest>(this), &analytics](const sdk::DependencyStatus& status) {
            analyticstest* me = self.get();
            if (!me) return;
            // Returning here leaves app as it was.
            if (!status.available) {
                me->log().errorf("Could not resolve all analytics dependencies: {}", status.text());
                return;
            }
            me->app = analytics.defaultApp();
            // A healthy start is news, not an error.
            me->log().infof("Analytics dependency status: {}", status.text());
        }));
}

} // namespace game
