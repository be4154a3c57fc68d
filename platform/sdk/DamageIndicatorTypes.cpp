#include "platform/sdk/DamageIndicatorTypes.h"

#include <algorithm>

#include "platform/sdk/Sdks.h"

namespace sdk {

ENGINE_RECORD(IndicatorTypeSetting) {
    t.field("key", &IndicatorTypeSetting::key);
    t.field("lifetime", &IndicatorTypeSetting::lifetime);
    t.field("maxShown", &IndicatorTypeSetting::maxShown);
}

ENGINE_COMPONENT(DamageIndicatorTypes) { t.field("types", &DamageIndicatorTypes::types); }

void DamageIndicatorTypes::onCreate() {
    auto& indicators = of(world()).indicators();
    for (const auto& t : types) {
        // A negative or unset number means the default: a lasting indicator needs a handle.
        const double lifetime = t.lifetime > 0 ? double(t.lifetime) : IndicatorType{}.lifetime;
        indicators.configure(t.key, IndicatorType{lifetime, static_cast<std::size_t>(std::max(0, t.maxShown))});
    }
}

} // namespace sdk
