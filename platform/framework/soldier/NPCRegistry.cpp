/*
 * Holds the soldiers that AI::findTarget picks hostiles from; living ones join through
 * AI::onActivate, and entries whose soldier is gone stay until the next register or unregister
 * call sweeps them out.
 */
#include "platform/framework/soldier/NPCRegistry.h"

#include <algorithm>

#include "platform/engine/World.h"
#include "platform/framework/soldier/AI.h"

namespace framework {

ENGINE_COMPONENT(NPCRegistry) { t.field("npcs", &NPCRegistry::npcs); }

void NPCRegistry::registerNpc(AI& npc) {
    std::erase_if(npcs, [](const engine::Ref<AI>& r) { return !r.alive(); });
    // A soldier activated again may still be listed, and a second entry would make it a candidate
    // twice in one search.
    if (!contains(npc)) npcs.emplace_back(&npc);
}

void NPCRegistry::unregisterNpc(AI& npc) {
    std::erase_if(npcs, [&](const engine::Ref<AI>& r) { return !r.alive() || r.get() == &npc; });
}

bool NPCRegistry::contains(const AI& npc) const {
    return std::any_of(npcs.begin(), npcs.end(), [&](const engine::Ref<AI>& r) { return r.get() == &npc; });
}

std::vector<AI*> NPCRegistry::live() const {
    std::vector<AI*> out;
    for (auto& r : npcs)
        if (AI* a = r.get()) out.push_back(a);
    return out;
}

NPCRegistry* NPCRegistry::of(const engine::World& world) { return world.findComponent<NPCRegistry>(true); }

} // namespace framework
