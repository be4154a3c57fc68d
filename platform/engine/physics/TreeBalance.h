#pragma once
// Rebuilding a broadphase tree whole after a scene load.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

namespace engine::detail {

// Rebuilds `tree` into exactly the tree that `tree.optimizeTopDown()` makes (the same nodes over
// the same leaves, so pairs, rays and later updates meet them in the same order), in a fraction
// of its time: the bottom-up pass over the last 128 or fewer leaves keeps the merged sizes of
// all pairs instead of working each out again for every merge. Reuses the tree's own nodes.
void balanceTree(btDbvt& tree);

} // namespace engine::detail
