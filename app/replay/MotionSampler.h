#pragma once
// Where things are, for the replay page: at a fixed rate of game time the positions of the
// player, the soldiers and the other moving things of the scene (robots, orbs) go into the
// timeline as tools-only events, and the shots fired since the last sample as lines.
//
//   {"event":"actor","id":4,"kind":"soldier","name":"Soldier1","faction":"enemy"}   first sight
//   {"event":"pos","moved":[[id,x,z,yaw],...],"down":[id,...],"gone":[id,...],
//    "shots":[[id,x0,z0,x1,z1],...],"fired":[[id,n],...]}
//
// Positions are metres on the ground plane (x, z), rounded to centimetres, yaw in whole
// degrees (0 looks along +z, 90 along +x). A shot line stands for the player's shots since the
// last sample; "fired" says how many they were. A sample lists only the actors that moved or turned
// since the last one and is left out when nothing did. Ids count up over the run; a scene load
// forgets the actors of the old scene. Everything comes from game time and game state, so equal
// runs give equal samples.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"

namespace engine {
class World;
class Entity;
class Component;
} // namespace engine
namespace framework {
class AI;
class SoldierAttack;
class Weapon;
class WeaponInventory;
} // namespace framework

namespace app {

class Timeline;

class MotionSampler {
public:
    static constexpr double kRate = 10; // samples per second of game time

    MotionSampler(engine::World& world, Timeline& timeline);
    // After every frame (and after the timeline has seen it).
    void afterFrame();

private:
    struct Actor {
        int id = 0;
        engine::Ref<engine::Entity> entity;
        engine::Ref<framework::AI> ai;             // soldiers
        engine::Ref<framework::SoldierAttack> gun; // soldiers
        bool player = false;
        bool down = false;
        int shots = 0;
        long long x = 0, z = 0, yaw = 0; // as last sampled: centimetres, degrees
        bool sampled = false;
    };

    void sceneLoaded();
    void findActors();
    Actor& add(engine::Entity& e, std::string kind, std::string faction);
    void sample();

    engine::World& world_;
    Timeline& timeline_;
    std::vector<Actor> actors_;
    engine::Ref<framework::WeaponInventory> weapons_;
    engine::Ref<framework::Weapon> playerWeapon_;
    int nextId_ = 0;
    std::uint64_t sceneLoads_ = UINT64_MAX;
    std::size_t rootCount_ = 0;
    long long nextTick_ = 0; // the next sample's number of 1/kRate s
};

} // namespace app
