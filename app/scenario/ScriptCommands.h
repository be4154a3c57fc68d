#pragma once
// The commands and expectations of scenario scripts: one table of names, forms (see
// ScriptParser.h for the patterns) and handlers. Every name of the script format is in the table
// from the start; one without a handler is recognised and reported as not supported by this
// build yet, so a script never passes over a line it cannot do. A source file adds or replaces
// entries with
//
//   SCRIPT_COMMANDS(uiCommands) {
//       table.define("click", {"TARGET"}, [](app::ScriptContext& ctx, const app::ScriptLine& line) {...});
//   }
//
// A handler reads its arguments from line.args (one per item of the form that matched,
// line.form) and throws ScriptError to stop the script. An expectation ("expect ..." names) calls
// ScriptContext::expect exactly once; a target that names nothing right now (TargetMissing) makes
// it fail, and stops a command.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/game/Game.h"
#include "app/scenario/ScriptParser.h"
#include "app/scenario/ScriptValues.h"
#include "app/scenario/TargetResolver.h"

namespace app {

// What a command sees of the script that runs it.
class ScriptContext {
public:
    ScriptContext(Game& game, std::string file, std::ostream& out);

    Game& game() { return game_; }
    engine::World& world() { return game_.world(); }
    const TargetResolver& targets() const { return targets_; }
    const std::string& file() const { return file_; }
    void setLine(const ScriptLine* line) { line_ = line; }
    const ScriptLine& line() const { return *line_; }
    // The runner's output, where expectations report (and `dump` prints).
    std::ostream& out() const { return out_; }

    // A VALUE argument: a literal, or the target's current value.
    engine::Value value(const Arg& a) const;
    Observed observed(const Arg& a) const;
    double number(const Arg& a) const;
    std::int64_t whole(const Arg& a, std::int64_t min, std::int64_t max) const;
    // A text VALUE; a target standing for a number gives its decimal text, as a text widget would show it.
    std::string text(const Arg& a) const;
    static bool isTarget(const Arg& a);
    // The decimal text of a number a target stands for; nothing for a literal or another kind.
    static std::optional<std::string> standsFor(const Arg& a, const engine::Value& v);
    // Converts a VALUE to an operation's argument kind; ScriptError when it cannot be.
    engine::Value argument(const Arg& a, engine::ArgKind kind) const;

    // Counts one pass or one fail; a failure prints FILE:LINE: TEXT-OF-THE-LINE: got VALUE.
    void expect(bool held, const std::string& got);
    // A comparison that cannot be made is a script error.
    void expectCompare(const Observed& got, CompareOp op, const Observed& want);
    void expectMissing(const std::string& why) { expect(false, "nothing (" + why + ")"); }

    std::size_t passed() const { return passed_; }
    std::size_t failed() const { return failed_; }
    struct Failure {
        int line = 0;
        std::string message; // TEXT-OF-THE-LINE: got VALUE
    };
    const std::vector<Failure>& failures() const { return failures_; }

private:
    Game& game_;
    TargetResolver targets_;
    std::string file_;
    std::ostream& out_;
    const ScriptLine* line_ = nullptr;
    std::size_t passed_ = 0, failed_ = 0;
    std::vector<Failure> failures_;
};

using CommandFn = std::function<void(ScriptContext&, const ScriptLine&)>;

class CommandTable {
public:
    static CommandTable& global();

    // Adds a command or replaces the one of that name.
    void define(std::string name, const std::vector<std::string>& forms, CommandFn run);
    const Grammar& grammar() const { return grammar_; }
    // nullptr: recognised, not built yet.
    const CommandFn* handler(std::size_t id) const;
    bool isExpectation(std::size_t id) const;

private:
    CommandTable();
    Grammar grammar_;
    std::vector<CommandFn> run_;
};

} // namespace app

#define SCRIPT_COMMANDS(group)                                                                                         \
    static void scriptCommands_##group(::app::CommandTable& table);                                                    \
    [[maybe_unused]] static const bool scriptCommandsAdded_##group =                                                   \
        (scriptCommands_##group(::app::CommandTable::global()), true);                                                 \
    static void scriptCommands_##group([[maybe_unused]] ::app::CommandTable& table)
