/*
 * Plays scenario scripts and gathers one result for each, along with running totals. The ways in
 * differ in where text and game come from, but they all end in runInto, which parses the text,
 * hands each line to its handler from the global command table and stops at the first script
 * error. Verdicts collect in a ScriptContext and are copied to the result afterwards. A script
 * that could not start goes through runInto too, without a game, so it is still counted and
 * listed.
 */
#include "app/scenario/ScenarioRunner.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "app/scenario/ScriptCommands.h"

namespace app {

namespace {
constexpr const char* kNoExpectation = "the script holds no expectation";
}

void ScenarioRunner::runFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::string why;
    std::ostringstream text;
    // The error_code overloads keep a file system failure from throwing, so it ends as a script
    // error in the results.
    if (!std::filesystem::exists(file, ec)) {
        why = "no such file";
    } else if (!std::filesystem::is_regular_file(file, ec)) {
        why = "it is not a file";
    } else {
        std::ifstream in(file, std::ios::binary);
        // For an empty file this sets the fail bit on text, not on in, so the file counts as read
        // and is later reported as holding no expectation.
        if (in) text << in.rdbuf();
        if (!in || in.bad()) why = std::strerror(errno);
    }
    if (!why.empty()) {
        ScriptResult result;
        result.file = file.string();
        error(result, 0, "cannot read the script: " + why);
        runInto(nullptr, {}, result);
        return;
    }
    runText(text.str(), file.string());
}

void ScenarioRunner::error(ScriptResult& result, int line, const std::string& reason) {
    result.errored = true;
    ScriptResult::Failure& f = result.failures.emplace_back();
    f.line = line;
    f.message = reason;
    f.error = true;
    if (line > 0) err_ << result.file << ':' << line << ": error: " << reason << '\n';
    else err_ << result.file << ": error: " << reason << '\n';
}

void ScenarioRunner::runText(std::string_view text, const std::string& file) {
    ScriptResult result;
    result.file = file;
    Game game(options_);
    // With a data folder given, a store that did not open ends the script before its first line.
    if (!options_.dataDir.empty() && !game.world().settings().isOpen()) {
        error(result, 0, fmt::format("the store in \"{}\" cannot be used", options_.dataDir.string()));
        runInto(nullptr, {}, result);
        return;
    }
    runInto(&game, text, result);
}

void ScenarioRunner::runIn(Game& game, std::string_view text, const std::string& file) {
    ScriptResult result;
    result.file = file;
    runInto(&game, text, result);
}

// Runs the script (nothing when there is no game: the result already holds its error), then
// counts what it did.
void ScenarioRunner::runInto(Game* game, std::string_view text, ScriptResult& result) {
    const auto started = std::chrono::steady_clock::now();
    if (game) {
        const CommandTable& table = CommandTable::global();
        // A line that does not parse carries its error with it and is acted on when the loop gets
        // there, so the lines before it still run.
        std::vector<ScriptLine> lines = parseScript(text, table.grammar());
        ScriptContext ctx(*game, result.file, out_);
        std::string failure;
        int failedLine = 0;
        for (const ScriptLine& line : lines) {
            failedLine = line.line;
            if (!line.error.empty()) {
                failure = line.error;
                break;
            }
            const CommandFn* run = table.handler(*line.id);
            const std::string& name = table.grammar().commands()[*line.id].name;
            if (!run) {
                failure = fmt::format("{} is not supported by this build yet", name);
                break;
            }
            const bool expectation = table.isExpectation(*line.id);
            // The verdict count before the handler runs. Comparing with it afterwards shows
            // whether an expectation gave exactly one verdict.
            const std::size_t counted = ctx.passed() + ctx.failed();
            ctx.setLine(&line);
            try {
                (*run)(ctx, line);
            } catch (const TargetMissing& e) {
                // An expectation whose target is missing counts as failed and the script goes on.
                // For a command, or after a verdict was already given, the same exception stops
                // the script.
                if (expectation && ctx.passed() + ctx.failed() == counted) ctx.expectMissing(e.what());
                else failure = e.what();
            } catch (const ScriptError& e) {
                failure = e.what();
            } catch (const std::exception& e) {
                failure = fmt::format("{} failed: {}", name, e.what());
            }
            // Catches two verdicts from one line as well as none.
            if (failure.empty() && expectation && ctx.passed() + ctx.failed() != counted + 1)
                failure = fmt::format("{} gave no verdict", name);
            if (!failure.empty()) break;
        }
        result.passed = ctx.passed();
        for (const auto& f : ctx.failures()) result.failures.push_back({f.line, f.message});
        if (!failure.empty()) error(result, failedLine, failure);
        // This is also reached after a script error, so settings changed before the stop are saved
        // too. Whatever is still dirty after the commit was not saved.
        if (!options_.dataDir.empty()) {
            engine::Settings& settings = game->world().settings();
            settings.commitDurable();
            if (settings.dirtyCount() > 0)
                error(result, 0,
                      fmt::format("{} changed settings could not be saved to \"{}\" ({})", settings.dirtyCount(),
                                  settings.file().string(), settings.commitError()));
        }
        // A script that checks nothing passes whatever the game does: count it as failed.
        if (!result.errored && result.passed == 0 && result.failures.empty()) {
            result.empty = true;
            result.failures.emplace_back().message = kNoExpectation;
            out_ << result.file << ": " << kNoExpectation << '\n';
        }
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    passed_ += result.passed;
    // Error entries are skipped here and added once below: two failed expectations plus a script
    // error and a failed save give 3 failed and 1 error.
    for (const auto& f : result.failures) failed_ += f.error ? 0 : 1;
    if (result.errored) ++errors_, ++failed_; // one for the script, however many errors it had
    results_.push_back(std::move(result));
}

void ScenarioRunner::printSummary() { out_ << passed_ << " passed, " << failed_ << " failed\n"; }

} // namespace app
