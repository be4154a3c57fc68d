// The timeline's hits: every loss of hit points of the player or of a soldier it knows, as a
// `damage` event, and who dealt the last one in the death that follows.
//
//   {"event":"damage","attacker":"Soldier3","victim":"player","gun":"Gun","amount":8,
//    "hitPoints":152,"from":[x,z],"at":[x,z]}
//
// The attacker is read from what changed in the same frame: a soldier whose gun scored a hit
// on that victim, else (for a soldier's loss) the player when one of its weapons fired or
// swung; nobody when neither did (an explosion, the radiation). Positions are metres on the
// ground plane, rounded to centimetres.
#include <cmath>

#include <fmt/format.h>

#include "app/timeline/Timeline.h"
#include "platform/engine/World.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

double centi(float v) { return std::round(static_cast<double>(v) * 100) / 100; }

float hitPointsOf(const framework::AI& ai) {
    const auto* r = ai.entity().get<framework::DamageReceiver>();
    return r ? r->remainingHitPoints() : 0;
}

struct PlayerArms {
    int shots = 0;                    // fired and swung, over all the weapons
    const std::string* gun = nullptr; // the gun in hand's name
};

// The player's inventory is looked for again only when the world's shape changed and none is at
// hand: a search of the world every frame cost more than the rest of the timeline. Inactive
// ones are found too, so one that is switched on later is not missed.
PlayerArms playerArms(engine::World& world, engine::Ref<framework::WeaponInventory>& found, std::uint64_t& searchedAt) {
    PlayerArms a;
    if (!found.get() && world.structureSerial() != searchedAt) {
        searchedAt = world.structureSerial();
        found = world.findComponent<framework::WeaponInventory>(true);
    }
    const framework::WeaponInventory* inv = found.get();
    if (!inv || !inv->entity().activeInHierarchy()) return a;
    for (int i = 0; i < static_cast<int>(inv->weaponOrder.size()); ++i)
        if (const framework::Weapon* w = inv->weapon(i)) a.shots += w->shotsFired() + (w->inMeleeSwing() ? 1 : 0);
    if (const framework::Weapon* w = inv->current()) a.gun = &w->entity().name();
    return a;
}

} // namespace

void Timeline::watchSoldier(Soldier& s) const {
    const framework::AI* ai = s.ai.get();
    if (!ai) return;
    s.hitPoints = hitPointsOf(*ai);
    const glm::vec3 at = ai->entity().transform().position();
    s.x = at.x;
    s.z = at.z;
    const framework::SoldierAttack* g = ai->attack.get();
    s.hits = g ? g->hits() : 0;
}

Json Timeline::blowData(const Blow& b, float atX, float atZ) {
    Json j = {{"killer", b.attacker}, {"gun", b.gun}, {"at", Json::array({centi(atX), centi(atZ)})}};
    if (!b.attacker.empty()) j["from"] = Json::array({centi(b.fromX), centi(b.fromZ)});
    return j;
}

void Timeline::damageChanges() {
    framework::FPSPlayer* p = player_.get();
    if (p != framework::FPSPlayer::instance.get()) return; // a new player: playerAndSoldiers starts it
    std::vector<Shooter>& shooters = shooters_;
    shooters.clear();
    for (Soldier& s : soldiers_) {
        const framework::AI* ai = s.ai.get();
        const framework::SoldierAttack* g = ai ? ai->attack.get() : nullptr;
        if (!g || g->hits() == s.hits) continue;
        const int n = g->hits() - s.hits;
        s.hits = g->hits();
        shooters.push_back(
            Shooter{&s, ai->target.get(), g->damage * static_cast<float>(n), ai->entity().transform().position()});
    }
    const PlayerArms arms = playerArms(world_, inventory_, inventorySearchedAt_);
    const bool playerStruck = arms.shots > playerShots_;
    playerShots_ = arms.shots;

    auto blowBy = [&](const engine::Entity* victim) {
        for (const Shooter& s : shooters)
            if (s.target == victim) {
                const framework::AI* ai = s.soldier->ai.get();
                const framework::SoldierAttack* g = ai ? ai->attack.get() : nullptr;
                return Blow{s.soldier->name, g ? g->entity().name() : std::string(), s.from.x, s.from.z};
            }
        if (playerStruck && p && victim != &p->entity()) {
            const glm::vec3 at = p->entity().transform().position();
            return Blow{"player", arms.gun ? *arms.gun : std::string(), at.x, at.z};
        }
        return Blow{};
    };
    auto tell = [&](const Blow& b, const std::string& victimName, float x, float z, float amount, float left) {
        Json data = {{"attacker", b.attacker},
                     {"victim", victimName},
                     {"gun", b.gun},
                     {"amount", centi(amount)},
                     {"hitPoints", centi(std::max(left, 0.0f))}};
        const Json where = blowData(b, x, z);
        data["at"] = where["at"];
        if (where.contains("from")) data["from"] = where["from"];
        emit("damage", {}, std::move(data));
    };

    if (p) {
        const float hp = p->hitPoints;
        if (hp < playerHitPoints_) {
            playerLast_ = blowBy(&p->entity());
            const glm::vec3 at = p->entity().transform().position();
            tell(playerLast_, "player", at.x, at.z, playerHitPoints_ - std::max(hp, 0.0f), hp);
        }
        playerHitPoints_ = hp;
    }
    for (Soldier& s : soldiers_) {
        // A soldier that is gone was destroyed as it died (a dead body took its place).
        const framework::AI* ai = s.ai.get();
        const float hp = ai ? hitPointsOf(*ai) : 0;
        if (ai) {
            const glm::vec3 at = ai->entity().transform().position();
            s.x = at.x;
            s.z = at.z;
        }
        if (hp < s.hitPoints) {
            s.last = blowBy(ai ? &ai->entity() : nullptr);
            tell(s.last, s.name, s.x, s.z, s.hitPoints - std::max(hp, 0.0f), hp);
        }
        s.hitPoints = hp;
    }
}

} // namespace app
