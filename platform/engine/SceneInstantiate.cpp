#include <functional>

#include "platform/engine/Registry.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/SceneWriter.h"
#include "platform/engine/World.h"

namespace engine {

// Instantiation: every entity and component first, then the fields (references resolve
// against the new copies), then the hooks of what is active.

namespace {
struct Made {
    const EntityDef* def;
    Entity* entity;
    Entity* templateRoot;
};
} // namespace

Entity* World::instantiate(const EntityDef& def, Entity* parent, const std::string& file) {
    return instantiate(std::span<const EntityDef>(&def, 1), parent, file);
}

// A scene's roots go in together, so that references between them resolve and every hook
// sees the whole scene.
Entity* World::instantiate(std::span<const EntityDef> defs, Entity* parent, const std::string& file) {
    std::vector<Made> made;
    std::function<Entity*(const EntityDef&, Entity*, Entity*)> build = [&](const EntityDef& d, Entity* p,
                                                                           Entity* root) {
        auto owned = std::make_unique<Entity>(*this, d.name);
        Entity* e = owned.get();
        e->parent_ = p;
        e->tag_ = d.tag;
        e->layer_ = d.layer;
        e->activeSelf_ = d.active;
        e->survives_ = d.survives;
        e->transform_.localPosition = d.position;
        e->transform_.localRotation = quatFromEuler(d.rotation);
        e->transform_.localScale = d.scale;
        if (p) p->children_.push_back(std::move(owned));
        else roots_.push_back(std::move(owned));
        Entity* r = d.templateRoot ? e : root;
        made.push_back({&d, e, r});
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
            if (cd.type->updates) updating_.emplace_back(c.get());
            e->components_.push_back(std::move(c));
        }
        for (auto& ch : d.children) build(ch, e, r);
        return e;
    };
    std::vector<Entity*> tops;
    for (const EntityDef& def : defs) tops.push_back(build(def, parent, nullptr));
    for (Entity* top : tops) structureChanged(top);

    SceneWriter writer(*this);
    for (auto& m : made)
        for (std::size_t i = 0; i < m.def->components.size(); ++i) {
            const ComponentDef& cd = m.def->components[i];
            writer.write(cd, *m.entity->components_[i], m.templateRoot, cd.file.empty() ? file : cd.file);
        }
    for (Entity* top : tops) createAndActivate(*top);
    return tops.empty() ? nullptr : tops.front();
}

} // namespace engine
