/*
 * Turns a Value into readable text: std::visit picks the overload for the alternative held, and
 * strings are put in quotes so that text "1" and number 1 look different.
 */
#include "platform/engine/Value.h"

#include <fmt/format.h>

#include "platform/engine/Entity.h"

namespace engine {

std::string describe(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "nothing"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const glm::vec3& p) const { return fmt::format("{} {} {}", p.x, p.y, p.z); }
        std::string operator()(const glm::vec4& p) const { return fmt::format("{} {} {} {}", p.x, p.y, p.z, p.w); }
        std::string operator()(const Ref<Entity>& e) const {
            // Null means either never set or gone since; assigned() tells the two apart.
            Entity* p = e.get();
            return p ? p->path() : std::string(e.assigned() ? "destroyed entity" : "no entity");
        }
    };
    return std::visit(V{}, v);
}

} // namespace engine
