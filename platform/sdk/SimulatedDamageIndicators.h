#pragma once
// The damage-indicator package behind DamageIndicators (its contract is there), without the
// drawing: the indicators on screen with their key, source and strength, and how many of each
// key were activated. Types not configured get the default type. A type with a limit replaces
// its oldest indicator when a new one comes. Indicators belong to the scene: a scene load ends
// them (the activation counts stay).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/sdk/DamageIndicators.h"

namespace engine {
class World;
}

namespace sdk {

struct IndicatorType {
    double lifetime = 1.5;    // game seconds an indicator for a position stays
    std::size_t maxShown = 0; // at once; 0: no limit
};

struct ActiveIndicator {
    IndicatorHandle handle;
    std::string key;
    glm::vec3 sourcePosition{0.0f};     // follows the source entity while it lives
    engine::Ref<engine::Entity> source; // empty for an indicator towards a position
    float strength = 1.0f;              // in [0, 1]
    std::optional<double> endsAt;       // game time; none: until deactivated
};

class SimulatedDamageIndicators final : public DamageIndicators {
public:
    explicit SimulatedDamageIndicators(engine::World& world) : world_(world) {}

    void activate(std::string_view key, const glm::vec3& sourcePosition, float strength) override;
    IndicatorHandle activate(std::string_view key, const engine::Entity& source) override;
    void deactivate(IndicatorHandle handle) override;
    void setIndicatorAngle(float degrees) override { angle_ = degrees; }
    engine::Entity* findDescendant(const engine::Entity& parent, std::string_view name) const override;

    void configure(std::string key, IndicatorType type) { types_[std::move(key)] = type; }

    // ---- what tests and scenarios observe
    const std::vector<ActiveIndicator>& active() const { return active_; }
    std::size_t activeCount(std::string_view key) const;
    std::size_t activations(std::string_view key) const;
    // Activations so far by key.
    const std::map<std::string, std::size_t, std::less<>>& activationCounts() const { return activations_; }
    float angle() const { return angle_; }

    // Once a frame: ends what is over, follows the sources.
    void update();
    // A scene load ends every indicator.
    void clear() { active_.clear(); }

private:
    const IndicatorType& typeOf(std::string_view key) const;
    void add(ActiveIndicator indicator);

    engine::World& world_;
    std::map<std::string, IndicatorType, std::less<>> types_;
    IndicatorType defaultType_;
    std::vector<ActiveIndicator> active_;
    std::map<std::string, std::size_t, std::less<>> activations_;
    std::uint64_t nextHandle_ = 1;
    float angle_ = 0.0f;
};

} // namespace sdk
