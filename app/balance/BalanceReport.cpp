/*
 * Turns finished balance rows into two texts: CSV lines, and an HTML page that carries the same
 * rows as JSON. Both functions are pure string builders that keep the order of the rows they get
 * and write no file themselves. For the page the rows are serialised, escaped and put into the
 * fixed template, and the template's script parses them in the browser to draw the legend, two bar
 * charts and the table. The field names in the JSON are therefore a contract between the C++ and
 * the script.
 */
#include "app/balance/BalanceReport.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace app {

namespace {

// The script takes guns and levels in order of first appearance and spreads the hues evenly, so
// with 8 guns the third one gets hue 90. It splits "campaign level" at the space, so a campaign
// name must not contain one. A bar is 180 * value / max high: a win rate of 0.5 gives 90, while 0
// still gets a sliver of 0.5. A negative median draws no bar. The time axis ends at the next
// multiple of ten, 47.3 giving 50. data-ready turns "1" last, after the row and bar counts are
// set.
const char* const kPage = R"HTML(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>fpsgame balance</title>
<style>
body{margin:0;padding:.8em;font:14px/1.4 system-ui,sans-serif;background:#fafafa;color:#222}
h1{font-size:1.3em;margin:.2em 0}h2{font-size:1.05em;margin:1.2em 0 .3em}
.chart{width:100%;overflow-x:auto;background:#fff;border:1px solid #ddd;border-radius:6px}
svg{display:block}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;background:#fff}
.wrap{overflow-x:auto}
td,th{border:1px solid #ddd;padding:.2em .5em;text-align:right}th{background:#eee}
td:nth-child(-n+2){text-align:left}
#legend span{display:inline-block;margin-right:1em}
#legend i{display:inline-block;width:.9em;height:.9em;margin-right:.3em;vertical-align:-.1em;border-radius:2px}
</style></head>
<body data-ready="0">
<h1>fpsgame balance</h1>
<p id="about"></p>
<div id="legend"></div>
<h2>Win rate per level</h2><div class="chart" id="wins"></div>
<h2>Median time to win (s of game time)</h2><div class="chart" id="times"></div>
<h2>Table</h2>
<div class="wrap"><table id="table"><thead><tr><th>level</th><th>gun</th><th>runs</th><th>wins</th><th>win rate</th>
<th>median time to win (s)</th><th>deaths per run</th><th>hit points lost per run</th></tr></thead><tbody></tbody></table></div>
<script type="application/json" id="data">@DATA@</script>
<script>
"use strict";
const D = JSON.parse(document.getElementById("data").textContent);
const rows = D.rows, runs = D.runs;
const guns = [...new Set(rows.map(r => r.gun))];
const levels = [...new Set(rows.map(r => r.campaign + " " + r.level))];
const colour = g => "hsl(" + (guns.indexOf(g) * 360 / Math.max(1, guns.length)) + ",65%,48%)";
const NS = "http://www.w3.org/2000/svg";
function el(tag, attrs, text) {
  const e = document.createElementNS(NS, tag);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  if (text !== undefined) e.textContent = text;
  return e;
}
document.getElementById("about").textContent = rows.length + " level and gun pairs, " + runs + " run" + (runs === 1 ? "" : "s") + " each (seeds 1 to " + runs + ")";
document.getElementById("legend").replaceChildren(...guns.map(g => { const s = document.createElement("span"); const i = document.createElement("i"); i.style.background = colour(g); s.append(i, g); return s; }));
function chart(id, value, max, fmt) {
  const band = Math.max(24, guns.length * 9 + 8), left = 40, top = 10, h = 180;
  const w = left + levels.length * band + 10;
  const svg = el("svg", {width: w, height: h + 60, viewBox: "0 0 " + w + " " + (h + 60), role: "img"});
  for (let k = 0; k <= 4; k++) {
    const y = top + h - h * k / 4;
    svg.append(el("line", {x1: left, x2: w, y1: y, y2: y, stroke: "#e5e5e5"}), el("text", {x: left - 4, y: y + 4, "text-anchor": "end", "font-size": 10}, fmt(max * k / 4)));
  }
  let bars = 0;
  levels.forEach((lv, i) => {
    const x0 = left + i * band + 4;
    svg.append(el("text", {x: x0 + (band - 8) / 2, y: top + h + 14, "text-anchor": "middle", "font-size": 10}, lv.split(" ")[1]));
    if (i === 0 || levels[i - 1].split(" ")[0] !== lv.split(" ")[0]) svg.append(el("text", {x: x0, y: top + h + 30, "font-size": 11}, lv.split(" ")[0]));
    guns.forEach((g, n) => {
      const r = rows.find(q => q.campaign + " " + q.level === lv && q.gun === g);
      const v = r ? value(r) : null;
      if (v === null || v < 0) return;
      const bh = max > 0 ? h * v / max : 0;
      const b = el("rect", {x: x0 + n * ((band - 8) / guns.length), y: top + h - bh, width: Math.max(2, (band - 8) / guns.length - 1), height: Math.max(bh, 0.5), fill: colour(g)});
      b.append(el("title", {}, lv + ", " + g + ": " + fmt(v)));
      svg.append(b);
      bars++;
    });
  });
  document.getElementById(id).replaceChildren(svg);
  return bars;
}
const winBars = chart("wins", r => r.winRate, 1, v => Math.round(v * 100) + "%");
const maxTime = Math.max(1, ...rows.map(r => r.medianWin));
const timeBars = chart("times", r => r.medianWin, Math.ceil(maxTime / 10) * 10, v => v.toFixed(0));
const tbody = document.querySelector("#table tbody");
for (const r of rows) {
  const tr = document.createElement("tr");
  for (const v of [r.campaign + " " + r.level, r.gun, r.runs, r.wins, Math.round(r.winRate * 100) + "%", r.medianWin < 0 ? "-" : r.medianWin.toFixed(1), r.deaths.toFixed(2), r.hitPointsLost.toFixed(1)]) {
    const td = document.createElement("td"); td.textContent = v; tr.append(td);
  }
  tbody.append(tr);
}
document.body.dataset.rows = rows.length;
document.body.dataset.winBars = winBars;
document.body.dataset.timeBars = timeBars;
document.body.dataset.ready = "1";
</script>
</body></html>
)HTML";

} // namespace

// Fields are joined by bare commas without quoting, so campaign and gun names must contain no
// comma, quote or line break. With no rows the result is the header line alone.
std::string balanceCsv(const std::vector<BalanceRow>& rows) {
    std::string out =
        "campaign,level,gun,runs,wins,win_rate,median_time_to_win_s,deaths_per_run,hit_points_lost_per_run\n";
    // The order of the arguments must match the header above. A negative median means that no run
    // was won and becomes an empty field, so a reader of the CSV does not average in a -1: a row
    // without wins has two commas in a row after its win rate of 0.000.
    for (const auto& r : rows)
        out += fmt::format("{},{},{},{},{},{:.3f},{},{:.3f},{:.1f}\n", r.campaign, r.level, r.gun, r.runs, r.wins,
                           r.winRate, r.medianWin < 0 ? std::string() : fmt::format("{:.3f}", r.medianWin), r.deaths,
                           r.hitPointsLost);
    return out;
}

// `runs` goes only into the page's heading, while the table shows each row's own count, so the
// caller has to keep the two in step.
std::string balanceHtml(const std::vector<BalanceRow>& rows, int runs) {
    // The ordered JSON type keeps the keys in the order written here, and "rows" starts as an
    // array so that an empty table still gives the script a list to map over.
    nlohmann::ordered_json data = {{"runs", runs}, {"rows", nlohmann::ordered_json::array()}};
    // The keys are read by name in the template's script, so renaming one here means renaming it
    // there. medianWin keeps its -1, which the script tests for to show "-" in the table.
    for (const auto& r : rows)
        data["rows"].push_back({{"campaign", r.campaign},
                                {"level", r.level},
                                {"gun", r.gun},
                                {"runs", r.runs},
                                {"wins", r.wins},
                                {"winRate", r.winRate},
                                {"medianWin", r.medianWin},
                                {"deaths", r.deaths},
                                {"hitPointsLost", r.hitPointsLost}});
    std::string json = data.dump();
    std::string safe;
    for (char c : json) safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
    const std::string page = kPage;
    // The template must hold the marker, and its first occurrence is the one replaced. The 6 below
    // is the marker's length and has to change with it.
    const auto at = page.find("@DATA@");
    return page.substr(0, at) + safe + page.substr(at + 6);
}

} // namespace app
