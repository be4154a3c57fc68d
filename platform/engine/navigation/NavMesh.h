#pragma once
// A navigation mesh baked by Recast from solid boxes and queried with Detour, in square tiles
// of kTileCells cells, each baked on its own (small working sets) and only where someone walks.
//
// The input is what a level is made of: boxes that stand (walls, floors, crates) and boxes that
// come and go (doors, gates, a level's barricade). The standing ones are rasterised; the ground
// under a coming-and-going one is kept walkable but cut out as polygons of their own, which are
// closed while that obstacle is there (setObstacle), so paths respect a door that opens and
// shuts without a rebuild. Only the area inside `bounds` is baked.
//
// One agent size is baked in (kAgentRadius, kAgentHeight, kAgentClimb, kMaxSlope): every
// walker of the game is a person.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

// Detour's polygon reference (checked against its own in NavMesh.cpp).
using NavPolyRef = std::uint32_t;

// A box in the world: its local half size placed by a matrix (rotation and scale included).
struct NavBox {
    glm::mat4 placement{1.0f}; // local box centre at the origin
    glm::vec3 half{0.5f};
    void corners(glm::vec3 (&out)[8]) const;
    void bounds(glm::vec3& lo, glm::vec3& hi) const;
};

struct NavBuildInput {
    std::vector<NavBox> solids;
    std::vector<NavBox> obstacles; // ids are their indices here
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    // Where in the bounds someone walks (x and z of each box): only the tiles these touch are
    // baked, so the empty ground between a map's places costs nothing. Empty: all of it.
    std::vector<std::pair<glm::vec3, glm::vec3>> areas;
};

class NavMesh {
public:
    static constexpr float kAgentRadius = 0.4f;
    static constexpr float kAgentHeight = 1.8f;
    static constexpr float kAgentClimb = 0.4f;
    static constexpr float kMaxSlope = 35.0f;   // degrees; ramps of 30° are walked
    static constexpr std::uint16_t kWalk = 1;   // polygon flags: open floor
    static constexpr std::uint16_t kClosed = 2; // under an obstacle that is there
    static constexpr int kTileCells = 128;
    static constexpr int kPolyBits = 12; // polygons a tile may hold: 4096

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Nullptr when nothing walkable is in the bounds; `error` then says why.
    static std::unique_ptr<NavMesh> build(const NavBuildInput& in, std::string* error = nullptr);

    // Names what build() makes of `in`: the input's exact bits and the bake's settings, so a
    // stored mesh under the same key is the mesh a bake would give.
    static std::uint64_t bakeKey(const NavBuildInput& in);
    // The mesh as built (every obstacle absent), under `key`, checksummed.
    std::vector<unsigned char> save(std::uint64_t key) const;
    // A saved mesh back, exact; nullptr when the bytes are not a whole mesh saved under `key`
    // for `obstacles` obstacles, and `why` then says what is wrong with them.
    static std::unique_ptr<NavMesh> load(std::span<const unsigned char> bytes, std::uint64_t key, std::size_t obstacles,
                                         std::string* why = nullptr);

    int polygonCount() const { return polygons_; }
    float cellSize() const { return cellSize_; }
    std::size_t obstacleCount() const { return obstaclePolys_.size(); }
    glm::vec3 boundsMin() const { return bmin_; }
    glm::vec3 boundsMax() const { return bmax_; }
    dtNavMesh& detour() const { return *mesh_; }

    // Which polygons can be walked to from `start`, every door taken as open: one flag per
    // polygon index, empty when `start` is no polygon of this mesh.
    std::vector<bool> connectedTo(NavPolyRef start) const;
    // A polygon's index in the flags above.
    std::size_t polygonIndex(NavPolyRef ref) const;

    // A present obstacle closes its polygons; every obstacle starts absent.
    void setObstacle(std::size_t id, bool present);
    void clearObstacles();
    bool obstaclePresent(std::size_t id) const { return id < present_.size() && present_[id]; }

private:
    NavMesh() = default;
    bool finish(std::size_t obstacles); // the per-polygon tables, once the tiles are in
    dtNavMesh* mesh_ = nullptr;
    int polygons_ = 0;
    float cellSize_ = 0;
    glm::vec3 bmin_{0.0f}, bmax_{0.0f};
    std::vector<std::vector<NavPolyRef>> obstaclePolys_; // per obstacle, the polygons it closes
    std::vector<std::uint16_t> closedBy_;                // per polygon index, how many present obstacles close it
    std::vector<bool> present_;
    std::size_t indexCount_ = 0; // polygon indices: tiles × the polygons a tile may hold
};

// Path and point queries on one mesh. Not shared between threads.
class NavQuery {
public:
    explicit NavQuery(const NavMesh& mesh);
    ~NavQuery();
    NavQuery(const NavQuery&) = delete;
    NavQuery& operator=(const NavQuery&) = delete;

    // The nearest point of the mesh within `reach` (half extents) of p.
    bool nearest(const glm::vec3& p, glm::vec3& onMesh, const glm::vec3& reach, NavPolyRef* poly = nullptr) const;
    // The corners of the path from `from` to `to` (both taken to their nearest mesh points
    // within `reach`), the end included; false when either end is off the mesh or the path ends
    // short of `to` (it is then the path to the nearest reachable point). Allocation-free once
    // `corners` has grown.
    bool path(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
              const glm::vec3& reach = glm::vec3(2.0f, 4.0f, 2.0f));
    // Whether `to` can be walked to from `from`, doors all taken as open when `ignoreObstacles`.
    bool reachable(const glm::vec3& from, const glm::vec3& to, bool ignoreObstacles,
                   const glm::vec3& reach = glm::vec3(1.0f, 2.0f, 1.0f));

    // As nearest, with every door taken as open.
    bool nearestOpen(const glm::vec3& p, const glm::vec3& reach, NavPolyRef& poly) const;

    dtNavMeshQuery& detour() const { return *query_; }
    const dtQueryFilter& filter() const { return *filter_; }

private:
    static constexpr int kMaxPolys = 512;
    [[maybe_unused]] const NavMesh& mesh_; // the mesh this query reads (clang warns of a field only set)
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_, openFilter_;
    std::vector<NavPolyRef> polys_;
    std::vector<float> straight_;
};

} // namespace engine
