#include "app/scenario/TraceRecorder.h"

#include "platform/sdk/Behaviour.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/scenario/ScriptWriter.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

std::string textOf(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class Draft {
public:
    explicit Draft(const std::string& name) : name_(name) {}

    // One trace line; false with the reason.
    bool add(const Json& e, std::string& why) {
        const std::string kind = textOf(e, "event");
        auto frame = e.find("frame");
        if (kind.empty() || frame == e.end() || !frame->is_number_unsigned()) {
            why = "not a trace event (it needs \"event\" and \"frame\")";
            return false;
        }
        const std::uint64_t f = frame->get<std::uint64_t>();
        try {
            if (kind == "options") return options(e), true;
            if (kind == "progress" && !e.contains("key")) return true; // the opening report
            if (kind == "new data folder" || kind == "store replaced") return true;
            start();
            step(kind, f, e);
        } catch (const std::invalid_argument& ex) {
            // What a script cannot say (a text across lines) is left to the tester.
            w_.comment(fmt::format("not written: {} at frame {}: {}", kind, f, ex.what()));
        } catch (const Json::exception& ex) {
            why = fmt::format("the {} event is not as play writes it: {}", kind, ex.what());
            return false;
        }
        return true;
    }

    std::string finish() {
        start();
        if (!lastScene_.empty()) w_.expectScene(lastScene_);
        for (const auto& [key, value] : final_) w_.expectStore(key, value);
        if (w_.expectations() == 0) w_.expect("time >= 0"); // a draft of nothing still runs
        return header() + w_.text();
    }

private:
    std::string header() const {
        std::string h = fmt::format("# Drafted by fpsgame record from {}: {} steps, {} expectations.\n", name_, steps_,
                                    w_.expectations());
        h += "# Each step is at the frame the game took it; keep what the test is about and drop the rest.\n";
        if (fps_ != 60) h += fmt::format("# The game ran at {} frames per second: run it with --fps {}.\n", fps_, fps_);
        return h;
    }

    void options(const Json& e) {
        if (started_) return;
        const std::uint64_t seed = e.value("seed", std::uint64_t{1});
        fps_ = e.value("fps", 60);
        if (seed != 1) w_.seed(0, seed);
        if (!e.value("network", true)) w_.command(0, "network off");
        // The stand-ins as the run had them: their profile first (it sets every other sdk setting),
        // then each fill that differs from the profile's.
        const std::string profile = textOf(e, "sdkProfile");
        if (!profile.empty() && profile != "instant") w_.sdk(0, "profile " + profile);
        const sdk::Behaviour defaults = sdk::Behaviour::of(
            sdk::profileFromName(profile.empty() ? "instant" : profile).value_or(sdk::Profile::Instant));
        if (auto fill = e.find("fill"); fill != e.end() && fill->is_object())
            for (const auto& [format, value] : fill->items()) {
                const auto kind = sdk::loadKindFromName(format);
                if (value.is_boolean() && !value.get<bool>()) w_.sdk(0, format + " fill off");
                if (!kind || !value.is_number()) continue;
                const double chance = value.get<double>();
                const double usual =
                    *kind < sdk::kAdFormats ? defaults.fill[*kind] : defaults.tierFill[*kind - sdk::kAdFormats];
                if (chance != usual) w_.sdk(0, fmt::format("{} fill {}", format, chance));
            }
        if (auto stored = e.find("progress"); stored != e.end() && stored->is_object())
            for (const auto& [key, value] : stored->items())
                if (value.is_number_integer()) w_.store(0, key, value.get<long long>());
        // Play lets a collider destroyed inside a trigger go without an exit; scripts send one.
        // A runner without the form refuses the line, and the draft goes without it.
        try {
            w_.physics(0, "exitondestroy off");
        } catch (const std::invalid_argument&) {}
        startScene_ = textOf(e, "startScene");
    }

    void start() {
        if (started_) return;
        started_ = true;
        if (startScene_.empty()) w_.boot(0);
        else w_.load(0, startScene_);
    }

    void step(const std::string& kind, std::uint64_t f, const Json& e) {
        if (kind == "press") {
            const std::string path = textOf(e, "path");
            if (!path.empty()) w_.click(f, ScriptWriter::entity(path));
            else if (textOf(e, "label") == "close ad") w_.sdk(f, "close");
            else return;
            ++steps_;
        } else if (kind == "input") {
            w_.input(f, e.at("axis").get<std::string>(), e.at("value").get<double>());
            ++steps_;
        } else if (kind == "key") {
            w_.key(f, e.at("key").get<std::string>(), e.at("down").get<bool>());
            ++steps_;
        } else if (kind == "turn") {
            w_.turn(f, ScriptWriter::entity(e.at("path").get<std::string>()), e.at("yaw").get<double>());
            ++steps_;
        } else if (kind == "scene") {
            lastScene_ = e.at("name").get<std::string>();
            // A new scene starts at the top of a frame, and may be told before that frame's
            // clock step, under the frame before: it is certainly there one frame on.
            if (at(f + 1, 0)) w_.expectScene(lastScene_);
        } else if (kind == "shown" || kind == "hidden") {
            if (e.value("gone", false)) return; // nothing left to look at
            if (at(f)) w_.expectActive(ScriptWriter::entity(e.at("path").get<std::string>()), kind == "shown");
        } else if (kind == "text") {
            if (at(f))
                w_.expectText(ScriptWriter::entity(e.at("path").get<std::string>()), e.at("text").get<std::string>());
        } else if (kind == "progress") {
            if (at(f)) w_.expectStore(e.at("key").get<std::string>(), e.at("to").get<long long>());
        } else if (kind == "stop") {
            w_.runTo(f);
            w_.comment(textOf(e, "reason").empty() ? "stopped" : "stopped: " + textOf(e, "reason"));
        } else if (kind == "summary") {
            w_.runTo(f);
            final_ = {{"TotalEarning", e.at("cash").get<long long>()},
                      {"UnlockedLevel", e.at("subwayUnlocked").get<long long>()},
                      {"CityUnlockedlevel", e.at("cityUnlocked").get<long long>()}};
        }
    }

    // Runs the draft to that frame; false when it is more than a frame past it (what was there
    // then went by inside a step that runs several frames, as load "Scene" passes the start-up
    // scene). One frame late is the scene check's own lag, and what it sees still holds.
    bool at(std::uint64_t frame, std::uint64_t late = 1) {
        if (frame + late < w_.frame()) return false;
        w_.runTo(frame);
        return true;
    }

    std::string name_;
    ScriptWriter w_;
    bool started_ = false;
    std::string startScene_, lastScene_;
    int fps_ = 60;
    std::size_t steps_ = 0;
    std::vector<std::pair<std::string, long long>> final_;
};

} // namespace

bool draftFromTrace(std::istream& trace, const std::string& name, std::string& script, std::string& why) {
    Draft draft(name);
    std::string line, next;
    int number = 0;
    bool more = static_cast<bool>(std::getline(trace, line));
    while (more) {
        ++number;
        const bool last = !std::getline(trace, next);
        if (!line.empty()) {
            Json e = Json::parse(line, nullptr, false);
            if (e.is_discarded() || !e.is_object()) {
                if (!last) {
                    why = fmt::format("{}:{}: not a JSON object", name, number);
                    return false;
                }
                // The partial line of a game killed while writing it.
            } else if (!draft.add(e, why)) {
                why = fmt::format("{}:{}: {}", name, number, why);
                return false;
            }
        }
        line = std::move(next);
        more = !last;
    }
    if (number == 0) {
        why = fmt::format("{}: the trace is empty", name);
        return false;
    }
    script = draft.finish();
    return true;
}

int recordTrace(const std::filesystem::path& trace, const std::filesystem::path& out, std::ostream& err) {
    std::ifstream in(trace, std::ios::binary);
    if (!in) {
        err << fmt::format("fpsgame: cannot read the trace \"{}\": {}\n", trace.string(), std::strerror(errno));
        return 2;
    }
    std::string script, why;
    if (!draftFromTrace(in, trace.string(), script, why)) {
        err << "fpsgame: " << why << '\n';
        return 2;
    }
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    o << script;
    o.flush();
    if (!o) {
        err << fmt::format("fpsgame: cannot write the draft \"{}\": {}\n", out.string(), std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace app
