/*
 * Table-driven checks of the script reader, from single tokens up to whole scripts. The levels
 * build on each other: tokenize splits a line, parseNumber, parseOp, parseTarget and parseValue
 * read one piece, and parseScript matches whole lines against the forms held in a Grammar.
 * Failures come back as text, through a why argument or in ScriptLine::error, so the tables look
 * for a fragment of the message rather than all of it. Parsed results are flattened to strings by
 * kinds and describeTarget, which keeps each expectation on one line.
 */
#include "app/scenario/ScriptParser.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/scenario/ScriptCommands.h"

namespace app {
namespace {

// Joins the tokens with a space before each one but the first, so "wait 1" becomes "W:wait W:1".
// Spaces inside a token are not marked: "T:a # b" is one text token, and only the prefixes show
// where tokens begin.
std::string kinds(const std::vector<Token>& toks) {
    std::string s;
    for (auto& t : toks) s += (s.empty() ? "" : " ") + std::string(t.kind == Token::Kind::Text ? "T:" : "W:") + t.text;
    return s;
}

TEST(ScriptParser, TokenizesWordsTextsAndComments) {
    struct Case {
        const char* line;
        const char* tokens; // kind:text joined by spaces; nullptr: an error
        const char* error = "";
    };
    // A '#' opens a comment only where a token could start: "Type#2.Op" and "a # b" in quotes keep
    // theirs, while "#not a word" is dropped. Quotes in the middle of a word stay in its text,
    // whereas a token that is quoted as a whole loses them and has its escapes resolved. In "ends
    // with \"" the last quote is escaped, so the text never closes.
    const Case cases[] = {
        {"wait 1", "W:wait W:1"},
        {"  load   \"Urban City\"  # go there", "W:load T:Urban City"},
        {"# only a comment", ""},
        {"", ""},
        {"expect log \"a # b\"", "W:expect W:log T:a # b"},
        {"call Type#2.Op", "W:call W:Type#2.Op"},
        {"x \"say \\\"hi\\\" \\\\ ok\"", "W:x T:say \"hi\" \\ ok"},
        {"x Panel/\"Na me\"/B", "W:x W:Panel/\"Na me\"/B"},
        {"wait\t2\r", "W:wait W:2"},
        {"x #not a word", "W:x"},
        {"x \"open", nullptr, "no closing quote"},
        {"x \"ends with \\\"", nullptr, "no closing quote"},
        {"x \"bad \\n\"", nullptr, "unknown escape \\n"},
    };
    for (const auto& c : cases) {
        std::vector<Token> toks;
        std::string why;
        bool ok = tokenize(c.line, toks, why);
        if (!c.tokens) {
            EXPECT_FALSE(ok) << c.line;
            // A failing case has to name its error: the default "" is found in any string, so it
            // would accept whatever message came back.
            EXPECT_NE(why.find(c.error), std::string::npos) << c.line << " -> " << why;
        } else {
            EXPECT_TRUE(ok) << c.line << " -> " << why;
            EXPECT_EQ(kinds(toks), c.tokens) << c.line;
        }
    }
}

// parseNumber has three outcomes: a value; no value with why empty, for a word that is not
// numeric; and no value with why filled, for one that begins like a number but is malformed. The
// last two must stay apart so that "abc" can still be read as something else while "12abc" is
// reported.
TEST(ScriptParser, ReadsNumbersAndComparisons) {
    struct Case {
        const char* word;
        bool number;
        double value = 0;
        bool integral = false;
        bool error = false; // looks like a number but is not one
    };
    // The syntax is narrower than that of C++: digits are needed on both sides of the point and
    // exponents are refused. The long run of digits has valid syntax and must still give an error,
    // so the form of the word alone does not decide.
    const Case cases[] = {
        {"-90", true, -90, true},
        {"0.5", true, 0.5, false},
        {"+3", true, 3, true},
        {"12", true, 12, true},
        {"12abc", false, 0, false, true},
        {"1.", false, 0, false, true},
        {".5", false, 0, false, true},
        {"1e5", false, 0, false, true},
        {"1.2.3", false, 0, false, true},
        {"-", false},
        {"abc", false},
        {"true", false},
        {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
         false, 0, false, true},
    };
    for (const auto& c : cases) {
        std::string why;
        auto n = parseNumber(c.word, why);
        EXPECT_EQ(n.has_value(), c.number) << c.word;
        EXPECT_EQ(!why.empty(), c.error) << c.word << " -> " << why;
        if (n) {
            // Exact comparison works because -90, 0.5, 3 and 12 all have exact double values; a
            // new case such as 0.1 depends on how the parser rounds.
            EXPECT_EQ(n->value, c.value) << c.word;
            EXPECT_EQ(n->integral, c.integral) << c.word;
        }
    }
    // The whole word has to match, so "=>" and "<>" give nothing even though they start with
    // characters used by real operators.
    const std::pair<const char*, std::optional<CompareOp>> ops[] = {
        {"==", CompareOp::Eq}, {"!=", CompareOp::Ne}, {"<", CompareOp::Lt}, {"<=", CompareOp::Le}, {">", CompareOp::Gt},
        {">=", CompareOp::Ge}, {"=", std::nullopt},   {"=>", std::nullopt}, {"<>", std::nullopt},
    };
    for (auto& [w, op] : ops) EXPECT_EQ(parseOp(w), op) << w;
}

std::string describeTarget(const Target& t) {
    // Indexed by the numeric value of Target::base, so the names must stay in the order of its
    // enumerators; inserting one there shifts every later name.
    static const char* const bases[] = {"type", "path", "enemy", "ally", "soldier"};
    std::string s = std::string(bases[static_cast<int>(t.base)]) + ":" + t.name;
    // Tests whether an ordinal is present, not whether it is nonzero, so "enemy#0" still prints
    // its "#0".
    if (t.ordinal) s += "#" + std::to_string(*t.ordinal);
    for (auto& st : t.steps) {
        // The space before each step shows where the parser split the word:
        // "levels[3].LevelObject" prints as "levels [3] .LevelObject".
        if (st.kind == TargetStep::Kind::Field) s += " ." + st.name;
        if (st.kind == TargetStep::Kind::Index) s += " [" + std::to_string(st.index) + "]";
        if (st.kind == TargetStep::Kind::Child) s += " /" + st.name;
    }
    return s;
}

TEST(ScriptParser, ReadsEveryTargetForm) {
    struct Case {
        const char* word; // a word token, or a whole quoted text when it starts with '"' and has no '/'-suffix
        const char* want; // nullptr: an error containing `error`
        const char* error = "";
    };
    // enemy, ally and soldier are special only with an ordinal; plain "enemy" is a type of that
    // name. A slash inside leading quotes belongs to the path, one outside them starts a child
    // step, so "\"A/B\"/C" is path A/B with child C.
    const Case cases[] = {
        {"Gamemanager", "type:Gamemanager"},
        {"Main_Menu.Loading", "type:Main_Menu .Loading"},
        {"Type#3", "type:Type#3"},
        {"SUBWAYController.levels[3].LevelObject", "type:SUBWAYController .levels [3] .LevelObject"},
        {"levelSelection.LevelButtons[1]/Locked", "type:levelSelection .LevelButtons [1] /Locked"},
        {"Panel/\"Na me\"/Inner", "type:Panel /Na me /Inner"},
        {"\"A/B\"/C", "path:A/B /C"},
        {"enemy#0.hitPoints", "enemy:enemy#0 .hitPoints"},
        {"ally#2", "ally:ally#2"},
        {"soldier#1", "soldier:soldier#1"},
        {"enemy", "type:enemy"},
        {"3abc", nullptr, "starts with a type name"},
        {"Foo.", nullptr, "field name after '.'"},
        {"Foo..x", nullptr, "field name after '.'"},
        {"Foo[x]", nullptr, "index such as [0]"},
        {"Foo[1", nullptr, "index such as [0]"},
        {"Foo[-1]", nullptr, "index such as [0]"},
        {"Foo/", nullptr, "child name after '/'"},
        {"Foo#", nullptr, "number after '#'"},
        {"Foo#99999999999999999999999", nullptr, "too large"},
        {"Foo%", nullptr, "unexpected '%'"},
        {"\"\"/A", nullptr, "path is empty"},
    };
    for (const auto& c : cases) {
        Token tok;
        // Both fields get the word with its quotes, and the kind is left at the default of Token.
        tok.raw = tok.text = c.word;
        std::string why;
        auto t = parseTarget(tok, why);
        if (!c.want) {
            EXPECT_FALSE(t) << c.word;
            EXPECT_NE(why.find(c.error), std::string::npos) << c.word << " -> " << why;
        } else {
            // Has to be an ASSERT, as the next line dereferences the result.
            ASSERT_TRUE(t) << c.word << " -> " << why;
            EXPECT_EQ(describeTarget(*t), c.want) << c.word;
        }
    }
    // A text token is a path, and nothing but a path.
    Token text{Token::Kind::Text, "\"A/B C/D\"", "A/B C/D"};
    std::string why;
    auto t = parseTarget(text, why);
    ASSERT_TRUE(t);
    // No " /" appears in the result, which shows that the slashes stayed in the path name and did
    // not become child steps.
    EXPECT_EQ(describeTarget(*t), "path:A/B C/D");
}

// std::get throws when the variant holds another alternative, so each read below checks the kind
// of the value as well as its content.
TEST(ScriptParser, ValuesAreLiteralsOrTargets) {
    auto parse = [](Token::Kind k, const char* raw, const char* text) {
        std::string why;
        return parseValue(Token{k, raw, text}, why);
    };
    auto v = parse(Token::Kind::Text, "\"A/B\"", "A/B");
    ASSERT_TRUE(v);
    EXPECT_EQ(std::get<std::string>(std::get<Literal>(*v)), "A/B"); // a quoted text is always a literal
    v = parse(Token::Kind::Word, "false", "false");
    EXPECT_EQ(std::get<bool>(std::get<Literal>(*v)), false);
    v = parse(Token::Kind::Word, "-2.5", "-2.5");
    EXPECT_EQ(std::get<Number>(std::get<Literal>(*v)).value, -2.5);
    v = parse(Token::Kind::Word, "WeaponSelection.Weaponattributes[1].price", "");
    ASSERT_TRUE(v);
    EXPECT_EQ(describeTarget(std::get<Target>(*v)), "type:WeaponSelection .Weaponattributes [1] .price");
    // A malformed number gives no value at all; it does not fall back to being read as a target.
    EXPECT_FALSE(parse(Token::Kind::Word, "12abc", "12abc"));
}

struct LineCase {
    const char* line;
    const char* command; // the command matched; nullptr: an error
    const char* error = "";
    // Zero-based position of the matching form in the command's list: "expect store" takes form 0
    // with a comparison and form 1 with absent.
    std::size_t form = 0;
};

TEST(ScriptParser, MatchesCommandsAgainstTheirForms) {
    // Command names may have two words, and an unknown second word gets its own message. When no
    // form fits, the message can combine the choices of several: int is accepted by form 0 of
    // store and text by form 2, yet the error lists int|float|text together.
    const LineCase cases[] = {
        {"wait 1", "wait"},
        {"wait", nullptr, "missing VALUE (usage: wait VALUE)"},
        {"wait 1 2", nullptr, "unexpected 2"},
        {"wait 12abc", nullptr, "bad value 12abc"},
        {"boot now", nullptr, "unexpected now"},
        {"load Urban City", nullptr, "unexpected City"},
        {"expect value TestProbe.calls = 3", nullptr, "expected a comparison"},
        {"expect value TestProbe.calls >= TestProbe.steps", "expect value"},
        {"expect store TotalEarning absent", "expect store", "", 1},
        {"expect store TotalEarning == \"a\"", "expect store", "", 0},
        {"expect store \"odd key\" absent", "expect store", "", 1},
        {"store int TotalEarning WeaponSelection.Weaponattributes[1].price", "store", "", 0},
        {"store text Name \"Ann\"", "store", "", 2},
        {"store bool K 1", nullptr, "expected int|float|text, got bool"},
        {"network maybe", nullptr, "expected on|off"},
        {"log clear", "log"},
        {"log", nullptr, "missing clear"},
        {"call \"A/B\" Type.Op 5", "call", "", 0},
        {"call Type.Op \"text\"", "call", "", 1},
        {"call Type.Op", "call", "", 1},
        {"frobnicate 3", nullptr, "unknown command \"frobnicate\""},
        {"expect frob 1", nullptr, "unknown expectation \"expect frob\""},
        {"expect", nullptr, "expect what?"},
        {"click \"Canvas/Play\"", "click"},
        {"click \"Canvas/Play\" twice", nullptr, "unexpected twice (usage: click TARGET)"},
        {"expect time >= 1.5", "expect time"},
        {"expect active Foo.", nullptr, "bad target Foo."},
    };
    // These are the real commands, so changing the forms of one, or just their order, can require
    // changes to the table above.
    const Grammar& g = CommandTable::global().grammar();
    for (const auto& c : cases) {
        auto lines = parseScript(c.line, g);
        // A line that fails to parse still produces an entry, with the reason in its error field.
        ASSERT_EQ(lines.size(), 1u) << c.line;
        const ScriptLine& l = lines[0];
        if (!c.command) {
            EXPECT_NE(l.error.find(c.error), std::string::npos) << c.line << " -> " << l.error;
        } else {
            EXPECT_EQ(l.error, "") << c.line;
            ASSERT_TRUE(l.id) << c.line;
            EXPECT_EQ(g.commands()[*l.id].name, c.command) << c.line;
            EXPECT_EQ(l.form, c.form) << c.line;
        }
    }
}

TEST(ScriptParser, KeepsLineNumbersAndTheTextOfEachLine) {
    auto lines = parseScript("# header\n\n  wait 2   # two seconds\r\nexpect log \"a  b\"\n\"open",
                             CommandTable::global().grammar());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[0].text, "wait 2");
    EXPECT_EQ(lines[1].line, 4);
    EXPECT_EQ(lines[1].text, "expect log \"a  b\"");
    EXPECT_EQ(lines[2].line, 5);
    EXPECT_NE(lines[2].error.find("no closing quote"), std::string::npos);
}

TEST(ScriptParser, OptionalGroupsAndAlternatives) {
    Grammar g;
    // Capitalised names are slots, lower-case words must appear literally, brackets make a group
    // optional and '|' separates alternatives. A group that has been started must be completed,
    // which is why "enter Gate by" fails.
    g.define("enter", {"TARGET [by TARGET]"});
    g.define("damage", {"TARGET VALUE [from player|explosion|TARGET]"});
    g.define("kinematic", {}); // recognised by name only
    const LineCase cases[] = {
        {"kinematic Anything at all", "kinematic"},
        {"enter Gate", "enter"},
        {"enter Gate by Crate", "enter"},
        {"enter Gate by", nullptr, "missing TARGET"},
        {"enter Gate with Crate", nullptr, "expected by, got with"},
        {"damage enemy#0 5", "damage"},
        {"damage enemy#0 5 from explosion", "damage"},
        {"damage enemy#0 5 from ally#1", "damage"},
        {"damage enemy#0 5 from 7", nullptr, "expected player|explosion|TARGET"},
    };
    for (const auto& c : cases) {
        auto lines = parseScript(c.line, g);
        ASSERT_EQ(lines.size(), 1u);
        if (c.command) EXPECT_EQ(lines[0].error, "") << c.line;
        else EXPECT_NE(lines[0].error.find(c.error), std::string::npos) << c.line << " -> " << lines[0].error;
    }
    auto l = parseScript("enter Gate", g)[0];
    // There is one argument for each element of the form, literal words included: TARGET, by,
    // TARGET. Skipped optional elements stay in the list as not present, so the position of an
    // argument does not depend on what was typed.
    ASSERT_EQ(l.args.size(), 3u);
    EXPECT_FALSE(l.args[1].present());
    EXPECT_FALSE(l.args[2].present());
    l = parseScript("damage enemy#0 5 from explosion", g)[0];
    // Index 3 follows TARGET, VALUE and from. The literal explosion wins over TARGET, although the
    // word could also be read as a type name.
    EXPECT_EQ(l.args[3].kind, Arg::Kind::Word);
    EXPECT_EQ(l.args[3].word, "explosion");

    // Redefining keeps the id, so a command built later takes the place of its name.
    std::size_t id = g.define("enter", {"TARGET"});
    EXPECT_EQ(g.commands()[id].name, "enter");
    // Still enter, damage and kinematic: the second definition of enter replaced the first and
    // added no entry.
    EXPECT_EQ(g.commands().size(), 3u);
    // Malformed forms are refused when defined, before any script is read: an unclosed group, a
    // required element after an optional one, and VALUE as an alternative to a word, where TARGET
    // is allowed.
    EXPECT_THROW(g.define("bad", {"[TARGET"}), std::logic_error);
    EXPECT_THROW(g.define("bad", {"[TARGET] VALUE"}), std::logic_error);
    EXPECT_THROW(g.define("bad", {"a|VALUE"}), std::logic_error);
}

} // namespace
} // namespace app
