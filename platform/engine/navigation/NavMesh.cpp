/*
 * Bakes boxes into a tiled Detour navigation mesh, saves and loads it, and answers path queries on
 * it. A bake runs plan, which picks the bounds, cell size and tiles, then bakeTile for each wanted
 * tile, then maps obstacles to the polygons they cover. Obstacles never change the geometry
 * afterwards: setObstacle switches polygon flags and counts how many obstacles close each polygon.
 * A loaded mesh reaches the same state without baking, provided its key matches. NavQuery searches
 * the mesh through two filters, one that respects closed polygons and one that ignores them.
 */
#include "platform/engine/navigation/NavMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include <glm/geometric.hpp>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

namespace engine {

// References pass between NavPolyRef variables and Detour calls by pointer without conversion, so
// the two types have to be identical.
static_assert(std::is_same_v<dtPolyRef, NavPolyRef>);

namespace {

// Area ids: the open floor, and those that cut an obstacle's footprint into polygons of its own
// (shared round-robin; which obstacle closes which polygon is kept apart from the id).
constexpr unsigned char kFloorArea = RC_WALKABLE_AREA;
// Detour keeps an area id in six bits: 0 is unwalkable and 63 is the floor, which leaves 1 to 62.
// Obstacle 0 gets 1, obstacle 61 gets 62, and obstacle 62 wraps round to 1 again.
constexpr int kObstacleAreas = 62;
unsigned char obstacleArea(std::size_t id) { return static_cast<unsigned char>(1 + id % kObstacleAreas); }

// Recast's working sets, freed however the build ends.
struct Work {
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    unsigned char* data = nullptr;
    // The free functions accept null, so bakeTile clears a pointer once it has freed it or handed
    // it over.
    ~Work() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        dtFree(data);
    }
};

// The cell: fine where the area is small, coarser where a fine one would take too long.
float cellSizeFor(const glm::vec3& lo, const glm::vec3& hi) {
    const float area = std::max(hi.x - lo.x, 0.0f) * std::max(hi.z - lo.z, 0.0f);
    // Keeps the grid to about 1.2 million cells where it can. An area of 200 by 400 would take
    // 1.28 million at 0.25, so it gets 0.3 and about 0.89 million.
    for (float cs : {0.25f, 0.3f, 0.4f})
        if (area / (cs * cs) <= 1.2e6f) return cs;
    return 0.5f;
}

// Corner numbers follow NavBox::corners, where bit 0 picks the x side, bit 1 the y side and bit 2
// the z side. The winding decides which way a face points, and Recast marks only faces that point
// up as walkable; {2, 6, 3} and {3, 6, 7} are the top of an upright box.
constexpr int kBoxTris[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

// Returns false so that a bool function can return the call itself; functions that return a
// pointer follow it with a comma and nullptr. The reason is dropped when the caller passed no
// string.
bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

} // namespace

void NavBox::corners(glm::vec3 (&out)[8]) const {
    for (int i = 0; i < 8; ++i) {
        glm::vec4 local((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z, 1.0f);
        out[i] = glm::vec3(placement * local);
    }
}

void NavBox::bounds(glm::vec3& lo, glm::vec3& hi) const {
    glm::vec3 c[8];
    corners(c);
    lo = hi = c[0];
    for (const auto& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

// Also frees the tiles' data, since every tile is added with DT_TILE_FREE_DATA.
NavMesh::~NavMesh() { dtFreeNavMesh(mesh_); }

namespace {

// A box's triangles, ready for Recast, and its reach.
struct Solid {
    float verts[24];
    bool mirrored;
    glm::vec3 lo, hi;
};

struct Config {
    rcConfig cfg{};
    int tileCount = 0, tilesX = 0, tilesZ = 0;
    float tileSize = 0;
};

// One tile's Detour data, or nullptr when nothing in it is walkable.
unsigned char* bakeTile(const Config& c, int tx, int tz, const std::vector<Solid>& solids, const NavBuildInput& in,
                        int& size, std::string* error) {
    rcConfig cfg = c.cfg;
    // The border lets erosion and region building see the geometry just past the tile's edge, so
    // neighbouring tiles meet cleanly; Recast leaves it out of the finished polygons. With a
    // walkable radius of 2 cells the border is 5, and the grid grows by 10 cells each way.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.height = NavMesh::kTileCells + 2 * cfg.borderSize;
    const float pad = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = c.cfg.bmin[0] + static_cast<float>(tx) * c.tileSize - pad;
    cfg.bmin[2] = c.cfg.bmin[2] + static_cast<float>(tz) * c.tileSize - pad;
    cfg.bmax[0] = c.cfg.bmin[0] + static_cast<float>(tx + 1) * c.tileSize + pad;
    cfg.bmax[2] = c.cfg.bmin[2] + static_cast<float>(tz + 1) * c.tileSize + pad;

    std::vector<float> verts;
    std::vector<int> tris;
    for (const Solid& b : solids) {
        if (b.hi.x < cfg.bmin[0] || b.lo.x > cfg.bmax[0] || b.hi.z < cfg.bmin[2] || b.lo.z > cfg.bmax[2]) continue;
        const int base = static_cast<int>(verts.size() / 3);
        verts.insert(verts.end(), std::begin(b.verts), std::end(b.verts));
        for (const auto& t : kBoxTris) {
            tris.push_back(base + t[0]);
            // Swapping two corners reverses the winding, which cancels the reversal made by
            // mirroring. Without it a mirrored floor would point down and not be walkable.
            tris.push_back(base + (b.mirrored ? t[2] : t[1]));
            tris.push_back(base + (b.mirrored ? t[1] : t[2]));
        }
    }
    // Null has two meanings, which build tells apart by the error string: left empty, the tile has
    // nothing to walk on; filled, the bake failed.
    if (tris.empty()) return nullptr;

    rcContext ctx(false);
    Work w;
    const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);
    // Starts as unwalkable, because rcMarkWalkableTriangles only sets the triangles within the
    // slope limit and leaves the others as they are.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    w.hf = rcAllocHeightfield();
    if (!w.hf || !rcCreateHeightfield(&ctx, *w.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail(error, "out of memory for the heightfield"), nullptr;
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *w.hf, cfg.walkableClimb))
        return fail(error, "rasterising failed"), nullptr;
    // Makes low steps within the climb height walkable where they adjoin walkable ground. It runs
    // before the headroom filter, so those spans too are dropped if there is not enough space
    // above them.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *w.hf);
    // No ledge filter: erosion already keeps walkers a radius from any drop they cannot step.
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *w.hf);
    w.chf = rcAllocCompactHeightfield();
    if (!w.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.hf, *w.chf))
        return fail(error, "compacting the heightfield failed"), nullptr;
    // The compact form replaces the heightfield, so its memory is released early; clearing the
    // pointer keeps ~Work from freeing it twice.
    rcFreeHeightField(w.hf);
    w.hf = nullptr;
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *w.chf)) return fail(error, "erosion failed"), nullptr;
    // Each obstacle's footprint, grown by the agent's radius, becomes polygons of its own.
    for (std::size_t id = 0; id < in.obstacles.size(); ++id) {
        glm::vec3 lo, hi;
        in.obstacles[id].bounds(lo, hi);
        // 1.42 is about the square root of 2. A square's corners move out along its diagonals, so
        // its sides move out by about the radius: with a radius of 0.5, the corner (1, 1) moves
        // 0.71 and lands near (1.5, 1.5).
        const float grow = NavMesh::kAgentRadius * 1.42f;
        if (hi.x + grow < cfg.bmin[0] || lo.x - grow > cfg.bmax[0] || hi.z + grow < cfg.bmin[2] ||
            lo.z - grow > cfg.bmax[2])
            continue;
        glm::vec3 k[8];
        in.obstacles[id].corners(k);
        // The footprint of a turned box: the four corners of its lower face, grown outward.
        float poly[12];
        // Goes round the lower face in order. Taking 0, 1, 4, 5 would cross over itself, and
        // Recast expects a convex outline.
        const int order[4] = {0, 1, 5, 4};
        glm::vec3 centre(0.0f);
        for (int i : order) centre += k[i];
        centre /= 4.0f;
        for (int i = 0; i < 4; ++i) {
            glm::vec3 p = k[order[i]];
            glm::vec3 out = p - centre;
            out.y = 0;
            const float len = glm::length(out);
            // A corner that coincides with the centre has no outward direction; it stays put
            // instead of dividing by zero.
            if (len > 0) p += out / len * grow;
            poly[i * 3] = p.x;
            poly[i * 3 + 1] = p.y;
            poly[i * 3 + 2] = p.z;
        }
        // The height range is widened by the climb so that it takes in the floor the obstacle
        // stands on, even a little above or below its faces. Cells already unwalkable keep that
        // state, so a footprint that reaches into a wall opens nothing there.
        rcMarkConvexPolyArea(&ctx, poly, 4, lo.y - NavMesh::kAgentClimb, hi.y + NavMesh::kAgentClimb, obstacleArea(id),
                             *w.chf);
    }
    // Regions do not cross a change of area id, which is what gives each marked footprint its own
    // polygons. The monotone method needs no distance field, so none is built.
    if (!rcBuildRegionsMonotone(&ctx, *w.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail(error, "regions failed"), nullptr;
    w.cset = rcAllocContourSet();
    if (!w.cset || !rcBuildContours(&ctx, *w.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *w.cset))
        return fail(error, "contours failed"), nullptr;
    if (w.cset->nconts == 0) return nullptr;
    w.pmesh = rcAllocPolyMesh();
    if (!w.pmesh || !rcBuildPolyMesh(&ctx, *w.cset, cfg.maxVertsPerPoly, *w.pmesh))
        return fail(error, "polygons failed"), nullptr;
    if (w.pmesh->npolys == 0) return nullptr;
    // A polygon's number has to fit in kPolyBits of its reference, and Detour takes fewer than
    // 0xffff vertices in a tile.
    if (w.pmesh->npolys >= (1 << NavMesh::kPolyBits) || w.pmesh->nverts >= 0xffff)
        return fail(error, "too many polygons in one tile"), nullptr;
    // Recast leaves the flags at 0, which no query filter here would let through.
    for (int i = 0; i < w.pmesh->npolys; ++i)
        w.pmesh->flags[i] = w.pmesh->areas[i] != RC_NULL_AREA ? NavMesh::kWalk : 0;

    dtNavMeshCreateParams p{};
    p.verts = w.pmesh->verts;
    p.vertCount = w.pmesh->nverts;
    p.polys = w.pmesh->polys;
    p.polyAreas = w.pmesh->areas;
    p.polyFlags = w.pmesh->flags;
    p.polyCount = w.pmesh->npolys;
    p.nvp = w.pmesh->nvp;
    // No detail mesh: Detour lays triangles over the polygons themselves, which is exact for the
    // levels' flat floors and planar ramps.
    p.walkableHeight = NavMesh::kAgentHeight;
    p.walkableRadius = NavMesh::kAgentRadius;
    p.walkableClimb = NavMesh::kAgentClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, w.pmesh->bmin);
    rcVcopy(p.bmax, w.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &w.data, &size)) return fail(error, "Detour could not take a tile"), nullptr;
    unsigned char* data = w.data;
    // The caller owns the data from here; without clearing the pointer, ~Work would free the block
    // being returned.
    w.data = nullptr;
    return data;
}

int bitsFor(int n) {
    // Finds the smallest b for which 2 to the power b is at least n: 5 gives 3, and both 1 and 0
    // give 0.
    int b = 0;
    while ((1 << b) < n) ++b;
    return b;
}

// What a bake of `in` does: the solids in the bounds, the grid, and the tiles someone walks in.
struct Plan {
    std::vector<Solid> solids;
    Config c;
    glm::vec3 bmin{0.0f}, bmax{0.0f};
    std::vector<std::pair<int, int>> wanted;
};

// Works out everything about a bake that needs no Recast work, so bakeKey can run it as well as
// build. It must depend on nothing but the input, or a key would no longer stand for the mesh it
// names.
bool plan(const NavBuildInput& in, Plan& p, std::string* error) {
    glm::vec3& bmin = p.bmin;
    glm::vec3& bmax = p.bmax;
    bmin = in.boundsMin;
    bmax = in.boundsMax;
    // Written as a negation so that NaN bounds fail too. A zero height is accepted, because the
    // range is recomputed from the geometry below.
    if (!(bmax.x > bmin.x && bmax.z > bmin.z && bmax.y >= bmin.y)) return fail(error, "empty bounds");
    // Solid triangles: twelve per box, so sloped and turned boxes keep their true shape.
    std::vector<Solid>& solids = p.solids;
    solids.reserve(in.solids.size());
    float ylo = INFINITY, yhi = -INFINITY;
    for (const NavBox& b : in.solids) {
        Solid s;
        b.bounds(s.lo, s.hi);
        // Height is not tested: a solid above or below the bounds is kept and still counts towards
        // ylo and yhi.
        if (s.hi.x < bmin.x || s.lo.x > bmax.x || s.hi.z < bmin.z || s.lo.z > bmax.z) continue;
        glm::vec3 c[8];
        b.corners(c);
        for (int i = 0; i < 8; ++i) {
            s.verts[i * 3] = c[i].x;
            s.verts[i * 3 + 1] = c[i].y;
            s.verts[i * 3 + 2] = c[i].z;
        }
        // A mirrored placement turns the triangles inside out; Recast needs them facing out.
        s.mirrored = glm::determinant(glm::mat3(b.placement)) < 0;
        ylo = std::min(ylo, s.lo.y);
        yhi = std::max(yhi, s.hi.y);
        solids.push_back(s);
    }
    if (solids.empty()) return fail(error, "no solid geometry in the bounds");
    // The height range is the geometry's own, inside the bounds asked for.
    // The floor of the height cells sits a hair above a multiple of their height, so a surface
    // at such a height (0, or 0.3 up) is rounded onto itself instead of a cell higher.
    constexpr float kCellHeight = 0.1f;
    // With the lowest geometry at 0, this gives about -0.498. A surface at 0 then lies 4.98 cells
    // up and rounds up to 5, which is where it belongs; from exactly -0.5, a small rounding error
    // past 5 would lift it to 6.
    bmin.y = std::floor((std::max(bmin.y, ylo) - 0.5f) / kCellHeight) * kCellHeight + 0.002f;
    // Leaves room above the highest surface for an agent to stand on it.
    bmax.y = std::min(bmax.y, yhi) + NavMesh::kAgentHeight + 0.5f;

    Config& c = p.c;
    rcConfig& cfg = c.cfg;
    cfg.cs = cellSizeFor(bmin, bmax);
    cfg.ch = kCellHeight;
    cfg.walkableSlopeAngle = NavMesh::kMaxSlope;
    // Height and radius round up and climb rounds down, so the agent in cells is never smaller or
    // more agile than the real one. A radius of 0.5 with cells of 0.3 becomes 2 cells, or 0.6.
    cfg.walkableHeight = static_cast<int>(std::ceil(NavMesh::kAgentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(NavMesh::kAgentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(NavMesh::kAgentRadius / cfg.cs));
    // Converts a longest edge of 12 world units to cells: 48 at a cell size of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = 6;
    rcVcopy(cfg.bmin, &bmin.x);
    rcVcopy(cfg.bmax, &bmax.x);
    cfg.tileSize = NavMesh::kTileCells;
    c.tileSize = static_cast<float>(NavMesh::kTileCells) * cfg.cs;
    // Rounds up, so the last column may reach past the bounds: a width of 100 with tiles of 32
    // takes 4 columns.
    c.tilesX = std::max(1, static_cast<int>(std::ceil((bmax.x - bmin.x) / c.tileSize)));
    c.tilesZ = std::max(1, static_cast<int>(std::ceil((bmax.z - bmin.z) / c.tileSize)));

    // The tiles someone walks in.
    std::vector<std::pair<int, int>>& wanted = p.wanted;
    for (int tz = 0; tz < c.tilesZ; ++tz)
        for (int tx = 0; tx < c.tilesX; ++tx) {
            const float x0 = bmin.x + static_cast<float>(tx) * c.tileSize,
                        z0 = bmin.z + static_cast<float>(tz) * c.tileSize;
            // Without any areas every tile is wanted. Otherwise a tile is wanted if an area
            // touches it, and an area that ends exactly on a shared edge picks the tiles on both
            // sides.
            bool used = in.areas.empty();
            for (const auto& [lo, hi] : in.areas)
                used = used || (hi.x >= x0 && lo.x <= x0 + c.tileSize && hi.z >= z0 && lo.z <= z0 + c.tileSize);
            if (used) wanted.emplace_back(tx, tz);
        }
    return true;
}

} // namespace

std::unique_ptr<NavMesh> NavMesh::build(const NavBuildInput& in, std::string* error) {
    Plan p;
    if (!plan(in, p, error)) return nullptr;
    const std::vector<Solid>& solids = p.solids;
    const Config& c = p.c;
    const rcConfig& cfg = c.cfg;
    const glm::vec3 bmin = p.bmin, bmax = p.bmax;
    const std::vector<std::pair<int, int>>& wanted = p.wanted;
    const int tileBits = bitsFor(static_cast<int>(wanted.size()));
    // A 32-bit reference is divided between a salt, the tile and the polygon, and Detour's init
    // refuses fewer than 10 bits of salt, which leaves 22. If kPolyBits were 12, there would be
    // room for 1024 tiles.
    if (tileBits + kPolyBits > 22) return fail(error, "the area needs too many tiles"), nullptr;

    std::unique_ptr<NavMesh> m(new NavMesh());
    m->mesh_ = dtAllocNavMesh();
    dtNavMeshParams np{};
    rcVcopy(np.orig, cfg.bmin);
    np.tileWidth = np.tileHeight = c.tileSize;
    np.maxTiles = 1 << tileBits;
    np.maxPolys = 1 << kPolyBits;
    if (!m->mesh_ || dtStatusFailed(m->mesh_->init(&np))) return fail(error, "Detour could not take the mesh"), nullptr;
    for (const auto& [tx, tz] : wanted) {
        int size = 0;
        std::string why;
        unsigned char* data = bakeTile(c, tx, tz, solids, in, size, &why);
        if (!data) {
            if (!why.empty()) return fail(error, why), nullptr;
            continue;
        }
        // Once added, the data belongs to the mesh. A refused tile still belongs to this function,
        // so it is freed here.
        if (dtStatusFailed(m->mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return fail(error, "Detour could not take a tile"), nullptr;
        }
    }
    m->cellSize_ = cfg.cs;
    m->bmin_ = bmin;
    m->bmax_ = bmax;
    m->obstaclePolys_.assign(in.obstacles.size(), {});

    // Which obstacle closes which polygon: one of its area whose centre lies in its grown footprint.
    const dtNavMesh& nav = *m->mesh_;
    const float grow = kAgentRadius * 1.42f + cfg.cs;
    for (int t = 0; t < nav.getMaxTiles(); ++t) {
        const dtMeshTile* tile = nav.getTile(t);
        if (!tile || !tile->header) continue;
        const dtPolyRef base = nav.getPolyRefBase(tile);
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            const unsigned char area = poly.getArea();
            // Only polygons cut out by an obstacle can be closed; the open floor is never assigned
            // to one.
            if (area == kFloorArea || area == RC_NULL_AREA) continue;
            glm::vec3 centre(0.0f);
            for (int k = 0; k < poly.vertCount; ++k) {
                const float* v = &tile->verts[poly.verts[k] * 3];
                centre += glm::vec3(v[0], v[1], v[2]);
            }
            centre /= static_cast<float>(std::max<int>(poly.vertCount, 1));
            // Ids repeat every 62 obstacles, so area 1 may stand for obstacle 0, 62 or 124. Each
            // candidate is tested by position, and more than one may claim the same polygon.
            for (std::size_t id = area - 1u; id < in.obstacles.size(); id += kObstacleAreas) {
                // In the box's own frame, the footprint grown by the agent's radius and a cell.
                const NavBox& b = in.obstacles[id];
                const glm::vec3 local = glm::vec3(glm::inverse(b.placement) * glm::vec4(centre, 1.0f));
                // Local coordinates leave out the placement's scale, while grow is in world units,
                // so both sides are multiplied by the scale. With scale 2, half 1 and grow 0.5, a
                // local x of 1.2 passes, since 2.4 is at most 2.5.
                const glm::vec3 scale(glm::length(glm::vec3(b.placement[0])), 1.0f,
                                      glm::length(glm::vec3(b.placement[2])));
                if (std::abs(local.x) * scale.x <= b.half.x * scale.x + grow &&
                    std::abs(local.z) * scale.z <= b.half.z * scale.z + grow)
                    m->obstaclePolys_[id].push_back(base | static_cast<dtPolyRef>(i));
            }
        }
    }
    if (!m->finish(in.obstacles.size())) return fail(error, "nothing walkable in the bounds"), nullptr;
    return m;
}

// The last step of both build and load, run once all tiles are added. Every obstacle starts out
// absent, with no polygon closed. It returns false when the mesh has no polygon at all.
bool NavMesh::finish(std::size_t obstacles) {
    const dtNavMesh& nav = *mesh_;
    polygons_ = 0;
    for (int t = 0; t < nav.getMaxTiles(); ++t)
        if (const dtMeshTile* tile = nav.getTile(t); tile && tile->header) polygons_ += tile->header->polyCount;
    // Makes a slot for every tile and polygon number possible, used or not, so polygonIndex can be
    // used directly as an index. With 4 tiles and 12 polygon bits that is 16384 slots.
    indexCount_ = static_cast<std::size_t>(nav.getMaxTiles()) << kPolyBits;
    closedBy_.assign(indexCount_, 0);
    obstaclePolys_.resize(obstacles);
    present_.assign(obstacles, false);
    return polygons_ > 0;
}

namespace {

// The saved form: a header (magic, key, checksum and length of the rest), then the mesh's
// parameters, the cell and bounds, each obstacle's polygons and each tile's Detour data in the
// order the tiles were added (so each lands at the index, and so the reference, it had).
constexpr char kMagic[8] = {'F', 'P', 'S', 'N', 'A', 'V', '0', '1'};
// Raise when the bake's steps change in a way the key below cannot see.
constexpr std::uint32_t kBakeRecipe = 1;

// FNV-1a in 64 bits, used for both the bake key and the checksum of the saved body. Changing it
// makes load reject every mesh saved before.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes of the value, so it suits types without padding; boxes therefore adds a
    // box's fields one at a time.
    template <class T> void add(const T& v) { bytes(&v, sizeof v); }
    void boxes(const std::vector<NavBox>& v) {
        // The count marks where a list ends: without it, moving the last solid to the front of the
        // obstacles would give the same key.
        add(v.size());
        for (const NavBox& b : v) {
            add(b.placement);
            add(b.half);
        }
    }
};

class Writer {
public:
    std::vector<unsigned char> out;
    template <class T> void put(const T& v) { bytes(&v, sizeof v); }
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    }
};

class Reader {
public:
    explicit Reader(std::span<const unsigned char> in) : in_(in) {}
    template <class T> bool get(T& v) { return bytes(&v, sizeof v); }
    bool bytes(void* p, std::size_t n) {
        // at_ never passes the end, so the subtraction cannot wrap, whereas at_ + n could overflow
        // for a huge n read from the data. A failed read moves nothing.
        if (n > in_.size() - at_) return false;
        std::copy_n(in_.data() + at_, n, static_cast<unsigned char*>(p));
        at_ += n;
        return true;
    }
    std::size_t left() const { return in_.size() - at_; }

private:
    std::span<const unsigned char> in_;
    std::size_t at_ = 0;
};

// 8 bytes of magic and three 64-bit numbers, 32 bytes in all; save and load both rely on this
// layout.
constexpr std::size_t kHeader = sizeof kMagic + 3 * sizeof(std::uint64_t);

} // namespace

// Identifies a bake without running it. Anything that alters the baked mesh has to be hashed here
// or announced by raising kBakeRecipe, or load would accept a mesh that no longer fits its input.
std::uint64_t NavMesh::bakeKey(const NavBuildInput& in) {
    Fnv f;
    f.add(kBakeRecipe);
    f.add(DT_NAVMESH_VERSION);
    f.add(kAgentRadius);
    f.add(kAgentHeight);
    f.add(kAgentClimb);
    f.add(kMaxSlope);
    f.add(kTileCells);
    f.add(kPolyBits);
    f.boxes(in.solids);
    f.boxes(in.obstacles);
    // The areas count only by the tiles they choose: walkers that stand elsewhere at each entry
    // (spawned at random) mostly choose the same ones.
    Plan p;
    // build fails on the same input, so the shorter key never belongs to a baked mesh.
    if (!plan(in, p, nullptr)) return f.h;
    f.add(p.bmin);
    f.add(p.bmax);
    f.add(p.c.cfg.cs);
    f.add(p.wanted.size());
    for (const auto& [tx, tz] : p.wanted) {
        f.add(tx);
        f.add(tz);
    }
    return f.h;
}

// Writes values as they lie in memory, so load has to read the same types in the same order. Which
// obstacles are present is not saved; a loaded mesh starts with none.
std::vector<unsigned char> NavMesh::save(std::uint64_t key) const {
    Writer w;
    w.out.resize(kHeader); // filled in last
    const dtNavMeshParams& np = *mesh_->getParams();
    w.put(np);
    w.put(cellSize_);
    w.put(bmin_);
    w.put(bmax_);
    w.put(static_cast<std::uint64_t>(obstaclePolys_.size()));
    for (const auto& polys : obstaclePolys_) {
        w.put(static_cast<std::uint64_t>(polys.size()));
        w.bytes(polys.data(), polys.size() * sizeof(NavPolyRef));
    }
    const dtNavMesh& nav = *mesh_;
    std::uint64_t tiles = 0;
    for (int t = 0; t < nav.getMaxTiles(); ++t) tiles += nav.getTile(t)->header ? 1 : 0;
    w.put(tiles);
    for (int t = 0; t < nav.getMaxTiles(); ++t) {
        const dtMeshTile* tile = nav.getTile(t);
        if (!tile->header) continue;
        // The slot number lets load check that the tile returned to the same place.
        w.put(static_cast<std::uint64_t>(t));
        w.put(static_cast<std::uint64_t>(tile->dataSize));
        const std::size_t at = w.out.size();
        w.bytes(tile->data, static_cast<std::size_t>(tile->dataSize));
        // The flags as baked: a present obstacle's polygons are open in the saved form.
        const dtPolyRef base = nav.getPolyRefBase(tile);
        for (int i = 0; i < tile->header->polyCount; ++i)
            if (closedBy_[polygonIndex(base | static_cast<dtPolyRef>(i))]) {
                // A tile is one block with its polygons inside, so the distance from its start
                // also finds the flags in the copy just written. Only the copy is patched; the
                // live mesh keeps its closed polygons.
                const auto offset = reinterpret_cast<const unsigned char*>(&tile->polys[i].flags) - tile->data;
                const std::uint16_t open = kWalk;
                std::copy_n(reinterpret_cast<const unsigned char*>(&open), sizeof open,
                            w.out.begin() + static_cast<std::ptrdiff_t>(at) + offset);
            }
    }
    // The checksum and length cover everything after the header, which is why the header can only
    // be filled in now.
    Fnv sum;
    sum.bytes(w.out.data() + kHeader, w.out.size() - kHeader);
    std::copy_n(kMagic, sizeof kMagic, w.out.begin());
    const std::uint64_t head[3] = {key, sum.h, static_cast<std::uint64_t>(w.out.size() - kHeader)};
    std::memcpy(w.out.data() + sizeof kMagic, head, sizeof head);
    return std::move(w.out);
}

// Checks the header before reading the body, and bounds each count before it sizes an allocation.
// On failure it returns null with a reason, and the unique_ptr frees the partly filled mesh.
std::unique_ptr<NavMesh> NavMesh::load(std::span<const unsigned char> bytes, std::uint64_t key, std::size_t obstacles,
                                       std::string* why) {
    if (bytes.size() < kHeader || !std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin()))
        return fail(why, "not a saved navigation mesh"), nullptr;
    std::uint64_t head[3];
    std::copy_n(bytes.data() + sizeof kMagic, sizeof head, reinterpret_cast<unsigned char*>(head));
    if (head[0] != key) return fail(why, "baked from other geometry or settings"), nullptr;
    const std::span<const unsigned char> body = bytes.subspan(kHeader);
    if (head[2] != body.size()) return fail(why, "cut short or overlong"), nullptr;
    Fnv sum;
    sum.bytes(body.data(), body.size());
    if (sum.h != head[1]) return fail(why, "damaged (its checksum does not match)"), nullptr;

    Reader r(body);
    std::unique_ptr<NavMesh> m(new NavMesh());
    dtNavMeshParams np{};
    std::uint64_t count = 0;
    if (!r.get(np) || !r.get(m->cellSize_) || !r.get(m->bmin_) || !r.get(m->bmax_) || !r.get(count) ||
        count != obstacles)
        return fail(why, "its obstacles are not this scene's"), nullptr;
    // The same limit on tile and polygon bits that build keeps to.
    if (np.maxTiles <= 0 || np.maxTiles > (1 << (22 - kPolyBits)) || np.maxPolys != (1 << kPolyBits))
        return fail(why, "its tile layout is not this bake's"), nullptr;
    m->obstaclePolys_.resize(obstacles);
    for (auto& polys : m->obstaclePolys_) {
        std::uint64_t n = 0;
        // Dividing what is left avoids the overflow that multiplying a huge n could cause. The
        // read below then cannot fail.
        if (!r.get(n) || n > r.left() / sizeof(NavPolyRef)) return fail(why, "its obstacles are damaged"), nullptr;
        polys.resize(n);
        r.bytes(polys.data(), n * sizeof(NavPolyRef));
    }
    m->mesh_ = dtAllocNavMesh();
    if (!m->mesh_ || dtStatusFailed(m->mesh_->init(&np))) return fail(why, "Detour could not take the mesh"), nullptr;
    std::uint64_t tiles = 0;
    if (!r.get(tiles) || tiles > static_cast<std::uint64_t>(np.maxTiles))
        return fail(why, "its tiles are damaged"), nullptr;
    for (std::uint64_t i = 0; i < tiles; ++i) {
        std::uint64_t index = 0, size = 0;
        if (!r.get(index) || !r.get(size) || size > r.left() || size < sizeof(dtMeshHeader) ||
            size > static_cast<std::uint64_t>(INT32_MAX))
            return fail(why, "its tiles are damaged"), nullptr;
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
        if (!data) return fail(why, "out of memory for a tile"), nullptr;
        r.bytes(data, static_cast<std::size_t>(size));
        dtTileRef ref = 0;
        if (dtStatusFailed(m->mesh_->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, &ref))) {
            dtFree(data);
            return fail(why, "Detour refused a tile"), nullptr;
        }
        // Detour puts a tile in the next free slot, so tiles saved in slot order return to their
        // old slots. The obstacles' references contain the slot, and a shifted tile would make
        // them name other polygons.
        if (m->mesh_->decodePolyIdTile(static_cast<dtPolyRef>(ref)) != index)
            return fail(why, "its tiles are out of order"), nullptr;
    }
    if (r.left() != 0) return fail(why, "overlong"), nullptr;
    if (!m->finish(obstacles)) return fail(why, "nothing walkable in it"), nullptr;
    // setObstacle uses these references as indexes without checking them, so they are checked
    // here, once all the tiles are in place.
    for (const auto& polys : m->obstaclePolys_)
        for (NavPolyRef ref : polys)
            if (!m->mesh_->isValidPolyRef(ref)) return fail(why, "an obstacle names no polygon"), nullptr;
    return m;
}

void NavMesh::setObstacle(std::size_t id, bool present) {
    // Ignoring a repeated state keeps the counts balanced: each obstacle adds at most one to a
    // polygon and takes back only what it added.
    if (id >= present_.size() || present_[id] == present) return;
    present_[id] = present;
    for (NavPolyRef ref : obstaclePolys_[id]) {
        std::uint16_t& n = closedBy_[polygonIndex(ref)];
        // With two obstacles on a polygon the count is 2; removing one leaves 1 and the polygon
        // stays closed, and only at 0 does it open again.
        n = present ? n + 1 : n - 1;
        mesh_->setPolyFlags(ref, n ? kClosed : kWalk);
    }
}

// Drops the salt and joins the tile and polygon numbers. With 12 polygon bits, polygon 5 of tile 3
// gets 3 * 4096 + 5 = 12293.
std::size_t NavMesh::polygonIndex(NavPolyRef ref) const {
    unsigned int salt = 0, it = 0, ip = 0;
    mesh_->decodePolyId(ref, salt, it, ip);
    return (static_cast<std::size_t>(it) << kPolyBits) | ip;
}

// Floods outwards from start along the polygons' links. It does not look at flags, so polygons
// closed by an obstacle count as connected. The result is indexed by polygonIndex, and is empty
// when start is not valid.
std::vector<bool> NavMesh::connectedTo(NavPolyRef start) const {
    if (!mesh_->isValidPolyRef(start)) return {};
    std::vector<bool> seen(indexCount_, false);
    std::vector<NavPolyRef> todo{start};
    seen[polygonIndex(start)] = true;
    while (!todo.empty()) {
        const NavPolyRef ref = todo.back();
        todo.pop_back();
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        // The unchecked lookup is enough, since start was validated above and the other references
        // come from the mesh's own links.
        mesh_->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
            const NavPolyRef next = tile->links[k].ref;
            const std::size_t j = polygonIndex(next);
            if (next && j < seen.size() && !seen[j]) {
                // Marked when queued, not when visited, so no polygon enters the list twice.
                seen[j] = true;
                todo.push_back(next);
            }
        }
    }
    return seen;
}

void NavMesh::clearObstacles() {
    for (std::size_t id = 0; id < present_.size(); ++id) setObstacle(id, false);
}

// Keeps a reference to the mesh, which has to outlive the query. Since the filters test flags at
// search time, a change made by setObstacle shows in the next search.
NavQuery::NavQuery(const NavMesh& mesh)
    : mesh_(mesh), filter_(std::make_unique<dtQueryFilter>()), openFilter_(std::make_unique<dtQueryFilter>()) {
    query_ = dtAllocNavMeshQuery();
    // Up to 2048 nodes per search; one that runs out gives a partial route, which path reports as
    // not whole.
    query_->init(&mesh.detour(), 2048);
    filter_->setIncludeFlags(NavMesh::kWalk);
    filter_->setExcludeFlags(0);
    openFilter_->setIncludeFlags(NavMesh::kWalk | NavMesh::kClosed); // doors taken as open
    openFilter_->setExcludeFlags(0);
    // path and reachable share this buffer, so calls on one NavQuery must not overlap. The
    // straight path needs three floats for each corner.
    polys_.resize(kMaxPolys);
    straight_.resize(kMaxPolys * 3);
}

NavQuery::~NavQuery() { dtFreeNavMeshQuery(query_); }

bool NavQuery::nearest(const glm::vec3& p, glm::vec3& onMesh, const glm::vec3& reach, NavPolyRef* poly) const {
    dtPolyRef ref = 0;
    float out[3];
    // Detour can succeed and still find nothing within reach, leaving ref at 0, so both are
    // tested. The outputs are untouched on failure.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &reach.x, filter_.get(), &ref, out)) || !ref) return false;
    onMesh = {out[0], out[1], out[2]};
    if (poly) *poly = ref;
    return true;
}

bool NavQuery::nearestOpen(const glm::vec3& p, const glm::vec3& reach, NavPolyRef& poly) const {
    float out[3];
    poly = 0;
    // Can return a polygon closed by an obstacle, where nearest would look for another or fail.
    // poly is 0 when none is in reach.
    return dtStatusSucceed(query_->findNearestPoly(&p.x, &reach.x, openFilter_.get(), &poly, out)) && poly;
}

// Returns true only if the route reaches the polygon nearest to `to`. On false, corners may still
// hold a route that leads as close as the search got, so callers have to tell an empty list from a
// partial one.
bool NavQuery::path(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
                    const glm::vec3& reach) {
    corners.clear();
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, &reach.x, filter_.get(), &a, pa)) || !a) return false;
    if (dtStatusFailed(query_->findNearestPoly(&to.x, &reach.x, filter_.get(), &b, pb)) || !b) return false;
    int n = 0;
    const dtStatus s = query_->findPath(a, b, pa, pb, filter_.get(), polys_.data(), &n, kMaxPolys);
    if (dtStatusFailed(s) || n == 0) return false;
    float end[3] = {pb[0], pb[1], pb[2]};
    const bool whole = polys_[static_cast<std::size_t>(n - 1)] == b && !dtStatusDetail(s, DT_PARTIAL_RESULT);
    // A partial route ends on another polygon than the target's, so the end moves to the point of
    // that polygon nearest the target; the straight path then stays on the polygons found.
    if (!whole) query_->closestPointOnPoly(polys_[static_cast<std::size_t>(n - 1)], pb, end, nullptr);
    int m = 0;
    if (dtStatusFailed(
            query_->findStraightPath(pa, end, polys_.data(), n, straight_.data(), nullptr, nullptr, &m, kMaxPolys)))
        return false;
    for (int i = 0; i < m; ++i) {
        const float* v = &straight_[static_cast<std::size_t>(i) * 3];
        corners.emplace_back(v[0], v[1], v[2]);
    }
    return whole;
}

// Compares polygons only and builds no corners. With ignoreObstacles, closed polygons count as
// open for the end points and for the search alike, so the two settings together tell a blocked
// way from one that does not exist.
bool NavQuery::reachable(const glm::vec3& from, const glm::vec3& to, bool ignoreObstacles, const glm::vec3& reach) {
    const dtQueryFilter* f = ignoreObstacles ? openFilter_.get() : filter_.get();
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, &reach.x, f, &a, pa)) || !a) return false;
    if (dtStatusFailed(query_->findNearestPoly(&to.x, &reach.x, f, &b, pb)) || !b) return false;
    if (a == b) return true;
    int n = 0;
    const dtStatus s = query_->findPath(a, b, pa, pb, f, polys_.data(), &n, kMaxPolys);
    // A partial search also succeeds, so the last polygon has to be the target's.
    return dtStatusSucceed(s) && n > 0 && polys_[static_cast<std::size_t>(n - 1)] == b;
}

} // namespace engine
