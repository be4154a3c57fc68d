/*
 * Checks the balance table from two sides. Cases run in this process must give byte for byte the
 * CSV that the fpsgame binary prints, whatever its number of workers, and hand-made results pin
 * the arithmetic and the layout. The binary is run through a shell with its output and exit code
 * captured, so refused arguments can be checked by their message too.
 */
#include "app/balance/Balance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace app {
namespace {

struct Output {
    int rc = -1;
    std::string text;
};

// The program's output and exit code; its error output joins the output.
Output program(const std::string& args) {
    // The arguments go to the shell unquoted, so blanks in args separate them.
    const std::string cmd = std::string(FPS_TEST_BINARY_DIR "/fpsgame ") + args +
        " --scenes " FPS_SOURCE_DIR "/scenes --build-settings " FPS_SOURCE_DIR "/config/build-settings.json 2>&1";
    Output o;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    // Reads until the program closes its end of the pipe; pclose only comes after that, so no
    // output is lost.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.text.append(buf, n);
    const int status = pclose(p);
    // A program ended by a signal has no exit code and counts as -1, the same as one that could
    // not be run.
    o.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(Balance, TheWorkersTableIsTheOneOfRunsDoneDirectlyForAnyNumberOfWorkers) {
    BalanceOptions o;
    o.runs = 3;
    o.levels = "subway:2";
    o.guns = {"UMP", "M416"};
    std::vector<BalanceCase> cases;
    std::string why;
    ASSERT_TRUE(balanceCases(o, cases, why)) << why;
    // One level, two guns and three runs of each: 1 * 2 * 3 = 6.
    ASSERT_EQ(cases.size(), 6u);
    std::vector<BalanceResult> results;
    for (const auto& c : cases)
        results.push_back(runBalanceCase(c, FPS_SOURCE_DIR "/scenes", FPS_SOURCE_DIR "/config/build-settings.json"));
    for (const auto& r : results) EXPECT_TRUE(r.end == "won" || r.end == "lost" || r.end == "time limit") << r.end;
    const std::string direct = balanceCsv(balanceTable(cases, results));

    const Output two = program("balance --runs 3 --levels subway:2 --guns UMP,M416 --jobs 2");
    EXPECT_EQ(two.rc, 0) << two.text;
    // Standard error is in this text too, so a single warning beside the table would fail the
    // comparison.
    EXPECT_EQ(two.text, direct);
    // Giving --guns twice must mean the same as one list with a comma.
    const Output one = program("balance --runs 3 --levels subway:2 --guns UMP --guns M416 --jobs 1");
    EXPECT_EQ(one.text, direct);
    // The level was fought: time passed and the guns did not all do the same.
    const auto rows = balanceTable(cases, results);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[0].medianWin + rows[1].medianWin, 10);
    EXPECT_TRUE(rows[0].medianWin != rows[1].medianWin || rows[0].hitPointsLost != rows[1].hitPointsLost);
}

TEST(Balance, TheTableCountsWinsMediansDeathsAndHitPoints) {
    const std::vector<BalanceCase> cases = {{"city", 2, "UMP", 1},
                                            {"city", 2, "UMP", 2},
                                            {"city", 2, "UMP", 3},
                                            {"city", 2, "UMP", 4},
                                            {"city", 3, "UMP", 1}};
    const std::vector<BalanceResult> results = {
        {"won", 20, 0, 10}, {"lost", 50, 1, 200}, {"won", 30, 0, 30}, {"won", 10, 0, 0}, {"time limit", 240, 0, 0}};
    // City 2 has wins at 20, 30 and 10 s, so the median is 20; the 50 s of the lost run stay out
    // of it. Three wins in 4 runs give 0.750, one death 0.250, and (10 + 200 + 30 + 0) / 4 = 60.0
    // hit points. City 3 has no win, so its median is an empty field and not a zero.
    EXPECT_EQ(balanceCsv(balanceTable(cases, results)),
              "campaign,level,gun,runs,wins,win_rate,median_time_to_win_s,deaths_per_run,hit_points_lost_per_run\n"
              "city,2,UMP,4,3,0.750,20.000,0.250,60.0\n"
              "city,3,UMP,1,0,0.000,,0.000,0.0\n");
}

TEST(Balance, BadChoicesAreRefusedWithTheReason) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"balance --levels subway:11", "--levels \"subway:11\""},
        {"balance --levels moon", "--levels \"moon\""},
        {"balance --guns UMP,Laser", "no gun \"Laser\""},
        {"balance --runs 0", "--runs"},
    };
    for (const auto& c : cases) {
        const Output o = program(c.args);
        EXPECT_NE(o.rc, 0) << c.args;
        EXPECT_NE(o.text.find(c.message), std::string::npos) << c.args << ": " << o.text;
    }
}

} // namespace
} // namespace app
