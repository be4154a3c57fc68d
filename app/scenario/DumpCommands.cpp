// `dump [TARGET]`: the object tree (or one entity's subtree) on the runner's output, each line
// FILE:LINE: dump: ..., so a program reading the output can tell it from the verdicts.
#include <ostream>

#include "app/scenario/ObjectDump.h"
#include "app/scenario/ScriptCommands.h"

namespace app {
namespace {

SCRIPT_COMMANDS(dump) {
    table.define("dump", {"[TARGET]"}, [](ScriptContext& ctx, const ScriptLine& line) {
        const std::string prefix = ctx.file() + ":" + std::to_string(line.line) + ": dump: ";
        const DumpLine print = [&](std::string_view text) { ctx.out() << prefix << text << '\n'; };
        if (line.args[0].present()) dumpEntity(ctx.targets().entity(line.args[0].target), print);
        else dumpWorld(ctx.world(), print);
    });
}

} // namespace
} // namespace app
