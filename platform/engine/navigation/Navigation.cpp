/*
 * Gives a world its walkable mesh and runs a Detour crowd of agents on it. A scene entry walks the
 * entity tree into a NavBuildInput, then takes the mesh from the kept map, from a file with a
 * matching key, or from a fresh build. Each route that yields a mesh goes on to make a query and a
 * crowd for it and to apply the obstacles' present states. Agents are then known by crowd index
 * plus token, must be touched to stay, and move when update() steps the crowd.
 */
#include "platform/engine/navigation/Navigation.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include <glm/gtc/matrix_transform.hpp>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "platform/engine/ActiveSwitch.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Rigidbody.h"

namespace engine {

ENGINE_COMPONENT(NavMeshBounds) { t.field("size", &NavMeshBounds::size); }

namespace {

// Every world walks on a mesh of its own.
const WorldInitializer install([](World& w) { w.ownedService<Navigation>(); });

// A collider's shape as a box placed in the world.
NavBox boxOf(const Collider& c) {
    const ColliderShape s = c.shape();
    NavBox b;
    // The centre is applied before the entity's matrix, so (0, 1, 0) on an unrotated entity scaled
    // by 2 lands 2 above its origin.
    b.placement = glm::translate(c.transform().localToWorld(), c.center);
    switch (s.kind) {
    case ColliderShape::Kind::Box: b.half = s.size * 0.5f; break;
    case ColliderShape::Kind::Sphere: b.half = glm::vec3(s.radius); break;
    case ColliderShape::Kind::Capsule:
        b.half = glm::vec3(s.radius);
        // Radius 0.5, height 2 and direction 1 give (0.5, 1, 0.5). The max keeps a height below
        // twice the radius from flattening the box below the sphere, and the clamp keeps the index
        // inside the vector.
        b.half[std::clamp(s.direction, 0, 2)] = std::max(s.radius, s.height * 0.5f);
        break;
    }
    return b;
}

bool moverRoot(const Entity& e) { return e.get<Rigidbody>() || e.get<CharacterController>() || e.get<NavMover>(); }

// What one walk of the tree collects. `obstacles` and `in.obstacles` grow together, so one index
// names the same collider in both; that index is the obstacle id.
struct Gathered {
    NavBuildInput in;
    std::vector<glm::vec3> walkers; // where those that walk stand at load
    std::vector<Ref<Collider>> obstacles;
    std::vector<NavBox> bounds;
    std::size_t statics = 0;
};

void gather(const Entity& e, bool switchable, Gathered& g) {
    if (moverRoot(e)) {
        // A Rigidbody alone is kept out of the geometry but is no walker, so it adds nothing to
        // the automatic area.
        if (e.get<CharacterController>() || e.get<NavMover>()) g.walkers.push_back(e.transform().position());
        return;
    }
    // Passed down by value: one inactive or ActiveSwitch entity makes obstacles of all solid
    // colliders gathered below it, while its siblings keep their own state.
    switchable = switchable || !e.activeSelf() || e.get<ActiveSwitch>();
    for (Collider* c : e.getAll<Collider>()) {
        if (c->isTrigger || dynamic_cast<CharacterController*>(c)) continue;
        if (switchable || !c->enabled()) {
            g.in.obstacles.push_back(boxOf(*c));
            g.obstacles.emplace_back(c);
        } else {
            g.in.solids.push_back(boxOf(*c));
        }
        ++g.statics;
    }
    if (const NavMeshBounds* nb = e.get<NavMeshBounds>()) {
        NavBox b;
        b.placement = glm::translate(glm::mat4(1.0f), e.transform().position());
        b.half = nb->size * 0.5f;
        g.bounds.push_back(b);
    }
    for (const auto& ch : e.children()) gather(*ch, switchable, g);
}

// The area to bake when no NavMeshBounds says: where the standing geometry and the walkers
// reach, each grown by the margin. A slab much wider than it is high (the ground of a whole map)
// only carries the rest.
void automaticBounds(Gathered& g) {
    NavBuildInput& in = g.in;
    // Inverted corners let the first box set both. Without solids they stay infinite, and bake()
    // then builds nothing.
    glm::vec3 allLo(INFINITY), allHi(-INFINITY);
    const glm::vec3 m(Navigation::kMargin, 0.0f, Navigation::kMargin);
    for (const NavBox& b : in.solids) {
        glm::vec3 l, h;
        b.bounds(l, h);
        allLo = glm::min(allLo, l);
        allHi = glm::max(allHi, h);
        const glm::vec3 size = h - l;
        // A ground of 100 x 1 x 100 is skipped (4 < 100 and 100 > 40), while a floor of 30 x 1 x
        // 30 fails the second test and gets an area. Skipped slabs have already widened allLo and
        // allHi.
        if (size.y * 4.0f < std::min(size.x, size.z) && std::max(size.x, size.z) > 40.0f) continue;
        in.areas.emplace_back(l - m, h + m);
    }
    // A field of nothing but floors is walked all over.
    if (!in.areas.empty())
        for (const glm::vec3& p : g.walkers) in.areas.emplace_back(p - m, p + m);
    if (in.areas.empty()) {
        in.boundsMin = allLo;
        in.boundsMax = allHi;
        return;
    }
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const auto& [l, h] : in.areas) {
        lo = glm::min(lo, l);
        hi = glm::max(hi, h);
    }
    // The margin can reach past the last geometry, so the union is cut back: solids ending at x =
    // 50 with areas reaching 60 give a bound of 50.
    in.boundsMin = glm::max(lo, allLo);
    in.boundsMax = glm::min(hi, allHi);
    // Height comes from all solids, as the areas leave out the big slabs that walkers may stand
    // on.
    in.boundsMin.y = allLo.y;
    in.boundsMax.y = allHi.y;
}

// The bounds asked for by NavMeshBounds, or the automatic ones.
void areaOf(Gathered& g) {
    if (g.bounds.empty()) return automaticBounds(g);
    g.in.boundsMin = glm::vec3(INFINITY);
    g.in.boundsMax = glm::vec3(-INFINITY);
    for (const NavBox& b : g.bounds) {
        glm::vec3 l, h;
        b.bounds(l, h);
        g.in.boundsMin = glm::min(g.in.boundsMin, l);
        g.in.boundsMax = glm::max(g.in.boundsMax, h);
        // Two boxes far apart stretch the bounds across the gap, but the areas still list them
        // singly.
        g.in.areas.emplace_back(l, h);
    }
}

} // namespace

Navigation::Navigation(World& world) : world_(world) {}

// The body runs before the members are destroyed, so the crowd goes while the mesh it points into
// still exists.
Navigation::~Navigation() { dropCrowd(); }

// Clearing the slots makes every token handed out so far fail agentLive(). nextToken_ runs on, so
// an agent of the next crowd cannot match an old token.
void Navigation::dropCrowd() {
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    slots_.clear();
    agents_ = 0;
}

// Has to follow each change of mesh, since a crowd is tied to the one it was made with. If the
// setup fails the mesh stays usable for queries, and addAgent() returns -1.
void Navigation::makeCrowd() {
    dropCrowd();
    if (!mesh_) return;
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !initCrowd(*crowd_, kMaxAgents, *mesh_)) dropCrowd();
}

bool Navigation::initCrowd(dtCrowd& crowd, int maxAgents, const NavMesh& mesh) {
    // Detour sizes its search ranges from the largest agent radius given here; doubling leaves
    // room for agents wider than the default.
    if (!crowd.init(maxAgents, NavMesh::kAgentRadius * 2.0f, &mesh.detour())) return false;
    // Steering samples few velocities: walkers meet a few at a time, in corridors and rooms.
    dtObstacleAvoidanceParams avoid = *crowd.getObstacleAvoidanceParams(0);
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    // Avoidance set 0 and filter 0 are the ones crowdParams() points each agent at.
    crowd.setObstacleAvoidanceParams(0, &avoid);
    dtQueryFilter* f = crowd.getEditableFilter(0);
    f->setIncludeFlags(NavMesh::kWalk);
    f->setExcludeFlags(0);
    return true;
}

// Crowd and query go before the mesh they use. A kept mesh lives on through the shared pointer in
// kept_.
void Navigation::onSceneUnloading() {
    dropCrowd();
    query_.reset();
    mesh_.reset();
    obstacles_.clear();
    ++generation_;
}

void Navigation::onSceneLoaded() {
    Gathered g;
    // Walked even when the mesh is reused, because obstacles_ must refer to the colliders of this
    // entry.
    for (const auto& r : world_.roots()) gather(*r, false, g);
    const std::shared_ptr<const SceneDef>& def = world_.sceneDefinition();
    reused_ = loaded_ = false;
    if (def) {
        auto it = kept_.find(def->name);
        // The name alone is not enough: the weak pointer must lock to this very definition, so one
        // reloaded under the same name does not match. A failed bake is kept with a null mesh and
        // gets tried again.
        if (it != kept_.end() && it->second.def.lock() == def && it->second.mesh) {
            mesh_ = it->second.mesh;
            key_ = it->second.key;
            // This is the same mesh object the earlier entry used, so the obstacle states set then
            // are cleared before syncObstacles() applies the new ones.
            mesh_->clearObstacles();
            staticColliders_ = g.statics;
            obstacles_ = std::move(g.obstacles);
            reused_ = true;
            ++generation_;
            query_ = std::make_unique<NavQuery>(*mesh_);
            makeCrowd();
            syncObstacles();
            return;
        }
    }
    // Must come before loading or baking, as both take the key from the finished input.
    areaOf(g);
    staticColliders_ = g.statics;
    obstacles_ = std::move(g.obstacles);
    if (!def || !loadBaked(def->name, g.in)) bake(g.in);
    if (def) kept_[def->name] = Kept{def, mesh_, staticColliders_, key_};
}

// Returns false whenever the caller has to bake instead: no folder, no solids, no file, or a file
// that NavMesh::load turns down.
bool Navigation::loadBaked(const std::string& scene, const NavBuildInput& in) {
    const std::filesystem::path& dir = bakedFolder();
    if (dir.empty() || in.solids.empty()) return false;
    const std::filesystem::path file = dir / bakedFileName(scene);
    std::ifstream f(file, std::ios::binary);
    if (!f) return false; // nothing baked ahead for this scene
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    const std::uint64_t key = NavMesh::bakeKey(in);
    std::string why;
    std::unique_ptr<NavMesh> m = NavMesh::load(bytes, key, in.obstacles.size(), &why);
    if (!m) {
        world_.log().warningf("The navigation mesh baked for \"{}\" ({}) is {}; baking it again", scene, file.string(),
                              why);
        return false;
    }
    error_.clear();
    key_ = key;
    use(std::move(m));
    loaded_ = true;
    return true;
}

bool Navigation::saveBaked(const std::filesystem::path& file) const {
    if (!mesh_) return false;
    const std::vector<unsigned char> bytes = mesh_->save(key_);
    // Written aside and moved into place, so a reader never sees half a file.
    std::filesystem::path part = file;
    // The same folder keeps the rename within one file system: town.navmesh is first written as
    // town.navmesh.part.
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write also shows up here, before the existing file is touched.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    return !ec;
}

namespace {
std::filesystem::path& bakedFolderSetting() {
    // Worked out once, on first use, and shared by all worlds; the first candidate that is a
    // directory wins.
    static std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return std::filesystem::path();
        for (const std::filesystem::path& d :
             {exe.parent_path() / "navmesh", (exe.parent_path() / FPS_NAVMESH_FROM_BIN).lexically_normal()})
            if (std::filesystem::is_directory(d, ec)) return d;
        return std::filesystem::path();
    }();
    return dir;
}
} // namespace

const std::filesystem::path& Navigation::bakedFolder() { return bakedFolderSetting(); }

void Navigation::setBakedFolder(std::filesystem::path dir) { bakedFolderSetting() = std::move(dir); }

std::string Navigation::bakedFileName(std::string_view scene) {
    std::string name;
    // "Level 1-2" becomes "Level_1_2". The cast matters because isalnum is undefined for negative
    // char values.
    for (char ch : scene) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name + ".navmesh";
}

// Passes over both the kept mesh and the baked file. Agents are dropped and have to be added
// again, and kept_ is not updated.
void Navigation::rebuild() {
    onSceneUnloading();
    Gathered g;
    for (const auto& r : world_.roots()) gather(*r, false, g);
    areaOf(g);
    staticColliders_ = g.statics;
    obstacles_ = std::move(g.obstacles);
    reused_ = false;
    bake(g.in);
}

void Navigation::bake(NavBuildInput& in) {
    error_.clear();
    loaded_ = false;
    key_ = NavMesh::bakeKey(in);
    use(in.solids.empty() ? nullptr : NavMesh::build(in, &error_));
}

void Navigation::use(std::unique_ptr<NavMesh> m) {
    mesh_.reset();
    query_.reset();
    ++generation_;
    if (!m) return;
    mesh_ = std::move(m);
    query_ = std::make_unique<NavQuery>(*mesh_);
    makeCrowd();
    syncObstacles();
}

void Navigation::syncObstacles() {
    if (!mesh_) return;
    for (std::size_t id = 0; id < obstacles_.size(); ++id) {
        const Collider* c = obstacles_[id].get();
        // A reference that yields null counts as absent, so the ground under a collider that is
        // gone opens as it does for a disabled one.
        mesh_->setObstacle(id, c && c->isActiveAndEnabled());
    }
}

NavQuery* Navigation::query() {
    syncObstacles();
    return query_.get();
}

dtCrowdAgentParams Navigation::crowdParams(const NavAgentParams& p) {
    dtCrowdAgentParams a{};
    a.radius = p.radius;
    a.height = NavMesh::kAgentHeight;
    a.maxSpeed = std::max(p.speed, 0.0f);
    // Speed 3.5 gives 210, which is 3.5 per 1/60 s. The floor of 1 lets an agent whose speed is
    // set to 0 still brake.
    a.maxAcceleration = std::max(p.speed, 1.0f) * 60.0f; // up to speed in a frame, as before
    a.collisionQueryRange = p.radius * 12.0f;
    a.pathOptimizationRange = p.radius * 30.0f;
    a.separationWeight = 2.0f;
    a.updateFlags =
        DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    a.obstacleAvoidanceType = 0;
    a.queryFilterType = 0;
    return a;
}
namespace {
// Half-sizes of the box searched round a point: agents must start close to the mesh, while targets
// may lie far off it.
constexpr float kOnMeshReach[3] = {1.0f, 2.5f, 1.0f};
constexpr float kTargetReach[3] = {30.0f, 60.0f, 30.0f};
} // namespace

int Navigation::addAgent(const glm::vec3& position, const NavAgentParams& params) {
    // A full crowd takes no one: spare the search for the point on the mesh.
    if (!crowd_ || agents_ >= kMaxAgents) return -1;
    dtPolyRef ref = 0;
    float on[3];
    const dtNavMeshQuery* q = crowd_->getNavMeshQuery();
    // The search can succeed without finding a polygon, leaving ref 0, so both are tested.
    if (dtStatusFailed(q->findNearestPoly(&position.x, kOnMeshReach, crowd_->getFilter(0), &ref, on)) || !ref)
        return -1;
    const dtCrowdAgentParams a = crowdParams(params);
    const int id = crowd_->addAgent(on, &a);
    if (id < 0) return -1;
    if (slots_.size() <= static_cast<std::size_t>(id)) slots_.resize(static_cast<std::size_t>(id) + 1);
    // Detour reuses freed indices, so each agent gets a fresh token. The frame stored counts as
    // its first touch.
    slots_[static_cast<std::size_t>(id)] = {nextToken_++, world_.clock().frameCount()};
    ++agents_;
    return id;
}

void Navigation::removeAgent(int id) {
    if (!crowd_ || id < 0 || static_cast<std::size_t>(id) >= slots_.size()) return;
    // A free slot is left alone, so removing an agent twice does not lower agents_ twice.
    if (!slots_[static_cast<std::size_t>(id)].token) return;
    crowd_->removeAgent(id);
    slots_[static_cast<std::size_t>(id)] = {};
    --agents_;
}

std::uint64_t Navigation::agentToken(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < slots_.size() ? slots_[static_cast<std::size_t>(id)].token : 0;
}

// Free slots hold token 0, so a zero token must be refused or it would match them.
bool Navigation::agentLive(int id, std::uint64_t token) const { return crowd_ && token && agentToken(id) == token; }

void Navigation::touch(int id) {
    if (id >= 0 && static_cast<std::size_t>(id) < slots_.size())
        slots_[static_cast<std::size_t>(id)].touched = world_.clock().frameCount();
}

void Navigation::setAgentParams(int id, const NavAgentParams& params) {
    if (!crowd_ || id < 0) return;
    const dtCrowdAgentParams a = crowdParams(params);
    // Replaces the whole parameter set, which turns avoidance back on until update() decides
    // again.
    crowd_->updateAgentParameters(id, &a);
}

bool Navigation::moveAgent(int id, const glm::vec3& target) {
    if (!crowd_ || id < 0) return false;
    dtPolyRef ref = 0;
    float on[3];
    const dtNavMeshQuery* q = crowd_->getNavMeshQuery();
    if (dtStatusFailed(q->findNearestPoly(&target.x, kTargetReach, crowd_->getFilter(0), &ref, on)) || !ref)
        return false;
    return crowd_->requestMoveTarget(id, ref, on);
}

void Navigation::stopAgent(int id) {
    if (!crowd_ || id < 0) return;
    crowd_->resetMoveTarget(id);
    if (dtCrowdAgent* a = crowd_->getEditableAgent(id)) {
        // Standing still at once, as a stopped walker did.
        a->vel[0] = a->vel[1] = a->vel[2] = 0;
        // A zero desired velocity is also what lets update() treat the agent as still.
        a->dvel[0] = a->dvel[1] = a->dvel[2] = 0;
        a->nvel[0] = a->nvel[1] = a->nvel[2] = 0;
    }
}

glm::vec3 Navigation::agentPosition(int id) const {
    if (!crowd_ || id < 0) return glm::vec3(0.0f);
    const dtCrowdAgent* a = crowd_->getAgent(id);
    return {a->npos[0], a->npos[1], a->npos[2]};
}

glm::vec3 Navigation::agentVelocity(int id) const {
    if (!crowd_ || id < 0) return glm::vec3(0.0f);
    const dtCrowdAgent* a = crowd_->getAgent(id);
    return {a->vel[0], a->vel[1], a->vel[2]};
}

void Navigation::update() {
    const std::uint64_t frame = world_.clock().frameCount();
    // updatedFrame_ starts at the largest value, so frame 0 is not taken as done. Without a crowd
    // the frame is not marked, so one made later in it can still be stepped.
    if (!crowd_ || frame == updatedFrame_) return;
    updatedFrame_ = frame;
    // Touched in frame 10, an agent stays through 11 (11 < 11 is false) and goes in 12; its walker
    // may not have had its turn yet in 11.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].token && slots_[i].touched + 1 < frame) removeAgent(static_cast<int>(i));
    syncObstacles();
    // Steering round others costs the most, so it is on only for a walker that has others near
    // and wants to move. One without a target keeps its desired velocity through the step; when
    // that is exactly zero every velocity the sampling tries is that zero, so it would choose
    // what going without the sampling gives.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        dtCrowdAgent* a = slots_[i].token ? crowd_->getEditableAgent(static_cast<int>(i)) : nullptr;
        if (!a || !a->active) continue;
        // Bits are compared because -0.0 equals 0.0 as a float, and only positive zero counts
        // here.
        const bool still = a->targetState == DT_CROWDAGENT_TARGET_NONE &&
            std::bit_cast<std::uint32_t>(a->dvel[0]) == 0 && std::bit_cast<std::uint32_t>(a->dvel[1]) == 0 &&
            std::bit_cast<std::uint32_t>(a->dvel[2]) == 0;
        // Neighbours were counted in the last crowd step, so a newly added agent has none yet.
        if (a->nneis > 0 && !still) a->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        else a->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
    }
    const float dt = world_.clock().deltaTime();
    // With time stopped nobody moves, though removals and obstacle changes above still happen.
    if (dt > 0) crowd_->update(dt, nullptr);
}

} // namespace engine
