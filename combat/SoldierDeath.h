#pragma once
// A soldier's death as an event: CharacterDamage announces each death once, right after its
// scene listeners (onDie), and every listener registered here hears it, in registration order.
// Listeners register from static initialisers:
//   const bool heard = listenToSoldierDeaths([](const SoldierDeath& d) { ... });
namespace framework {
class AI;
}

namespace game {

class CharacterDamage;

struct SoldierDeath {
    CharacterDamage& soldier;
    framework::AI* ai; // the soldier's AI, if it has one
    bool byPlayer;
    bool byExplosion;
};

using SoldierDeathListener = void (*)(const SoldierDeath&);

bool listenToSoldierDeaths(SoldierDeathListener listener);
void announceSoldierDeath(const SoldierDeath& death);

} // namespace game
