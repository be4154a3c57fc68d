/*
 * Keeps one list of component rules and runs it over a world's components, turning each problem
 * into a line of text.
 */
#include "platform/engine/scene/SceneCheck.h"

#include <fmt/format.h>

#include "platform/engine/World.h"

namespace engine {

std::vector<SceneCheck::Rule>& SceneCheck::rules() {
    // Built on first use, so static initialisers in other files can add rules in whatever order
    // they run.
    static std::vector<Rule> list;
    return list;
}

std::vector<std::string> SceneCheck::run(const World& world) {
    std::vector<std::string> out;
    world.forEachComponent([&](Component& c) {
        std::vector<std::string> problems;
        for (const Rule& rule : rules()) rule(c, problems);
        for (const auto& p : problems)
            out.push_back(fmt::format("{} on \"{}\": {}", c.typeInfo().name, c.entity().path(), p));
    });
    return out;
}

} // namespace engine
