#pragma once
// Gives a component type T one instance reachable from everywhere: the one found in the loaded
// scenes, or else a new object "~T" that survives scene loads. No component of the game derives
// from it. Once an instance is destroyed the game is taken to be ending, and every later request
// returns none rather than making a new object that nobody would end.
//
// The fields the pattern keeps per type (`_instance`, `applicationIsQuitting`) live with the
// world, one set per T, since a process may run one world after another (tests do); `_lock` is
// the type's own.
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/engine/World.h"

namespace game {

class SingletonFields final : public engine::Service {
public:
    explicit SingletonFields(engine::World&) {}
    struct Fields {
        engine::Ref<engine::Component> _instance;
        bool applicationIsQuitting = false;
    };
    Fields& of(std::type_index type) { return byType_[type]; }

private:
    std::unordered_map<std::type_index, Fields> byType_;
};

template <class T> class Singleton : public engine::Component {
public:
    static T* Instance(engine::World& world);

    void onDestroy() override { fields(world()).applicationIsQuitting = true; }

private:
    static SingletonFields::Fields& fields(engine::World& world) {
        return world.ownedService<SingletonFields>().of(std::type_index(typeid(T)));
    }
    static std::string typeName() {
        const engine::TypeInfo* type = engine::Registry::global().template find<T>();
        return type ? type->name : typeid(T).name();
    }
    static inline std::mutex _lock;
};

template <class T> T* Singleton<T>::Instance(engine::World& world) {
    SingletonFields::Fields& f = fields(world);
    engine::Log& log = world.log();
    if (f.applicationIsQuitting) {
        log.warning(fmt::format("[Singleton] Instance '{}' already destroyed on application quit. Won't create again - "
                                "returning null.",
                                typeName()));
        return nullptr;
    }
    std::lock_guard lock(_lock);
    if (!f._instance) {
        const std::vector<T*> found = world.findComponents<T>();
        f._instance = engine::Ref<engine::Component>(found.empty() ? nullptr : found.front());
        if (found.size() > 1) {
            log.error(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopenning "
                "the scene might fix it.");
        } else if (found.empty()) {
            engine::Entity& e = world.createEntity("~" + typeName());
            T& made = e.template add<T>();
            f._instance = engine::Ref<engine::Component>(&made);
            e.keepAcrossSceneLoads();
            log.info(fmt::format("[Singleton] An instance of {} is needed in the scene, so '{}' was created with "
                                 "keepAcrossSceneLoads.",
                                 typeName(), e.name()));
        } else {
            log.info(fmt::format("[Singleton] Using instance already created: {}", found.front()->entity().name()));
        }
    }
    return static_cast<T*>(f._instance.get());
}

} // namespace game
