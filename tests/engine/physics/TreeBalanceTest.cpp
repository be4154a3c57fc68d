// The scene load's rebuild of a broadphase tree must give the very tree Bullet's own rebuild
// gives: pairs, rays and later updates walk it, so a different shape changes a game's course.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/physics/TreeBalance.h"

namespace engine::detail {
namespace {

bool sameBits(const btVector3& a, const btVector3& b) { return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0; }

// The first difference between two trees, or "".
std::string difference(const btDbvtNode* a, const btDbvtNode* b, const btDbvtNode* parentA, const btDbvtNode* parentB,
                       const std::string& at) {
    if (!a || !b) return a == b ? "" : at + ": one tree has no node";
    if (a->parent != parentA || b->parent != parentB) return at + ": a parent link is wrong";
    if (!sameBits(a->volume.Mins(), b->volume.Mins()) || !sameBits(a->volume.Maxs(), b->volume.Maxs()))
        return at + ": boxes differ";
    if (a->isleaf() != b->isleaf()) return at + ": a leaf against an inner node";
    if (a->isleaf()) return a->data == b->data ? "" : at + ": different leaves";
    std::string d = difference(a->childs[0], b->childs[0], a, b, at + "/0");
    return d.empty() ? difference(a->childs[1], b->childs[1], a, b, at + "/1") : d;
}

struct Box {
    btVector3 lo, hi;
};

// Two trees built by the same inserts (and some removals), so they start out alike.
struct Pair {
    btDbvt bullet, ours;
    std::vector<btDbvtNode*> leavesBullet, leavesOurs;
    std::vector<int> ids;
    explicit Pair(const std::vector<Box>& boxes) {
        ids.resize(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            ids[i] = int(i);
            const btDbvtVolume v = btDbvtVolume::FromMM(boxes[i].lo, boxes[i].hi);
            leavesBullet.push_back(bullet.insert(v, &ids[i]));
            leavesOurs.push_back(ours.insert(v, &ids[i]));
        }
        for (std::size_t i = 0; i < boxes.size(); i += 7) {
            bullet.remove(leavesBullet[i]);
            ours.remove(leavesOurs[i]);
        }
    }
};

std::vector<Box> randomBoxes(int n, unsigned seed, float world, float grid) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> at(-world, world), size(0.1f, 6.0f);
    auto snap = [&](float v) { return grid > 0 ? std::round(v / grid) * grid : v; };
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) {
        const btVector3 c(snap(at(gen)), snap(at(gen) * 0.1f), snap(at(gen)));
        const btVector3 h(snap(size(gen)) + 0.5f, snap(size(gen)) + 0.5f, snap(size(gen)) + 0.5f);
        boxes.push_back({c - h, c + h});
    }
    return boxes;
}

TEST(TreeBalance, GivesTheTreeBulletsTopDownRebuildGives) {
    struct Case {
        const char* what;
        std::vector<Box> boxes;
    };
    std::vector<Case> cases = {
        {"one box", randomBoxes(1, 1, 50, 0)},
        {"two boxes", randomBoxes(2, 2, 50, 0)},
        {"a few", randomBoxes(9, 3, 50, 0)},
        {"just under the bottom-up size", randomBoxes(149, 4, 100, 0)},
        {"just over it", randomBoxes(151, 5, 100, 0)},
        {"a level's worth", randomBoxes(700, 6, 300, 0)},
        // Snapped to a coarse grid: many pairs merge to the same size and many centres lie on
        // the middle, so the order of ties and the side of a centre on the split decide.
        {"on a grid, with ties", randomBoxes(400, 7, 40, 4)},
        {"all the same box", std::vector<Box>(300, Box{btVector3(-1, -1, -1), btVector3(1, 1, 1)})},
    };
    std::vector<Box> street;
    for (int i = 0; i < 260; ++i) {
        const float x = float(i % 20) * 6, z = float(i / 20) * 6;
        street.push_back({btVector3(x, 0, z), btVector3(x + 4, 3, z + 4)});
    }
    cases.push_back({"a regular street of blocks", street});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p(c.boxes);
        p.bullet.optimizeTopDown();
        balanceTree(p.ours);
        EXPECT_EQ(difference(p.bullet.m_root, p.ours.m_root, nullptr, nullptr, "root"), "");
        EXPECT_EQ(p.ours.m_leaves, p.bullet.m_leaves);
    }
}

TEST(TreeBalance, AnEmptyTreeStaysEmpty) {
    btDbvt tree;
    balanceTree(tree);
    EXPECT_EQ(tree.m_root, nullptr);
}

} // namespace
} // namespace engine::detail
