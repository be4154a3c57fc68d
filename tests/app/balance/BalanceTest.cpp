/*
 * Tests the balance tables, from the statistics behind one row up to whole sweeps. Two tests feed
 * wilson, quantile and the tally with numbers worked out by hand. The others, except one, start
 * the built fpsgame through a shell and read its CSV and exit code; the test of killed workers
 * calls balance() directly and puts a shell script in the place of the program. Tables are read
 * from quiet runs, because error output would otherwise mix with the CSV, while the refusal test
 * needs the error text and leaves it in.
 */
#include "app/balance/Balance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance/BalanceReport.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Output {
    // Stays -1 if the shell cannot be started or does not exit normally, so it equals no real exit
    // code, which lies in 0..255.
    int rc = -1;
    std::string text;
};

const std::string kFiles =
    " --scenes " FPS_SOURCE_DIR "/scenes --build-settings " FPS_SOURCE_DIR "/config/build-settings.json";

// The program's output and exit code; its error output joins the output unless `quiet`.
Output program(const std::string& args, bool quiet = false) {
    // The shell splits this line, so an argument in args must not hold blanks or characters that
    // the shell treats specially.
    const std::string cmd = std::string(FPS_TEST_BINARY_DIR "/fpsgame ") + args + (quiet ? " 2>/dev/null" : " 2>&1");
    Output o;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    // Read to the end before pclose, which closes the pipe: a child still writing would be cut
    // off. The count is passed on because buf has no terminating zero.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.text.append(buf, n);
    const int status = pclose(p);
    o.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// A final newline adds no empty line, so the size for a table is its header plus its data rows.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The cell of `column` in each data row.
std::vector<std::string> column(const std::string& csv, const std::string& name) {
    auto rows = lines(csv);
    std::vector<std::string> header, out;
    std::stringstream h(rows.at(0));
    for (std::string c; std::getline(h, c, ',');) header.push_back(c);
    // For an unknown name this is the header's length, and cells.at() below then throws for a row
    // of that length instead of handing back a wrong cell.
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<std::string> cells;
        // Split by hand because getline drops an empty last cell: "a," must give two cells, as a
        // missing one would put the row out of step with the header.
        std::size_t from = 0;
        for (std::size_t comma; (comma = rows[r].find(',', from)) != std::string::npos; from = comma + 1)
            cells.push_back(rows[r].substr(from, comma - from));
        cells.push_back(rows[r].substr(from));
        out.push_back(cells.at(static_cast<std::size_t>(at)));
    }
    return out;
}

TEST(Balance, IntervalsAndQuantilesAreTheHandComputedOnes) {
    // Wilson 95 %: 19 of 20 -> [0.7639, 0.9911]; 0 of 3 -> [0, 0.5615]; 5 of 10 -> [0.2366, 0.7634].
    const struct {
        long long wins, n;
        double low, high;
    } cases[] = {{19, 20, 0.7639, 0.9911}, {0, 3, 0.0, 0.5615}, {5, 10, 0.2366, 0.7634}, {20, 20, 0.8389, 1.0}};
    for (const auto& c : cases) {
        double low = 0, high = 0;
        wilson(c.wins, c.n, low, high);
        // The expected bounds are rounded to four decimals, and the tolerance leaves room for
        // that.
        EXPECT_NEAR(low, c.low, 5e-4) << c.wins << "/" << c.n;
        EXPECT_NEAR(high, c.high, 5e-4) << c.wins << "/" << c.n;
    }
    // 10, 20, 30, 40 s: p10 13 s, median 25 s, p90 37 s (between neighbours).
    const std::map<long long, long long> times = {{10000, 1}, {20000, 1}, {30000, 1}, {40000, 1}};
    // The map goes from milliseconds to a count, while the result is in seconds. The position is q
    // times (n - 1): 0.1 * 3 = 0.3 of the way from 10 to 20 gives 13, and 0.9 * 3 = 2.7 gives 37.
    EXPECT_DOUBLE_EQ(quantile(times, 4, 0.1), 13);
    EXPECT_DOUBLE_EQ(quantile(times, 4, 0.5), 25);
    EXPECT_DOUBLE_EQ(quantile(times, 4, 0.9), 37);
    // Without any times the answer is -1, which no real time can be.
    EXPECT_EQ(quantile({}, 0, 0.5), -1);
}

TEST(Balance, ARowCountsStatusesAndItsColumnsSayWhatTheyCount) {
    BalanceTally t;
    // After the status and the reason come seconds, deaths, damage taken, kills, shots and hits,
    // as the sums checked below show.
    BalanceResult won{"won", "", 20, 0, 10, 3, 10, 5};
    t.add(won);
    won.seconds = 30;
    t.add(won);
    t.add(BalanceResult{"died", "", 50, 1, 200, 1, 8, 2});
    t.add(BalanceResult{"time limit", "", 240, 0, 40, 0, 2, 1});
    // A failed run counts under runs and failed only: the rates and averages below divide by four,
    // not five.
    t.add(BalanceResult{"failed", "it was killed by signal 9", 0, 0, 0, 0, 0, 0});
    const std::string csv = balanceCsvHeader({}) + balanceCsvLine({"city", 2, "UMP", 1, {}}, {}, t);
    const auto one = [&](const char* c) { return column(csv, c).at(0); };
    EXPECT_EQ(one("runs"), "5");
    EXPECT_EQ(one("won"), "2");
    EXPECT_EQ(one("died"), "1");
    EXPECT_EQ(one("time_limit"), "1");
    EXPECT_EQ(one("failed"), "1");
    EXPECT_EQ(one("win_rate"), "0.500"); // of the four played
    EXPECT_EQ(one("win_rate_low"), "0.150");
    EXPECT_EQ(one("win_rate_high"), "0.850");
    // Only the wins count here: the middle of 20 and 30 is 25, and the 50 s and 240 s of the other
    // runs stay out.
    EXPECT_EQ(one("time_to_win_median_s"), "25.000");
    EXPECT_EQ(one("deaths_per_run"), "0.250");
    EXPECT_EQ(one("kills_per_run"), "1.750");
    EXPECT_EQ(one("shots_per_run"), "7.500");
    EXPECT_EQ(one("hits_per_run"), "3.250");
    // Hits over shots of all played runs together: 13 / 30, not the mean of each run's own
    // accuracy.
    EXPECT_EQ(one("accuracy"), "0.433");
    // (10 + 10 + 200 + 40) / 4 = 65.
    EXPECT_EQ(one("damage_taken_per_run"), "65.0");
}

TEST(Balance, WorkersShardsAndTheirMergeGiveTheTableOfOneWholeRun) {
    const std::string args = "balance --runs 2 --levels subway:2 --guns UMP,M416,Sniper1" + kFiles;
    const Output whole = program(args + " --jobs 2", true);
    ASSERT_EQ(whole.rc, 0) << whole.text;
    // The header and one row for each of the three guns; the two runs of a gun share its row.
    ASSERT_EQ(lines(whole.text).size(), 4u) << whole.text;
    // The number of workers must not change a single character, whatever order their cases finish
    // in.
    EXPECT_EQ(program(args + " --jobs 1", true).text, whole.text);
    const fs::path dir = fs::path(FPS_TEST_BINARY_DIR) / "balance-shards";
    // The folder outlives the test, so files of an earlier run are removed; otherwise a report
    // that was not written could go unnoticed.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string parts;
    for (int k = 3; k >= 1; --k) { // merged in any order
        const Output part = program(args + " --jobs 1 --shard " + std::to_string(k) + "/3", true);
        ASSERT_EQ(part.rc, 0) << part.text;
        const fs::path f = dir / ("part" + std::to_string(k) + ".csv");
        std::ofstream(f) << part.text;
        parts += " " + f.string();
    }
    const Output merged = program("balance merge" + parts + " -o " + (dir / "merged.html").string(), true);
    EXPECT_EQ(merged.rc, 0);
    EXPECT_EQ(merged.text, whole.text);
    const Output withReport = program(args + " --jobs 2 -o " + (dir / "whole.html").string(), true);
    std::ifstream a(dir / "whole.html"), b(dir / "merged.html");
    std::stringstream x, y;
    x << a.rdbuf();
    y << b.rdbuf();
    // Two unreadable files would compare equal as well, so one must be shown to hold something.
    EXPECT_FALSE(x.str().empty());
    EXPECT_EQ(x.str(), y.str());
}

TEST(Balance, ASweepOfTwoValuesGivesTwoRowsEachWithTheValueInItsColumn) {
    const Output o = program("balance --runs 1 --levels subway:1 --guns UMP,M416 --jobs 2 "
                             "--set SoldierRifle.CharacterDamage.hitPoints=300,20" +
                                 kFiles,
                             true);
    ASSERT_EQ(o.rc, 0) << o.text;
    EXPECT_EQ(column(o.text, "gun"), (std::vector<std::string>{"UMP", "UMP", "M416", "M416"}));
    // The values were given as 300,20 but the rows come in ascending order, inside the order of
    // the guns as given.
    EXPECT_EQ(column(o.text, "SoldierRifle.CharacterDamage.hitPoints"),
              (std::vector<std::string>{"20", "300", "20", "300"}));
    // The value took effect: tougher soldiers take more shots.
    const auto shots = column(o.text, "shots_per_run");
    // Rows 0 and 1 are both the UMP, with 20 and 300 hit points, so only the swept value differs.
    // They are compared as numbers, since text would put "9" after "10".
    EXPECT_LT(std::stod(shots[0]), std::stod(shots[1]));
}

TEST(Balance, AKilledWorkersCaseIsTriedOnceMoreThenReportedAndTheOtherRowsStay) {
    // A worker that kills itself on its first line of M416, and on the second try too when told.
    const fs::path dir = fs::path(FPS_TEST_BINARY_DIR) / "balance-killed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Both rounds use their own script and mark file, so the first leaves nothing behind that
    // changes the second.
    for (const bool twice : {false, true}) {
        const fs::path wrapper = dir / (twice ? "twice.sh" : "once.sh");
        const fs::path mark = dir / (twice ? "twice.mark" : "once.mark");
        {
            std::ofstream w(wrapper);
            // The script reads one case a line and pipes each to a real fpsgame with the same
            // arguments. On the line ending in " M416 1" it kills itself before answering. In the
            // first round it creates the mark file before that, and because the file outlasts the
            // process, the worker started for the second try finds it and lets the case through;
            // in the second round there is no mark and each try dies.
            w << "#!/bin/sh\n"
                 "# Hands cases on to a real worker; dies on M416 seed 1"
              << (twice ? " every time" : " the first time") << ".\n"
              << "while IFS= read -r line; do\n"
                 "  case \"$line\" in *' M416 1') "
              << (twice ? "kill -9 $$;;"
                        : "[ -e " + mark.string() + " ] || { touch " + mark.string() + "; kill -9 $$; };;")
              << " esac\n"
                 "  printf '%s\\n' \"$line\" | \"" FPS_TEST_BINARY_DIR "/fpsgame\" \"$@\"\n"
                 "done\n";
        }
        // The block above has closed the file, so its whole text is written out before balance()
        // can start it.
        fs::permissions(wrapper, fs::perms::owner_all);
        BalanceOptions o;
        // Two runs a row, of which only the one with seed 1 is killed, so failed can reach 1 but
        // the M416 row keeps a played run.
        o.runs = 2;
        o.levels = "subway:1";
        o.guns = {"UMP", "M416"};
        o.jobs = 2;
        o.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.buildSettings = FPS_SOURCE_DIR "/config/build-settings.json";
        o.program = wrapper;
        o.csv = dir / (twice ? "twice.csv" : "once.csv");
        std::ostringstream out, err;
        // A case that fails twice is a result for the failed column, not a failure of the command,
        // so the code is 0 in both rounds.
        EXPECT_EQ(balance(o, out, err), 0) << err.str();
        EXPECT_EQ(column(out.str(), "gun"), (std::vector<std::string>{"UMP", "M416"})) << out.str();
        EXPECT_EQ(column(out.str(), "failed"), (std::vector<std::string>{"0", twice ? "1" : "0"})) << out.str();
        std::ifstream f(o.csv);
        std::stringstream file;
        file << f.rdbuf();
        EXPECT_EQ(file.str(), out.str());
        if (twice) {
            EXPECT_NE(err.str().find("subway level 1 with M416 (seed 1) failed"), std::string::npos) << err.str();
        }
    }
}

TEST(Balance, BadChoicesAreRefusedWithTheReasonAndAnImpossibleCountAtOnce) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"balance --levels subway:11", "--levels \"subway:11\""},
        {"balance --levels moon", "--levels \"moon\""},
        {"balance --guns UMP,Laser", "no gun \"Laser\""},
        {"balance --runs 0", "--runs"},
        {"balance --runs 1000000000 --jobs 4", "cannot finish in a day with 4 workers; at most"},
        {"balance --shard 4/3", "--shard \"4/3\""},
        {"balance --set Player.FPSPlayer=3", "--set \"Player.FPSPlayer=3\""},
        {"balance --set Player.FPSPlayer.hitPoints=a", "\"a\" is not a number"},
        {"balance --levels subway:1 --set Nowhere.FPSPlayer.hitPoints=3", "neither a template nor an entity"},
        {"balance --case city:7:UMP", "--case \"city:7:UMP\""},
        {"balance merge /nonexistent.csv", "cannot read \"/nonexistent.csv\""},
    };
    for (const auto& c : cases) {
        // merge is given files only, so the scene options are left off and the refusal can be
        // about the unreadable file alone.
        const bool merge = std::string(c.args).rfind("balance merge", 0) == 0; // reads no scenes
        const Output o = program(std::string(c.args) + (merge ? "" : kFiles));
        // Each bad choice must give 2; a 1 or a signal would mean that it got past the checks on
        // the arguments.
        EXPECT_EQ(o.rc, 2) << c.args << ": " << o.text;
        EXPECT_NE(o.text.find(c.message), std::string::npos) << c.args << ": " << o.text;
    }
}

TEST(Balance, OneCaseWritesItsRowTraceAndReplayPageAndTheTraceSaysWhoHitWhom) {
    const fs::path dir = fs::path(FPS_TEST_BINARY_DIR) / "balance-case";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Urban City 7: won with the UMP; lost with the Sniper1, whose shots are too slow for it.
    for (const std::string gun : {"UMP", "Sniper1"}) {
        SCOPED_TRACE(gun);
        const fs::path trace = dir / (gun + ".jsonl"), page = dir / (gun + ".html");
        const Output o = program("balance --case city:7:" + gun + ":1 --trace " + trace.string() + " --replay " +
                                     page.string() + kFiles,
                                 true);
        ASSERT_EQ(o.rc, 0) << o.text;
        // The outcome is fixed by the level, gun and seed, so a change to the game's balance can
        // turn it and this line then has to follow.
        const bool won = gun == "UMP";
        EXPECT_EQ(column(o.text, "won"), std::vector<std::string>{won ? "1" : "0"});
        EXPECT_GT(fs::file_size(page), 1000u);
        std::ifstream t(trace);
        // taken is added up unrounded while the column holds one decimal, hence the tolerance of
        // 0.05 below. left starts above 0, so a run without a single hit counts as survived.
        double taken = 0, left = 200;
        int kills = 0, deaths = 0;
        for (std::string line; std::getline(t, line);) {
            const auto e = nlohmann::json::parse(line);
            if (e["event"] == "damage" && e["victim"] == "player") {
                taken += e["amount"].get<double>();
                left = e["hitPoints"];
                EXPECT_NE(e["attacker"], "") << line; // the level's soldiers are all there is
            } else if (e["event"] == "enemy down" && e["killer"] == "player") {
                // The level also offers a trial gun, so this shows that the kills were made with
                // the gun the case names.
                EXPECT_EQ(e["gun"], gun) << line;
                ++kills;
            } else if (e["event"] == "death") {
                ++deaths;
                EXPECT_NE(e["killer"], "") << line;
                EXPECT_EQ(e["gun"], "Gun") << line; // the soldiers' gun's name
                EXPECT_EQ(e["at"].size(), 2u) << line;
            }
        }
        // A lost run must be lost by dying, exactly once, and not by running out of time.
        EXPECT_EQ(deaths, won ? 0 : 1);
        // One run: the row's kills per run are this run's kills; all nine when won.
        EXPECT_EQ(kills, std::stod(column(o.text, "kills_per_run")[0]));
        EXPECT_TRUE(!won || kills == 9) << kills;
        // The damage events add up to what the player lost, and say what was left.
        EXPECT_NEAR(taken, std::stod(column(o.text, "damage_taken_per_run")[0]), 0.05);
        // left holds the hit points after the last hit. It has to be exactly 0 on a death, so a
        // hit larger than what remained is reported as 0 and not as a negative number.
        EXPECT_EQ(left == 0, !won);
    }
}

} // namespace
} // namespace app
