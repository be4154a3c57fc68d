/*
 * Keeps the entity tree: ownership, sibling order and the active state that flows from parents to
 * children. An entity is held by a unique_ptr in its parent's children_ or by the world, and
 * setParent hands that pointer over. Activation takes two passes: collectActiveChanges updates
 * flags down the subtree, then refreshActive has the world tell the components. Changes to the
 * tree or its components are reported through structureChanged.
 */
#include "platform/engine/Entity.h"

#include <algorithm>

#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"

namespace engine {

Entity::Entity(World& world, std::string name) : world_(&world), name_(std::move(name)) {
    world_->structureChanged(this); // newer than anything an observer has seen
}

void Entity::setName(std::string n) {
    name_ = std::move(n);
    world_->structureChanged(this);
}

Entity::~Entity() {
    // Children and components die with their entity; components first, as they may refer to children.
    components_.clear();
    children_.clear();
}

void Entity::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Until the entity is live only its own flag changes and no hook runs.
    if (!live_) return;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Entity::refreshActive(bool parentActive) {
    // Flags first for the whole subtree, hooks after: a parent's onActivate sees its children
    // active. Hooks may change the hierarchy, so each entity is re-checked before its hooks.
    // Most switches are of a small subtree (a muzzle flash every frame of a burst): those need
    // no heap.
    ActiveChanges changed;
    collectActiveChanges(parentActive, changed);
    for (std::size_t i = 0; i < changed.size(); ++i) {
        Entity* e = changed[i].get();
        // Null when an earlier hook led to the entity's destruction.
        if (!e) continue;
        // A hook may have switched this entity again. If a parent's onActivate turns a child off,
        // the nested call sets the child's flag back to false, equal to hooksActive_, so the child
        // gets neither hook.
        if (e->activeInHierarchy_ != e->hooksActive_) {
            e->hooksActive_ = e->activeInHierarchy_;
            if (e->activeInHierarchy_) world_->entityActivated(*e);
            else world_->entityDeactivated(*e);
        }
    }
}

void Entity::collectActiveChanges(bool parentActive, ActiveChanges& changed) {
    bool now = activeSelf_ && parentActive && !destroyPending_;
    // An unchanged entity ends the descent, since its children depend on its ancestors only
    // through this value.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    changed.push(this);
    for (auto& c : children_) c->collectActiveChanges(now, changed);
}

void Entity::setParent(Entity* parent, bool keepWorldPosition) {
    if (parent == parent_ || parent == this || (parent && isAncestorOf(*parent))) return;
    // Read while the old parent still applies; after the move they would give the pose under the
    // new one.
    glm::vec3 pos = transform_.position();
    glm::quat rot = transform_.rotation();
    std::unique_ptr<Entity> self;
    world_->structureChanged(parent_);
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
        // Takes ownership before the erase, which would otherwise destroy this entity.
        self = std::move(*it);
        sib.erase(it);
    } else {
        self = world_->detachRoot(*this);
    }
    parent_ = parent;
    transform_.markDirty();
    if (parent) parent->children_.push_back(std::move(self));
    else world_->attachRoot(std::move(self));
    world_->structureChanged(this);
    if (keepWorldPosition) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    if (live_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Entity::setSiblingIndex(std::size_t index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    const auto from = static_cast<std::size_t>(it - sib.begin());
    index = std::min(index, sib.size() - 1);
    // In A, B, C, moving C to 0 gives C, A, B, and moving A to 2 gives B, C, A; the others keep
    // their order.
    if (index < from) std::rotate(sib.begin() + static_cast<std::ptrdiff_t>(index), it, it + 1);
    else if (index > from) std::rotate(it, it + 1, sib.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    if (index != from) world_->structureChanged(this);
}

Entity* Entity::child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Entity* Entity::findDescendant(std::string_view name) const {
    if (Entity* c = child(name)) return c;
    for (auto& c : children_)
        if (Entity* d = c->findDescendant(name)) return d;
    return nullptr;
}

// An empty path gives this entity, "." stays in place, and a trailing slash is ignored. A missing
// part makes e null, which ends the walk.
Entity* Entity::findPath(std::string_view path) const {
    const Entity* e = this;
    while (!path.empty() && e) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        e = part == "." ? e : e->child(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Entity*>(e);
}

std::string Entity::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

bool Entity::isAncestorOf(const Entity& e) const {
    for (const Entity* p = e.parent_; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

Component* Entity::component(const TypeInfo& type) const {
    for (auto& c : components_)
        if (type.isA(*c)) return c.get();
    return nullptr;
}

Component& Entity::add(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    // Must be set before attachComponent, which reads the type's fields.
    c->type_ = &type;
    Component& ref = *c;
    attachComponent(std::move(c));
    return ref;
}

void Entity::attachComponent(std::unique_ptr<Component> c) {
    c->entity_ = this;
    // Stays valid after the move below, which transfers ownership but not the object.
    Component& ref = *c;
    // Events of the component know their owner, for the log lines of failing listeners.
    void* self = ref.type_->self(&ref);
    for (auto& f : ref.type_->fields)
        if (f.desc->kind == FieldKind::Event && f.address)
            static_cast<SceneEvent*>(f.address(self))->owner_ = Ref<Component>(&ref);
    components_.push_back(std::move(c));
    world_->structureChanged(this);
    world_->componentAttached(ref);
}

void Entity::destroy() {
    if (destroyPending_) return;
    // Makes repeated calls queue the entity only once, and makes collectActiveChanges count it as
    // inactive, so setActive(true) cannot bring it back.
    destroyPending_ = true;
    world_->destroyLater(*this);
}

} // namespace engine
