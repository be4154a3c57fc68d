#pragma once
// The world's navigation: a mesh of where a person can walk, baked from the scene's static
// colliders when a scene is entered, and the crowd of agents walking on it.
//
// Contract:
// - Geometry: every solid (non-trigger) box, sphere and capsule collider in the scene, active or
//   not, except those on or below an entity with a Rigidbody, a CharacterController or a
//   NavMover (the walkers themselves). A collider that can come and go (inactive when the scene
//   starts, disabled, or on or below an entity with an ActiveSwitch) is an obstacle: the ground
//   under it is baked walkable and closed while the collider is in the world, so a door that
//   shuts blocks paths and one that opens does not. Spheres and capsules count as their boxes.
// - Area: the scene's NavMeshBounds boxes; without one, the reach of each piece of standing
//   geometry and of each walker standing in the scene, grown by kMargin (floors that only carry
//   the rest do not count). Only the mesh's tiles that touch the area are baked.
// - Kept: the mesh of a scene definition the library keeps is used again on the next entry of
//   that scene; a changed file gives a new definition and so a new bake.
// - Baked ahead: a scene's first entry loads the mesh stored for it in bakedFolder() when the
//   file was saved under the key of what this entry would bake (NavMesh::bakeKey); a stale,
//   cut-short or damaged file is warned of and the mesh baked as without one.
// - Crowd: agents added at a point on the mesh walk to their targets along Detour paths at their
//   speed, steering round each other; a target off the mesh is taken to the nearest point on it.
//   update() runs once a frame, whoever asks first; an agent not touched in the frame before
//   (its walker disabled, dead or gone) leaves the crowd then.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/World.h"
#include "platform/engine/navigation/NavMesh.h"

class dtCrowd;
struct dtCrowdAgentParams;

namespace engine {

class Collider;

// A component that walks on the mesh: its entity's colliders are not geometry.
class NavMover : public Component {};

// The area to bake: a box of `size` centred on its entity (turns and scale are not applied).
class NavMeshBounds : public Component {
public:
    glm::vec3 size{10.0f};
};

struct NavAgentParams {
    float speed = 3.5f;
    float radius = NavMesh::kAgentRadius;
};

class Navigation final : public Service {
public:
    static constexpr float kMargin = 10.0f;
    static constexpr int kMaxAgents = 128;

    explicit Navigation(World& world);
    ~Navigation() override;
    static Navigation& of(World& w) { return w.ownedService<Navigation>(); }

    // Bakes from the world as it is now (a scene entry does this itself).
    void rebuild();
    bool ready() const { return mesh_ != nullptr; }
    const NavMesh* mesh() const { return mesh_.get(); }
    // Nullptr without a mesh. Obstacles are brought up to date first.
    NavQuery* query();
    std::size_t staticColliders() const { return staticColliders_; }
    const std::string& buildError() const { return error_; }
    // Whether the last entry found its scene's mesh kept (for tests and the benchmark).
    bool reusedLastMesh() const { return reused_; }
    // Whether the last mesh came from a file baked ahead.
    bool loadedLastMesh() const { return loaded_; }
    // Writes the mesh as the file a later entry of the scene loads; false without a mesh or
    // when the file cannot be written.
    bool saveBaked(const std::filesystem::path& file) const;

    // Where every world looks for meshes baked ahead, one file per scene (bakedFileName). By
    // default the folder `navmesh` beside the program, else the installed one; empty: none.
    static const std::filesystem::path& bakedFolder();
    static void setBakedFolder(std::filesystem::path dir);
    static std::string bakedFileName(std::string_view scene);

    // Goes up with each new mesh; an agent of an older one is gone.
    std::uint64_t generation() const { return generation_; }

    // The crowd. -1 when there is no mesh, the point is off it or the crowd is full.
    int addAgent(const glm::vec3& position, const NavAgentParams& params);
    void removeAgent(int id);
    // Names the agent of that id now, as against a later one given the same id.
    std::uint64_t agentToken(int id) const;
    bool agentLive(int id, std::uint64_t token) const;
    // The agent's walker is still about: keeps it in the crowd.
    void touch(int id);
    void setAgentParams(int id, const NavAgentParams& params);
    // False when no point of the mesh is near the target.
    bool moveAgent(int id, const glm::vec3& target);
    void stopAgent(int id);
    glm::vec3 agentPosition(int id) const;
    glm::vec3 agentVelocity(int id) const;
    void update();

    // How the world sets up Detour's crowd over a mesh and its walkers (a test drives a crowd
    // of its own with them). False when the crowd cannot be made.
    static bool initCrowd(dtCrowd& crowd, int maxAgents, const NavMesh& mesh);
    static dtCrowdAgentParams crowdParams(const NavAgentParams& params);

    void onSceneUnloading() override;
    void onSceneLoaded() override;
    void onReadInput() override { syncObstacles(); }

private:
    void bake(NavBuildInput& in);
    bool loadBaked(const std::string& scene, const NavBuildInput& in);
    void use(std::unique_ptr<NavMesh> m);
    void syncObstacles();
    void dropCrowd();
    void makeCrowd();

    World& world_;
    std::shared_ptr<NavMesh> mesh_;
    std::unique_ptr<NavQuery> query_;
    dtCrowd* crowd_ = nullptr;
    std::vector<Ref<Collider>> obstacles_; // by obstacle id
    std::size_t staticColliders_ = 0;
    std::string error_;
    bool reused_ = false, loaded_ = false;
    std::uint64_t key_ = 0; // NavMesh::bakeKey of the mesh's input
    std::uint64_t generation_ = 0;
    std::uint64_t updatedFrame_ = UINT64_MAX;
    struct Slot {
        std::uint64_t token = 0, touched = 0;
    };
    std::vector<Slot> slots_; // by crowd index; token 0: free
    int agents_ = 0;          // slots taken
    std::uint64_t nextToken_ = 1;
    struct Kept {
        std::weak_ptr<const SceneDef> def;
        std::shared_ptr<NavMesh> mesh;
        std::size_t staticColliders = 0;
        std::uint64_t key = 0;
    };
    std::map<std::string, Kept, std::less<>> kept_;
};

} // namespace engine
