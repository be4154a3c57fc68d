/*
 * Reads the build's settings from a JSON file into optional fields, guided by one table of known
 * entries. The raw text passes checks on size, nesting, syntax and root type, in that order, and a
 * failure of any of them leaves every field as it was. After that, faults are handled entry by
 * entry: a bad entry is logged and ignored while the rest are still taken. Log messages name the
 * place of a fault, not the value found there.
 */
#include "ads/BuildSettings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace game {

namespace {

// Each entry has exactly one of at and flag set, which decides whether a text or a true/false
// value is expected. The accessors return the address of the field to fill.
struct Known {
    std::string_view path; // JSON pointer of a text entry, or of a true/false one
    std::optional<std::string>* (*at)(BuildSettings&);
    std::optional<bool>* (*flag)(BuildSettings&) = nullptr;
    // For a text of a few allowed words: them, separated by "|".
    std::string_view words = {};
};

// Adding a setting needs a row here; walk, knownLeaf and knownGroup all work from this table.
const std::vector<Known>& knownEntries() {
    static const std::vector<Known> entries{
        {"/mediation/sdkKey", [](BuildSettings& b) { return &b.sdkKey; }},
        {"/mediation/userId", [](BuildSettings& b) { return &b.userId; }},
        {"/mediation/adUnits/appOpen", [](BuildSettings& b) { return &b.appOpenUnit; }},
        {"/mediation/adUnits/banner", [](BuildSettings& b) { return &b.bannerUnit; }},
        {"/mediation/adUnits/interstitial", [](BuildSettings& b) { return &b.interstitialUnit; }},
        {"/mediation/adUnits/mrec", [](BuildSettings& b) { return &b.mrecUnit; }},
        {"/mediation/adUnits/rewarded", [](BuildSettings& b) { return &b.rewardedUnit; }},
        {"/secondNetwork/tiers/tier1", [](BuildSettings& b) { return &b.tiers[0]; }},
        {"/secondNetwork/tiers/tier2", [](BuildSettings& b) { return &b.tiers[1]; }},
        {"/secondNetwork/tiers/tier3", [](BuildSettings& b) { return &b.tiers[2]; }},
        {"/links/storePage", [](BuildSettings& b) { return &b.storePage; }},
        {"/links/privacyPolicy", [](BuildSettings& b) { return &b.privacyPolicy; }},
        {"/privacy/consent", [](BuildSettings& b) { return &b.consent; }, nullptr, "granted|denied|unknown"},
        {"/privacy/doNotSell", nullptr, [](BuildSettings& b) { return &b.doNotSell; }},
        {"/privacy/childDirected", nullptr, [](BuildSettings& b) { return &b.childDirected; }},
    };
    return entries;
}

// The pointer refers to an element of the static table, so it stays valid after the call.
const Known* knownLeaf(std::string_view path) {
    for (const Known& k : knownEntries())
        if (k.path == path) return &k;
    return nullptr;
}

bool knownGroup(std::string_view path) {
    // The added slash makes only whole path parts match: "/mediation/adUnits" is a group, but
    // "/mediation/ad" is not.
    const std::string prefix = std::string(path) + "/";
    for (const Known& k : knownEntries())
        if (k.path.substr(0, prefix.size()) == prefix) return true;
    return false;
}

const char* typeName(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::boolean: return "true or false";
    case nlohmann::json::value_t::null: return "null";
    // Signed, unsigned and floating-point values all arrive here.
    default: return "a number";
    }
}

// The deepest nesting of brackets outside texts; the file is tiny and flat, so anything deep is
// refused before the parser sees it.
std::size_t nesting(std::string_view text) {
    // For {"a":[1]} the result is 2. Brackets inside quoted texts are not counted.
    std::size_t depth = 0, deepest = 0;
    bool inText = false, escaped = false;
    for (char c : text) {
        if (inText) {
            // A backslash protects just the next character, so an escaped quote does not end the
            // text.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            // A closing bracket without an opening one is passed over, since lowering an unsigned
            // 0 would wrap to a huge depth. The parser reports such text later.
            --depth;
        }
    }
    return deepest;
}

constexpr std::size_t kMaxNesting = 16;

// Compares whole words: in "granted|denied|unknown" the parts start at 0, 8 and 15, and "grant"
// matches none of them.
bool oneOf(std::string_view words, std::string_view word) {
    for (std::size_t start = 0;;) {
        const std::size_t bar = words.find('|', start);
        // For the last word bar is npos, and the oversized length is cut by substr to the rest of
        // the text.
        if (words.substr(start, bar - start) == word) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

// Reads the objects along the known paths; the values themselves never reach the log.
void walk(BuildSettings& out, const nlohmann::json& object, const std::string& path, engine::Log& log,
          const std::string& file) {
    for (const auto& [key, value] : object.items()) {
        // Builds the same form as the table's paths: the key "sdkKey" under "/mediation" gives
        // "/mediation/sdkKey".
        const std::string at = fmt::format("{}/{}", path, key);
        if (const Known* leaf = knownLeaf(at)) {
            if (leaf->flag) {
                if (value.is_boolean()) *leaf->flag(out) = value.get<bool>();
                else
                    log.errorf("{}: {}: expected true or false, got {}; the entry is ignored", file, at,
                               typeName(value));
            } else if (!value.is_string()) {
                log.errorf("{}: {}: expected a text, got {}; the entry is ignored", file, at, typeName(value));
            } else if (!leaf->words.empty() && !oneOf(leaf->words, value.get<std::string>())) {
                // The message lists the allowed words but not the one found.
                log.errorf("{}: {}: expected one of {}; the entry is ignored", file, at, leaf->words);
            } else {
                *leaf->at(out) = value.get<std::string>();
            }
        } else if (knownGroup(at)) {
            // Recursion follows known groups only, so its depth is bound by the table and not by
            // the file.
            if (value.is_object()) walk(out, value, at, log, file);
            else log.errorf("{}: {}: expected an object, got {}; the entry is ignored", file, at, typeName(value));
        } else {
            // Unknown entries only warn, so a file with extra keys remains usable.
            log.warningf("{}: {}: unknown entry, ignored", file, at);
        }
    }
}

} // namespace

BuildSettings::BuildSettings(engine::World& world) {
    world.log().warning("Build settings: no file was given; the built-in placeholders are used");
}

BuildSettings::BuildSettings(engine::Log& log, const std::filesystem::path& file) { read(log, file); }

BuildSettings& BuildSettings::use(engine::World& world, const std::filesystem::path& file) {
    // The file is read during construction, so its problems are logged before the world takes
    // ownership. A refused file still yields a settings object, with its fields unfilled.
    return world.adoptService(std::make_unique<BuildSettings>(world.log(), file));
}

void BuildSettings::read(engine::Log& log, const std::filesystem::path& path) {
    const std::string file = path.string();
    // Assumed unusable until the root has been accepted, so each early return below leaves the
    // flag correct.
    unusable_ = true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log.errorf("Build settings {}: cannot be read (missing or not readable); the built-in placeholders are used",
                   file);
        return;
    }
    std::string text;
    text.reserve(4096);
    char buf[4096];
    // The last block is usually short: read then fails, but gcount is still above 0. A file of
    // 5000 bytes arrives as 4096 and 904, and the next pass ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an oversized file is given up at most one buffer past the
        // limit.
        if (text.size() > kMaxFileBytes) {
            log.errorf("Build settings {}: larger than {} bytes; the built-in placeholders are used", file,
                       kMaxFileBytes);
            return;
        }
    }
    if (nesting(text) > kMaxNesting) {
        log.errorf("Build settings {}: nested deeper than {} levels; the built-in placeholders are used", file,
                   kMaxNesting);
        return;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes the text around the fault, which may hold the SDK key.
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        log.errorf("Build settings {}: line {}, column {}: not valid JSON (at byte {}); the built-in placeholders are "
                   "used",
                   file, line, column, e.byte);
        return;
    } catch (const nlohmann::json::exception&) {
        // A number beyond a double, for one.
        log.errorf("Build settings {}: not valid JSON (a value out of range); the built-in placeholders are used",
                   file);
        return;
    }
    // Valid JSON may also be a bare list or number, which has no entries to walk.
    if (!j.is_object()) {
        log.errorf("Build settings {}: expected an object, got {}; the built-in placeholders are used", file,
                   typeName(j));
        return;
    }
    // From here the file counts as usable, even if walk goes on to ignore some of its entries.
    unusable_ = false;
    walk(*this, j, "", log, file);
}

BuildSettings& buildSettingsOf(engine::World& world) { return world.ownedService<BuildSettings>(); }

} // namespace game
