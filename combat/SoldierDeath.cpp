#include "combat/SoldierDeath.h"

#include <vector>

namespace game {

namespace {
std::vector<SoldierDeathListener>& listeners() {
    static std::vector<SoldierDeathListener> all; // filled before main, read on the main thread
    return all;
}
} // namespace

bool listenToSoldierDeaths(SoldierDeathListener listener) {
    listeners().push_back(listener);
    return true;
}

void announceSoldierDeath(const SoldierDeath& death) {
    for (SoldierDeathListener l : listeners()) l(death);
}

} // namespace game
