/*
 * Turns the world's entities into JSON messages for a page that draws them: solids, soldiers and
 * other special things with shape, place and state, and the entities that carry widgets. rescan()
 * walks the hierarchy and registers what is new under ids from one counter shared by objects and
 * widgets. objectChanges() then compares each object with the state last recorded for it, returns
 * the differences and drops what is gone. sceneMessage() and welcome() write out the recorded
 * state in full, so they follow objectChanges(), which fills it in.
 */
#include "app/serve/FrameEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_access.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Entity.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/audio/Audio.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/ViewCamera.h"
#include "platform/framework/soldier/AI.h"

namespace app {

namespace {

using Json = nlohmann::json;

// Things drawn as their own shape, by the type name of the component that makes them what they
// are, so that they show in whatever scene has them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kKinds = {{{"Robot", "robot"},
                                                                                   {"RobotSniper", "robot"},
                                                                                   {"OrbBrain", "orb"},
                                                                                   {"Pillar", "pillar"},
                                                                                   {"PortalControl", "portal"},
                                                                                   {"ExplosiveObject", "barrel"},
                                                                                   {"explode", "barrel"},
                                                                                   {"Health", "kit"},
                                                                                   {"tryGun", "station"},
                                                                                   {"TryScarl", "station"},
                                                                                   {"SniperTry", "station"},
                                                                                   {"WeaponPickup", "gun"},
                                                                                   {"ArrowObject", "arrow"}}};
// The player's own body: the page looks out of its camera instead.
constexpr std::array<std::string_view, 4> kPlayer = {"FPSPlayer", "PlayerWalker", "CharacterController", "Player"};

// Places are compared as whole thousandths, so movement that rounds to the same number counts as
// none: 1.2341 and 1.2344 both give 1234, which back() turns into 1.234.
long long mm(float v) { return std::llround(static_cast<double>(v) * 1000); }
long long tenThousandth(float v) { return std::llround(static_cast<double>(v) * 10000); }
double back(long long v, double unit) { return static_cast<double>(v) / unit; }

// The length of each basis column of the matrix, so scale inherited from parents is included and a
// mirrored axis comes out positive.
glm::vec3 worldScale(const engine::Transform& t) {
    const glm::mat4& m = t.localToWorld();
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

// The first component that matches decides. The player flag is complete only when the result is
// empty, since a match ends the search early; scanEntity looks at the flag only in that case.
std::string_view kindOf(const engine::Entity& e, bool& player) {
    for (const auto& c : e.components()) {
        const std::string& type = c->typeInfo().name;
        if (type == "AI") return "soldier";
        if (std::find(kPlayer.begin(), kPlayer.end(), type) != kPlayer.end()) player = true;
        for (const auto& [name, kind] : kKinds)
            if (type == name) return kind;
    }
    return {};
}

// Depth first: the entity's own collider wins, then the first one found below its children in
// order; null when there is none.
engine::Collider* firstCollider(const engine::Entity& e) {
    if (auto* c = e.get<engine::Collider>()) return c;
    for (const auto& ch : e.children())
        if (auto* c = firstCollider(*ch)) return c;
    return nullptr;
}

// Sizes are full extents with the world scale of the collider's own entity applied. The centre
// stays local and unscaled, because placeOf() sends it through the entity's matrix.
void shapeOf(engine::Collider& c, FrameEncoder::Object& o) {
    const engine::ColliderShape s = c.shape();
    const glm::vec3 scale = worldScale(c.entity().transform());
    o.center = c.center;
    o.trigger = c.isTrigger;
    switch (s.kind) {
    case engine::ColliderShape::Kind::Box:
        o.shape = "box";
        o.size = s.size * scale;
        break;
    case engine::ColliderShape::Kind::Sphere: {
        o.shape = "sphere";
        // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 with
        // scale (1, 2, 1) gives a diameter of 2.
        const float d = 2 * s.radius * std::max({scale.x, scale.y, scale.z});
        o.size = glm::vec3(d);
        break;
    }
    case engine::ColliderShape::Kind::Capsule: {
        o.shape = "capsule";
        glm::vec3 size(2 * s.radius);
        // The length along the capsule's axis is never less than its diameter. Radius 0.5, height
        // 2 and direction 1 give (1, 2, 1); a height of 0.6 would give 1 on that axis too. The
        // clamp keeps the index inside the vector.
        size[std::clamp(s.direction, 0, 2)] = std::max(s.height, 2 * s.radius);
        o.size = size * scale;
        break;
    }
    }
}

Json rounded(const std::vector<long long>& at) {
    Json a = Json::array();
    // The first three values are a position in thousandths, the rest a rotation in
    // ten-thousandths, the layout placeOf() produces.
    for (std::size_t i = 0; i < at.size(); ++i) a.push_back(back(at[i], i < 3 ? 1000.0 : 10000.0));
    return a;
}

} // namespace

// Adds the object unless it is already tracked. A collider is the key where there is one, so an
// entity with two colliders makes two solids.
void FrameEncoder::track(Object o) {
    const void* key = o.collider ? static_cast<const void*>(o.collider.get()) : o.entity.get();
    if (auto it = objectAt_.find(key); it != objectAt_.end() && it->second < objects_.size()) {
        const Object& old = objects_[it->second];
        // The map alone is not proof: a new entity or collider may sit at the address of a gone
        // one. The old reference then no longer yields that address, and the newcomer gets its own
        // id.
        if ((old.collider ? static_cast<const void*>(old.collider.get()) : old.entity.get()) == key) return;
    }
    o.id = nextId_++;
    objectAt_[key] = objects_.size();
    objects_.push_back(std::move(o));
}

void FrameEncoder::scanEntity(engine::Entity& e, int& order) {
    bool player = false;
    const std::string_view kind = kindOf(e, player);
    for (const auto& c : e.components()) {
        const std::string& type = c->typeInfo().name;
        if (type != "Text" && type != "Image" && type != "Button" && type != "Slider") continue;
        // A known widget keeps its id and only its order is renewed. The break below makes an
        // entity with both an Image and a Button one widget.
        if (!widgetAt_.count(&e)) {
            Widget w;
            w.id = nextId_++;
            w.entity = &e;
            widgetAt_[&e] = widgets_.size();
            widgets_.push_back(std::move(w));
        }
        widgets_[widgetAt_[&e]].order = order++;
        break;
    }
    if (!kind.empty()) {
        Object o;
        o.kind = kind;
        o.name = e.name();
        o.entity = &e;
        if (kind == "soldier") {
            framework::AI* ai = e.get<framework::AI>();
            o.ai = ai;
            // Without an AI to ask, a soldier counts as an enemy.
            o.faction = ai && !ai->hostileToPlayer() ? "ally" : "enemy";
            o.shape = "figure";
        } else if (engine::Collider* c = firstCollider(e)) {
            shapeOf(*c, o);
            // The collider may belong to a child, whose centre means nothing in this entity's
            // space, so the object is placed at the entity's own origin.
            o.center = glm::vec3(0.0f);
        } else {
            o.shape = "box";
            o.size = glm::vec3(0.5f);
        }
        track(std::move(o));
    } else if (!player) {
        // Each collider becomes a solid of its own; the player's are left out.
        for (auto* c : e.getAll<engine::Collider>()) {
            Object o;
            o.kind = "solid";
            o.name = e.name();
            o.entity = &e;
            o.collider = c;
            shapeOf(*c, o);
            track(std::move(o));
        }
    }
    if (kind == "soldier") return; // its parts are its own, its health bar floats over it in the scene
    if (!kind.empty() || player) {
        // Their parts are theirs; only widgets below them are looked for.
        std::function<void(engine::Entity&)> widgetsBelow = [&](engine::Entity& x) {
            for (const auto& ch : x.children()) {
                if (!widgetAt_.count(ch.get()))
                    for (const auto& c : ch->components()) {
                        const std::string& type = c->typeInfo().name;
                        if (type != "Text" && type != "Image" && type != "Button" && type != "Slider") continue;
                        Widget w;
                        w.id = nextId_++;
                        w.entity = ch.get();
                        widgetAt_[ch.get()] = widgets_.size();
                        widgets_.push_back(std::move(w));
                        break;
                    }
                // Runs for new and known widgets alike, parent before children, so the numbering
                // follows the same hierarchy order as scanEntity's.
                if (auto it = widgetAt_.find(ch.get()); it != widgetAt_.end()) widgets_[it->second].order = order++;
                widgetsBelow(*ch);
            }
        };
        widgetsBelow(e);
        return;
    }
    for (const auto& ch : e.children()) scanEntity(*ch, order);
}

void FrameEncoder::rescan() {
    int order = 0;
    for (const auto& root : world_.roots()) scanEntity(*root, order);
    // Sorting moves the widgets, so the indices in widgetAt_ are wrong until rebuilt below.
    // Widgets whose entity is gone get no entry there.
    std::stable_sort(widgets_.begin(), widgets_.end(),
                     [](const Widget& a, const Widget& b) { return a.order < b.order; });
    widgetAt_.clear();
    for (std::size_t i = 0; i < widgets_.size(); ++i)
        if (auto* e = widgets_[i].entity.get()) widgetAt_[e] = i;
}

// Seven whole numbers: the centre in world space, then the entity's rotation as x, y, z, w. Empty
// when the entity is gone, which objectJson() takes as having no place to write.
std::vector<long long> FrameEncoder::placeOf(const Object& o) const {
    const engine::Entity* e = o.entity.get();
    if (!e) return {};
    const engine::Transform& t = e->transform();
    const glm::vec3 p = glm::vec3(t.localToWorld() * glm::vec4(o.center, 1));
    const glm::quat q = t.rotation();
    return {mm(p.x), mm(p.y), mm(p.z), tenThousandth(q.x), tenThousandth(q.y), tenThousandth(q.z), tenThousandth(q.w)};
}

bool FrameEncoder::visibleNow(const Object& o) const {
    const engine::Entity* e = o.entity.get();
    if (!e || !e->activeInHierarchy()) return false;
    const engine::Component* c = o.collider.get();
    // assigned() tells an object that never had a collider, for which the active entity is enough,
    // from one whose collider is gone, which is not visible.
    return !o.collider.assigned() || (c && c->enabled());
}

// Writes the recorded place and state, not the world's present ones, so at, on and down must be
// set first. The keys tr, f and dn appear only when they apply.
std::string FrameEncoder::objectJson(const Object& o) const {
    Json j = {{"id", o.id}, {"k", o.kind}, {"sh", o.shape}, {"n", o.name}, {"on", o.on ? 1 : 0}};
    j["sz"] = {back(mm(o.size.x), 1000), back(mm(o.size.y), 1000), back(mm(o.size.z), 1000)};
    const Json at = rounded(o.at);
    if (o.at.size() == 7) {
        j["p"] = {at[0], at[1], at[2]};
        j["q"] = {at[3], at[4], at[5], at[6]};
    }
    if (o.trigger) j["tr"] = 1;
    if (!o.faction.empty()) j["f"] = o.faction;
    if (o.down) j["dn"] = 1;
    return j.dump();
}

std::string FrameEncoder::sceneMessage() const {
    // The name goes through Json so that quotes and backslashes in it are escaped; the objects are
    // already JSON text and are joined as they are.
    std::string s = R"({"t":"scene","name":)" + Json(world_.sceneName()).dump() + R"(,"objs":[)";
    bool first = true;
    for (const auto& o : objects_) {
        if (!o.entity.get()) continue;
        if (!first) s += ',';
        first = false;
        s += objectJson(o);
    }
    return s + "]}";
}

// Null for an id that is not a widget's, such as an object's, and for a widget whose entity is
// gone.
engine::Entity* FrameEncoder::widget(int id) const {
    for (const auto& w : widgets_)
        if (w.id == id) return w.entity.get();
    return nullptr;
}

// Two messages in order: the scene, then a frame numbered 0 with the kept text of each widget that
// has one, and the hud and camera if there are any.
std::vector<std::string> FrameEncoder::welcome() const {
    std::vector<std::string> out{sceneMessage()};
    std::string f = R"({"t":"f","fr":0,"w":[)";
    bool first = true;
    for (const auto& w : widgets_) {
        if (w.sent.empty()) continue;
        if (!first) f += ',';
        first = false;
        f += w.sent;
    }
    f += "]";
    if (!hud_.empty()) f += R"(,"hud":)" + hud_;
    if (!camera_.empty()) {
        Json cam = rounded(camera_);
        f += R"(,"cam":)" + cam.dump();
    }
    out.push_back(f + "}");
    return out;
}

// The objects' part of the frame's message; keeps only the objects that still exist.
std::string FrameEncoder::objectChanges(bool newScene, std::size_t known) {
    Json mv = Json::array(), add = Json::array(), gone = Json::array(), on = Json::array(), dn = Json::array();
    std::vector<Object> kept;
    kept.reserve(objects_.size());
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        Object& o = objects_[i];
        // track() appends, so objects from index known on are new: with known 5 and seven objects,
        // 5 and 6 are. In a new scene all count as new and none is listed here, as sceneMessage()
        // carries them.
        const bool fresh = newScene || i >= known;
        if (!o.entity.get() || (o.collider.assigned() && !o.collider.get())) {
            // An object that vanished before it was ever announced needs no farewell.
            if (!fresh) gone.push_back(o.id);
            continue;
        }
        const bool visible = visibleNow(o);
        std::vector<long long> at = placeOf(o);
        const framework::AI* ai = o.ai.get();
        // A soldier whose AI is gone counts as down, like a dead one.
        const bool down = o.kind == "soldier" && (!ai || !ai->alive());
        if (fresh) {
            // Stored before objectJson() below, which reads the place and state from the object.
            o.at = std::move(at);
            o.on = visible;
            o.down = down;
            if (!newScene) add.push_back(Json::parse(objectJson(o)));
        } else {
            // Whole numbers are compared, so an object at rest sends nothing. An entry is the id
            // followed by all seven values, even if one changed.
            if (at != o.at) {
                Json m = Json::array({o.id});
                for (const auto& v : rounded(at)) m.push_back(v);
                mv.push_back(std::move(m));
                o.at = std::move(at);
            }
            if (visible != o.on) on.push_back({o.id, visible ? 1 : 0});
            if (down != o.down) dn.push_back({o.id, down ? 1 : 0});
            o.on = visible;
            o.down = down;
        }
        kept.push_back(std::move(o));
    }
    objects_ = std::move(kept);
    // Dropping objects shifts the ones behind them: without index 1, the object at 2 moves to 1.
    // The keys must be chosen as in track(), or the next scan would add everything again.
    objectAt_.clear();
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        const Object& o = objects_[i];
        objectAt_[o.collider.assigned() ? static_cast<const void*>(o.collider.get()) : o.entity.get()] = i;
    }
    // Each part starts with a comma, so the result can only follow an earlier field of a message;
    // it is empty when nothing changed.
    std::string f;
    if (!mv.empty()) f += R"(,"mv":)" + mv.dump();
    if (!add.empty()) f += R"(,"add":)" + add.dump();
    if (!gone.empty()) f += R"(,"gone":)" + gone.dump();
    if (!on.empty()) f += R"(,"on":)" + on.dump();
    if (!dn.empty()) f += R"(,"dn":)" + dn.dump();
    return f;
}

} // namespace app
