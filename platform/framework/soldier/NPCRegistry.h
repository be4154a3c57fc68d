#pragma once
// The soldiers of a world that can see and fight each other. Soldiers join when they become
// active; the game takes the dead out. A world normally has one (NPCRegistry::of).
// Its list holds soldier AIs, and the AI reaches the registry, so the registry's definitions
// live in AI.cpp: the two files depend one way (AI on this header) instead of both ways.
#include <vector>

#include "platform/engine/Component.h"

namespace framework {

class AI;

class NPCRegistry : public engine::Component {
public:
    std::vector<engine::Ref<AI>> npcs;

    void registerNpc(AI& npc);
    void unregisterNpc(AI& npc);
    bool contains(const AI& npc) const;
    // Registered soldiers that still exist.
    std::vector<AI*> live() const;

    static NPCRegistry* of(const engine::World& world);
};

} // namespace framework
