// The consequences of a soldier's death that its templates bind to onDie (the kill feed, the
// counters, the streak) and the arena's streak step, which listens to every death.
#include "combat/ArenaCount.h"
#include "combat/CharacterDamage.h"
#include "combat/SoldierDeath.h"
#include "combat/WaveSpawner.h"
#include "menus/hud/KillFeed.h"
#include "missions/Referee.h"
#include "platform/engine/World.h"
#include "platform/framework/soldier/AI.h"

namespace game {

namespace {
// In the arena a player's kill, other than by an explosion, of a soldier not of faction 1 is a
// step of the kill streak.
const bool arenaStreak = listenToSoldierDeaths([](const SoldierDeath& d) {
    if (!d.byExplosion && d.byPlayer && arenaRunning(d.soldier.world()) && (!d.ai || d.ai->factionNum != 1))
        d.soldier.effect();
});
} // namespace

void CharacterDamage::effect() {
    Referee* r = referee(world());
    if (!r) return;
    r->reportStreakStep();
    log().info("aa"); // the scenario scripts count streak reports by this line
}

void CharacterDamage::enemyCount() { countEnemyDeath(enemy); }

void CharacterDamage::AllieCount() { countAllyLoss(allie); }

void CharacterDamage::Killfeed() {
    if (KilledBy.empty() || KilledPerson.empty() || Gunimage.empty()) return;
    engine::Random& rnd = world().random();
    auto pick = [&rnd](const auto& list) {
        return list[static_cast<std::size_t>(rnd.range(0, static_cast<int>(list.size())))];
    };
    const std::string killer = pick(KilledBy);
    const std::string killed = pick(KilledPerson);
    const int how = pick(Gunimage);
    KillFeed::instance->AddNewKillListingWithHowImage(killer, killed, how);
}

void CharacterDamage::Enemydead() {
    WaveSpawner& w = *WaveSpawner::instance;
    --w.enemiesAlive;
    ++w.enemycount;
}

} // namespace game
