#pragma once
// `fpsgame balance`: every chosen level with every chosen gun over seeds 1..runs, each run in a
// worker process of its own game (the program itself, started with --worker, fed cases on its
// input and answering one result line each), then a table per level and gun as CSV on stdout
// and as an HTML report with charts (one file, nothing fetched). The table is the same for any
// number of workers.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/balance/BalanceReport.h"
#include "app/balance/BalanceRun.h"

namespace app {

struct BalanceOptions {
    int runs = 10;
    int jobs = 0;                  // 0: the number of processors
    std::string levels = "subway"; // subway, city, all, or CAMPAIGN:LEVEL
    std::vector<std::string> guns; // empty: all of balanceGuns()
    std::filesystem::path report;  // HTML; empty: none
    std::filesystem::path scenesDir;
    std::filesystem::path buildSettings;
    std::filesystem::path program; // the worker's binary
    sdk::Profile sdkProfile = sdk::Profile::Phone;
};

// The cases in order: levels, then guns, then seeds. False with the reason for a bad choice.
bool balanceCases(const BalanceOptions& o, std::vector<BalanceCase>& cases, std::string& why);
std::vector<BalanceRow> balanceTable(const std::vector<BalanceCase>& cases, const std::vector<BalanceResult>& results);

int balance(const BalanceOptions& o, std::ostream& out, std::ostream& err);
// The worker's side: cases from `in`, results to `out`.
int balanceWorker(const std::filesystem::path& scenesDir, const std::filesystem::path& buildSettings, std::istream& in,
                  std::ostream& out, sdk::Profile profile = sdk::Profile::Phone);

} // namespace app
