#pragma once
// An entity: name, tag, layer, own active flag, parent and ordered children, a transform and an
// ordered list of components. Active in hierarchy = own flag and every ancestor's. Entities are
// owned by their parent (roots by the world) and destroyed at the end of the frame.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace engine {

class World;
class Component;
struct TypeInfo;
template <class T> T* componentCast(Component* c) noexcept;

class Entity final : public Object {
public:
    Entity(World& world, std::string name);
    ~Entity() override;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Entity* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Entity>>& children() const { return children_; }
    // Moves this entity under `parent` (nullptr: a scene root), keeping its world position when asked.
    void setParent(Entity* parent, bool keepWorldPosition = false);
    // Moves this entity to place `index` among its parent's children (clamped to the last);
    // child order is display order for stacked layouts. A root keeps its place.
    void setSiblingIndex(std::size_t index);
    // The direct child with that name.
    Entity* child(std::string_view name) const;
    // A descendant by name: direct children first, then depth-first in child order.
    Entity* findDescendant(std::string_view name) const;
    // "A/B/C" below this entity.
    Entity* findPath(std::string_view path) const;
    // Names from the scene root, joined with '/'.
    std::string path() const;
    bool isAncestorOf(const Entity& e) const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* component(const TypeInfo& type) const;
    // The first component that is a T (of T's class or one derived from it), in component order.
    template <class T> T* get() const {
        for (auto& c : components_)
            if (auto p = componentCast<T>(c.get())) return p;
        return nullptr;
    }
    template <class T> std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto p = componentCast<T>(c.get())) out.push_back(p);
        return out;
    }
    // This entity first, then its descendants depth-first.
    template <class T> T* getInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto p = get<T>()) return p;
        for (auto& ch : children_)
            if (auto p = ch->getInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T> T* getInParent() const {
        for (const Entity* e = this; e; e = e->parent_)
            if (auto p = e->get<T>()) return p;
        return nullptr;
    }
    // Adds a component; it becomes live at once if this entity is active in hierarchy.
    Component& add(const TypeInfo& type);
    template <class T> T& add();

    // Deferred to frame step 10, with the whole subtree.
    void destroy();
    bool destroyPending() const { return destroyPending_; }
    // Kept when another scene loads (roots only, as with the children of a survivor).
    void keepAcrossSceneLoads() { survives_ = true; }
    bool survivesSceneLoads() const { return survives_; }

private:
    friend class World;
    void attachComponent(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    // The entities whose active state a switch changed, in hierarchy order.
    class ActiveChanges {
    public:
        void push(Entity* e) {
            if (n_ < small_.size()) small_[n_] = Ref<Entity>(e);
            else more_.emplace_back(e);
            ++n_;
        }
        std::size_t size() const { return n_; }
        const Ref<Entity>& operator[](std::size_t i) const {
            return i < small_.size() ? small_[i] : more_[i - small_.size()];
        }

    private:
        std::array<Ref<Entity>, 8> small_;
        std::vector<Ref<Entity>> more_;
        std::size_t n_ = 0;
    };
    void collectActiveChanges(bool parentActive, ActiveChanges& changed);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // set when the entity joins the world
    bool hooksActive_ = false;       // the state its components were last told about
    bool destroyPending_ = false;
    bool survives_ = false;
    bool live_ = false; // components have been created (joined a world's hierarchy)
    Entity* parent_ = nullptr;
    std::vector<std::unique_ptr<Entity>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_{*this};
};

} // namespace engine

#include "platform/engine/Component.h"

template <class T> T& engine::Entity::add() {
    const TypeInfo* t = Registry::global().template find<T>();
    if (!t) throw std::logic_error("component type is not registered");
    return static_cast<T&>(add(*t));
}
