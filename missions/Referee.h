#pragma once
// The running mission as the one judge that combat and the link ask. Each mission controller
// installs itself on its world when it is created (MissionFlow::onCreate); outside a mission
// there is none. The world keeps a weak reference, so a mission that ends takes its referee
// with it, and a later one replaces it.
#include <vector>

namespace engine {
class Component;
class Entity;
class World;
} // namespace engine

namespace framework {
class WeaponInventory;
}

namespace game {

enum class MissionKind { Subway, UrbanCity, Arena };

class Referee {
public:
    virtual MissionKind missionKind() const = 0;
    // The player's kill counts toward the kill streak: the next step's badge, if it has one.
    virtual void reportStreakStep() = 0;
    // The level, or the arena's match, is won.
    virtual void levelWon() = 0;
    // A campaign's first three HUD groups (none in the arena).
    virtual std::vector<engine::Entity*> campaignHud() = 0;
    virtual framework::WeaponInventory* missionInventory() = 0;

protected:
    ~Referee() = default;
};

// The referee of that world's running mission, or nothing.
Referee* referee(engine::World& world);
bool arenaRunning(engine::World& world);
// `owner` is the component that is the referee; the installation ends with it.
void installReferee(engine::World& world, Referee& referee, const engine::Component& owner);

} // namespace game
