#pragma once
// `fpsgame run FILE...`: plays each scenario script in a fresh game and checks its expectations.
//
// Each file gets a new Game (an empty in-memory store unless a data folder is given, network
// reachable, random seed 1, a simulated wall clock, the simulated SDKs as Game starts them, no
// scene loaded) and runs its lines in order.
// Output: FILE:LINE: TEXT-OF-THE-LINE: got VALUE per failed expectation and FILE: the script holds
// no expectation, on `out`; FILE:LINE: error: REASON for a script error, which stops that script,
// on `err`; then `N passed, N failed` over all files on `out`, where failed counts the failed
// expectations plus one for each script with an error and each without an expectation.
// Exit code: 2 after any script error, else 1 after any failure, else 0.
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/game/Game.h"

namespace app {

// What one script did, for reports (JunitReport.h).
struct ScriptResult {
    struct Failure {
        int line = 0; // 0: the script as a whole
        std::string message;
        bool error = false; // a script error, not a failed expectation
    };
    std::string file;
    std::size_t passed = 0;
    std::vector<Failure> failures; // failed expectations and script errors, in order
    bool errored = false;          // a script error stopped it or lost its store
    bool empty = false;            // it holds no expectation
    double seconds = 0;            // of the wall clock, running it
    bool ok() const { return failures.empty(); }
};

class ScenarioRunner {
public:
    ScenarioRunner(GameOptions options, std::ostream& out) : ScenarioRunner(std::move(options), out, out) {}
    ScenarioRunner(GameOptions options, std::ostream& out, std::ostream& err)
        : options_(std::move(options)), out_(out), err_(err) {}

    void runFile(const std::filesystem::path& file);
    // Runs script text in a fresh game; `file` names it in the output.
    void runText(std::string_view text, const std::string& file);
    // Runs script text in that game, which the caller may look into afterwards.
    void runIn(Game& game, std::string_view text, const std::string& file);

    std::size_t passed() const { return passed_; }
    // Failed expectations, scripts with an error and scripts without an expectation.
    std::size_t failed() const { return failed_; }
    std::size_t errors() const { return errors_; }
    const std::vector<ScriptResult>& results() const { return results_; }
    void printSummary();
    int exitCode() const { return errors_ ? 2 : failed_ ? 1 : 0; }

private:
    void error(ScriptResult& result, int line, const std::string& reason);
    void runInto(Game* game, std::string_view text, ScriptResult& result);

    GameOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::size_t passed_ = 0, failed_ = 0, errors_ = 0;
    std::vector<ScriptResult> results_;
};

} // namespace app
