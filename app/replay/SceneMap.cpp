/*
 * Flattens a scene definition into a JSON list of collider footprints. sceneMap starts walk at
 * each root with an identity matrix; walk goes down depth first, carrying the world matrix and the
 * active flag, and appends to one shared array, parents before children. An entity that moves ends
 * its branch. The field readers turn missing or wrongly typed fields into defaults, so walk needs
 * no such checks itself.
 */
#include "app/replay/SceneMap.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene/SceneDef.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

double cm(float v) { return static_cast<double>(std::llround(static_cast<double>(v) * 100)) / 100; }

using Kind = engine::SceneValue::Kind;

const engine::SceneValue* field(const engine::ComponentDef& c, std::string_view name) {
    for (const auto& f : c.fields)
        if (f.name == name) return &f.value;
    return nullptr;
}

glm::vec3 vec3Field(const engine::ComponentDef& c, std::string_view name, glm::vec3 def) {
    const engine::SceneValue* v = field(c, name);
    return v && v->kind == Kind::Vec ? glm::vec3(v->vec) : def;
}

float floatField(const engine::ComponentDef& c, std::string_view name, float def) {
    const engine::SceneValue* v = field(c, name);
    if (!v) return def;
    if (v->kind == Kind::Float) return v->f;
    // A whole number may be stored as an Int; a radius of 2 must read as 2.0, not fall back to the
    // default.
    if (v->kind == Kind::Int) return static_cast<float>(v->i);
    return def;
}

// A missing field reads as false, so a Rigidbody without isKinematic counts as moving.
bool boolField(const engine::ComponentDef& c, std::string_view name) {
    const engine::SceneValue* v = field(c, name);
    return v && v->kind == Kind::Bool && v->b;
}

bool isType(const engine::ComponentDef& c, std::string_view name) { return c.type && c.type->name == name; }

// A body that moves its colliders: one that is not kinematic.
bool movingBody(const engine::EntityDef& e) {
    for (const auto& c : e.components)
        if (isType(c, "Rigidbody") && !boolField(c, "isKinematic")) return true;
    return false;
}

// A walker (a soldier, the player): its hit boxes move with it and are no part of the map.
bool walker(const engine::EntityDef& e) {
    for (const auto& c : e.components)
        if (isType(c, "NavAgent") || isType(c, "AI") || isType(c, "CharacterController")) return true;
    return false;
}

void walk(const engine::EntityDef& e, const glm::mat4& parent, bool active, Json& out) {
    // Returning here leaves out the children as well, since they would move with this entity.
    if (movingBody(e) || walker(e)) return;
    const glm::mat4 m =
        glm::scale(glm::translate(parent, e.position) * glm::mat4_cast(engine::quatFromEuler(e.rotation)), e.scale);
    // Once an ancestor is inactive, the whole branch below is marked so.
    active = active && e.active;
    for (const auto& c : e.components) {
        const bool box = isType(c, "BoxCollider"), sphere = isType(c, "SphereCollider"),
                   capsule = isType(c, "CapsuleCollider");
        if (!box && !sphere && !capsule) continue;
        const glm::vec3 center = vec3Field(c, "center", glm::vec3(0.0f));
        const glm::vec3 mid = glm::vec3(m * glm::vec4(center, 1));
        Json shape = {{"n", e.name}};
        if (box) {
            const glm::vec3 size = vec3Field(c, "size", glm::vec3(1.0f));
            // With w = 0 the half edges take rotation and scale but not position; the centre above
            // has w = 1 and takes all three.
            const glm::vec3 ax = glm::vec3(m * glm::vec4(size.x / 2, 0, 0, 0));
            const glm::vec3 az = glm::vec3(m * glm::vec4(0, 0, size.z / 2, 0));
            const glm::vec3 ay = glm::vec3(m * glm::vec4(0, size.y / 2, 0, 0));
            Json p = Json::array();
            // The signs go round the outline, so the polygon does not cross itself. An unrotated
            // box of size 2 x 4 centred on (10, 5) gives (9,3), (11,3), (11,7), (9,7).
            for (const auto& [sx, sz] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
                const glm::vec3 q = mid + ax * static_cast<float>(sx) + az * static_cast<float>(sz);
                p.push_back(Json::array({cm(q.x), cm(q.z)}));
            }
            shape["p"] = std::move(p);
            if (mid.y + std::abs(ay.y) <= 0.1f) shape["f"] = 1;
        } else {
            const float scale = std::max({std::abs(m[0][0]), std::abs(m[2][2]), 1e-3f});
            shape["c"] = Json::array({cm(mid.x), cm(mid.z), cm(floatField(c, "radius", 0.5f) * scale)});
        }
        if (boolField(c, "isTrigger")) shape["t"] = 1;
        if (!active) shape["i"] = 1;
        out.push_back(std::move(shape));
    }
    for (const auto& child : e.children) walk(child, m, active, out);
}

} // namespace

Json sceneMap(const engine::SceneDef& scene) {
    Json out = Json::array();
    for (const auto& root : scene.roots) walk(root, glm::mat4(1.0f), true, out);
    return out;
}

} // namespace app
