/*
 * Builds the replay page: events are serialised as they arrive, and html() puts them into a
 * template together with maps of the scenes they name. Events come live as a PlayEvent or as a
 * parsed trace line; both ways go through begin(), which filters them and opens the entry that
 * add() then closes. replayFromTrace() takes the second way over a whole trace file and turns a
 * failure into a message and a return value of 1.
 */
#include "app/replay/ReplayPage.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include <fmt/format.h>

#include "app/replay/ReplayTemplate.h"
#include "app/replay/SceneMap.h"
#include "app/timeline/Timeline.h"
#include "platform/engine/Log.h"
#include "platform/engine/scene/SceneLibrary.h"

namespace app {

namespace {

// Events the page has no use for: raw SDK calls, log lines, the autopilot's aiming and inputs.
bool wanted(std::string_view kind, bool progressKey) {
    if (kind == "sdk" || kind == "analytics" || kind == "error" || kind == "warning" || kind == "target" ||
        kind == "ad requested" || kind == "summary" || kind == "input" || kind == "key" || kind == "options")
        return false;
    // Progress keys change as tools-only events; the page keeps the opening report.
    return kind != "progress" || !progressKey;
}

std::string dumped(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// JSON inside a script element: no "<" may end it early.
std::string scriptSafe(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        if (c == '<') out += "\\u003c";
        else out += c;
    }
    return out;
}

} // namespace

// An entry is [time, scene index, kind, data]. On true it is left open after the kind, and the
// caller must add the data and the closing bracket; on false no entry was started.
bool ReplayPage::begin(double t, const std::string& scene, const std::string& kind, bool progressKey) {
    // Comes before the filter, so events the page leaves out still lengthen the replay.
    if (t > end_) end_ = t;
    if (!wanted(kind, progressKey)) return false;
    auto it = sceneIndex_.find(scene);
    // Scenes are numbered in order of first appearance, so the third one met is 2; entries carry
    // the number and sceneNames_ the text.
    if (it == sceneIndex_.end()) {
        it = sceneIndex_.emplace(scene, static_cast<int>(sceneNames_.size())).first;
        sceneNames_.push_back(scene);
    }
    if (count_++ > 0) json_.raw(',');
    json_.raw('[');
    json_.number(t);
    fmt::format_to(std::back_inserter(events_), ",{},", it->second);
    json_.text(kind);
    json_.raw(',');
    return true;
}

// The data's keys in order, as the page's JSON (a nlohmann::json) has always held them.
void ReplayPage::add(const PlayEvent& e) {
    if (!begin(e.time, e.scene, e.kind, e.data.contains("key"))) return;
    json_.sortedValue(e.data);
    json_.raw(']');
}

// False means a malformed line. An event that begin() filters out is still well formed and gives
// true.
bool ReplayPage::add(const nlohmann::json& line, std::string& why) {
    if (!line.is_object()) {
        why = "not a JSON object";
        return false;
    }
    const auto t = line.find("t"), scene = line.find("scene"), kind = line.find("event");
    if (t == line.end() || !t->is_number() || scene == line.end() || !scene->is_string() || kind == line.end() ||
        !kind->is_string()) {
        why = "an event needs \"t\" (a number), \"scene\" and \"event\" (texts)";
        return false;
    }
    // A plain json object sorts its keys, which matches the sorted order the other add() writes.
    nlohmann::json data = nlohmann::json::object();
    for (const auto& [k, v] : line.items())
        if (k != "t" && k != "frame" && k != "scene" && k != "event") data[k] = v;
    if (begin(t->get<double>(), scene->get<std::string>(), kind->get<std::string>(), data.contains("key"))) {
        json_.raw(dumped(data));
        json_.raw(']');
    }
    return true;
}

std::string ReplayPage::html() const {
    nlohmann::json maps = nlohmann::json::object();
    for (const auto& name : sceneNames_) {
        // A scene that has no name, or that the library lacks, goes without a map; its events
        // stay.
        if (name.empty() || !scenes_.has(name)) continue;
        engine::SceneRead r = scenes_.readScene(name);
        if (r.def) maps[name] = sceneMap(*r.def);
    }
    // The object's keys in order: end, events, maps, sceneNames.
    const std::string data = "{\"end\":" + dumped(end_) + ",\"events\":[" + events_ + "],\"maps\":" + dumped(maps) +
        ",\"sceneNames\":" + dumped(sceneNames_) + "}";
    const std::string page = kReplayTemplate;
    const std::string marker = "@DATA@";
    // The template must hold the marker. The page is cut there once and the data is not searched,
    // so the same text inside an event does no harm.
    const auto at = page.find(marker);
    return page.substr(0, at) + scriptSafe(data) + page.substr(at + marker.size());
}

bool ReplayPage::write(const std::filesystem::path& file, std::string& why) const {
    const std::string text = html();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so an error such as a full disk shows in the check below.
    if (out) out.close();
    if (!out) {
        why = fmt::format("cannot write the replay \"{}\": {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

int replayFromTrace(const std::filesystem::path& trace, const std::filesystem::path& scenesDir,
                    const std::filesystem::path& out, std::ostream& err) {
    auto fail = [&](const std::string& why) {
        err << "fpsgame: " << why << '\n';
        return 1;
    };
    std::ifstream in(trace, std::ios::binary);
    if (!in) return fail(fmt::format("cannot read the trace \"{}\": {}", trace.string(), std::strerror(errno)));
    engine::Log log;
    engine::SceneLibrary scenes(log);
    if (!scenes.loadManifest(scenesDir)) return fail(fmt::format("no scene manifest in \"{}\"", scenesDir.string()));
    ReplayPage page(scenes);
    std::string line, why;
    for (std::size_t n = 1; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        // peek() comes first because it sets the end flag when nothing follows, so the last line
        // counts as last with or without its newline. A whole last line is still added.
        const bool last = in.peek() == std::char_traits<char>::eof() && in.eof();
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // A game killed while writing leaves a partial last line; the rest still replays.
        if (j.is_discarded() && last) {
            err << fmt::format("fpsgame: {}:{}: the last line is cut off; replaying the lines before it\n",
                               trace.string(), n);
            break;
        }
        // Bad text with more lines after it ends the run before a page is written.
        if (j.is_discarded()) return fail(fmt::format("{}:{}: not a JSON line", trace.string(), n));
        if (!page.add(j, why)) return fail(fmt::format("{}:{}: {}", trace.string(), n, why));
    }
    if (page.events() == 0) return fail(fmt::format("{}: no events to replay", trace.string()));
    if (!page.write(out, why)) return fail(why);
    return 0;
}

} // namespace app
