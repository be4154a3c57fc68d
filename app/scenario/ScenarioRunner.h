#pragma once
// `fpsgame run FILE...`: plays each scenario script in a fresh game and checks its expectations.
//
// Each file gets a new Game (an empty in-memory store unless a data folder is given, network
// reachable, random seed 1, a simulated wall clock, the simulated SDKs as Game starts them, no
// scene loaded) and runs its lines in order.
// Output: FILE:LINE: TEXT-OF-THE-LINE: got VALUE per failed expectation; FILE:LINE: error: REASON
// for a script error, which stops that script; then `N passed, N failed` over all files.
// Exit code: 2 after any script error, else 1 after any failed expectation, else 0.
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/Game.h"

namespace app {

class ScenarioRunner {
public:
    ScenarioRunner(GameOptions options, std::ostream& out) : options_(std::move(options)), out_(out) {}

    void runFile(const std::filesystem::path& file);
    // Runs script text in a fresh game; `file` names it in the output.
    void runText(std::string_view text, const std::string& file);
    // Runs script text in that game, which the caller may look into afterwards.
    void runIn(Game& game, std::string_view text, const std::string& file);

    std::size_t passed() const { return passed_; }
    std::size_t failed() const { return failed_; }
    std::size_t errors() const { return errors_; }
    void printSummary();
    int exitCode() const { return errors_ ? 2 : failed_ ? 1 : 0; }

private:
    void error(const std::string& file, int line, const std::string& reason);

    GameOptions options_;
    std::ostream& out_;
    std::size_t passed_ = 0, failed_ = 0, errors_ = 0;
};

} // namespace app
