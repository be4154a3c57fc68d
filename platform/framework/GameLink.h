#pragma once
// The framework's one way into the game. The game implements it and installs it on the world
// (World::addService); the framework never includes a game header. Every place where the
// framework acts on game objects asks through here:
//   - the weapon inventory's starting weapon, when a mission controller exists;
//   - the present campaign controller's HUD groups (hidden on the player's death and by the
//     camera mover's release toggle) and its weapon inventory (idled on camera restore);
//   - the arena: its HUD (hidden on death, shown on restart), its respawn panel, the spawner's
//     placing of the player, and the player's own ally-loss count.
// Without an installed link the framework behaves as in a scene with no mission controller.
#include <vector>

#include "platform/engine/World.h"

namespace framework {

class WeaponInventory;

class GameLink : public engine::Service {
public:
    // The newest link wins, so a test can put its own in front of the game's.
    static GameLink* of(const engine::World& world) { return world.newestService<GameLink>(); }

    // Any of the mission controllers (campaigns or arena) is present.
    virtual bool missionControllerPresent() { return false; }
    // The inventory entry the player starts with; asked only when a controller is present.
    virtual int startingWeaponIndex() { return 0; }
    // HUD groups 0 to 2 of the present campaign controller; empty when there is none.
    virtual std::vector<engine::Entity*> campaignHud() { return {}; }
    // The present mission controller's weapon inventory, or nullptr.
    virtual WeaponInventory* missionInventory() { return nullptr; }

    virtual bool arenaPresent() { return false; }
    virtual engine::Entity* arenaHud() { return nullptr; }
    virtual engine::Entity* arenaRespawnPanel() { return nullptr; }
    // Puts the player on an arena spawn point (with its short invulnerability).
    virtual void arenaPlacePlayer() {}
    // The player's side lost the player. `playerCount` is the player's own running count,
    // which the game advances unless the loss ends the match.
    virtual void arenaAllyLost(int& playerCount) { (void)playerCount; }
};

} // namespace framework
