/*
 * Runs the game world one frame at a time: frame() applies scene changes, starts, updates and
 * destroys components in a fixed order, with services and sequences stepped in between. Component
 * hooks run through guard(), so one that throws is logged and the frame goes on. Starts,
 * destructions and scene changes asked for meanwhile are queued and carried out at a set step,
 * which keeps the loops over live containers valid. Entities own their children and components;
 * the work lists hold Ref handles, resolved again before use because the target may be gone by
 * then.
 */
#include "platform/engine/World.h"

#include <algorithm>

#include "platform/engine/physics/Physics.h"
#include "platform/engine/scene/SceneLibrary.h"

#include <fmt/format.h>

namespace engine {

// One started coroutine with its current wait. The world owns the handle from startSequence on and
// destroys it by hand; a null handle marks an entry that is over and waits to be erased.
struct World::RunningSequence {
    Sequence::Handle handle;
    Ref<Component> owner;
    std::uint64_t id = 0;
    double due = 0; // game or unscaled time, by the wait kind
    std::uint64_t dueFrame = 0;
    std::uint64_t waitFrame = 0; // the frame the wait began: a wait always lasts into a later frame
    bool stopped = false;
    // True only while resume() is inside the body: a coroutine must not be destroyed while it
    // executes.
    bool running = false;
};

World::World(WorldOptions options)
    : options_(std::move(options)), random_(options_.seed),
      wallClock_(options_.wallClock ? options_.wallClock : std::make_shared<SimulatedWallClock>()),
      settings_(std::make_unique<Settings>(log_)), scenes_(std::make_unique<SceneLibrary>(log_, options_.keptScenes)) {
    settings_->expectKeys(options_.storeKeys);
    if (!options_.dataDir.empty()) settings_->open(options_.dataDir / "progress.db");
    if (!options_.scenesDir.empty()) scenes_->loadManifest(options_.scenesDir);
    physics_ = std::make_unique<Physics>(*this);
    addService(physics_.get());
    // Initializers come last, as they receive a world whose settings, scenes and physics are
    // already in place.
    WorldInitializer::runAll(*this);
}

namespace {
std::vector<void (*)(World&)>& initializers() {
    // A function-local static is built on first use, so registering from another module's static
    // initialiser works whichever module is initialised first.
    static std::vector<void (*)(World&)> list;
    return list;
}
} // namespace

WorldInitializer::WorldInitializer(void (*fn)(World&)) { initializers().push_back(fn); }

void WorldInitializer::runAll(World& w) {
    for (auto fn : initializers()) fn(w);
}

World::~World() {
    // The worker reads through a raw pointer to the scene library, so it must finish before the
    // members are torn down.
    if (background_.valid()) background_.wait();
    // Coroutine frames go before the entities, so their locals are destroyed while the components
    // they may refer to still exist.
    for (auto& s : sequences_)
        if (s->handle) s->handle.destroy();
    sequences_.clear();
    // Entities go in reverse creation order; no hooks run while the world itself ends.
    while (!roots_.empty()) roots_.pop_back();
    while (!ownedServices_.empty()) {
        removeService(ownedServices_.back().get());
        ownedServices_.pop_back();
    }
    settings_->commitDurable();
}

void World::removeService(Service* s) {
    services_.erase(std::remove(services_.begin(), services_.end(), s), services_.end());
    serviceCache_.clear();
}

// Finds a service by trying the cast on each in list order, or from the back when the newest is
// wanted. Misses are cached as well, as null, which is why adding a service must clear the cache
// just as removing one does.
void* World::cachedService(const std::type_info& type, bool newest, void* (*cast)(Service*)) const {
    for (const CachedService& c : serviceCache_)
        if (c.newest == newest && *c.type == type) return c.service;
    void* found = nullptr;
    if (newest) {
        for (auto it = services_.rbegin(); it != services_.rend() && !found; ++it) found = cast(*it);
    } else {
        for (auto it = services_.begin(); it != services_.end() && !found; ++it) found = cast(*it);
    }
    serviceCache_.push_back({&type, newest, found});
    return found;
}

// ---------------------------------------------------------------- the frame

void World::frame(double step) {
    mainThread_.beginFrame();
    applySceneChange(); // 1
    startPending();     // 2
    // With 5 steps of 0.02 s a frame advances game time by at most 0.1 s; 1e300 stands for no
    // bound.
    const double most = options_.maxFixedSteps > 0 ? options_.maxFixedSteps * options_.fixedStep : 1e300;
    if (clock_.advance(step, most)) ++cutFrames_;
    wallClock_->tick(step);
    mainThread_.drain(clock_.unscaledTime(), [this](MainThreadQueue::Task& t) { // 3
        guard(nullptr, "main-thread callback", [&] { t(); });
    });
    for (auto* s : services_) s->onReadInput(); // 4
    // In double, as the clock counts: the float deltaTime() drifts and now and then skips a step.
    physicsAccumulator_ += clock_.delta(); // 5
    // Example: a delta of 0.05 with a step of 0.02 runs two steps and keeps 0.01 for the next
    // frame. The epsilon lets a sum that rounding left just under 0.02 count as a full step.
    while (physicsAccumulator_ + kTimeEpsilon >= options_.fixedStep) {
        physicsAccumulator_ -= options_.fixedStep;
        for (auto* s : services_) s->onFixedStep(static_cast<float>(options_.fixedStep));
    }
    // Only started components are updated, and none starts before the next frame's step 2:
    // the loops go over those, in the same order, not over every component of the scene.
    if (updatedStale_) { // 6
        updated_.clear();
        for (const auto& r : updating_)
            if (const Component* c = r.get(); c && c->started_) updated_.push_back(r);
        updatedStale_ = false;
    }
    for (std::size_t i = 0; i < updated_.size(); ++i) {
        Component* c = updated_[i].get();
        if (c && c->isActiveAndEnabled()) guard(c, "onUpdate", [c] { c->onUpdate(); });
    }
    scheduler_.runDue(clock_.time(), [this](Component& c, const OpInfo& op) { // 7
        guard(&c, op.name, [&] { op.invoke(c.type_->self(&c), Value{}); });
    });
    runSequences();                                     // 8
    for (std::size_t i = 0; i < updated_.size(); ++i) { // 9
        Component* c = updated_[i].get();
        if (c && c->isActiveAndEnabled()) guard(c, "onLateUpdate", [c] { c->onLateUpdate(); });
    }
    destroyPending();    // 10
    settings_->commit(); // 11
    // A scene asked for by name during the frame is entered as the frame ends, so the frame
    // after it already runs in the new scene (its onStart comes in that frame's step 2).
    if (pendingScene_) applySceneChange();
    for (auto* s : services_) s->onFrameEnd();
}

void World::startPending() {
    if (toStart_.empty()) return;
    // The lists are members, kept for their capacity: components that wait (disabled ones) are
    // looked at every frame, and that look allocates nothing.
    std::vector<Ref<Component>>& waiting = startWaiting_;
    std::vector<Ref<Component>>& batch = startBatch_;
    waiting.clear();
    batch.clear();
    // After the swap, components created by the hooks below land in the now empty toStart_ and
    // cannot disturb this loop.
    batch.swap(toStart_);
    for (auto& r : batch) {
        Component* c = r.get();
        if (!c || c->started_ || c->destroyed_) continue;
        if (!c->isActiveAndEnabled()) {
            waiting.push_back(r);
            continue;
        }
        // Set before the hook, so an onStart that throws is not tried again and the component
        // still gets its updates.
        c->started_ = true;
        updatedStale_ = true;
        guard(c, "onStart", [c] { c->onStart(); });
    }
    // Components created by the onStart calls above start next frame.
    waiting.insert(waiting.end(), toStart_.begin(), toStart_.end());
    toStart_.swap(waiting);
    waiting.clear();
    batch.clear();
}

void World::reportFailure(const Component* c, std::string_view op, bool missingReference, std::string_view what) {
    std::string where =
        c ? fmt::format("{}.{} on \"{}\"", c->typeInfo().name, op, c->entity().path()) : std::string(op);
    if (missingReference) log_.errorf("Missing reference in {}: {}", where, what);
    else log_.errorf("Failure in {}: {}", where, what);
}

// ---------------------------------------------------------------- hierarchy

Entity& World::createEntity(std::string name, Entity* parent) {
    auto e = std::make_unique<Entity>(*this, std::move(name));
    Entity& ref = *e;
    ref.parent_ = parent;
    ref.live_ = true;
    ref.activeInHierarchy_ = ref.activeSelf_ && (!parent || parent->activeInHierarchy_);
    // No component is attached yet, so there are no hooks to run; marking them as done keeps
    // createAndActivate from activating the entity again.
    ref.hooksActive_ = ref.activeInHierarchy_;
    if (parent) parent->children_.push_back(std::move(e));
    else roots_.push_back(std::move(e));
    structureChanged(&ref);
    return ref;
}

// Gives the entity and its ancestors one new serial. Example: at serial 7, a change at A/B/C
// stamps C, B and A with 8, while siblings of B keep their older stamps. With nullptr only the
// serial moves.
void World::structureChanged(Entity* at) {
    ++structureSerial_;
    for (; at; at = at->parent_) at->structureStamp_ = structureSerial_;
}

// Hands ownership of a root to the caller, or null if the entity is not a root. Dropping the
// result destroys the entity, which is how destroyEntityNow uses it.
std::unique_ptr<Entity> World::detachRoot(Entity& e) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &e; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    structureChanged(nullptr);
    return owned;
}

void World::attachRoot(std::unique_ptr<Entity> e, std::size_t index) {
    structureChanged(e.get());
    if (index >= roots_.size()) roots_.push_back(std::move(e));
    else roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(e));
}

Entity* World::findPath(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first || r->destroyPending()) continue;
        if (slash == std::string_view::npos) return r.get();
        // Root names may repeat: when the rest of the path is not under this root, the search goes
        // on with the next one of that name.
        if (Entity* e = r->findPath(path.substr(slash + 1))) return e;
    }
    return nullptr;
}

Entity* World::find(std::string_view name) const {
    for (auto& r : roots_) {
        if (r->name() == name) return r.get();
        if (Entity* e = r->findDescendant(name)) return e;
    }
    return nullptr;
}

namespace {
bool walk(const Entity& e, const std::function<bool(Component&)>& fn) {
    for (auto& c : e.components())
        if (fn(*c)) return true;
    for (auto& ch : e.children())
        if (walk(*ch, fn)) return true;
    return false;
}
} // namespace

// fn runs inside loops over the live containers, so it must not add or remove entities or
// components. A caller whose hooks might, such as setPaused, collects references first.
void World::forEachUntil(const std::function<bool(Component&)>& fn) const {
    for (auto& r : roots_)
        if (walk(*r, fn)) return;
}

void World::forEachComponent(const std::function<void(Component&)>& fn, bool includeInactive) const {
    forEachUntil([&](Component& c) {
        if (!c.destroyed_ && (includeInactive || c.entity().activeInHierarchy())) fn(c);
        return false;
    });
}

void World::componentAttached(Component& c) {
    if (c.type_->updates) updating_.emplace_back(&c);
    // On an entity that is not live or not active, the hooks are left to entityActivated, which
    // finds created_ still false.
    if (c.entity().activeInHierarchy() && c.entity().live_) {
        c.created_ = true;
        // Queued before onCreate, so components that onCreate attaches come after this one in the
        // start order.
        toStart_.emplace_back(&c);
        guard(&c, "onCreate", [&] { c.onCreate(); });
        if (c.enabled_ && !c.destroyed_) guard(&c, "onActivate", [&] { c.onActivate(); });
    }
}

void World::entityActivated(Entity& e) {
    // By index and against the current size, as a hook may attach components and make the vector
    // reallocate.
    for (std::size_t i = 0; i < e.components_.size(); ++i) {
        Component* c = e.components_[i].get();
        if (c->destroyed_) continue;
        if (!c->created_) {
            c->created_ = true;
            toStart_.emplace_back(c);
            guard(c, "onCreate", [c] { c->onCreate(); });
        }
        if (c->enabled_ && e.activeInHierarchy_) guard(c, "onActivate", [c] { c->onActivate(); });
    }
}

void World::entityDeactivated(Entity& e) {
    for (std::size_t i = 0; i < e.components_.size(); ++i) {
        Component* c = e.components_[i].get();
        if (c->created_ && c->enabled_ && !c->destroyed_) guard(c, "onDeactivate", [c] { c->onDeactivate(); });
    }
}

void World::createAndActivate(Entity& e) {
    // Every flag of the new subtree first, so hooks see their children's state; then the hooks
    // in hierarchy order, each entity re-checked since hooks may change the hierarchy.
    std::vector<Ref<Entity>> order;
    struct Mark {
        static void tree(Entity& x, std::vector<Ref<Entity>>& order) {
            x.live_ = true;
            x.activeInHierarchy_ = x.activeSelf_ && (!x.parent_ || x.parent_->activeInHierarchy_);
            order.emplace_back(&x);
            for (auto& c : x.children_) tree(*c, order);
        }
    };
    Mark::tree(e, order);
    for (auto& r : order) {
        Entity* x = r.get();
        // Skips an entity that a hook run earlier in this loop removed, deactivated or already
        // activated.
        if (!x || !x->activeInHierarchy_ || x->hooksActive_) continue;
        x->hooksActive_ = true;
        entityActivated(*x);
    }
}

// Only queued: the entity stays valid until destroyPending. If it is queued twice, the second Ref
// finds nothing once the first has been carried out.
void World::destroyLater(Entity& e) { toDestroy_.emplace_back(&e); }

void World::destroyLater(Component& c) {
    if (c.destroyed_) return;
    componentsToDestroy_.emplace_back(&c);
}

void World::destroyEntityNow(Entity& e) {
    // Hooks first for the whole subtree, then the objects go.
    struct Hooks {
        static void tree(World& w, Entity& x) {
            for (std::size_t i = 0; i < x.components_.size(); ++i) {
                Component* c = x.components_[i].get();
                if (c->destroyed_) continue;
                // activeInHierarchy_ is cleared only after this loop, so an active, enabled
                // component gets onDeactivate before onDestroy; one that was never created gets
                // neither.
                if (c->created_ && c->enabled_ && x.activeInHierarchy_)
                    w.guard(c, "onDeactivate", [c] { c->onDeactivate(); });
                if (c->created_) w.guard(c, "onDestroy", [c] { c->onDestroy(); });
                c->destroyed_ = true;
                w.stopSequences(*c);
            }
            x.activeInHierarchy_ = false;
            x.hooksActive_ = false;
            for (std::size_t i = 0; i < x.children_.size(); ++i) tree(w, *x.children_[i]);
        }
    };
    Hooks::tree(*this, e);
    // The parent chain is stamped first, because e is freed by the erase below.
    structureChanged(e.parent_);
    if (e.parent_) {
        auto& sib = e.parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == &e; });
        if (it != sib.end()) sib.erase(it);
    } else {
        detachRoot(e);
    }
}

void World::destroyPending() {
    // Destroy hooks may destroy more; go on until nothing is left.
    const bool any = !toDestroy_.empty() || !componentsToDestroy_.empty();
    while (!toDestroy_.empty() || !componentsToDestroy_.empty()) {
        std::vector<Ref<Component>> comps;
        // Swapped out, so hooks can queue further requests while this batch runs; a later swap
        // picks those up.
        comps.swap(componentsToDestroy_);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c || c->destroyed_) continue;
            if (c->created_ && c->enabled_ && c->entity().activeInHierarchy())
                guard(c, "onDeactivate", [c] { c->onDeactivate(); });
            if (c->created_) guard(c, "onDestroy", [c] { c->onDestroy(); });
            c->destroyed_ = true;
            stopSequences(*c);
            structureChanged(c->entity_);
            auto& list = c->entity_->components_;
            // Frees the component; c must not be used after this.
            list.erase(std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }));
        }
        std::vector<Ref<Entity>> ents;
        ents.swap(toDestroy_);
        for (auto& r : ents)
            if (Entity* e = r.get()) destroyEntityNow(*e);
    }
    if (any) {
        std::erase_if(updating_, [](const Ref<Component>& r) { return !r.alive(); });
        updatedStale_ = true;
    }
    // stopSequences only empties the handles; the entries themselves go here, outside its loop
    // over them.
    std::erase_if(sequences_, [](const std::unique_ptr<RunningSequence>& s) { return !s->handle; });
}

// ---------------------------------------------------------------- sequences

SequenceHandle World::startSequence(Component& owner, Sequence seq) {
    if (!owner.entity().activeInHierarchy() || owner.destroyed_) {
        log_.warningf("{} on \"{}\": a sequence cannot start while the entity is inactive", owner.typeInfo().name,
                      owner.entity().path());
        return {};
    }
    auto rs = std::make_unique<RunningSequence>();
    rs->handle = seq.release();
    rs->owner = Ref<Component>(&owner);
    rs->id = nextSequenceId_++;
    RunningSequence* s = rs.get();
    // Listed before its first run, so a stop request made from inside the body already finds it.
    // The unique_ptr keeps *s in place if the list grows meanwhile.
    sequences_.push_back(std::move(rs));
    // Runs at once up to its first wait.
    resume(*s, owner);
    // A sequence that ended within its first run gets id 0, which matches none, since ids start at
    // 1.
    return SequenceHandle{s->handle ? s->id : 0};
}

// Runs the body up to its next wait and works out when that wait ends. A body that finished,
// failed or was stopped meanwhile is destroyed here and its handle set to null.
void World::resume(RunningSequence& r, Component& owner) {
    r.running = true;
    bool ok = guard(&owner, "sequence", [&] {
        r.handle.resume();
        // An exception from the body is kept in the promise; rethrowing it here lets guard log it
        // with its owner.
        if (auto e = r.handle.promise().error) std::rethrow_exception(e);
    });
    r.running = false;
    if (!ok || r.handle.done() || r.stopped) {
        r.handle.destroy();
        r.handle = nullptr;
        return;
    }
    auto& p = r.handle.promise();
    r.waitFrame = clock_.frameCount();
    switch (p.wait) {
    // Example: 1.5 s asked for at game time 10 is due at 11.5.
    case Sequence::WaitKind::Seconds: r.due = clock_.time() + p.amount; break;
    case Sequence::WaitKind::Realtime: r.due = clock_.unscaledTime() + p.amount; break;
    case Sequence::WaitKind::Frame: r.dueFrame = clock_.frameCount() + 1; break;
    default: break;
    }
}

void World::runSequences() {
    // Sequences started during this loop have already run to their first wait, so they are left
    // for the next frame.
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RunningSequence* r = sequences_[i].get();
        if (!r->handle) continue;
        Component* owner = r->owner.get();
        // An inactive owner ends the sequence for good; it does not go on when the entity is
        // activated again.
        if (r->stopped || !owner || owner->destroyed_ || !owner->entity().activeInHierarchy()) {
            r->handle.destroy();
            r->handle = nullptr;
            continue;
        }
        auto& p = r->handle.promise();
        bool over = false;
        switch (p.wait) {
        case Sequence::WaitKind::Seconds: over = clock_.time() + kTimeEpsilon >= r->due; break;
        case Sequence::WaitKind::Realtime: over = clock_.unscaledTime() + kTimeEpsilon >= r->due; break;
        case Sequence::WaitKind::Frame: over = clock_.frameCount() >= r->dueFrame; break;
        case Sequence::WaitKind::Until: {
            bool ok = guard(owner, "sequence", [&] { over = p.until(); });
            // A condition that throws ends the sequence, so it does not fail again every frame.
            if (!ok) {
                r->handle.destroy();
                r->handle = nullptr;
                continue;
            }
            break;
        }
        case Sequence::WaitKind::None: over = true; break;
        }
        // A wait of 0 s begun in frame 7 is over at once, yet goes on in frame 8 at the earliest.
        // A body that loops over empty waits thus gets one turn a frame.
        if (over && clock_.frameCount() > r->waitFrame) resume(*r, *owner);
    }
    std::erase_if(sequences_, [](const std::unique_ptr<RunningSequence>& s) { return !s->handle; });
}

void World::stopSequence(SequenceHandle h) {
    for (auto& s : sequences_)
        if (s->id == h.id && s->handle) {
            s->stopped = true;
            // A sequence that stops itself is still executing, so only the flag is set and
            // resume() destroys it afterwards.
            if (!s->running) {
                s->handle.destroy();
                s->handle = nullptr;
            }
        }
}

void World::stopSequences(const Component& owner) {
    RefBase r(&owner);
    for (auto& s : sequences_)
        if (s->handle && s->owner == r) {
            s->stopped = true;
            if (!s->running) {
                s->handle.destroy();
                s->handle = nullptr;
            }
        }
}

std::size_t World::runningSequences() const {
    return static_cast<std::size_t>(
        std::count_if(sequences_.begin(), sequences_.end(), [](auto& s) { return s->handle && !s->stopped; }));
}

// ---------------------------------------------------------------- scenes

void World::loadScene(std::string_view name) {
    if (!scenes_->has(name)) {
        log_.errorf("Scene \"{}\" is not in this build; staying in \"{}\"", name, sceneName_);
        return;
    }
    pendingScene_ = std::string(name);
}

void World::loadSceneInBackground(std::string_view name) {
    if (!scenes_->has(name)) {
        log_.errorf("Scene \"{}\" is not in this build; staying in \"{}\"", name, sceneName_);
        return;
    }
    if (background_.valid()) return; // one background load at a time, as a device would
    backgroundName_ = std::string(name);
    SceneLibrary* lib = scenes_.get();
    background_ = std::async(std::launch::async, [lib, n = backgroundName_] { return lib->readScene(n); });
}

void World::applySceneChange() {
    SceneRead r;
    std::string name;
    if (background_.valid()) {
        // Waiting here keeps runs repeatable: the switch is always on the frame after the request.
        r = background_.get();
        name = backgroundName_;
        // The background load wins: a scene asked for by name in the meantime is dropped.
        pendingScene_.reset();
    } else if (pendingScene_) {
        name = *pendingScene_;
        pendingScene_.reset();
        r = scenes_->readScene(name);
    } else {
        return;
    }
    std::shared_ptr<const SceneDef> def = std::move(r.def);
    if (!def) {
        std::vector<std::string> errors;
        for (auto& e : r.errors) {
            log_.error(e.text());
            errors.push_back(e.text());
        }
        log_.errorf("Scene \"{}\" has errors and was not entered; staying in \"{}\"", name, sceneName_);
        refuseScene(name, std::move(errors));
        return;
    }
    switchTo(def);
}

void World::refuseScene(std::string_view name, std::vector<std::string> errors) {
    ++sceneRefusals_;
    lastRefusal_ = SceneRefusal{std::string(name), std::move(errors)};
}

void World::switchTo(const std::shared_ptr<const SceneDef>& def) {
    for (auto* s : services_) s->onSceneUnloading();
    for (auto& r : roots_)
        if (!r->survivesSceneLoads() && !r->destroyPending()) r->destroy();
    destroyPending();
    // Time left over from the old scene must not bring the new one's first physics step forward.
    physicsAccumulator_ = 0;
    sceneName_ = def->name;
    // Set before instantiate, so hooks of the new entities that spawn by name already find this
    // scene's templates.
    sceneDef_ = def;
    ++sceneLoads_;
    instantiate(std::span<const EntityDef>(def->roots), nullptr, def->file);
    log_.infof("Scene \"{}\" loaded", sceneName_);
    for (auto* s : services_) s->onSceneLoaded();
}

Template World::findTemplate(std::string_view name) {
    if (sceneDef_) {
        auto it = sceneDef_->templates.find(name);
        if (it != sceneDef_->templates.end()) return Template{std::string(name), it->second};
    }
    return Template{std::string(name), scenes_->sharedTemplate(name)};
}

Entity* World::spawn(std::string_view templateName, const glm::vec3& position, const glm::quat& rotation,
                     Entity* parent) {
    Template t = findTemplate(templateName);
    if (!t) {
        log_.errorf("No template \"{}\" to spawn", templateName);
        return nullptr;
    }
    return spawn(t, position, rotation, parent);
}

Entity* World::spawn(const Template& t, const glm::vec3& position, const glm::quat& rotation, Entity* parent) {
    // Unlike the lookup by name, which logs and returns null, an unset template throws; inside a
    // component hook, guard reports it as a missing reference.
    if (!t.def) throw MissingReference("the template is not set");
    const SpawnPlace place{position, rotation};
    return instantiate(std::span<const EntityDef>(t.def.get(), 1), parent, t.def->file, &place);
}

// ---------------------------------------------------------------- application

void World::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    // The hooks may add entities and components; walk a snapshot, not the live containers.
    std::vector<Ref<Component>> notified;
    forEachComponent([&](Component& c) {
        if (c.created_) notified.emplace_back(&c);
    });
    for (auto& r : notified)
        if (Component* c = r.get(); c && !c->destroyed_) guard(c, "onAppPause", [&] { c->onAppPause(paused); });
    for (auto* s : services_) s->onAppPause(paused);
    // A phone may kill a paused game without warning.
    if (paused) settings_->commitDurable();
}

void World::quit() {
    if (quit_) return;
    // Only raises a flag: frame() does not look at it, so whoever drives the frames has to ask
    // quitRequested().
    quit_ = true;
    log_.info("Application quit requested");
    settings_->commitDurable();
}

} // namespace engine
