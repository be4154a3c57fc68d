#include "platform/engine/physics/TreeBalance.h"

#include <cmath>
#include <utility>
#include <vector>

namespace engine::detail {
namespace {

// Below this many leaves a subtree is paired bottom up (optimizeTopDown's default).
constexpr int kBottomUp = 128;

// What the bottom-up pass makes smallest: a box's volume plus its edges, added in this order.
btScalar boxSize(const btDbvtVolume& v) {
    const btVector3 e = v.Lengths();
    return e.x() * e.y() * e.z() + e.x() + e.y() + e.z();
}

btScalar mergedSize(const btDbvtNode* a, const btDbvtNode* b) {
    btDbvtVolume m;
    Merge(a->volume, b->volume, m);
    return boxSize(m);
}

// Whether a leaf goes to the lower side of a split along `axis`: its centre not above the
// middle (a centre on the middle goes low, as when the sides are counted).
bool lowSide(const btDbvtNode* n, const btVector3& middle, int axis) {
    return !(n->volume.Center()[axis] - middle[axis] > 0);
}

struct Builder {
    std::vector<btDbvtNode*> spare; // the old tree's inner nodes, each used again once
    std::vector<btScalar> sizes;    // sizes[i * kBottomUp + j]: the merged size of the nodes at i and j

    btDbvtNode* inner(const btDbvtVolume& volume, btDbvtNode* low, btDbvtNode* high) {
        btDbvtNode* n = spare.back();
        spare.pop_back();
        n->parent = nullptr;
        n->volume = volume;
        n->childs[0] = low;
        n->childs[1] = high;
        low->parent = n;
        high->parent = n;
        return n;
    }

    // The leaves left to right, keeping the inner nodes.
    void collect(btDbvtNode* root, std::vector<btDbvtNode*>& leaves) {
        std::vector<btDbvtNode*> stack{root};
        while (!stack.empty()) {
            btDbvtNode* n = stack.back();
            stack.pop_back();
            if (n->isleaf()) {
                leaves.push_back(n);
                continue;
            }
            spare.push_back(n);
            stack.push_back(n->childs[1]);
            stack.push_back(n->childs[0]);
        }
    }

    // Joins the pair whose merged box is smallest (the first such pair in the order i < j), puts
    // the join in the first one's place and the last node in the second's, until one is left.
    // The sizes of all pairs are kept, and each row's smallest (its first, on a tie) with them,
    // so a join works out only the new node's sizes and looks again only at the rows it touched.
    void bottomUp(btDbvtNode** nodes, int count) {
        sizes.resize(std::size_t(kBottomUp) * kBottomUp);
        auto row = [&](int i) { return &sizes[std::size_t(i) * kBottomUp]; };
        btScalar rowBest[kBottomUp];
        int rowAt[kBottomUp];
        auto findBest = [&](int i) {
            rowBest[i] = SIMD_INFINITY;
            rowAt[i] = -1;
            const btScalar* r = row(i);
            for (int j = i + 1; j < count; ++j)
                if (r[j] < rowBest[i]) {
                    rowBest[i] = r[j];
                    rowAt[i] = j;
                }
        };
        auto offer = [&](int i, int j) {
            const btScalar v = row(i)[j];
            if (v < rowBest[i] || (v == rowBest[i] && j < rowAt[i])) {
                rowBest[i] = v;
                rowAt[i] = j;
            }
        };
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j) row(i)[j] = row(j)[i] = mergedSize(nodes[i], nodes[j]);
        for (int i = 0; i < count; ++i) findBest(i);
        while (count > 1) {
            btScalar best = SIMD_INFINITY;
            int a = -1;
            for (int i = 0; i + 1 < count; ++i)
                if (rowBest[i] < best) {
                    best = rowBest[i];
                    a = i;
                }
            const int b = rowAt[a];
            btDbvtVolume joined;
            Merge(nodes[a]->volume, nodes[b]->volume, joined);
            nodes[a] = inner(joined, nodes[a], nodes[b]);
            const int last = --count;
            if (b != last) {
                nodes[b] = nodes[last];
                for (int k = 0; k < count; ++k) row(b)[k] = row(k)[b] = row(last)[k];
            }
            for (int k = 0; k < count; ++k)
                if (k != a) row(a)[k] = row(k)[a] = mergedSize(nodes[a], nodes[k]);
            // Rows whose smallest was at a, b or the last place look again; the others weigh
            // their new sizes at a and b against it.
            for (int i = 0; i < count; ++i) {
                if (i == a || i == b || rowAt[i] == a || rowAt[i] == b || rowAt[i] == last) {
                    findBest(i);
                    continue;
                }
                if (a > i) offer(i, a);
                if (b > i && b < count) offer(i, b);
            }
        }
    }

    btDbvtNode* topDown(btDbvtNode** leaves, int count) {
        if (count <= 1) return leaves[0];
        if (count <= kBottomUp) {
            bottomUp(leaves, count);
            return leaves[0];
        }
        btDbvtVolume all = leaves[0]->volume;
        for (int i = 1; i < count; ++i) Merge(all, leaves[i]->volume, all);
        const btVector3 middle = all.Center();
        // Split along the axis that halves the leaves most evenly, by their centres.
        int high[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i)
            for (int axis = 0; axis < 3; ++axis) high[axis] += lowSide(leaves[i], middle, axis) ? 0 : 1;
        int bestAxis = -1, bestDifference = count;
        for (int axis = 0; axis < 3; ++axis) {
            const int low = count - high[axis];
            if (low > 0 && high[axis] > 0 && std::abs(low - high[axis]) < bestDifference) {
                bestAxis = axis;
                bestDifference = std::abs(low - high[axis]);
            }
        }
        int split = count / 2 + 1;
        if (bestAxis >= 0) {
            // Low leaves to the front, swapping from both ends.
            int begin = 0, end = count;
            for (;;) {
                while (begin != end && lowSide(leaves[begin], middle, bestAxis)) ++begin;
                if (begin == end) break;
                while (begin != end && !lowSide(leaves[end - 1], middle, bestAxis)) --end;
                if (begin == end) break;
                std::swap(leaves[begin++], leaves[--end]);
            }
            split = begin;
        }
        btDbvtNode* low = topDown(leaves, split);
        btDbvtNode* highNode = topDown(leaves + split, count - split);
        return inner(all, low, highNode);
    }
};

} // namespace

void balanceTree(btDbvt& tree) {
    if (!tree.m_root) return;
    Builder b;
    std::vector<btDbvtNode*> leaves;
    leaves.reserve(std::size_t(tree.m_leaves));
    b.collect(tree.m_root, leaves);
    tree.m_root = b.topDown(leaves.data(), int(leaves.size()));
    tree.m_root->parent = nullptr;
}

} // namespace engine::detail
