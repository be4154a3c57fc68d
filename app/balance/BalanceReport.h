#pragma once
// The balance table per level and gun, as CSV and as a page with charts (one HTML file, its
// script drawing SVG from the data inline, nothing fetched).
#include <string>
#include <vector>

namespace app {

struct BalanceRow {
    std::string campaign;
    int level = 0;
    std::string gun;
    int runs = 0, wins = 0;
    double winRate = 0;
    double medianWin = -1;    // s; -1 when none was won
    double deaths = 0;        // per run
    double hitPointsLost = 0; // per run
};

std::string balanceCsv(const std::vector<BalanceRow>& rows);
// `runs`: of each level and gun, for the page's heading.
std::string balanceHtml(const std::vector<BalanceRow>& rows, int runs);

} // namespace app
