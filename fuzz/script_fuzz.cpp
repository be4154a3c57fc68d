// Feeds arbitrary bytes to the scenario-script parser: it must never crash, leak or hand the
// runner a line that is neither an error nor a command bound to one of its forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/scenario/ScriptCommands.h"
#include "app/scenario/ScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::Grammar& grammar = app::CommandTable::global().grammar();
    for (const app::ScriptLine& line : app::parseScript(text, grammar)) {
        if (!line.error.empty()) continue;
        if (!line.id || *line.id >= grammar.commands().size()) std::abort();
        const auto& cmd = grammar.commands()[*line.id];
        if (!cmd.forms.empty() && line.args.size() != cmd.forms.at(line.form).items.size()) std::abort();
        // Every word on its own, as a target and as a value.
        for (const app::Token& t : line.tokens) {
            std::string why;
            (void)app::parseTarget(t, why);
            (void)app::parseValue(t, why);
        }
    }
    return 0;
}
