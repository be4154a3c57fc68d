/*
 * Plays scripts and keeps the tally behind the exit code. Control goes from runFile, which reads
 * the bytes, to runText, which builds the game and saves its settings, to runIn, which parses the
 * text and calls one handler per line. A failed expectation lets the script go on, while a script
 * error ends it. The counters add up over all scripts given to one runner.
 */
#include "app/scenario/ScenarioRunner.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "app/scenario/ScriptCommands.h"

namespace app {

void ScenarioRunner::runFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::string why;
    std::ostringstream text;
    if (!std::filesystem::exists(file, ec)) {
        why = "no such file";
    } else if (!std::filesystem::is_regular_file(file, ec)) {
        why = "it is not a file";
    } else {
        std::ifstream in(file, std::ios::binary);
        // For an empty file this sets the fail bit of text, not of in, so an empty file runs as an
        // empty script.
        if (in) text << in.rdbuf();
        if (!in || in.bad()) why = std::strerror(errno);
    }
    if (!why.empty()) {
        ++errors_;
        out_ << file.string() << ": error: cannot read the script: " << why << '\n';
        return;
    }
    runText(text.str(), file.string());
}

void ScenarioRunner::error(const std::string& file, int line, const std::string& reason) {
    ++errors_;
    if (line > 0) out_ << file << ':' << line << ": error: " << reason << '\n';
    else out_ << file << ": error: " << reason << '\n';
}

void ScenarioRunner::runText(std::string_view text, const std::string& file) {
    Game game(options_);
    if (!options_.dataDir.empty() && !game.world().settings().isOpen()) {
        error(file, 0, fmt::format("the store in \"{}\" cannot be used", options_.dataDir.string()));
        return;
    }
    runIn(game, text, file);
    if (options_.dataDir.empty()) return;
    engine::Settings& settings = game.world().settings();
    // Whatever is still dirty after the commit did not reach the file. That is a script error even
    // if every expectation passed, and it is checked even when runIn stopped early.
    settings.commitDurable();
    if (settings.dirtyCount() > 0)
        error(file, 0,
              fmt::format("{} changed settings could not be saved to \"{}\" ({})", settings.dirtyCount(),
                          settings.file().string(), settings.commitError()));
}

void ScenarioRunner::runIn(Game& game, std::string_view text, const std::string& file) {
    const CommandTable& table = CommandTable::global();
    std::vector<ScriptLine> lines = parseScript(text, table.grammar());
    ScriptContext ctx(game, file, out_);
    for (const ScriptLine& line : lines) {
        // The whole text is parsed beforehand, but a bad line only stops the script when its turn
        // comes, so the lines above it still run. A line without an error always has an id.
        if (!line.error.empty()) {
            error(file, line.line, line.error);
            break;
        }
        const CommandFn* run = table.handler(*line.id);
        const std::string& name = table.grammar().commands()[*line.id].name;
        if (!run) {
            error(file, line.line, fmt::format("{} is not supported by this build yet", name));
            break;
        }
        const bool expectation = table.isExpectation(*line.id);
        const std::size_t counted = ctx.passed() + ctx.failed();
        ctx.setLine(&line);
        std::string failure;
        try {
            (*run)(ctx, line);
        } catch (const TargetMissing& e) {
            // A missing target is a verdict only if the handler has not given one yet; otherwise
            // it would be counted twice.
            if (expectation && ctx.passed() + ctx.failed() == counted) ctx.expectMissing(e.what());
            else failure = e.what();
        } catch (const ScriptError& e) {
            failure = e.what();
        } catch (const std::exception& e) {
            failure = fmt::format("{} failed: {}", name, e.what());
        }
        // An expectation must add exactly one verdict: with 3 counted before, anything but 4 now
        // is an error.
        if (failure.empty() && expectation && ctx.passed() + ctx.failed() != counted + 1)
            failure = fmt::format("{} gave no verdict", name);
        if (!failure.empty()) {
            error(file, line.line, failure);
            break;
        }
    }
    passed_ += ctx.passed();
    failed_ += ctx.failed();
}

void ScenarioRunner::printSummary() { out_ << passed_ << " passed, " << failed_ << " failed\n"; }

} // namespace app
