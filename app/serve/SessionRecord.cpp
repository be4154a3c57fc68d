/*
 * Builds the script of a session while it is played and writes it to a file at the end. `begin`
 * puts down the starting state at frame 0, the action methods add lines stamped with the count of
 * frames run so far, and `write` adds the expectations and saves the text. An action that cannot
 * be written does not stop the game: `add` remembers the first such failure and `write` then
 * refuses to save. `begin` must come first, as it sets where the frame count starts.
 */
#include "app/serve/SessionRecord.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "app/scenario/ScriptParser.h"
#include "app/scenario/SdkSetupLines.h"
#include "platform/engine/Entity.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/ui/Button.h"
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

// Catches std::invalid_argument and nothing else; other exceptions go on to the caller. The first
// message is kept, since that is the one `write` reports.
template <class F> void SessionRecord::add(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        if (failed_.empty()) failed_ = e.what();
    }
}

// The setup lines come before `boot` or `load`, so they are in force when the first scene starts.
// The count then starts one below the writer's frame: if the writer stands at 1, frames_ is 0 and
// the first frameRan brings it to 1.
void SessionRecord::begin(engine::World& world, std::uint64_t seed, std::string_view scene) {
    writer_.seed(0, seed);
    const engine::Settings& s = world.settings();
    // Each key has its own add, so one that cannot be written does not keep the others out.
    for (const auto& [key, kind] : storedKeys(s))
        add([&, &key = key, kind = kind] {
            if (kind == engine::Settings::Kind::Text)
                writer_.command(0, fmt::format("store text {} {}", quoteText(key), quoteText(s.getText(key, ""))));
            else if (kind == engine::Settings::Kind::Float)
                writer_.command(
                    0, fmt::format("store float {} {}", quoteText(key), ScriptWriter::number(s.getFloat(key, 0))));
            else writer_.store(0, key, s.getInt(key, 0));
        });
    const sdk::Behaviour& b = sdk::of(world).behaviour();
    for (const std::string& line : sdkSetupLines(b)) writer_.sdk(0, line);
    writer_.sdk(0, b.autoclose ? "autoclose on" : "autoclose off");
    // The session ran as play does: no exit for a collider that leaves the world inside a trigger.
    if (!world.physics().exitOnLeave()) writer_.physics(0, "exitondestroy off");
    if (!world.networkReachable()) writer_.command(0, "network off");
    if (scene.empty()) writer_.boot(0);
    else writer_.load(0, scene);
    // play runs the first scene's frames before the first frame it counts.
    frames_ = writer_.frame() - 1;
}

void SessionRecord::axis(std::string_view name, float value) {
    add([&] { writer_.input(frames_, name, value); });
}

void SessionRecord::key(std::string_view name, bool down) {
    add([&] { writer_.key(frames_, name, down); });
}

void SessionRecord::click(std::string_view path) {
    // The path is turned into an entity inside the lambda, so that a failure there is caught as
    // well.
    add([&] { writer_.click(frames_, ScriptWriter::entity(path)); });
}

void SessionRecord::slide(std::string_view path, float value) {
    add([&] { writer_.slide(frames_, ScriptWriter::entity(path), value); });
}

void SessionRecord::sdk(std::string_view args) {
    add([&] { writer_.sdk(frames_, args); });
}

bool SessionRecord::write(engine::World& world, const std::filesystem::path& file, std::string& why) {
    // Brings the script up to the last frame first, so the expectations are checked where the
    // session ended and not at its last action.
    writer_.runTo(frames_);
    writer_.comment("where the session ended");
    writer_.expectScene(world.sceneName());
    for (const auto& [key, kind] : storedKeys(world.settings()))
        if (kind == engine::Settings::Kind::Int) writer_.expectStore(key, world.settings().getInt(key, 0));
    // Buttons can share a path. The set lets the first pressable one through and skips the rest,
    // so a path is expected once.
    std::set<std::string> seen;
    for (engine::Button* b : world.findComponents<engine::Button>())
        if (b->pressable() && seen.insert(b->entity().path()).second)
            add([&] { writer_.expectActive(ScriptWriter::entity(b->entity().path())); });
    // Checked before the file is opened, so a script known not to replay is not saved.
    if (!failed_.empty()) {
        why = fmt::format("the recording \"{}\" would not play again: {}", file.string(), failed_);
        return false;
    }
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << writer_.text();
    // Without the flush, a full disk could go unnoticed until the destructor, after the check. A
    // file that failed to open ends up in the same branch.
    f.flush();
    if (!f) {
        why = fmt::format("cannot write the recording \"{}\": {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace app
