// `fpsgame play` as a process: killed at random moments and started again, two at once on one
// data folder, and two runs of the same options compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Both the store and the trace are read into maps with these names as keys. The same set on both
// sides is what lets two states be compared with ==.
const char* const kGuns[] = {"UMP", "MiniUzi", "ScarL", "Carbine", "M16", "M416", "Sniper1", "Sniper2"};

// Starts fpsgame with these arguments, its output and errors into files.
pid_t start(std::vector<std::string> args, const fs::path& out, const fs::path& err) {
    args.insert(args.begin(), FPS_TEST_BINARY_DIR "/fpsgame");
    std::vector<char*> argv;
    // Pointers are taken after the insertion, which may move the strings. They stay valid until
    // posix_spawn has returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptors 1 and 2 are the child's output and errors. The files are emptied on opening, so
    // a name used again holds just the latest run.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// The exit code, or minus the signal that ended it.
int finish(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait before the child has ended, and then it is tried again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Exit code 1 gives 1 and a SIGKILL gives -9. Exit codes are never negative, so the two can't
    // be confused.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A file that does not exist yet reads as empty. The waiting loops rely on this while the game is
// still starting.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the store says of the player's progress, and what it is worth.
struct State {
    int cash = 0;
    int unlocked = 1;     // Subway
    int cityUnlocked = 1; // Urban City
    std::map<std::string, int> guns;
    // Both counters start at 1, the level open from the beginning. With 3 and 2 unlocked, 2 + 1 =
    // 3 levels are finished.
    int finished() const { return unlocked - 1 + cityUnlocked - 1; }
    friend bool operator==(const State&, const State&) = default;
};

std::map<std::string, int> shopPrices() {
    std::map<std::string, int> prices;
    // Prices come from the shop's own scene, so a change there needs no change here. Entities or
    // components without the wanted fields count as empty lists.
    const json scene = json::parse(slurp(FPS_SOURCE_DIR "/scenes/gunselection.json"));
    for (const auto& e : scene["entities"])
        for (const auto& c : e.value("components", json::array()))
            for (const auto& g : c.value("fields", json::object()).value("Weaponattributes", json::array()))
                prices[g["player"].get<std::string>().substr(std::string("Guns/").size())] = g["price"].get<int>();
    return prices;
}

// Cash plus what was spent on the guns owned: it only grows.
long long worth(const State& s, const std::map<std::string, int>& prices) {
    // Buying moves value from cash to guns and leaves the sum alone: 1000 in cash is worth as much
    // as 300 and a gun priced 700. UMP is left out because a fresh store already counts it as
    // owned. Any other owned gun must have a price, or at() throws.
    long long w = s.cash;
    for (const auto& [gun, owned] : s.guns)
        if (owned == 1 && gun != "UMP") w += prices.at(gun);
    return w;
}

// Called once the game has ended. A log line above Info fails the test even if the values read are
// right, because a kill must not leave a store that needs repair.
State readStore(const fs::path& data) {
    engine::Log log;
    engine::Settings s(log);
    State st;
    EXPECT_TRUE(s.open(data / "progress.db"));
    for (const auto& l : log.lines())
        if (l.level != engine::LogLevel::Info) ADD_FAILURE() << "the store had to be mended: " << l.text;
    // The fallbacks are those of a fresh store, so a key that was not written yet reads the same
    // as the starting state.
    st.cash = s.getInt("TotalEarning", 0);
    st.unlocked = s.getInt("UnlockedLevel", 1);
    st.cityUnlocked = s.getInt("CityUnlockedlevel", 1);
    for (const char* g : kGuns) st.guns[g] = s.getInt(g, std::string_view(g) == "UMP" ? 1 : 0);
    return st;
}

// The trace's complete lines (a kill may cut the last one short).
std::vector<json> traceLines(const fs::path& file) {
    std::vector<json> out;
    std::istringstream in(slurp(file));
    for (std::string line; std::getline(in, line);) {
        // A line that ends in a newline is read without reaching the end of the file, so the last
        // complete line is kept. Only text after the final newline sets eof here, and it may be
        // half a JSON object.
        if (in.eof()) break; // no newline: cut short
        out.push_back(json::parse(line));
    }
    return out;
}

// Until the running game's trace has got to that game time (or the game has ended).
void waitForGameTime(pid_t pid, const fs::path& trace, double t) {
    // The limit is in real time and keeps a stuck game from hanging the test. When it passes, the
    // function just returns and the caller goes on to its kill.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        const std::string text = slurp(trace);
        const auto end = text.rfind('\n');
        // The last complete line lies between the last two newlines. In a, b and an unfinished c
        // on three lines, the newlines are at 1 and 3, and the text taken is b.
        const auto begin = end == std::string::npos ? end : text.rfind('\n', end - 1);
        if (end != std::string::npos) {
            // With a single newline begin is npos, which acts as -1 in the unsigned subtraction,
            // so the length comes out as end, the whole first line.
            const json last = json::parse(text.substr(begin == std::string::npos ? 0 : begin + 1, end - begin - 1));
            if (last["t"].get<double>() >= t) return;
        }
        siginfo_t info{};
        // WNOWAIT leaves the ended child waiting, so finish() can still collect its status. With
        // WNOHANG the call also succeeds when nothing has ended. The process id, zeroed
        // beforehand, tells the two apart.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// The progress a run found when it started, and where its trace says it got to.
struct Traced {
    // Stays false when the run was killed before it traced the progress it had loaded. In that
    // case first and last mean nothing.
    bool started = false;
    State first, last;
    int wins = 0;
};

// Rebuilds progress from two forms of the progress event: one that lists the whole state at the
// start, and later ones that name a single key and its new value.
Traced replay(const std::vector<json>& lines) {
    Traced t;
    for (const auto& e : lines) {
        const std::string kind = e["event"];
        if (kind == "progress" && e.contains("subwayUnlocked")) {
            t.started = true;
            t.first.cash = e["cash"];
            t.first.unlocked = e["subwayUnlocked"];
            t.first.cityUnlocked = e["cityUnlocked"];
            // The event lists only the guns owned, so the others are set to 0 first. Without them
            // the map would differ from the one read from the store.
            for (const char* g : kGuns) t.first.guns[g] = 0;
            for (const auto& g : e["guns"]) t.first.guns[g.get<std::string>()] = 1;
            t.last = t.first;
        } else if (kind == "progress") {
            // Keys that are neither progress counters nor known guns are passed over.
            const std::string key = e["key"];
            const int to = e["to"];
            if (key == "TotalEarning") t.last.cash = to;
            else if (key == "UnlockedLevel") t.last.unlocked = to;
            else if (key == "CityUnlockedlevel") t.last.cityUnlocked = to;
            else if (t.last.guns.count(key)) t.last.guns[key] = to == 1 ? 1 : 0;
        } else if (kind == "won") {
            ++t.wins;
        }
    }
    return t;
}

// The kills share one data folder, so each run continues from what the previous one left. After
// each kill the store is held against the state before the run and against the run's own trace.
TEST(PlayProcess, KilledAtAnyMomentItContinuesFromTheLastFinishedFrame) {
    const testsupport::TempDir scratch("fps-play-process");
    const fs::path data = scratch.path() / "data";
    const auto prices = shopPrices();
    // Each run is killed at a random game time (most of them in a level, after the menus), a
    // few milliseconds later still, so the kill lands anywhere in a frame or a commit.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> gameTime(0, 40);
    std::uniform_int_distribution<int> jitterUs(0, 3000);

    State before; // a fresh store
    for (const char* g : kGuns) before.guns[g] = std::string_view(g) == "UMP" ? 1 : 0;
    int wins = 0;
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Each run has its own trace file, so events of an earlier run can't be counted twice.
        const fs::path trace = scratch.path() / ("trace" + std::to_string(kill) + ".jsonl");
        const pid_t pid = start({"play", "--data-dir", data.string(), "--trace", trace.string()},
                                scratch.path() / "out.txt", scratch.path() / "err.txt");
        // Checked before the kill, because kill() with -1 signals every process the test is
        // allowed to.
        ASSERT_GT(pid, 0);
        waitForGameTime(pid, trace, gameTime(rng));
        std::this_thread::sleep_for(std::chrono::microseconds(jitterUs(rng)));
        ::kill(pid, SIGKILL);
        const int rc = finish(pid);
        if (rc == 0) { // finished before the kill: the final run below checks the rest
            wins += replay(traceLines(trace)).wins;
            before = readStore(data);
            break;
        }
        // Any other end, such as an error exit or a crash, is a failure of the game and not the
        // work of this test.
        ASSERT_EQ(rc, -SIGKILL) << slurp(scratch.path() / "err.txt");
        // Nothing was stored, so the next run is still compared with the same earlier state.
        if (!fs::exists(data / "progress.db")) continue; // killed before the store was made

        const State now = readStore(data);
        const Traced t = replay(traceLines(trace));
        wins += t.wins;
        // A very early kill leaves no starting state in the trace to compare.
        if (t.started) {
            EXPECT_EQ(t.first, before) << "the run went on from the progress the last one left";
        }
        EXPECT_GE(now.unlocked, before.unlocked) << "unlocked levels never go back";
        EXPECT_GE(now.cityUnlocked, before.cityUnlocked) << "unlocked levels never go back";
        EXPECT_GE(worth(now, prices), worth(before, prices)) << "cash never goes back, but for guns bought";
        // Each finished level brings at least 500. With 3 Subway and 2 Urban City levels unlocked,
        // three are finished and the worth must be 1500 or more.
        EXPECT_GE(worth(now, prices), 500LL * now.finished()) << "every level unlocked was paid for";
        // Without a starting event the trace tells nothing, and the state before the run takes its
        // place.
        const State& seen = t.started ? t.last : before;
        EXPECT_GE(now.unlocked, seen.unlocked) << "the store keeps what the trace told";
        EXPECT_GE(now.cityUnlocked, seen.cityUnlocked) << "the store keeps what the trace told";
        // The store may be ahead of the trace by one level but not behind it. If the trace told of
        // 4 finished levels, the store holds 4 or 5.
        EXPECT_LE(now.finished(), seen.finished() + 1) << "at most the frame the kill cut short is untold";
        EXPECT_GE(worth(now, prices), worth(seen, prices));
        // The same allowance in money: the pay for one level that the trace had no time to tell.
        EXPECT_LE(worth(now, prices), worth(seen, prices) + 500);
        before = now;
    }
    // A damaged store is set aside under a name containing this word, so finding one means that a
    // kill broke the file.
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();

    // Left alone, it finishes both campaigns from where the kills left it.
    const fs::path trace = scratch.path() / "final.jsonl";
    // No time limit is given, so the run ends by itself when there is nothing left to play.
    const pid_t pid = start({"play", "--data-dir", data.string(), "--trace", trace.string()},
                            scratch.path() / "out.txt", scratch.path() / "err.txt");
    ASSERT_EQ(finish(pid), 0) << slurp(scratch.path() / "err.txt");
    const Traced t = replay(traceLines(trace));
    EXPECT_EQ(t.first, before);
    EXPECT_NE(slurp(scratch.path() / "out.txt").find("stopped: both campaigns and an arena match are finished"),
              std::string::npos);
    const State end = readStore(data);
    EXPECT_EQ(end.unlocked, 11) << "all ten Subway levels finished";
    EXPECT_EQ(end.cityUnlocked, 11) << "all ten Urban City levels finished";
    EXPECT_GE(worth(end, prices), 500LL * 20);
    // Wins of the killed runs are added to those of the final one. If the kills had left 6 levels
    // finished, at least 14 wins must have been traced in total.
    EXPECT_GE(wins + t.wins, 20 - before.finished()) << "the final run won what was left";
}

TEST(PlayProcess, ASecondGameOnTheSameDataFolderIsRefusedAndNeitherHarmsTheStore) {
    const testsupport::TempDir scratch("fps-play-process");
    const fs::path data = scratch.path() / "data";
    // Both games get the same folder and a time limit. The first has to be still playing when the
    // second tries to start.
    const pid_t first = start({"play", "--data-dir", data.string(), "--seconds", "60"}, scratch.path() / "out1.txt",
                              scratch.path() / "err1.txt");
    ASSERT_GT(first, 0);
    // The first holds the folder once its process id is in the lock file.
    const std::string id = std::to_string(first);
    // Waits at most 2000 times 5 ms, about ten seconds. A lock file that does not exist yet reads
    // as empty and counts as not held.
    for (int i = 0; i < 2000 && slurp(data / "fpsgame.lock").find(id) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const pid_t second = start({"play", "--data-dir", data.string(), "--seconds", "60"}, scratch.path() / "out2.txt",
                               scratch.path() / "err2.txt");
    // The second is collected first, since it should give up at once while the first plays on.
    EXPECT_EQ(finish(second), 1);
    const std::string err = slurp(scratch.path() / "err2.txt");
    EXPECT_NE(err.find("is in use by another fpsgame (process " + id + ")"), std::string::npos) << err;
    EXPECT_EQ(slurp(scratch.path() / "out2.txt"), "") << "the second played nothing";
    EXPECT_EQ(finish(first), 0) << slurp(scratch.path() / "err1.txt");
    const std::string out = slurp(scratch.path() / "out1.txt");
    EXPECT_NE(out.find("stopped: the time limit of 60 s"), std::string::npos) << out;
    // Read after both processes have ended, so neither still has the store open.
    const State s = readStore(data);
    EXPECT_GT(s.finished(), 0) << "the first kept its progress";
}

TEST(PlayProcess, TheSameSeedAndOptionsGiveTheSameRunByteForByte) {
    const testsupport::TempDir scratch("fps-play-process");
    std::string traces[2], outs[2];
    for (int i = 0; i < 2; ++i) {
        // The two runs use different paths, so equal output also shows that the path of the folder
        // does not get into it.
        const fs::path dir = scratch.path() / std::to_string(i);
        fs::create_directories(dir / "data"); // a new one would be named on the timeline
        const pid_t pid = start({"play", "--data-dir", (dir / "data").string(), "--seed", "7", "--seconds", "120",
                                 "--trace", (dir / "trace.jsonl").string()},
                                dir / "out.txt", dir / "err.txt");
        ASSERT_EQ(finish(pid), 0) << slurp(dir / "err.txt");
        traces[i] = slurp(dir / "trace.jsonl");
        outs[i] = slurp(dir / "out.txt");
    }
    // Two empty traces would be equal too, so the size and a fight are checked before the
    // comparison means anything.
    EXPECT_GT(traces[0].size(), 10000u);
    EXPECT_NE(traces[0].find("\"event\":\"enemy down\""), std::string::npos) << "the run got into a fight";
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both long texts on a failure.
    EXPECT_TRUE(traces[0] == traces[1]) << "the traces differ";
    EXPECT_TRUE(outs[0] == outs[1]) << "the timelines differ";
}

// A player past both campaigns: the run wins their last levels again and plays an arena match
// to its end, the same one for the same seed.
TEST(PlayProcess, AnArenaMatchPlayedTwiceWithOneSeedGivesTheSameTrace) {
    const testsupport::TempDir scratch("fps-play-process");
    std::string traces[2], outs[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path dir = scratch.path() / std::to_string(i);
        fs::create_directories(dir / "data");
        {
            engine::Log log;
            engine::Settings s(log);
            ASSERT_TRUE(s.open(dir / "data" / "progress.db"));
            // With 11 stored for each campaign, all ten levels of both count as finished before
            // the run starts.
            s.setInt("UnlockedLevel", 11);
            s.setInt("Selectedlevel", 9);
            s.setInt("CityUnlockedlevel", 11);
            s.setInt("CitySelectedlevel", 9);
            s.setInt("tutorial", 1);
            // The values must be in the file before the game is started, and the end of the block
            // closes the store so that the game can open it.
            s.commitDurable();
        }
        const pid_t pid = start(
            {"play", "--data-dir", (dir / "data").string(), "--seed", "3", "--trace", (dir / "trace.jsonl").string()},
            dir / "out.txt", dir / "err.txt");
        ASSERT_EQ(finish(pid), 0) << slurp(dir / "err.txt");
        traces[i] = slurp(dir / "trace.jsonl");
        outs[i] = slurp(dir / "out.txt");
    }
    EXPECT_NE(outs[0].find("stopped: both campaigns and an arena match are finished"), std::string::npos) << outs[0];
    // Reading the first trace is enough, as the second must be identical to it.
    const std::vector<json> lines = traceLines(scratch.path() / "0" / "trace.jsonl");
    int results = 0, feedRows = 0, scores = 0;
    for (const auto& e : lines) {
        const std::string kind = e["event"];
        results += kind == "match won" || kind == "match lost";
        feedRows += kind == "kill feed";
        scores += kind == "score";
    }
    // Exactly one result, won or lost: the test does not depend on which side wins.
    EXPECT_EQ(results, 1);
    EXPECT_GE(feedRows, 40) << "a row for every death of the match";
    EXPECT_GE(scores, 40);
    EXPECT_TRUE(traces[0] == traces[1]) << "the traces differ";
    EXPECT_TRUE(outs[0] == outs[1]) << "the timelines differ";
}

} // namespace
