/*
 * Turns one soldier's death into either a score step or the end of the match. Both functions test
 * the match state first, then the limit, and only then count, so the death that ends the match
 * never reaches the counter.
 */
#include "combat/ArenaCount.h"

#include <string>

#include "combat/ArenaSpawner.h"
#include "missions/GameController.h"
#include "platform/engine/Entity.h"

namespace game {

namespace {
void clearArena() {
    for (const auto& slot : ArenaSpawner::instance->instantiatedenemys)
        if (engine::Entity* e = slot.get()) e->destroy();
}
} // namespace

bool countEnemyDeath(int& ownCount) {
    GameController& gc = *GameController::instance;
    if (gc.matchOver()) return false;
    if (gc.enemy > kArenaLastCountedDeath - 1) {
        clearArena();
        gc.LevelCompleteDisplay();
        gc.gamecontroller->setActive(false);
        return false;
    }
    // A fresh ownCount of 0 adds 1, and the same variable passed again adds 2.
    gc.enemy += ++ownCount;
    gc.AlliesScore->setText(std::to_string(gc.enemy));
    return true;
}

bool countAllyLoss(int& ownCount) {
    GameController& gc = *GameController::instance;
    if (gc.matchOver()) return false;
    if (gc.allie > kArenaLastCountedDeath - 1) {
        clearArena();
        gc.gamecontroller->setActive(false);
        gc.levelfailed();
        return false;
    }
    gc.allie += ++ownCount;
    gc.EnemyScore->setText(std::to_string(gc.allie));
    return true;
}

} // namespace game
