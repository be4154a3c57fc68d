#pragma once
// What the page is told of the world, as JSON text messages: the page draws only this.
//
//   {"t":"scene","name":S,"objs":[OBJ...]}     once per scene, and to a page that joins
//   {"t":"f","fr":N,"tm":T, ...}               after each frame, only what changed:
//       "cam":[x,y,z,qx,qy,qz,qw,fov]          the main camera (null: none)
//       "mv":[[id,x,y,z,qx,qy,qz,qw],...]      objects that moved or turned
//       "add":[OBJ...], "gone":[id,...]        objects that appeared / went
//       "on":[[id,0|1],...]                    objects hidden or shown
//       "dn":[[id,0|1],...]                    soldiers gone down / up again
//       "w":[WIDGET...], "wg":[id,...]         widgets changed / gone
//       "hud":{...}                            crosshair, hit points, ad, indicators, sound
//       "snd":["Clip",...]                     clips started this frame
//
//   OBJ    {"id","k":KIND,"sh":"box|sphere|capsule","sz":[x,y,z],"p":[x,y,z],"q":[x,y,z,w],
//           "n":NAME,"on":0|1,"tr":1 trigger,"f":"enemy|ally","dn":1 down}
//          KIND: "solid" (a collider, "mv" says whether it moves), "soldier", "robot", "orb",
//          "pillar", "portal", "barrel", "kit", "station", "gun", "arrow"
//   WIDGET {"id","n":NAME,"g":GROUP,"o":ORDER,"x":TEXT,"sp":SPRITE,"c":[r,g,b,a],"fl":FILL,
//           "b":1 button,"ia":0|1,"sl":[min,max,value,whole]}, GROUP the path of its panel
//
// Positions are metres rounded to millimetres, rotations to 1/10000; an object counts as moved
// when its rounded values change, so a still scene sends next to nothing.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"

namespace engine {
class World;
class Entity;
class Component;
class Collider;
} // namespace engine
namespace framework {
class AI;
}

namespace app {

class FrameEncoder {
public:
    explicit FrameEncoder(engine::World& world) : world_(world) {}

    // After a frame: the scene message when the scene changed, then the frame's message.
    std::vector<std::string> afterFrame();
    // For a page that joins now: the scene and everything on screen.
    std::vector<std::string> welcome() const;

    // What the page's widget ids and object ids stand for.
    engine::Entity* widget(int id) const;

    // ---- the page's view, also for tests
    struct Object {
        int id = 0;
        std::string kind, shape, name, faction;
        engine::Ref<engine::Entity> entity;
        engine::Ref<engine::Component> collider; // the shape's collider, if any
        engine::Ref<framework::AI> ai;
        glm::vec3 size{1.0f}, center{0.0f};
        bool trigger = false;
        // As last sent
        std::vector<long long> at;
        bool on = false, down = false;
    };
    const std::vector<Object>& objects() const { return objects_; }

private:
    struct Widget {
        int id = 0;
        engine::Ref<engine::Entity> entity;
        std::string sent; // the record as last sent; empty: not on screen
        int order = 0;
        bool label = false; // a button's own text: it goes with the button
    };

    void rescan();
    void scanEntity(engine::Entity& e, int& order);
    void track(Object o);
    std::string objectChanges(bool newScene, std::size_t known);
    std::string objectJson(const Object& o) const;
    std::vector<long long> placeOf(const Object& o) const;
    bool visibleNow(const Object& o) const;
    std::string widgetJson(const Widget& w) const;
    std::string hudJson() const;
    std::string sceneMessage() const;

    engine::World& world_;
    std::vector<Object> objects_;
    std::unordered_map<const void*, std::size_t> objectAt_; // collider or entity -> index
    std::vector<Widget> widgets_;
    std::unordered_map<const void*, std::size_t> widgetAt_;
    int nextId_ = 1;
    std::uint64_t sceneLoads_ = UINT64_MAX, structure_ = UINT64_MAX;
    std::string hud_;
    std::vector<long long> camera_;
    std::unordered_map<std::string, int> sounds_;
};

} // namespace app
