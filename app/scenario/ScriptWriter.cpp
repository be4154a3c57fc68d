/*
 * Builds the text of a scenario script one call at a time, in a form the script parser reads back.
 * Commands go through step, which first calls runTo to write a `frames` line up to the wanted
 * frame, and then through add; expectations go straight to add. There each line is parsed against
 * the global command table before it joins out_, so a bad argument throws std::invalid_argument at
 * the call that made it. frame_ holds the frame the script has reached, so commands are to be
 * given in frame order.
 */
#include "app/scenario/ScriptWriter.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "app/scenario/ScriptCommands.h"

namespace app {

namespace {

// A word the tokenizer keeps whole and a KEY takes literally; anything else is quoted.
bool plainWord(std::string_view s) {
    // A leading '#' would start a comment. Further inside a word it is an ordinary character, so
    // `a#b` needs no quotes.
    if (s.empty() || s.front() == '#') return false;
    for (char c : s)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '"') return false;
    return true;
}

std::string keyText(std::string_view key) { return plainWord(key) ? std::string(key) : quoteText(key); }

// Stricter than plainWord, since parseTarget ends an unquoted child name at these characters: a
// child called `a.b` written plainly would read as child `a` and its field `b`.
bool plainName(std::string_view s) {
    if (!plainWord(s)) return false;
    for (char c : s)
        if (c == '/' || c == '.' || c == '[' || c == ']') return false;
    return true;
}

// The target as written, checked as the runner would read it.
std::string checkedTarget(std::string_view target) {
    std::vector<Token> tokens;
    std::string why;
    // Zero or several tokens leave why empty, because tokenize itself did not fail; the general
    // reason is then filled in.
    if (!tokenize(target, tokens, why) || tokens.size() != 1) {
        if (why.empty()) why = "a target is one word or one quoted path";
        throw std::invalid_argument(fmt::format("bad target {}: {}", target, why));
    }
    if (!parseTarget(tokens[0], why)) throw std::invalid_argument(fmt::format("bad target {}: {}", target, why));
    return std::string(target);
}

} // namespace

std::string ScriptWriter::entity(std::string_view path) { return quoteText(path); }

std::string ScriptWriter::child(std::string_view target, std::string_view name) {
    // `Panel` and `Na me` give `Panel/"Na me"`. An empty name gives `/""`, which is refused once
    // the result is used as a target.
    return checkedTarget(target) + "/" + (plainName(name) ? std::string(name) : quoteText(name));
}

std::string ScriptWriter::number(double v) {
    // The number syntax has no spelling for infinity or NaN.
    if (!std::isfinite(v)) throw std::invalid_argument("a script number must be finite");
    // Covers negative zero too, which is written without its sign.
    if (v == 0) return "0";
    if (std::floor(v) == v && std::fabs(v) < 1e15) return fmt::format("{}", static_cast<long long>(v));
    // The shortest text that reads back as the same double (an axis set from a float stays that
    // float), its exponent written out: scripts have no exponents.
    std::string s = fmt::format("{}", std::fabs(v));
    std::string digits;
    int point = 0; // digits before the decimal point
    std::size_t e = s.find('e');
    const std::string mantissa = s.substr(0, e);
    for (char c : mantissa)
        if (c != '.') digits += c;
    const std::size_t dot = mantissa.find('.');
    point = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot);
    // Shifts the point by the exponent. For 1.5e-07 the digits are `15` and point is 1 - 7 = -6,
    // giving 0. then six zeros then 15, or 0.00000015. For 1e+20 the digits are `1` and point is
    // 21, giving 1 and twenty zeros.
    if (e != std::string::npos) point += std::stoi(s.substr(e + 1));
    std::string out = v < 0 ? "-" : "";
    if (point <= 0) out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (static_cast<std::size_t>(point) >= digits.size())
        out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    else
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    // Leading zeros of the mantissa ("0.5" gives digits "05").
    const std::size_t sign = v < 0 ? 1 : 0;
    while (out.size() > sign + 1 && out[sign] == '0' && out[sign + 1] != '.') out.erase(sign, 1);
    return out;
}

// Every line of the text gets its own '#', so a newline in it cannot turn the rest into a command.
// Comments bypass add and do not move the frame.
void ScriptWriter::comment(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        out_ += line.empty() ? "#\n" : fmt::format("# {}\n", line);
        start = end + 1;
    }
}

void ScriptWriter::add(std::string line, bool expectation) {
    const CommandTable& table = CommandTable::global();
    std::vector<ScriptLine> parsed = parseScript(line, table.grammar());
    // The line must parse to exactly one ScriptLine. A name containing a newline, for instance, is
    // split by parseScript and refused here.
    if (parsed.size() != 1 || !parsed[0].error.empty())
        throw std::invalid_argument(
            fmt::format("cannot write \"{}\": {}", line, parsed.size() == 1 ? parsed[0].error : "not one line"));
    // The id can be read without a check: parseScript sets an error on each line that matched no
    // command, and those were turned away above. out_ changes only after both checks, so a throw
    // leaves it as it was.
    if (table.isExpectation(*parsed[0].id) != expectation)
        throw std::invalid_argument(
            fmt::format("cannot write \"{}\": not {}", line, expectation ? "an expectation" : "a command"));
    out_ += line;
    out_ += '\n';
    if (expectation) ++expectations_;
}

void ScriptWriter::runTo(std::uint64_t frame) {
    // A frame already reached writes nothing, and frame_ never moves back; the command then simply
    // lands at the current frame. From frame 10, runTo(25) writes `frames 15`.
    if (frame <= frame_) return;
    add(fmt::format("frames {}", frame - frame_), false);
    frame_ = frame;
}

// Callers build the line first, so a bad target or number throws before anything is written. If
// add rejects the line itself, the `frames` line from runTo stays, with frame_ in step with it.
void ScriptWriter::step(std::uint64_t frame, std::string line) {
    runTo(frame);
    add(std::move(line), false);
}

void ScriptWriter::boot(std::uint64_t frame) {
    step(frame, "boot");
    booted_ = true;
    // The boot is counted as one frame of its own: after a boot at frame 0, a key at frame 10 is
    // preceded by `frames 9`.
    frame_ += 1;
}

void ScriptWriter::load(std::uint64_t frame, std::string_view scene) {
    step(frame, "load " + quoteText(scene));
    // A load with no boot before it counts two frames, the same total as a boot followed by a
    // load, and marks the script as booted.
    frame_ += booted_ ? 1 : 2;
    booted_ = true;
}

void ScriptWriter::seed(std::uint64_t frame, std::uint64_t n) { step(frame, fmt::format("seed {}", n)); }

void ScriptWriter::key(std::uint64_t frame, std::string_view name, bool down) {
    // A name with blanks is quoted, as in `key "Left Shift" down`; KEY items read the quoted and
    // the plain form alike.
    step(frame, fmt::format("key {} {}", keyText(name), down ? "down" : "up"));
}

void ScriptWriter::input(std::uint64_t frame, std::string_view axis, double x) {
    step(frame, fmt::format("input {} {}", keyText(axis), number(x)));
}

void ScriptWriter::click(std::uint64_t frame, std::string_view target) {
    step(frame, "click " + checkedTarget(target));
}

void ScriptWriter::slide(std::uint64_t frame, std::string_view target, double x) {
    step(frame, fmt::format("slide {} {}", checkedTarget(target), number(x)));
}

void ScriptWriter::turn(std::uint64_t frame, std::string_view target, double yaw) {
    step(frame, fmt::format("turn {} {}", checkedTarget(target), number(yaw)));
}

// args goes in as written here and in physics, so the caller quotes what needs quoting; add still
// checks the resulting line.
void ScriptWriter::sdk(std::uint64_t frame, std::string_view args) { step(frame, fmt::format("sdk {}", args)); }

void ScriptWriter::physics(std::uint64_t frame, std::string_view args) { step(frame, fmt::format("physics {}", args)); }

void ScriptWriter::store(std::uint64_t frame, std::string_view key, long long value) {
    step(frame, fmt::format("store int {} {}", keyText(key), value));
}

void ScriptWriter::command(std::uint64_t frame, std::string_view line) { step(frame, std::string(line)); }

// Expectations take no frame and land at the one the script has reached. Call runTo first to check
// at a later one.
void ScriptWriter::expectScene(std::string_view scene) { add("expect scene " + quoteText(scene), true); }

void ScriptWriter::expectActive(std::string_view target, bool active) {
    add(fmt::format("expect {} {}", active ? "active" : "inactive", checkedTarget(target)), true);
}

void ScriptWriter::expectText(std::string_view target, std::string_view text) {
    add(fmt::format("expect text {} {}", checkedTarget(target), quoteText(text)), true);
}

void ScriptWriter::expectStore(std::string_view key, long long value) {
    add(fmt::format("expect store {} == {}", keyText(key), value), true);
}

// The quotes keep a text apart from a number: the text 5 is written `"5"`, while the overload
// above writes a bare 5.
void ScriptWriter::expectStore(std::string_view key, std::string_view text) {
    add(fmt::format("expect store {} == {}", keyText(key), quoteText(text)), true);
}

void ScriptWriter::expect(std::string_view line) {
    // Accepts the line with or without its leading word, so `active Panel` becomes `expect active
    // Panel`. On a line shorter than seven characters substr just returns what there is.
    const bool prefixed = line.substr(0, 7) == "expect " || line.substr(0, 7) == "expect\t";
    add(prefixed ? std::string(line) : "expect " + std::string(line), true);
}

} // namespace app
