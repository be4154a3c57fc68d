#pragma once
// Scenario scripts are read whole into commands before the first one runs; nothing here touches a
// world, so the fuzzer drives it directly.
//
// Lines: one command per line; blank lines are ignored. '#' at the start of a word and outside
// quotes comments out the rest of the line (inside a word it belongs to the word: `Type#2`).
// Words are separated by spaces or tabs; "texts" take \" and \\ escapes; a word may carry quoted
// parts (`Panel/"Na me"`). Numbers are decimal: [-+]D+(.D+)? (`utc +3600`). Booleans: true, false.
// OP: == != < <= > >=.
//
// Targets:  BASE STEP*
//   BASE  Type | Type#N | "A/B/C" (an entity path from a scene root) | enemy#N | ally#N | soldier#N
//   STEP  .field | [K] | /Name | /"Na me"
//
// Commands are matched against a Grammar: each command has a name of one or more words and forms,
// patterns of items tried in order:
//   TARGET  a target          VALUE  a literal, or a target standing for its current value
//   OP      a comparison      KEY    a word or a text, taken literally
//   TEXT    a quoted text     a|b    one of these words
//   [...]   optional items at the end of a form; a|b|TARGET takes a word or a target
// A command without forms is recognised by name only, and takes any words.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

struct Token {
    enum class Kind { Word, Text };
    Kind kind = Kind::Word;
    std::string raw;                // as written
    std::string text;               // a Text's contents, unescaped; a Word's raw text
    std::size_t begin = 0, end = 0; // where it stands in its line
};

struct Number {
    double value = 0;
    bool integral = false; // written without a decimal point
};
using Literal = std::variant<Number, bool, std::string>;

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };
const char* opText(CompareOp op);

struct TargetStep {
    enum class Kind { Field, Index, Child };
    Kind kind = Kind::Field;
    std::string name;      // Field, Child
    std::size_t index = 0; // Index
};

struct Target {
    enum class Base { Type, Path, Enemy, Ally, Soldier };
    Base base = Base::Type;
    std::string name;                   // the type name, or the path
    std::optional<std::size_t> ordinal; // Type#N, and always for the soldier forms
    std::vector<TargetStep> steps;
    std::string text; // as written, for messages
};

// A value in a command: a literal, or a target meaning its current value.
using Operand = std::variant<Literal, Target>;

struct Arg {
    enum class Kind { Absent, Word, Key, Target, Value, Op };
    Kind kind = Kind::Absent;
    std::string word; // Word: the keyword matched; Key: the key
    Target target;    // Target
    Operand value;    // Value
    CompareOp op = CompareOp::Eq;
    bool present() const { return kind != Kind::Absent; }
};

class Grammar {
public:
    struct Item;
    struct Form {
        std::vector<Item> items;
        std::size_t required = 0; // items before the first optional one
        std::string text;
    };
    struct Command {
        std::string name;
        std::vector<std::string> words; // the name, split
        std::vector<Form> forms;        // none: recognised by name only
    };

    // Adds a command, or replaces the forms of one of that name; returns its id. A malformed
    // pattern is a programming error and throws std::logic_error.
    std::size_t define(std::string name, const std::vector<std::string>& forms);
    const std::vector<Command>& commands() const { return commands_; }
    // The command whose name matches the most leading words; nullopt if none.
    std::optional<std::size_t> match(const std::vector<Token>& tokens) const;
    std::string usage(std::size_t id) const;

private:
    std::vector<Command> commands_;
};

struct Grammar::Item {
    enum class Kind { Target, Value, Op, Key, Text, Words };
    Kind kind = Kind::Value;
    std::vector<std::string> words; // Words: the alternatives
    bool orTarget = false;          // Words: a target may stand instead (`from player|TARGET`)
    bool optional = false;
    bool groupStart = false; // the first item of an optional [...] group
};

struct ScriptLine {
    int line = 0;
    std::string text; // the line without its comment and outer blanks
    std::vector<Token> tokens;
    std::optional<std::size_t> id; // the command matched
    std::size_t form = 0;
    std::vector<Arg> args; // one per item of the form; Absent for optional items left out
    std::string error;     // non-empty: this line cannot run, and why
};

// Every non-blank line, in order; a line that does not parse carries its error.
std::vector<ScriptLine> parseScript(std::string_view text, const Grammar& grammar);

// The pieces, also used on their own.
// Splits one line into tokens; false with a reason on an unterminated text or a bad escape.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& why);
// nullopt when the word is not a number; `why` says when it looks like one but is not usable.
std::optional<Number> parseNumber(std::string_view word, std::string& why);
std::optional<CompareOp> parseOp(std::string_view word);
std::optional<Target> parseTarget(const Token& token, std::string& why);
std::optional<Operand> parseValue(const Token& token, std::string& why);

std::string quoteText(std::string_view text); // "..." with \" and \\ escaped
std::string formatNumber(double v);

// `; did you mean "X"?` for the known name nearest to a mistyped one (by edits, ignoring case),
// or nothing when none is near enough to be a likely typo.
std::string didYouMean(std::string_view name, const std::vector<std::string>& known);

} // namespace app
