/*
 * Turns the text of a scenario script into commands bound to their arguments, without running
 * them. parseScript cuts the text into lines, tokenize cuts a line into words and texts,
 * Grammar::match picks the command by its leading words, and bindForm tries that command's forms
 * in order while bindItem hands each token to parseTarget, parseValue or parseOp. Faults in a
 * script come back as text in a `why` string and end up in ScriptLine::error; std::logic_error is
 * kept for bad patterns given to Grammar::define. Several parsers tell "not this kind" from "this
 * kind, but wrong" by whether `why` is still empty, so callers must pass it in empty.
 */
#include "app/scenario/ScriptParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

namespace app {

namespace {

// A newline is not in the set because parseScript has already cut the text there. A carriage
// return is, so lines ending in CR LF leave no stray character on their last word.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool identStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool identChar(char c) { return identStart(c) || digit(c); }

// Reads a quoted text starting at s[i] == '"'; leaves i after the closing quote.
bool readQuoted(std::string_view s, std::size_t& i, std::string& out, std::string& why) {
    // Characters are appended to out, which is not cleared here, so a caller that wants just this
    // text passes an empty string.
    ++i;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\') {
            if (i + 1 >= s.size()) break;
            char e = s[i + 1];
            // Just these two escapes exist, the same two that quoteText writes. `\n` in a text is
            // therefore an error and not a line break.
            if (e != '"' && e != '\\') {
                why = fmt::format("unknown escape \\{} in a text (only \\\" and \\\\ are known)", e);
                return false;
            }
            out += e;
            i += 2;
            continue;
        }
        out += s[i++];
    }
    if (i >= s.size()) {
        why = "the text has no closing quote";
        return false;
    }
    ++i;
    return true;
}

// On failure i and out stay untouched and no reason is given; the caller words the message, since
// it knows what the name was for.
bool readIdent(std::string_view s, std::size_t& i, std::string& out) {
    if (i >= s.size() || !identStart(s[i])) return false;
    std::size_t start = i;
    while (i < s.size() && identChar(s[i])) ++i;
    out = std::string(s.substr(start, i - start));
    return true;
}

// Returns false in two ways: with why untouched when there is no digit at i, and with why set when
// the number does not fit. Callers fill in their own message if why is still empty.
bool readIndex(std::string_view s, std::size_t& i, std::size_t& out, std::string& why) {
    std::size_t start = i;
    while (i < s.size() && digit(s[i])) ++i;
    if (i == start) return false;
    // The range holds digits and nothing else, so overflow is the one way this can fail.
    auto [p, ec] = std::from_chars(s.data() + start, s.data() + i, out);
    if (ec != std::errc()) {
        why = "the index is too large";
        return false;
    }
    return true;
}

std::string shown(const Token& t) { return t.raw; }

} // namespace

// Inverse of parseOp. A new operator needs a case here, one in parseOp and a place in the message
// bindItem gives for an Op.
const char* opText(CompareOp op) {
    switch (op) {
    case CompareOp::Eq: return "==";
    case CompareOp::Ne: return "!=";
    case CompareOp::Lt: return "<";
    case CompareOp::Le: return "<=";
    case CompareOp::Gt: return ">";
    case CompareOp::Ge: return ">=";
    }
    return "?";
}

// Escapes exactly what readQuoted unescapes, so a"b becomes "a\"b" and reads back the same. A
// newline passes through unchanged, and parseScript would cut the line there.
std::string quoteText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string formatNumber(double v) {
    // The bound keeps the cast within long long and turns away infinities; a NaN already fails the
    // floor comparison. So 3.0 shows as 3, while 1e15 goes to the line below and shows as 1e+15.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return fmt::format("{}", static_cast<long long>(v));
    return fmt::format("{:.9g}", v);
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& known) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Edits (insert, delete, change, swap of neighbours) from one name to the other.
    auto distance = [&](std::string_view a, std::string_view b) {
        // d[i][j] is the distance between the first i characters of a and the first j of b. Row
        // and column 0 stand for an empty prefix, reached by inserts or deletes alone, hence the i
        // and j filled in below.
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const bool same = lower(a[i - 1]) == lower(b[j - 1]);
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
                // Two neighbours swapped cost one edit instead of two changes. Without this
                // `clikc` would be 2 away from `click`, beyond the limit of 1 that a five-letter
                // name gets.
                if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    // The table in distance grows with the product of both lengths, so long names are passed over
    // here and in the loop below.
    if (name.empty() || name.size() > 200) return {};
    // One edit per three letters, and at least one: a name of 5 letters allows 1, a name of 9
    // allows 3. bestDistance starts one above this, so the strict comparison below accepts a
    // distance equal to the limit.
    const std::size_t most = std::max<std::size_t>(1, name.size() / 3);
    const std::string* best = nullptr;
    std::size_t bestDistance = most + 1;
    for (const auto& k : known) {
        if (k.size() > 200) continue;
        const std::size_t dist = distance(name, k);
        // On a tie the earlier name wins. The name itself is skipped because a line can fail on
        // its second word while its first is a known one, and suggesting what was just typed would
        // not help. A name that differs only in case has distance 0 and is suggested.
        if (dist < bestDistance && k != name) {
            best = &k;
            bestDistance = dist;
        }
    }
    return best ? fmt::format("; did you mean {}?", quoteText(*best)) : std::string();
}

// ------------------------------------------------------------------------------ tokens

bool tokenize(std::string_view line, std::vector<Token>& out, std::string& why) {
    out.clear();
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size() || line[i] == '#') return true;
        Token t;
        std::size_t start = i, quotedParts = 0;
        bool bare = false;
        // A quoted part is consumed whole, so blanks inside it do not end the token: `Panel/"Na
        // me"` stays one token with both a bare and a quoted part.
        while (i < line.size() && !blank(line[i])) {
            if (line[i] == '"') {
                if (!readQuoted(line, i, t.text, why)) return false;
                ++quotedParts;
            } else {
                bare = true;
                ++i;
            }
        }
        t.raw = std::string(line.substr(start, i - start));
        t.begin = start;
        t.end = i;
        // Only a single quoted part with nothing around it is a Text. `"a""b"` has two parts and
        // becomes a Word, whose text is reset to the raw spelling, quotes and escapes included, in
        // place of what readQuoted gathered.
        if (quotedParts == 1 && !bare) {
            t.kind = Token::Kind::Text;
        } else {
            t.kind = Token::Kind::Word;
            t.text = t.raw;
        }
        out.push_back(std::move(t));
    }
}

// Has three outcomes: a number, nullopt with why untouched (not a number at all, so parseValue
// goes on to try a target), and nullopt with why set (meant as a number but unusable).
std::optional<Number> parseNumber(std::string_view w, std::string& why) {
    std::size_t i = 0;
    bool sign = !w.empty() && (w[0] == '-' || w[0] == '+');
    if (sign) ++i;
    // A digit, or a point followed by a digit, after an optional sign claims the word as a number.
    // No type name can be lost this way, since identStart takes no digit, sign or point.
    bool looksNumeric = i < w.size() && (digit(w[i]) || (w[i] == '.' && i + 1 < w.size() && digit(w[i + 1])));
    if (!looksNumeric) return std::nullopt;
    std::size_t intStart = i;
    while (i < w.size() && digit(w[i])) ++i;
    // A digit is needed on both sides of the point. `.5` fails here because nothing stands before
    // the point, and `5.` fails below because nothing follows it.
    bool ok = i > intStart;
    bool integral = true;
    if (ok && i < w.size() && w[i] == '.') {
        integral = false;
        std::size_t frac = ++i;
        while (i < w.size() && digit(w[i])) ++i;
        ok = i > frac;
    }
    // Leftover characters make the word an error, so `12ab`, `1.5.2` and `1e5` are all reported as
    // bad numbers.
    if (!ok || i != w.size()) {
        why = fmt::format("\"{}\" is not a number (numbers are written like -90 or 0.5)", w);
        return std::nullopt;
    }
    // std::from_chars takes a leading minus but no plus, so for `+3600` it is given `3600`. The
    // check above has made sure w is not empty.
    std::string_view digits = w.substr(w[0] == '+' ? 1 : 0);
    Number n;
    n.integral = integral;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n.value);
    if (ec != std::errc() || !std::isfinite(n.value)) {
        why = fmt::format("the number {} is out of range", w);
        return std::nullopt;
    }
    return n;
}

std::optional<CompareOp> parseOp(std::string_view w) {
    if (w == "==") return CompareOp::Eq;
    if (w == "!=") return CompareOp::Ne;
    if (w == "<") return CompareOp::Lt;
    if (w == "<=") return CompareOp::Le;
    if (w == ">") return CompareOp::Gt;
    if (w == ">=") return CompareOp::Ge;
    return std::nullopt;
}

std::optional<Target> parseTarget(const Token& token, std::string& why) {
    Target t;
    t.text = token.raw;
    // A lone quoted text is an entity path as a whole and takes no steps: slashes inside the
    // quotes belong to the path. Steps can follow a quoted path only outside the quotes, as in
    // `"A/B"/C`, which tokenize hands over as a Word.
    if (token.kind == Token::Kind::Text) {
        if (token.text.empty()) {
            why = "the entity path is empty";
            return std::nullopt;
        }
        t.base = Target::Base::Path;
        t.name = token.text;
        return t;
    }
    std::string_view s = token.raw;
    std::size_t i = 0;
    if (!s.empty() && s[0] == '"') {
        if (!readQuoted(s, i, t.name, why)) return std::nullopt;
        if (t.name.empty()) {
            why = "the entity path is empty";
            return std::nullopt;
        }
        t.base = Target::Base::Path;
    } else {
        if (!readIdent(s, i, t.name)) {
            why = "a target starts with a type name or a quoted entity path";
            return std::nullopt;
        }
        if (i < s.size() && s[i] == '#') {
            std::size_t n = 0;
            ++i;
            if (!readIndex(s, i, n, why)) {
                if (why.empty()) why = "expected a number after '#'";
                return std::nullopt;
            }
            t.ordinal = n;
            // The soldier bases are recognised only after '#': `enemy#2` is base Enemy with
            // ordinal 2, while plain `enemy` stays a type name without an ordinal. Other names,
            // such as `Type#2`, keep base Type and carry the ordinal.
            if (t.name == "enemy") t.base = Target::Base::Enemy;
            else if (t.name == "ally") t.base = Target::Base::Ally;
            else if (t.name == "soldier") t.base = Target::Base::Soldier;
        }
    }
    // Each pass consumes one step, its leading character telling the kind, until the token is used
    // up. Anything other than '.', '[' or '/' here is an error, so no tail of a target is silently
    // dropped.
    while (i < s.size()) {
        TargetStep step;
        char c = s[i++];
        if (c == '.') {
            step.kind = TargetStep::Kind::Field;
            if (!readIdent(s, i, step.name)) {
                why = "expected a field name after '.'";
                return std::nullopt;
            }
        } else if (c == '[') {
            step.kind = TargetStep::Kind::Index;
            // why is set only when the index overflowed. `[x]`, `[]` and `[3` all leave it empty
            // and get the general message.
            if (!readIndex(s, i, step.index, why) || i >= s.size() || s[i] != ']') {
                if (why.empty()) why = "expected an index such as [0]";
                return std::nullopt;
            }
            ++i;
        } else if (c == '/') {
            step.kind = TargetStep::Kind::Child;
            if (i < s.size() && s[i] == '"') {
                if (!readQuoted(s, i, step.name, why)) return std::nullopt;
            } else {
                // An unquoted child name ends at any character that could begin the next step, so
                // `Panel/a.b` is child `a` and then field `b`. A name containing such characters
                // has to be quoted.
                std::size_t start = i;
                while (i < s.size() && s[i] != '/' && s[i] != '.' && s[i] != '[' && s[i] != ']' && s[i] != '"') ++i;
                step.name = std::string(s.substr(start, i - start));
            }
            // Catches an empty name from either branch, `A//B` as well as `A/""`.
            if (step.name.empty()) {
                why = "expected a child name after '/'";
                return std::nullopt;
            }
        } else {
            why = fmt::format("unexpected '{}' in the target", c);
            return std::nullopt;
        }
        t.steps.push_back(std::move(step));
    }
    return t;
}

std::optional<Operand> parseValue(const Token& token, std::string& why) {
    if (token.kind == Token::Kind::Text) return Operand(Literal(token.text));
    // Booleans are tested before targets because `true` and `false` are valid identifiers and
    // would otherwise parse as type names.
    if (token.raw == "true") return Operand(Literal(true));
    if (token.raw == "false") return Operand(Literal(false));
    if (auto n = parseNumber(token.raw, why)) return Operand(Literal(*n));
    // parseNumber leaves why empty when the word is no number at all. If it is set, as for `12ab`,
    // that reason is kept and not replaced by a complaint about a target. A why already filled on
    // entry would stop every target here.
    if (!why.empty()) return std::nullopt;
    if (auto t = parseTarget(token, why)) return Operand(std::move(*t));
    return std::nullopt;
}

// ------------------------------------------------------------------------------ grammar

namespace {

// Empty pieces are dropped, so repeated, leading or trailing separators do no harm and each piece
// returned has at least one character. An empty string gives an empty list.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(sep, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<Grammar::Item::Kind> kindNamed(std::string_view w) {
    using K = Grammar::Item::Kind;
    if (w == "TARGET") return K::Target;
    if (w == "VALUE") return K::Value;
    if (w == "OP") return K::Op;
    if (w == "KEY") return K::Key;
    if (w == "TEXT") return K::Text;
    return std::nullopt;
}

// Compiles a pattern such as `TARGET on|off [to VALUE]` into four items: a target, a choice of
// words, and a group of two optional items, with required 2.
Grammar::Form compileForm(const std::string& pattern) {
    Grammar::Form form;
    form.text = pattern;
    bool inGroup = false, sawGroup = false;
    for (std::string piece : split(pattern, ' ')) {
        bool opens = piece.front() == '[', closes = piece.back() == ']';
        if (opens) piece.erase(0, 1);
        if (closes && !piece.empty()) piece.pop_back();
        // Rejects an empty item, a group within a group, and a plain item after a group. The last
        // rule lets bindForm skip groups simply because the tokens have run out; further groups
        // may follow the first.
        if (piece.empty() || (opens && inGroup) || (!opens && !inGroup && sawGroup))
            throw std::logic_error("malformed command form: " + pattern);
        if (opens) inGroup = sawGroup = true;
        Grammar::Item item;
        item.optional = inGroup;
        item.groupStart = opens;
        std::vector<std::string> alts = split(piece, '|');
        // A placeholder name standing alone sets the kind. Other pieces are literal words, and
        // TARGET is the one placeholder that may appear among alternatives, as in `player|TARGET`.
        if (alts.size() == 1 && kindNamed(alts[0])) {
            item.kind = *kindNamed(alts[0]);
        } else {
            item.kind = Grammar::Item::Kind::Words;
            for (auto& a : alts) {
                if (kindNamed(a)) {
                    if (a != "TARGET") throw std::logic_error("malformed command form: " + pattern);
                    item.orTarget = true;
                } else {
                    item.words.push_back(a);
                }
            }
        }
        if (!inGroup) ++form.required;
        form.items.push_back(std::move(item));
        if (closes) inGroup = false;
    }
    if (inGroup) throw std::logic_error("malformed command form: " + pattern);
    return form;
}

std::string wordsText(const Grammar::Item& item) {
    std::string s;
    for (auto& w : item.words) s += (s.empty() ? "" : "|") + w;
    return item.orTarget ? s + "|TARGET" : s;
}

// Binds one token to an item; false with a reason.
bool bindItem(const Grammar::Item& item, const Token& tok, Arg& arg, std::string& why) {
    using K = Grammar::Item::Kind;
    // A fresh string for each item, because parseTarget and parseValue read meaning into a reason
    // that is already set.
    std::string reason;
    switch (item.kind) {
    case K::Target:
        if (auto t = parseTarget(tok, reason)) {
            arg.kind = Arg::Kind::Target;
            arg.target = std::move(*t);
            return true;
        }
        why = fmt::format("bad target {}: {}", shown(tok), reason);
        return false;
    case K::Value:
        if (auto v = parseValue(tok, reason)) {
            arg.kind = Arg::Kind::Value;
            arg.value = std::move(*v);
            return true;
        }
        why = fmt::format("bad value {}: {}", shown(tok), reason);
        return false;
    case K::Op:
        // A quoted "==" is a text and not an operator, hence the check of the kind.
        if (auto op = tok.kind == Token::Kind::Word ? parseOp(tok.raw) : std::nullopt) {
            arg.kind = Arg::Kind::Op;
            arg.op = *op;
            return true;
        }
        why = fmt::format("expected a comparison (== != < <= > >=), got {}", shown(tok));
        return false;
    case K::Key:
        // Takes whatever token it is given. For a Text this is the unescaped contents, for a Word
        // its raw spelling, so `abc` and `"abc"` name the same key.
        arg.kind = Arg::Kind::Key;
        arg.word = tok.text;
        return true;
    case K::Text:
        if (tok.kind == Token::Kind::Text) {
            arg.kind = Arg::Kind::Value;
            arg.value = Literal(tok.text);
            return true;
        }
        why = fmt::format("expected a quoted text, got {}", shown(tok));
        return false;
    case K::Words:
        // A keyword must be unquoted and match exactly, case included. It wins over a target: for
        // `player|TARGET`, the word `player` is the keyword, while `"player"` in quotes falls
        // through to an entity path.
        if (tok.kind == Token::Kind::Word)
            for (auto& w : item.words)
                if (tok.raw == w) {
                    arg.kind = Arg::Kind::Word;
                    arg.word = w;
                    return true;
                }
        if (item.orTarget) {
            if (auto t = parseTarget(tok, reason)) {
                arg.kind = Arg::Kind::Target;
                arg.target = std::move(*t);
                return true;
            }
        }
        why = fmt::format("expected {}, got {}", wordsText(item), shown(tok));
        return false;
    }
    return false;
}

std::string itemText(const Grammar::Item& item) {
    using K = Grammar::Item::Kind;
    switch (item.kind) {
    case K::Target: return "TARGET";
    case K::Value: return "VALUE";
    case K::Op: return "OP";
    case K::Key: return "KEY";
    case K::Text: return "TEXT";
    case K::Words: return wordsText(item);
    }
    return "?";
}

// Binds the tokens after the name to a form; returns how many items were bound before a failure.
std::size_t bindForm(const Grammar::Form& form, const std::vector<Token>& toks, std::size_t first,
                     std::vector<Arg>& args, std::string& why, const Token*& at) {
    // at stays null when a token is missing or left over, and is set only when a particular token
    // did not fit its item. parseScript uses that to choose its message.
    at = nullptr;
    args.assign(form.items.size(), Arg{});
    std::size_t t = first;
    bool skipping = false;
    for (std::size_t i = 0; i < form.items.size(); ++i) {
        const auto& item = form.items[i];
        // Decided once, at the first item of a group: with no token left the group is skipped and
        // its args stay Absent. With one token present the whole group is required, so `[to
        // VALUE]` given just `to` reports a missing VALUE.
        if (item.groupStart) skipping = t >= toks.size();
        if (item.optional && skipping) continue;
        if (t >= toks.size()) {
            why = fmt::format("missing {}", itemText(item));
            return i;
        }
        if (!bindItem(item, toks[t], args[i], why)) {
            at = &toks[t];
            return i;
        }
        ++t;
    }
    // Every item was bound or skipped, but tokens remain. This ranks above a failure at any item
    // of the form and below the success value returned underneath.
    if (t < toks.size()) {
        why = fmt::format("unexpected {}", shown(toks[t]));
        return form.items.size();
    }
    return form.items.size() + 1;
}

} // namespace

std::size_t Grammar::define(std::string name, const std::vector<std::string>& forms) {
    // The command is built completely before commands_ is touched, so a pattern that throws leaves
    // the grammar as it was.
    Command c;
    c.words = split(name, ' ');
    if (c.words.empty()) throw std::logic_error("a command needs a name");
    c.name = std::move(name);
    for (auto& f : forms) c.forms.push_back(compileForm(f));
    for (std::size_t i = 0; i < commands_.size(); ++i)
        if (commands_[i].name == c.name) {
            // The id is the index in commands_. Replacing in place keeps ids handed out earlier
            // pointing at the same name.
            commands_[i] = std::move(c);
            return i;
        }
    commands_.push_back(std::move(c));
    return commands_.size() - 1;
}

std::optional<std::size_t> Grammar::match(const std::vector<Token>& tokens) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const auto& w = commands_[i].words;
        // Only a strictly longer name replaces the best so far. With both `expect` and `expect
        // scene` defined, a line starting `expect scene` gets the second whatever the order of
        // definition.
        if (w.size() > tokens.size() || (best && w.size() <= commands_[*best].words.size())) continue;
        bool ok = true;
        // Quoted words never match, so a line starting with `"boot"` is not the command boot.
        for (std::size_t k = 0; k < w.size() && ok; ++k)
            ok = tokens[k].kind == Token::Kind::Word && tokens[k].raw == w[k];
        if (ok) best = i;
    }
    return best;
}

std::string Grammar::usage(std::size_t id) const {
    const Command& c = commands_.at(id);
    std::string s;
    // A form with an empty pattern shows as the bare name. A command with no forms leaves s empty,
    // and the name is returned below.
    for (auto& f : c.forms) s += (s.empty() ? "" : " | ") + c.name + (f.text.empty() ? "" : " " + f.text);
    return s.empty() ? c.name : s;
}

// ------------------------------------------------------------------------------ scripts

std::vector<ScriptLine> parseScript(std::string_view text, const Grammar& grammar) {
    std::vector<ScriptLine> out;
    int number = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Moved on before any `continue` below. On the last line end is text.size(), so pos passes
        // it and the loop stops.
        pos = end + 1;
        ++number;
        ScriptLine line;
        line.line = number;
        if (!tokenize(raw, line.tokens, line.error)) {
            // Without a full token list the extent of a comment is unknown, so the whole line is
            // kept, trimmed of outer blanks.
            std::size_t a = 0, b = raw.size();
            while (a < b && blank(raw[a])) ++a;
            while (b > a && blank(raw[b - 1])) --b;
            line.text = std::string(raw.substr(a, b - a));
            out.push_back(std::move(line));
            continue;
        }
        // Blank and comment-only lines give no entry but have been counted, so line numbers agree
        // with the text.
        if (line.tokens.empty()) continue;
        line.text =
            std::string(raw.substr(line.tokens.front().begin, line.tokens.back().end - line.tokens.front().begin));
        line.id = grammar.match(line.tokens);
        if (!line.id) {
            const auto& t = line.tokens;
            // For `expect` lines the word worth correcting is the second, so it is compared with
            // the second words of the expect commands. Other lines compare their first word with
            // the first words of the remaining commands.
            const bool expectation = t[0].raw == "expect" && t[0].kind == Token::Kind::Word;
            std::vector<std::string> known;
            for (const auto& c : grammar.commands())
                if ((c.words[0] == "expect") == expectation && c.words.size() > (expectation ? 1u : 0u))
                    known.push_back(c.words[expectation ? 1 : 0]);
            if (expectation)
                line.error = t.size() > 1
                    ? fmt::format("unknown expectation \"expect {}\"{}", t[1].raw, didYouMean(t[1].raw, known))
                    : std::string("expect what? (expect scene \"Name\", expect value TARGET OP VALUE, ...)");
            else line.error = fmt::format("unknown command \"{}\"{}", t[0].raw, didYouMean(t[0].raw, known));
            out.push_back(std::move(line));
            continue;
        }
        const Grammar::Command& cmd = grammar.commands()[*line.id];
        // No forms means that any words are accepted: args stays empty and a handler has just the
        // tokens to go by. That differs from one empty form, which accepts nothing after the name.
        if (cmd.forms.empty()) {
            out.push_back(std::move(line));
            continue;
        }
        // at points into line.tokens and item into the grammar's forms. Both are used only until
        // this line's message has been built.
        struct Failure {
            std::size_t progress;
            std::string why;
            const Token* at;
            const Grammar::Item* item;
        };
        std::vector<Failure> failures;
        bool bound = false;
        for (std::size_t f = 0; f < cmd.forms.size() && !bound; ++f) {
            std::vector<Arg> args;
            Failure fail{0, {}, nullptr, nullptr};
            const auto& form = cmd.forms[f];
            fail.progress = bindForm(form, line.tokens, cmd.words.size(), args, fail.why, fail.at);
            // The first form that binds wins, so the order given to Grammar::define matters when
            // two forms fit the same words.
            if (fail.progress > form.items.size()) {
                line.form = f;
                line.args = std::move(args);
                bound = true;
            } else {
                // With leftover tokens progress equals the number of items and there is no item to
                // name, so item stays null.
                if (fail.progress < form.items.size()) fail.item = &form.items[fail.progress];
                failures.push_back(std::move(fail));
            }
        }
        std::string bestWhy;
        if (!bound) {
            // The form that got furthest says why; forms that differ in one word there fail together.
            std::size_t best = 0;
            for (auto& f : failures) best = std::max(best, f.progress);
            std::string words;
            bool allWords = true;
            for (auto& f : failures) {
                if (f.progress != best) continue;
                if (bestWhy.empty()) bestWhy = f.why;
                // Merging needs every furthest form to have stopped at a token where it wanted
                // plain words. With forms `TARGET on` and `TARGET off`, the line ending `maybe`
                // gives words `on|off` and the message "expected on|off, got maybe". Otherwise the
                // first furthest form's own reason stands.
                allWords =
                    allWords && f.at && f.item && f.item->kind == Grammar::Item::Kind::Words && !f.item->orTarget;
                if (allWords)
                    for (auto& w : f.item->words) words += (words.empty() ? "" : "|") + w;
            }
            if (allWords && words.find('|') != std::string::npos)
                for (auto& f : failures)
                    if (f.progress == best) {
                        // Any of the furthest failures will do for the token: an item takes one
                        // token and items are skipped only when none is left, so forms that
                        // stopped at the same item stopped at the same token.
                        bestWhy = fmt::format("expected {}, got {}", words, shown(*f.at));
                        break;
                    }
        }
        if (!bound) line.error = fmt::format("{} (usage: {})", bestWhy, grammar.usage(*line.id));
        out.push_back(std::move(line));
    }
    return out;
}

} // namespace app
