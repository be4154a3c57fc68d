#pragma once
// The game world: the entity hierarchy, the clock, deferred work, scenes and the services.
// One live world per process; tests build a fresh one each.
//
// Frame order (World::frame), fixed:
//   1. apply a requested scene change (asked for between frames, or a completed background load)
//   2. onStart of components created since the last frame
//   3. drain the main-thread queue (callbacks that SDKs raised on other threads)
//   4. read input
//   5. physics steps due on game time (fixed step 0.02 s) with trigger enter/stay/exit
//   6. onUpdate
//   7. delayed calls due, in due order
//   8. sequences whose waits are over
//   9. onLateUpdate
//  10. destroy what was destroyed this frame
//  11. commit changed settings
// and a scene asked for by name during the frame is entered as the frame ends.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Clock.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainThreadQueue.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Sequence.h"
#include "platform/engine/WallClock.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/scene/SceneLibrary.h"
#include "platform/engine/store/Settings.h"

namespace engine {

class Physics;

// A world-wide service with frame hooks (physics, input, audio, SDK simulations...).
class Service {
public:
    virtual ~Service() = default;
    virtual void onSceneUnloading() {} // before the old scene's entities are destroyed
    virtual void onSceneLoaded() {}    // after the new scene is instantiated
    virtual void onReadInput() {}      // step 4
    virtual void onFixedStep(float) {} // step 5, once per fixed step due
    virtual void onFrameEnd() {}       // after step 11
    virtual void onAppPause(bool) {}
};

class World;

// Code run on every new world, registered from static initialisers of other modules (the game
// installs its link to the framework this way, so every program and test world gets it).
struct WorldInitializer {
    explicit WorldInitializer(void (*fn)(World&));
    static void runAll(World& w);
};

struct WorldOptions {
    std::filesystem::path scenesDir; // holds manifest.json; empty: no scenes
    std::filesystem::path dataDir;   // the store lives here; empty: an in-memory store
    std::uint64_t seed = 1;
    std::shared_ptr<WallClock> wallClock; // default: simulated
    double fixedStep = 0.02;
    // The most fixed steps one frame runs; past it the frame's game time is cut to that many
    // steps (with the default, 0.1 s), so a hitch does not pile up physics work. 0: no bound.
    int maxFixedSteps = 5;
    // The keys the game keeps in the store: a damaged store names those it lost (Settings::expectKeys).
    std::vector<std::string> storeKeys;
    // Parsed scenes and templates shared with other worlds on the same scenes (empty: the
    // world keeps its own).
    std::shared_ptr<KeptScenes> keptScenes;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- services
    Log& log() { return log_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Random& random() { return random_; }
    Settings& settings() { return *settings_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    WallClock& wallClock() { return *wallClock_; }
    Scheduler& scheduler() { return scheduler_; }
    SceneLibrary& scenes() { return *scenes_; }
    Physics& physics() { return *physics_; }
    const WorldOptions& options() const { return options_; }
    // Frames so far whose game time was cut to the bound on fixed steps.
    std::uint64_t cutFrames() const { return cutFrames_; }
    // Bumped by every write of any of the world's transforms: a cached world pose checked
    // since the last bump is still good without looking up its parents.
    std::uint64_t* transformWrites() { return &transformWrites_; }
    void addService(Service* s) {
        services_.push_back(s);
        serviceCache_.clear();
    }
    // A service the world owns: it ends with the world, after the entities (whose destructors
    // may still reach it) and before the queue and clock it may use.
    template <class S> S& adoptService(std::unique_ptr<S> s) {
        S& r = *s;
        ownedServices_.push_back(std::move(s));
        addService(&r);
        return r;
    }
    void removeService(Service* s);
    // Lookups by class are remembered until the service list changes: they come every frame.
    template <class S> S* service() const { return static_cast<S*>(cachedService(typeid(S), false, &castTo<S>)); }
    template <class S> S* newestService() const { return static_cast<S*>(cachedService(typeid(S), true, &castTo<S>)); }
    // The service of that class, made by the world on first use (`S(World&)`) and living as
    // long as the world; one added before with addService is used instead.
    template <class S> S& ownedService() {
        if (S* s = service<S>()) return *s;
        return adoptService(std::make_unique<S>(*this));
    }

    // ---- the frame
    void frame(double unscaledStep);

    // ---- hierarchy
    Entity& createEntity(std::string name, Entity* parent = nullptr);
    const std::vector<std::unique_ptr<Entity>>& roots() const { return roots_; }
    // "A/B/C" from a scene root (survivors included).
    Entity* findPath(std::string_view path) const;
    // The first entity of that name in hierarchy order.
    Entity* find(std::string_view name) const;
    // Every component in hierarchy order (depth-first, components in entity order).
    void forEachComponent(const std::function<void(Component&)>& fn, bool includeInactive = true) const;
    template <class T> T* findComponent(bool includeInactive = false) const {
        T* found = nullptr;
        forEachUntil([&](Component& c) {
            if (auto p = componentCast<T>(&c); p && (includeInactive || c.entity().activeInHierarchy())) found = p;
            return found != nullptr;
        });
        return found;
    }
    template <class T> std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        forEachComponent([&](Component& c) {
            if (auto p = componentCast<T>(&c); p && (includeInactive || c.entity().activeInHierarchy()))
                out.push_back(p);
        });
        return out;
    }
    // Goes up with every change of shape: an entity created, destroyed, renamed, moved to another
    // parent or place, a component added or removed. The entity at the change and each of its
    // ancestors take the new value as their Entity::structureStamp, so an observer keeping its
    // own view of the hierarchy re-reads only the subtrees that changed.
    std::uint64_t structureSerial() const { return structureSerial_; }
    // Spawns a copy of a template; references inside it point at the copies.
    Entity* spawn(const Template& t, const glm::vec3& position, const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                  Entity* parent = nullptr);
    Entity* spawn(std::string_view templateName, const glm::vec3& position,
                  const glm::quat& rotation = glm::quat(1, 0, 0, 0), Entity* parent = nullptr);
    // The template of that name: the current scene's own first, then the shared ones.
    Template findTemplate(std::string_view name);

    // ---- scenes
    // Loads the scene at the end of this frame (asked for between frames: at the start of the
    // next); a name the build lacks, or a scene file with errors, is logged and the current
    // scene stays.
    void loadScene(std::string_view name);
    // Reads the scene on a worker thread; the switch happens at the start of the frame after it completes.
    void loadSceneInBackground(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    // The definition the current scene was entered from (kept by the library while unchanged).
    const std::shared_ptr<const SceneDef>& sceneDefinition() const { return sceneDef_; }
    bool sceneChangePending() const { return pendingScene_.has_value() || background_.valid(); }
    std::uint64_t sceneLoads() const { return sceneLoads_; }
    // Presses of buttons that could be pressed, so far: what changed after one changed because
    // of it (a tool that tells a clock's ticks from other text changes asks).
    std::uint64_t buttonPresses() const { return buttonPresses_; }
    void notePress() { ++buttonPresses_; }
    // Scene changes refused because the scene file has errors, and the last one: the scene and
    // its errors, one "file: place: reason" line each. (A name the build lacks is only logged.)
    struct SceneRefusal {
        std::string scene;
        std::vector<std::string> errors;
    };
    std::uint64_t sceneRefusals() const { return sceneRefusals_; }
    const SceneRefusal& lastSceneRefusal() const { return lastRefusal_; }

    // ---- application
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    void quit();
    bool quitRequested() const { return quit_; }
    // Device network reachability (carrier data or local network).
    bool networkReachable() const { return network_; }
    void setNetworkReachable(bool on) { network_ = on; }

    // Runs `fn` and logs a missing reference or any other failure with the component and
    // operation; the frame goes on.
    template <class F> bool guard(const Component* c, std::string_view op, F&& fn) {
        try {
            fn();
            return true;
        } catch (const MissingReference& e) {
            reportFailure(c, op, true, e.what());
        } catch (const std::exception& e) {
            reportFailure(c, op, false, e.what());
        }
        return false;
    }
    void reportFailure(const Component* c, std::string_view op, bool missingReference, std::string_view what);

    // ---- sequences (Component::startSequence)
    SequenceHandle startSequence(Component& owner, Sequence seq);
    void stopSequence(SequenceHandle h);
    void stopSequences(const Component& owner);
    std::size_t runningSequences() const;

    // ---- internal, for entities and the loader
    void entityActivated(Entity& e); // creates and activates its components
    void entityDeactivated(Entity& e);
    void componentAttached(Component& c);
    void destroyLater(Entity& e);
    void destroyLater(Component& c);
    // A change of shape at `at` (nullptr: of the list of roots).
    void structureChanged(Entity* at);
    std::unique_ptr<Entity> detachRoot(Entity& e);
    void attachRoot(std::unique_ptr<Entity> e, std::size_t index = SIZE_MAX);
    Entity* instantiate(const EntityDef& def, Entity* parent, const std::string& file);
    // Several roots at once; returns the first.
    Entity* instantiate(std::span<const EntityDef> defs, Entity* parent, const std::string& file);

private:
    struct RunningSequence;
    struct Instantiation;
    // Where a spawned copy goes, in place of its template's own position and rotation.
    struct SpawnPlace {
        glm::vec3 position;
        glm::quat rotation;
    };
    Entity* instantiate(std::span<const EntityDef> defs, Entity* parent, const std::string& file,
                        const SpawnPlace* place);
    template <class S> static void* castTo(Service* s) { return dynamic_cast<S*>(s); }
    void* cachedService(const std::type_info& type, bool newest, void* (*cast)(Service*)) const;
    void resume(RunningSequence& r, Component& owner);
    void applySceneChange();
    void refuseScene(std::string_view name, std::vector<std::string> errors);
    void switchTo(const std::shared_ptr<const SceneDef>& def);
    void startPending();
    void runSequences();
    void destroyPending();
    void forEachUntil(const std::function<bool(Component&)>& fn) const;
    void createAndActivate(Entity& e);
    void destroyEntityNow(Entity& e);

    WorldOptions options_;
    Log log_;
    Clock clock_;
    Random random_;
    std::shared_ptr<WallClock> wallClock_;
    std::unique_ptr<Settings> settings_;
    MainThreadQueue mainThread_;
    Scheduler scheduler_;
    std::unique_ptr<SceneLibrary> scenes_;
    std::vector<Service*> services_;
    struct CachedService {
        const std::type_info* type;
        bool newest;
        void* service;
    };
    mutable std::vector<CachedService> serviceCache_;
    std::vector<std::unique_ptr<Service>> ownedServices_; // outlive the entities (~World clears those first)
    std::unique_ptr<Physics> physics_;                    // the first service: its steps come first in frame step 5

    std::uint64_t transformWrites_ = 0; // outlives the entities, whose transforms bump it
    std::vector<std::unique_ptr<Entity>> roots_;
    std::vector<Ref<Component>> updating_; // live components with update hooks, in creation order
    std::vector<Ref<Component>> updated_;  // the started ones among them, in that order
    bool updatedStale_ = true;
    std::vector<Ref<Component>> toStart_;
    std::vector<Ref<Component>> startWaiting_, startBatch_; // startPending's, kept for their capacity
    std::vector<Ref<Entity>> toDestroy_;
    std::vector<Ref<Component>> componentsToDestroy_;
    std::vector<std::unique_ptr<RunningSequence>> sequences_;
    std::uint64_t nextSequenceId_ = 1;
    double physicsAccumulator_ = 0;
    std::uint64_t cutFrames_ = 0;

    std::optional<std::string> pendingScene_;
    std::future<SceneRead> background_;
    std::string backgroundName_;
    std::string sceneName_;
    std::shared_ptr<const SceneDef> sceneDef_;
    std::uint64_t sceneLoads_ = 0;
    std::uint64_t buttonPresses_ = 0;
    std::uint64_t structureSerial_ = 0;
    std::uint64_t sceneRefusals_ = 0;
    SceneRefusal lastRefusal_;
    bool paused_ = false;
    bool quit_ = false;
    bool network_ = true;
};

} // namespace engine
