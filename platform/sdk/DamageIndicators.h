#pragma once
// The damage-indicator package as the game sees it: marks at the screen edge pointing towards
// the source of a hit, of named types ("Shot", "Radiation", ...).
//
// Contract:
// - activate(key, position, strength) shows one indicator towards a position; the package ends
//   it itself when its type's lifetime (game time) is over.
// - activate(key, source) shows one towards an entity, following it, until its handle is
//   deactivated; deactivating an empty or ended handle does nothing.
// - setIndicatorAngle() is used for the indicators from then on.
// - findDescendant() is a direct child of that name if there is one, otherwise the first match
//   depth-first through the children in their order, otherwise nullptr.
#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

namespace engine {
class Entity;
}

namespace sdk {

struct IndicatorHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(IndicatorHandle, IndicatorHandle) = default;
};

class DamageIndicators {
public:
    virtual ~DamageIndicators() = default;
    virtual void activate(std::string_view key, const glm::vec3& sourcePosition, float strength) = 0;
    virtual IndicatorHandle activate(std::string_view key, const engine::Entity& source) = 0;
    virtual void deactivate(IndicatorHandle handle) = 0;
    virtual void setIndicatorAngle(float degrees) = 0;
    virtual engine::Entity* findDescendant(const engine::Entity& parent, std::string_view name) const = 0;
};

} // namespace sdk
