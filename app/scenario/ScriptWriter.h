#pragma once
// Writes a scenario script from what a session did, frame by frame: `fpsgame record` makes a
// draft from a play trace, the live page's recorder from its session. Every line is written as
// the runner reads it and checked against the runner's grammar as it is added, so a draft never
// holds a line that `fpsgame run` would reject as a script error.
//
//   ScriptWriter w;
//   w.boot(0);
//   w.click(120, ScriptWriter::entity("Canvas/Main Menu/Campaign"));
//   w.runTo(300);
//   w.expectScene("gunselection");
//   std::string script = w.text();
//
// Frames: a step's frame is the number of frames run before it, counted from the script's
// start. Steps are added in frame order; `frames N` is written before a step whose frame is past
// those already run. `boot` and `load` run one frame themselves (a `load` before any `boot` two:
// the runner boots first); a step stamped before the frames already run comes right after them.
// Expectations hold where they are added: after the steps before them (runTo moves on first).
//
// Targets are written as a script names them (`Main_Menu.Campaign`, `"A/B"/Child`); entity()
// and child() build them from names. A target, key or expectation the runner would not read
// throws std::invalid_argument naming the line and why, and nothing is written; so does a
// command this build's runner does not know yet (`physics ...` before the runner has it), and a
// text across lines, which a script cannot hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

class ScriptWriter {
public:
    // The entity at that path from a scene root, always quoted: "Canvas/Main Menu/Play".
    static std::string entity(std::string_view path);
    // The direct child of a target: TARGET/Name, the name quoted unless it is a plain word.
    static std::string child(std::string_view target, std::string_view name);
    // A decimal number as scripts write it: never an exponent, and it reads back as the same double.
    static std::string number(double v);

    // `# TEXT` lines (one per line of the text).
    void comment(std::string_view text);

    void boot(std::uint64_t frame);
    void load(std::uint64_t frame, std::string_view scene);
    void seed(std::uint64_t frame, std::uint64_t n);
    void key(std::uint64_t frame, std::string_view name, bool down);  // "tab", "left shift", "mouse 0"
    void input(std::uint64_t frame, std::string_view axis, double x); // "Horizontal", "Mouse X"
    void click(std::uint64_t frame, std::string_view target);
    void slide(std::uint64_t frame, std::string_view target, double x);
    void turn(std::uint64_t frame, std::string_view target, double yaw);
    // `sdk ARGS` / `physics ARGS`: ARGS as written after the name (`interstitial fill off`,
    // `country "US"`: quote texts with quoteText of ScriptParser.h).
    void sdk(std::uint64_t frame, std::string_view args);
    void physics(std::uint64_t frame, std::string_view args);
    void store(std::uint64_t frame, std::string_view key, long long value); // store int KEY N
    // Any other command as written (`network off`).
    void command(std::uint64_t frame, std::string_view line);
    // Runs frames until `frame` frames have run (nothing when they have).
    void runTo(std::uint64_t frame);

    void expectScene(std::string_view scene);
    void expectActive(std::string_view target, bool active = true);
    void expectText(std::string_view target, std::string_view text);
    void expectStore(std::string_view key, long long value);
    void expectStore(std::string_view key, std::string_view text);
    // Any other expectation as written, with or without its leading `expect`.
    void expect(std::string_view line);

    std::uint64_t frame() const { return frame_; } // frames run by the script so far
    std::size_t expectations() const { return expectations_; }
    const std::string& text() const { return out_; }

private:
    void step(std::uint64_t frame, std::string line);
    void add(std::string line, bool expectation);

    std::string out_;
    std::uint64_t frame_ = 0;
    bool booted_ = false;
    std::size_t expectations_ = 0;
};

} // namespace app
