#pragma once
// The arena's counting of each side's dead, on GameController's two counters. A death of a
// side that has 39 dead counted ends the match: every enemy in the arena spawner's slots is
// destroyed, `gamecontroller` hidden, and the match won (the enemy side) or lost (the player's
// side). Otherwise `ownCount`, the dying one's own count, goes up by 1, is added to the side's
// counter, and the score text shows the counter. The match ends once: a death counted after
// its end (several on its last frame) changes nothing. False when the death was not counted.
namespace game {

inline constexpr int kArenaLastCountedDeath = 39;

bool countEnemyDeath(int& ownCount);
bool countAllyLoss(int& ownCount);

} // namespace game
