#pragma once
// The balance table, one row per level, gun and sweep values, as CSV and as a page with charts
// (one HTML file, its script drawing SVG from the data inline, nothing fetched). The page is
// made from the rows alone, so a merge of shards' CSV makes the page the whole run makes.
#include <map>
#include <string>
#include <vector>

#include "app/balance/BalanceRun.h"

namespace app {

// A row's runs as they come in; memory bounded whatever their number (times are kept as
// counts per millisecond of game time, and the time limit bounds them).
struct BalanceTally {
    long long runs = 0, won = 0, died = 0, timeLimit = 0, failed = 0;
    long long deaths = 0, kills = 0, shots = 0, hits = 0;
    double damageTaken = 0;
    std::map<long long, long long> winMs; // won runs by their time in ms
    void add(const BalanceResult& r);
};

// 95 % Wilson score interval of `wins` in `n`.
void wilson(long long wins, long long n, double& low, double& high);
// The q-quantile (0..1) of the counted values, interpolated between neighbours; -1 when empty.
double quantile(const std::map<long long, long long>& counts, long long total, double q);

std::string balanceCsvHeader(const std::vector<std::string>& setNames);
std::string balanceCsvLine(const BalanceCase& firstOfRow, const std::vector<BalanceSet>& sets, const BalanceTally& t);

// The page from the CSV text (the header tells the sweep's columns); false with the reason
// when it is not a balance CSV.
bool balanceHtml(const std::string& csv, std::string& html, std::string& why);

} // namespace app
