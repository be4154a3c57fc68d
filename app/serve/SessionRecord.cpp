#include "app/serve/SessionRecord.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>

#include "platform/engine/Button.h"
#include "platform/engine/Entity.h"
#include "platform/engine/World.h"
#include "platform/sdk/Behaviour.h"
#include "platform/sdk/Sdks.h"

namespace app {

namespace {

// In key order, so that equal stores write equal scripts.
std::map<std::string, engine::Settings::Kind> storedKeys(const engine::Settings& s) {
    std::map<std::string, engine::Settings::Kind> keys;
    s.forEach([&](std::string_view key, engine::Settings::Kind kind) { keys.emplace(key, kind); });
    return keys;
}

} // namespace

std::string scriptNumber(float v) {
    if (v == 0 || !std::isfinite(v)) return "0";
    std::string s = fmt::format("{}", v);
    // The script's numbers are plain decimals: no exponent, as many places as give v back.
    for (int places = 9;
         places <= 60 && (s.find_first_of("eE") != std::string::npos || std::strtof(s.c_str(), nullptr) != v); ++places)
        s = fmt::format("{:.{}f}", v, places);
    return s;
}

std::string scriptText(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out + '"';
}

void SessionRecord::begin(engine::World& world, std::uint64_t seed, std::string_view scene) {
    lines_.push_back(fmt::format("seed {}", seed));
    const engine::Settings& s = world.settings();
    for (const auto& [key, kind] : storedKeys(s)) {
        if (kind == engine::Settings::Kind::Text)
            lines_.push_back(fmt::format("store text {} {}", key, scriptText(s.getText(key, ""))));
        else if (kind == engine::Settings::Kind::Float)
            lines_.push_back(fmt::format("store float {} {}", key, scriptNumber(s.getFloat(key, 0))));
        else lines_.push_back(fmt::format("store int {} {}", key, s.getInt(key, 0)));
    }
    const sdk::Behaviour& b = sdk::of(world).behaviour();
    for (std::size_t i = 0; i < sdk::kAdFormats; ++i)
        if (!b.fill[i])
            lines_.push_back(fmt::format("sdk {} fill off", sdk::formatName(static_cast<sdk::AdFormat>(i))));
    for (std::size_t i = 0; i < b.tierFill.size(); ++i)
        if (!b.tierFill[i]) lines_.push_back(fmt::format("sdk tier{} fill off", i + 1));
    lines_.push_back(fmt::format("sdk autoclose {}", b.autoclose ? "on" : "off"));
    if (!world.networkReachable()) lines_.push_back("network off");
    lines_.push_back(scene.empty() ? "boot" : fmt::format("load {}", scriptText(scene)));
}

void SessionRecord::at() {
    if (frames_ > written_) lines_.push_back(fmt::format("frames {}", frames_ - written_));
    written_ = frames_;
}

void SessionRecord::axis(std::string_view name, float value) {
    at();
    lines_.push_back(fmt::format("input {} {}", scriptText(name), scriptNumber(value)));
}

void SessionRecord::key(std::string_view name, bool down) {
    at();
    lines_.push_back(fmt::format("key {} {}", scriptText(name), down ? "down" : "up"));
}

void SessionRecord::click(std::string_view path) {
    at();
    lines_.push_back(fmt::format("click {}", scriptText(path)));
}

void SessionRecord::slide(std::string_view path, float value) {
    at();
    lines_.push_back(fmt::format("slide {} {}", scriptText(path), scriptNumber(value)));
}

void SessionRecord::line(std::string text) {
    at();
    lines_.push_back(std::move(text));
}

bool SessionRecord::write(engine::World& world, const std::filesystem::path& file, std::string& why) {
    at();
    std::vector<std::string> out = lines_;
    out.push_back("# where the session ended");
    out.push_back(fmt::format("expect scene {}", scriptText(world.sceneName())));
    for (const auto& [key, kind] : storedKeys(world.settings()))
        if (kind == engine::Settings::Kind::Int)
            out.push_back(fmt::format("expect store {} == {}", key, world.settings().getInt(key, 0)));
    std::set<std::string> seen;
    for (engine::Button* b : world.findComponents<engine::Button>())
        if (b->pressable() && seen.insert(b->entity().path()).second)
            out.push_back(fmt::format("expect active {}", scriptText(b->entity().path())));
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    for (const auto& l : out) f << l << '\n';
    f.flush();
    if (!f) {
        why = fmt::format("cannot write the recording \"{}\": {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace app
