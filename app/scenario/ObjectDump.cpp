/*
 * Turns scene entities into indented lines of text and hands each line to the caller's callback.
 * Both entry points start the same depth-first walk: an entity's own line, then its components
 * with their fields, then its children one level deeper. Field values are read through the
 * registered type descriptions, and records inside records are expanded recursively up to a fixed
 * depth.
 */
#include "app/scenario/ObjectDump.h"

#include <fmt/format.h>

#include "app/scenario/ScriptValues.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

namespace app {

namespace {

constexpr int kDeepestRecord = 4; // records inside records are shown this far

std::string valueText(const engine::TypeDesc& d, const void* addr, int depth);

std::string recordText(const engine::RecordInfo& r, const void* addr, int depth) {
    // A field's own record has depth 0, so depths 0 to 3 are written out and a record at depth 4
    // becomes "{...}".
    if (depth >= kDeepestRecord) return "{...}";
    std::string s = "{";
    for (const auto& f : r.fields) {
        if (!f.address) continue;
        // The text is longer than its opening brace once a field has been added, so the comma is
        // left out before the first field shown, even when earlier ones were skipped.
        s += fmt::format("{}{} = {}", s.size() > 1 ? ", " : "", f.name,
                         valueText(*f.desc, f.address(const_cast<void*>(addr)), depth + 1));
    }
    return s + "}";
}

std::string valueText(const engine::TypeDesc& d, const void* addr, int depth) {
    switch (d.kind) {
    case engine::FieldKind::List: {
        const std::size_t n = d.size(addr);
        return fmt::format("list of {} entr{}", n, n == 1 ? "y" : "ies");
    }
    case engine::FieldKind::Record:
        if (const engine::RecordInfo* r = d.record()) return recordText(*r, addr, depth);
        return "record";
    case engine::FieldKind::Event: return "event";
    case engine::FieldKind::Curve: return "curve";
    default: return show(engine::readValue(d, addr));
    }
}

std::string fieldText(const engine::FieldInfo& f, engine::Component& c) {
    // Caught for each field separately, so one that throws while being read gives an "unreadable"
    // text and the dump goes on.
    try {
        void* owner = c.typeInfo().self(&c);
        if (f.isProperty()) return show(engine::readField(f, owner));
        return valueText(*f.desc, f.address(owner), 0);
    } catch (const std::exception& e) {
        return fmt::format("unreadable ({})", e.what());
    }
}

void dump(const engine::Entity& e, const DumpLine& line, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    // An entity that is switched off under an inactive parent reads "inactive itself", as its own
    // flag is tested before the parent is blamed.
    const char* state = e.activeInHierarchy() ? "active" : e.activeSelf() ? "inactive by a parent" : "inactive itself";
    line(fmt::format("{}{} {}", indent, quoteText(e.path()), state));
    for (const auto& c : e.components()) {
        const engine::TypeInfo& type = c->typeInfo();
        line(fmt::format("{}  {}{}", indent, type.name, c->enabled() ? "" : " disabled"));
        for (const auto& f : type.fields) line(fmt::format("{}    {} = {}", indent, f.name, fieldText(f, *c)));
    }
    for (const auto& child : e.children()) dump(*child, line, depth + 1);
}

} // namespace

void dumpEntity(const engine::Entity& entity, const DumpLine& line) { dump(entity, line, 0); }

void dumpWorld(const engine::World& world, const DumpLine& line) {
    for (const auto& root : world.roots()) dump(*root, line, 0);
}

} // namespace app
