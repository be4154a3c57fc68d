#include <cmath>

#include "platform/engine/Registry.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"
#include "platform/engine/scene/SceneWriter.h"

namespace engine {

// Instantiation: every entity and component first, then the fields (references resolve
// against the new copies), then the hooks of what is active. The definitions are read where
// they are, never copied: a spawn gives the top its place instead of editing a copy.

namespace {

std::size_t countEntities(const EntityDef& d) {
    std::size_t n = 1;
    for (auto& c : d.children) n += countEntities(c);
    return n;
}

bool plusZero(float x) { return x == 0.0f && !std::signbit(x); }

// Most entities are not turned: those skip the trigonometry (the identity it would give exactly).
glm::quat rotationOf(const glm::vec3& euler) {
    if (plusZero(euler.x) && plusZero(euler.y) && plusZero(euler.z)) return glm::quat(1, 0, 0, 0);
    return quatFromEuler(euler);
}

} // namespace

struct World::Instantiation {
    struct Made {
        const EntityDef* def;
        Entity* entity;
        Entity* templateRoot;
    };
    World& world;
    std::vector<Made> made;

    Entity* build(const EntityDef& d, Entity* p, Entity* root, const SpawnPlace* place) {
        auto owned = std::make_unique<Entity>(world, d.name);
        Entity* e = owned.get();
        e->parent_ = p;
        e->tag_ = d.tag;
        e->layer_ = d.layer;
        e->activeSelf_ = d.active;
        e->survives_ = d.survives;
        // A spawned copy's place goes through the angles its definition would hold, as it always has.
        e->transform_.setLocalPosition(place ? place->position : d.position);
        e->transform_.setLocalRotation(place ? rotationOf(eulerFromQuat(place->rotation)) : rotationOf(d.rotation));
        e->transform_.setLocalScale(d.scale);
        if (p) p->children_.push_back(std::move(owned));
        else world.roots_.push_back(std::move(owned));
        Entity* r = d.templateRoot || place ? e : root;
        made.push_back({&d, e, r});
        e->components_.reserve(d.components.size());
        for (auto& cd : d.components) {
            std::unique_ptr<Component> c = cd.type->create();
            c->type_ = cd.type;
            c->enabled_ = cd.enabled;
            // Attached without hooks: they run once every field is set.
            c->entity_ = e;
            void* self = cd.type->self(c.get());
            for (auto& f : cd.type->fields)
                if (f.desc->kind == FieldKind::Event && f.address)
                    static_cast<SceneEvent*>(f.address(self))->owner_ = Ref<Component>(c.get());
            if (cd.type->updates) world.updating_.emplace_back(c.get());
            e->components_.push_back(std::move(c));
        }
        e->children_.reserve(d.children.size());
        for (auto& ch : d.children) build(ch, e, r, nullptr);
        return e;
    }
};

Entity* World::instantiate(const EntityDef& def, Entity* parent, const std::string& file) {
    return instantiate(std::span<const EntityDef>(&def, 1), parent, file);
}

// A scene's roots go in together, so that references between them resolve and every hook
// sees the whole scene.
Entity* World::instantiate(std::span<const EntityDef> defs, Entity* parent, const std::string& file) {
    return instantiate(defs, parent, file, nullptr);
}

Entity* World::instantiate(std::span<const EntityDef> defs, Entity* parent, const std::string& file,
                           const SpawnPlace* place) {
    Instantiation in{*this, {}};
    std::size_t count = 0;
    for (const EntityDef& def : defs) count += countEntities(def);
    in.made.reserve(count);
    std::vector<Entity*> tops;
    tops.reserve(defs.size());
    for (const EntityDef& def : defs) tops.push_back(in.build(def, parent, nullptr, place));
    for (Entity* top : tops) structureChanged(top);

    SceneWriter writer(*this);
    for (auto& m : in.made)
        for (std::size_t i = 0; i < m.def->components.size(); ++i) {
            const ComponentDef& cd = m.def->components[i];
            writer.write(cd, *m.entity->components_[i], m.templateRoot, cd.file.empty() ? file : cd.file);
        }
    for (Entity* top : tops) createAndActivate(*top);
    return tops.empty() ? nullptr : tops.front();
}

} // namespace engine
