// The arena at the level of its objects: what the kill feed's rows say and in which order, a
// barrel the player blows up (its kills count for the team but not the player's streak), and
// the spawner's scene check.
#include <gtest/gtest.h>

#include <memory>

#include "combat/CharacterDamage.h"
#include "menus/hud/KillFeed.h"
#include "menus/hud/KillFeedRow.h"
#include "missions/GameController.h"
#include "platform/engine/World.h"
#include "platform/framework/ExplosiveObject.h"
#include "platform/framework/soldier/AI.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// Enters ENV by way of the start-up scene, with a frame after each load, so the objects of both
// scenes have had a frame before a test touches them.
std::unique_ptr<engine::World> arena() {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->loadScene(w->scenes().startupScene());
    w->frame(kFrame);
    w->loadScene("ENV");
    w->frame(kFrame);
    return w;
}

// Finds the nth living soldier of a side, counting from 0. The order of the conditions matters:
// n-- is reached only for a living soldier of the right side, so others do not use up the count.
// With n = 1 the first match compares 1 with 0 and is passed over, and the second compares 0 with
// 0 and is returned. The dead are skipped, so asking again after a kill gives a fresh soldier.
game::CharacterDamage& soldier(engine::World& w, bool ally, int n = 0) {
    for (auto* d : w.findComponents<game::CharacterDamage>())
        if (d->hitPoints > 0 && (d->AIComponent->factionNum == 1) == ally && n-- == 0) return *d;
    throw std::runtime_error("no such soldier");
}

std::string textOf(const engine::Entity& row, const char* child) { return row.child(child)->get<engine::Text>()->text; }

TEST(ArenaKillFeed, RowsNameTheKillerInKilledPersonTheVictimInKilledByNewestOnTop) {
    auto w = arena();
    ASSERT_EQ(w->sceneName(), "ENV");
    game::KillFeed& feed = *game::KillFeed::instance;
    const struct {
        bool ally;
        const char *killer, *victim;
        int how;
    } kills[] = {{false, "Falcon", "Viper", 0}, {true, "Cobra", "Nomad", 1}, {false, "You", "Ghost", 2}};
    for (const auto& k : kills) {
        game::CharacterDamage& d = soldier(*w, k.ally);
        d.KilledBy = {k.killer};
        d.KilledPerson = {k.victim};
        d.Gunimage = {k.how};
        // Damage equal to the remaining hit points is just enough to kill, whatever health the
        // soldier started with.
        d.ApplyDamage(d.hitPoints, {0, 0, 1}, {0, 0, 0}, nullptr, false, false, nullptr, 0);
        w->frame(kFrame);
    }
    const auto& rows = feed.entity().children();
    // Must stop the test on failure, since the loop below indexes three rows.
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Row 0 is matched with kills[2], so "You" and "Ghost" are expected on top and "Falcon"
        // and "Viper" at the bottom.
        const auto& k = kills[2 - i]; // the newest first
        const game::KillFeedRow& m = *rows[i]->get<game::KillFeedRow>();
        // The row's fields are crossed compared with the soldier's: the killer's name, given in
        // the soldier's KilledBy, is shown in the row's KilledPerson, and the victim's in
        // KilledBy.
        EXPECT_EQ(m.KilledPerson->text, k.killer) << i;
        EXPECT_EQ(m.KilledBy->text, k.victim) << i;
        EXPECT_EQ(textOf(*rows[i], "Killer"), k.killer);
        EXPECT_EQ(textOf(*rows[i], "Victim"), k.victim);
        EXPECT_EQ(m.howImageDisplay->sprite, feed.howImages.at(static_cast<std::size_t>(k.how)));
    }
}

TEST(ArenaKillFeed, ASoldierWithAnEmptyListReportsNothing) {
    auto w = arena();
    game::CharacterDamage& d = soldier(*w, false);
    // Emptying this one list is enough to keep the kill out of the feed, yet the kill itself is
    // still counted.
    d.Gunimage.clear();
    d.ApplyDamage(d.hitPoints, {0, 0, 1}, {0, 0, 0}, nullptr, true, false, nullptr, 0);
    w->frame(kFrame);
    EXPECT_TRUE(game::KillFeed::instance->entity().children().empty());
    EXPECT_EQ(game::GameController::instance->enemy, 1);
}

TEST(ArenaStreak, ABarrelThePlayerBlowsUpKillsForTheTeamButNotTheStreak) {
    auto w = arena();
    game::GameController& gc = *game::GameController::instance;
    game::CharacterDamage& a = soldier(*w, false, 0);
    game::CharacterDamage& b = soldier(*w, false, 1);
    engine::Entity& barrel = w->createEntity("Barrel");
    barrel.transform().setPosition(a.transform().position());
    // One unit from the barrel, well inside the radius of 4 set below; the other soldier stands
    // exactly on it.
    b.entity().transform().setPosition(a.transform().position() + glm::vec3(1, 0, 0));
    auto& x = barrel.add<framework::ExplosiveObject>();
    x.radius = 4;
    x.damage = 1000;
    x.takeDamage(x.hitPoints, true);
    EXPECT_LE(a.hitPoints, 0);
    EXPECT_LE(b.hitPoints, 0);
    // The blast may also reach soldiers other than these two, so the expected score is counted
    // from the dead outside faction 1 instead of being fixed at 2.
    int dead = 0;
    for (auto* d : w->findComponents<game::CharacterDamage>())
        dead += d->hitPoints <= 0 && d->AIComponent->factionNum != 1;
    EXPECT_EQ(gc.enemy, dead);
    EXPECT_EQ(gc.consecutivekills, 0);
    // A shot of the player's does count.
    game::CharacterDamage& c = soldier(*w, false, 0);
    c.ApplyDamage(c.hitPoints, {0, 0, 1}, {0, 0, 0}, nullptr, true, false, nullptr, 0);
    EXPECT_EQ(gc.consecutivekills, 1);
}

TEST(ArenaSpawner, ASceneWithoutPlayerSpawnPointsIsALocatedErrorAndIsNotEntered) {
    engine::Log log;
    engine::SceneLibrary lib(log);
    ASSERT_TRUE(lib.loadManifest(FPS_SOURCE_DIR "/scenes"));
    for (const char* fields : {R"({})", R"({"FPSPlayerSpawn": []})"}) {
        const std::string text =
            std::string(R"({"entities": [{"name": "Arena", "components": [{"type": "spawn", "fields": )") + fields +
            "}]}]}";
        engine::SceneRead r = lib.parse(text, "arena.json", "Arena");
        EXPECT_EQ(r.def, nullptr) << fields;
        ASSERT_EQ(r.errors.size(), 1u) << fields;
        EXPECT_EQ(r.errors[0].file, "arena.json");
        // With no field at all the error can only point at the component,
        // "/entities/0/components/0"; with an empty list it points at the list,
        // "/entities/0/components/0/fields/FPSPlayerSpawn".
        const std::string at = fields[1] == '}' ? "" : "/fields/FPSPlayerSpawn";
        EXPECT_EQ(r.errors[0].location, "/entities/0/components/0" + at);
        EXPECT_NE(r.errors[0].reason.find("spawn.FPSPlayerSpawn is empty"), std::string::npos) << r.errors[0].reason;
    }
}

} // namespace
