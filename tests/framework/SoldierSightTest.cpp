// Walls block a soldier's sight: the player behind the wall is not seen, the player in view
// through the open doorway is, and a shut door hides the player again.
#include <gtest/gtest.h>

#include "platform/engine/physics/Physics.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "tests/engine/navigation/NavTestLevel.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

TEST(SoldierSight, AWallHidesThePlayerAndTheOpenDoorwayShowsIt) {
    navtest::WalledRoom room;
    fwtest::TestLink link;
    room.w.addService(&link);
    room.w.createEntity("NPCRegistry").add<framework::NPCRegistry>();
    constexpr float x = navtest::WalledRoom::kDoorX;
    engine::Entity& soldier = room.w.createEntity("Soldier");
    soldier.transform().setLocalPosition({x, 0, -6});
    framework::AI& ai = soldier.add<framework::AI>();
    engine::Entity& player = room.w.createEntity("Player");
    player.add<framework::FPSPlayer>();
    player.add<framework::PlayerWalker>();
    room.w.frame(fwtest::kFrame);
    struct Case {
        const char* name;
        glm::vec3 player;
        bool doorShut, seen;
    };
    const Case cases[] = {
        {"behind the wall", {-8, 1, 6}, false, false},
        {"through the open doorway", {x, 1, 6}, false, true},
        {"behind the shut door", {x, 1, 6}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.transform().setLocalPosition(c.player);
        room.door->setActive(c.doorShut);
        room.w.physics().syncTransforms();
        EXPECT_EQ(ai.findTarget() == &player, c.seen);
    }
}

} // namespace
