/*
 * Tracks which damage indicators are showing, with game time as their clock. Both activate() forms
 * build an entry and pass it to add(), which counts it, makes room under the type's limit and
 * appends it to active_. An entry for a position gets an end time and leaves through update(); one
 * for an entity has none and stays until deactivate(), clear() or replacement by a newer one.
 */
#include "platform/sdk/SimulatedDamageIndicators.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"

namespace sdk {

const IndicatorType& SimulatedDamageIndicators::typeOf(std::string_view key) const {
    auto it = types_.find(key);
    return it == types_.end() ? defaultType_ : it->second;
}

void SimulatedDamageIndicators::add(ActiveIndicator indicator) {
    auto [count, inserted] = activations_.try_emplace(indicator.key, 0);
    ++count->second;
    // New entries go to the back, so the first match is the oldest. With maxShown 2 and two
    // showing, that one goes and the new one makes two again, while the activation count keeps
    // rising.
    if (const std::size_t limit = typeOf(indicator.key).maxShown; limit != 0 && activeCount(indicator.key) >= limit) {
        auto oldest = std::find_if(active_.begin(), active_.end(),
                                   [&](const ActiveIndicator& a) { return a.key == indicator.key; });
        active_.erase(oldest);
    }
    active_.push_back(std::move(indicator));
}

void SimulatedDamageIndicators::activate(std::string_view key, const glm::vec3& sourcePosition, float strength) {
    ActiveIndicator a;
    a.handle = IndicatorHandle{nextHandle_++};
    a.key = std::string(key);
    a.sourcePosition = sourcePosition;
    // NaN needs its own test because clamp() would pass it through.
    a.strength = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    a.endsAt = world_.clock().time() + typeOf(key).lifetime;
    add(std::move(a));
}

// endsAt stays empty and strength keeps its default of 1, so the caller needs the handle to end
// it.
IndicatorHandle SimulatedDamageIndicators::activate(std::string_view key, const engine::Entity& source) {
    ActiveIndicator a;
    a.handle = IndicatorHandle{nextHandle_++};
    a.key = std::string(key);
    a.sourcePosition = source.transform().position();
    a.source = engine::Ref<engine::Entity>(&source);
    const IndicatorHandle h = a.handle;
    add(std::move(a));
    return h;
}

void SimulatedDamageIndicators::deactivate(IndicatorHandle handle) {
    if (!handle) return;
    std::erase_if(active_, [&](const ActiveIndicator& a) { return a.handle == handle; });
}

engine::Entity* SimulatedDamageIndicators::findDescendant(const engine::Entity& parent, std::string_view name) const {
    return parent.findDescendant(name);
}

void SimulatedDamageIndicators::update() {
    const double now = world_.clock().time();
    // The tolerance ends an indicator on its due frame even if summed frame times fall slightly
    // short of endsAt.
    std::erase_if(active_,
                  [&](const ActiveIndicator& a) { return a.endsAt && now + engine::kTimeEpsilon >= *a.endsAt; });
    // A source that is gone leaves its indicator pointing where it was last seen.
    for (auto& a : active_)
        if (const engine::Entity* e = a.source.get()) a.sourcePosition = e->transform().position();
}

std::size_t SimulatedDamageIndicators::activeCount(std::string_view key) const {
    return static_cast<std::size_t>(
        std::count_if(active_.begin(), active_.end(), [&](const ActiveIndicator& a) { return a.key == key; }));
}

std::size_t SimulatedDamageIndicators::activations(std::string_view key) const {
    auto it = activations_.find(key);
    return it == activations_.end() ? 0 : it->second;
}

} // namespace sdk
