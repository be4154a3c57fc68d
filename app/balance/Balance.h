#pragma once
// `fpsgame balance`: every chosen level with every chosen gun (and every combination of the
// sweep's tuning values) over seeds 1..runs, each run in a worker process of its own game (the
// program itself, started with --worker, fed cases on its input and answering one result line
// each), then a row per level, gun and values as CSV on stdout and as an HTML report with
// charts (one file, nothing fetched). The table is the same for any number of workers and for
// the merge of any split into shards.
//
// Cases are made as they are handed out, and a row is written once its runs are in, so memory
// stays flat in --runs. A worker that dies is replaced and its case tried once more; a case that
// kills its worker twice counts as failed in its row. Files appear only complete: they are
// written beside their name and renamed.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/balance/BalanceReport.h"
#include "app/balance/BalanceRun.h"

namespace app {

struct BalanceOptions {
    long long runs = 10;
    int jobs = 0;                  // 0: the number of processors
    std::string levels = "subway"; // subway, city, all, or CAMPAIGN:LEVEL
    std::vector<std::string> guns; // empty: all of balanceGuns()
    std::vector<std::string> sets; // PATH.Component.field=V1,V2,...
    std::string shard;             // K/N; empty: the whole run
    std::string oneCase;           // CAMPAIGN:LEVEL:GUN:SEED; empty: the table
    std::filesystem::path replay;  // --case: the replay page
    std::filesystem::path trace;   // --case: the trace
    std::filesystem::path report;  // HTML; empty: none
    std::filesystem::path csv;     // the CSV also to this file; empty: none
    std::filesystem::path scenesDir;
    std::filesystem::path buildSettings;
    std::filesystem::path program; // the worker's binary
    sdk::Profile sdkProfile = sdk::Profile::Phone;
};

// Wall-clock seconds that any run takes at the very least, for the bound of what fits a day.
constexpr double kFastestRunSeconds = 0.01;
constexpr double kDaySeconds = 24 * 3600;

// "PATH.Component.field=V1,V2" into `set` (values sorted, each once); false with the reason.
bool parseBalanceSet(const std::string& text, BalanceSet& set, std::string& why);

// 0 done, 1 a run that could not be made, 2 a choice refused.
int balance(const BalanceOptions& o, std::ostream& out, std::ostream& err);
// `fpsgame balance merge PART.csv...`: the CSV (and report) the whole run writes.
int balanceMerge(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& report,
                 const std::filesystem::path& csv, std::ostream& out, std::ostream& err);
// The worker's side: cases from `in`, results to `out`.
int balanceWorker(const std::filesystem::path& scenesDir, const std::filesystem::path& buildSettings,
                  const std::vector<std::string>& sets, std::istream& in, std::ostream& out,
                  sdk::Profile profile = sdk::Profile::Phone);

// Writes `text` to `file` through a file beside it that is renamed over it; false with the reason.
bool writeWhole(const std::filesystem::path& file, const std::string& text, std::string& why);

} // namespace app
