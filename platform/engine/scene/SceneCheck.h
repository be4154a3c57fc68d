#pragma once
// Rules on scene data that the scene reader cannot know: a campaign's level count, a price that
// must not be negative. A component type adds its rule next to its class,
//
//   [[maybe_unused]] static const bool levelsChecked = engine::SceneCheck::add<Door>(
//       [](const Door& d, std::vector<std::string>& problems) { if (d.speed < 0) problems.push_back("..."); });
//
// and the scene checker enters each scene and asks every component of such a type, active or not,
// what is wrong with its values. Registered from static initialisers, read-only afterwards.
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class World;

class SceneCheck {
public:
    using Rule = std::function<void(const Component&, std::vector<std::string>&)>;

    template <class C> static bool add(void (*rule)(const C&, std::vector<std::string>&)) {
        rules().push_back([rule](const Component& c, std::vector<std::string>& problems) {
            if (const auto* own = dynamic_cast<const C*>(&c)) rule(*own, problems);
        });
        return true;
    }

    // What the rules find in the world's components, one line each: `Type on "path": problem`.
    static std::vector<std::string> run(const World& world);

private:
    static std::vector<Rule>& rules();
};

} // namespace engine
