#pragma once
// `fpsgame record TRACE.jsonl -o draft.scn`: a play trace (play --trace) turned into a draft
// scenario script, so that a tester starts from a script that passes.
//
// The draft sets what the run started from (its seed, network, ad fill and stored progress),
// boots (or loads the scene play started in), then gives every press, key, axis and turn at its
// frame, and after each what the player was shown: the scene, panels shown and hidden, texts,
// stored progress as it changed. It ends with the last scene and the stored cash and unlocks of
// the run. The steps go through ScriptWriter, so the draft holds no line the runner would refuse.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace app {

// The draft of one trace; false with the reason (naming TRACE:LINE) when the trace cannot be used.
// A partial last line (a game killed while writing it) is left out.
bool draftFromTrace(std::istream& trace, const std::string& name, std::string& script, std::string& why);

// The command: 0 written, 1 the draft could not be written, 2 the trace cannot be read or used.
int recordTrace(const std::filesystem::path& trace, const std::filesystem::path& out, std::ostream& err);

} // namespace app
