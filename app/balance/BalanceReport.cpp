/*
 * Turns balance runs into table rows, and the table into a page. A tally takes in one result at a
 * time; the CSV line derives its rates, intervals and quantiles from that tally, and the page
 * builder parses the CSV text back and sets it as JSON into the page's markup. Header and line are
 * written by separate functions, so their columns must keep the same order and number: a row whose
 * cell count differs from the header's is refused, and the page looks its columns up by name.
 */
#include "app/balance/BalanceReport.h"

#include <cmath>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/balance/BalanceReportPage.h"

namespace app {

void BalanceTally::add(const BalanceResult& r) {
    ++runs;
    // A failed run counts in runs and failed alone; its partial figures stay out, so every per-run
    // average divides by runs - failed.
    if (r.status == "failed") {
        ++failed;
        return;
    }
    if (r.status == "won") {
        ++won;
        // Rounded, not truncated, since the product of a time in seconds may land a hair below its
        // whole millisecond. One entry is added per win, so the counts in winMs sum to won, which
        // quantile() takes as its total.
        ++winMs[std::llround(r.seconds * 1000)];
    } else if (r.status == "died") {
        ++died;
    } else {
        // Whatever status is not failed, won or died lands here, so a new status string needs its
        // own branch above.
        ++timeLimit;
    }
    deaths += r.deaths;
    kills += r.kills;
    shots += r.shots;
    hits += r.hits;
    damageTaken += r.damageTaken;
}

void wilson(long long wins, long long n, double& low, double& high) {
    // With nothing played the interval is the whole range 0 to 1. Otherwise wins must lie within 0
    // and n, or the square root below could get a negative argument.
    if (n <= 0) {
        low = 0;
        high = 1;
        return;
    }
    constexpr double z = 1.959963984540054; // two-sided 95 %
    const double N = static_cast<double>(n), p = static_cast<double>(wins) / N;
    const double centre = p + z * z / (2 * N);
    const double spread = z * std::sqrt(p * (1 - p) / N + z * z / (4 * N * N));
    const double d = 1 + z * z / N;
    // For 10 wins of 10, centre is 1.192, spread 0.192 and d 1.384, which gives 0.722 to 1. The
    // clamps take off what rounding may leave outside 0 to 1.
    low = std::max(0.0, (centre - spread) / d);
    high = std::min(1.0, (centre + spread) / d);
}

double quantile(const std::map<long long, long long>& counts, long long total, double q) {
    if (total <= 0) return -1;
    // The i-th smallest (0-based) of the counted values.
    auto nth = [&](long long i) {
        long long seen = 0;
        for (const auto& [value, n] : counts) {
            seen += n;
            // The running count passes i inside the bucket that holds the i-th value: with {10000:
            // 2, 20000: 1}, i = 1 gives 10000 and i = 2 gives 20000.
            if (seen > i) return static_cast<double>(value);
        }
        // Reached only when i is past the last counted value. The total must be the sum of the
        // counts, and the map must not be empty when it is positive.
        return static_cast<double>(counts.rbegin()->first);
    };
    // Between the sorted values at positions floor(q (n-1)) and the next.
    const double at = q * static_cast<double>(total - 1);
    const long long below = static_cast<long long>(std::floor(at));
    const double frac = at - static_cast<double>(below);
    const double low = nth(below);
    // Two wins at 10000 and 20000 ms with q = 0.9 give at = 0.9, below = 0 and v = 19000, so 19 s.
    // When the position is whole the next value is not asked for, which keeps q = 1 within the
    // counts.
    const double v = frac > 0 ? low + frac * (nth(below + 1) - low) : low;
    return v / 1000;
}

std::string balanceCsvHeader(const std::vector<std::string>& setNames) {
    std::string h = "campaign,level,gun";
    for (const auto& n : setNames) h += "," + n;
    h += ",runs,won,died,time_limit,failed,win_rate,win_rate_low,win_rate_high,time_to_win_p10_s,"
         "time_to_win_median_s,time_to_win_p90_s,deaths_per_run,kills_per_run,shots_per_run,hits_per_run,accuracy,"
         "damage_taken_per_run\n";
    return h;
}

namespace {

std::string fixed(double v, int digits) { return fmt::format("{:.{}f}", v, digits); }

std::string valueText(double v) {
    // Whole values print without a fraction, 30 as "30" and 0.25 as "0.25". The bound keeps the
    // cast within long long's range and leaves infinities to the general format.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return fmt::format("{}", static_cast<long long>(v));
    return fmt::format("{}", v);
}

} // namespace

std::string balanceCsvLine(const BalanceCase& c, const std::vector<BalanceSet>& sets, const BalanceTally& t) {
    std::string line = fmt::format("{},{},{}", c.campaign, c.level, c.gun);
    for (std::size_t k = 0; k < sets.size() && k < c.values.size(); ++k) line += "," + valueText(c.values[k]);
    // Rates are over the runs that were played; a failed run says nothing of the level.
    const long long played = t.runs - t.failed;
    line += fmt::format(",{},{},{},{},{}", t.runs, t.won, t.died, t.timeLimit, t.failed);
    if (played > 0) {
        double low = 0, high = 1;
        wilson(t.won, played, low, high);
        line += "," + fixed(static_cast<double>(t.won) / played, 3) + "," + fixed(low, 3) + "," + fixed(high, 3);
    } else {
        // Three empty cells stand for the rate and its two bounds, so the later columns stay in
        // place.
        line += ",,,";
    }
    for (double q : {0.1, 0.5, 0.9}) {
        const double v = quantile(t.winMs, t.won, q);
        // With no win quantile() gives -1, which becomes an empty cell and later a null on the
        // page, not a time of zero.
        line += v < 0 ? std::string(",") : "," + fixed(v, 3);
    }
    auto perRun = [&](double v) { return played > 0 ? "," + fixed(v / played, 3) : std::string(","); };
    line += perRun(static_cast<double>(t.deaths)) + perRun(static_cast<double>(t.kills)) +
        perRun(static_cast<double>(t.shots)) + perRun(static_cast<double>(t.hits));
    // Accuracy is over all the shots of the row, not a mean of the runs' accuracies, and stays
    // empty when nothing was fired.
    line += t.shots > 0 ? "," + fixed(static_cast<double>(t.hits) / static_cast<double>(t.shots), 3) : std::string(",");
    line += played > 0 ? "," + fixed(t.damageTaken / static_cast<double>(played), 1) : std::string(",");
    return line + "\n";
}

bool balanceHtml(const std::string& csv, std::string& html, std::string& why) {
    std::istringstream in(csv);
    std::string line;
    if (!std::getline(in, line) || line.rfind("campaign,level,gun,", 0) != 0) {
        why = "not a balance table: its first line is not the header";
        return false;
    }
    std::vector<std::string> header;
    // The stream holds its own copy of the header line, so line can serve as the buffer for each
    // cell.
    for (std::stringstream cells(line); std::getline(cells, line, ',');) header.push_back(line);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        std::vector<std::string> cells;
        std::size_t at = 0;
        // Split by hand because getline drops an empty cell at the end of a line, and a row with
        // no played run ends in one: "a,b," must count as three cells.
        for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
            cells.push_back(line.substr(at, comma - at));
        cells.push_back(line.substr(at));
        if (cells.size() != header.size()) {
            why = fmt::format("a row has {} cells for {} columns: {}", cells.size(), header.size(), line);
            return false;
        }
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const std::string& v = cells[k];
            // Only these two columns are text; the others must be numbers or empty, and an empty
            // one becomes null, which the page leaves out of its charts.
            if (header[k] == "campaign" || header[k] == "gun") row[header[k]] = v;
            else if (v.empty()) row[header[k]] = nullptr;
            else {
                char* end = nullptr;
                const double d = std::strtod(v.c_str(), &end);
                // strtod stops at the first character it cannot use, so "12x" is caught by the end
                // of the number not being the end of the cell.
                if (end != v.c_str() + v.size()) {
                    why = fmt::format("column {}: \"{}\" is not a number", header[k], v);
                    return false;
                }
                row[header[k]] = d;
            }
        }
        rows.push_back(std::move(row));
    }
    nlohmann::ordered_json data = {{"columns", header}, {"rows", rows}};
    std::string safe;
    for (char ch : data.dump()) safe += ch == '<' ? std::string("\\u003c") : std::string(1, ch);
    const std::string page = kBalancePage;
    const auto pos = page.find("@DATA@");
    // The 6 is the length of "@DATA@"; changing the marker means changing both it and the page.
    html = page.substr(0, pos) + safe + page.substr(pos + 6);
    return true;
}

} // namespace app
