// The balance report: a summary first (levels and guns ranked by win rate, with their 95 %
// intervals), then win rate per level and gun as dots with error bars, the time to win, the
// sweep's values against win rate, and the table. Charts are SVG in their box's width, so the
// page fits a phone as well as a desktop; colours are a palette told apart with any colour
// vision, with a legend.
#include "app/balance/BalanceReportPage.h"

namespace app {

// Holds the report page as one raw string, whose script draws everything in the browser from the
// JSON that balanceHtml() puts at the marker. Swept columns are those between the third column and
// "runs", so the CSV header's order matters here. rank() and dots() pool rows by summing wins and
// played runs, then compute the interval anew with a copy of wilson() that must agree with the one
// in BalanceReport.cpp. Null values draw no mark. Counts of rows, marks and error bars go into the
// body's data attributes, and data-ready turns to 1 last, once all is drawn.
const char* const kBalancePage = R"HTML(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>fpsgame balance</title>
<style>
*{box-sizing:border-box}
body{margin:0;padding:.8em;font:14px/1.4 system-ui,sans-serif;background:#fafafa;color:#222;max-width:1280px}
h1{font-size:1.3em;margin:.2em 0}h2{font-size:1.05em;margin:1.2em 0 .3em}
.note{color:#555;font-size:.9em}
.chart{width:100%;background:#fff;border:1px solid #ddd;border-radius:6px}
svg{display:block;width:100%;height:auto}
.cols{display:flex;flex-wrap:wrap;gap:1em}.cols>div{flex:1 1 300px;min-width:0}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;background:#fff;width:100%}
.wrap{overflow-x:auto;max-width:100%}
td,th{border:1px solid #ddd;padding:.15em .4em;text-align:right}th{background:#eee}
.cols td{white-space:nowrap}
td.l,th.l{text-align:left}
.bar{display:inline-block;height:.7em;background:#0072B2;vertical-align:middle}
#legend span{display:inline-block;margin-right:1em;white-space:nowrap}
#legend i{display:inline-block;width:.9em;height:.9em;margin-right:.3em;vertical-align:-.1em;border-radius:50%}
</style></head>
<body data-ready="0">
<h1>fpsgame balance</h1>
<p id="about" class="note"></p>
<h2>Summary</h2>
<p class="note">Win rate with its 95 % interval (Wilson). Two figures whose intervals overlap may differ by chance alone.</p>
<div class="cols">
<div><table id="levelRank"><thead><tr><th class="l">level (hardest first)</th><th>won</th><th>win rate</th><th>95 % interval</th></tr></thead><tbody></tbody></table></div>
<div><table id="gunRank"><thead><tr><th class="l">gun (best first)</th><th>won</th><th>win rate</th><th>95 % interval</th></tr></thead><tbody></tbody></table></div>
</div>
<div id="legend"></div>
<h2>Win rate per level and gun</h2><div class="chart" id="wins"></div>
<h2>Median time to win (s of game time, p10 to p90)</h2><div class="chart" id="times"></div>
<div id="sweeps"></div>
<h2>Table</h2>
<div class="wrap"><table id="table"><thead></thead><tbody></tbody></table></div>
<script type="application/json" id="data">@DATA@</script>
<script>
"use strict";
const D = JSON.parse(document.getElementById("data").textContent);
const rows = D.rows, cols = D.columns;
const setCols = cols.slice(3, cols.indexOf("runs"));
const guns = [...new Set(rows.map(r => r.gun))];
const levels = [...new Set(rows.map(r => r.campaign + " " + r.level))];
// Okabe and Ito's palette: told apart with any colour vision.
const PALETTE = ["#0072B2", "#E69F00", "#009E73", "#CC79A7", "#56B4E9", "#D55E00", "#F0E442", "#000000"];
const colour = g => PALETTE[guns.indexOf(g) % PALETTE.length];
const SHAPES = ["circle", "square", "diamond", "triangle"];
const NS = "http://www.w3.org/2000/svg";
function el(tag, attrs, text) {
  const e = document.createElementNS(NS, tag);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  if (text !== undefined) e.textContent = text;
  return e;
}
function wilson(w, n) {
  if (n <= 0) return [0, 1];
  const z = 1.959963984540054, p = w / n, c = p + z * z / (2 * n), s = z * Math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)), d = 1 + z * z / n;
  return [Math.max(0, (c - s) / d), Math.min(1, (c + s) / d)];
}
const pc = v => Math.round(v * 100) + "%";
const played = r => r.runs - r.failed;
const totalRuns = rows.reduce((a, r) => a + r.runs, 0), failed = rows.reduce((a, r) => a + r.failed, 0);
document.getElementById("about").textContent = rows.length + " rows (level, gun" + (setCols.length ? ", " + setCols.join(", ") : "") + "), " + totalRuns + " runs" + (failed ? ", " + failed + " of them failed to run" : "") + ".";
function rank(id, key, label, asc) {
  const m = new Map();
  for (const r of rows) { const k = key(r); const a = m.get(k) || {won: 0, n: 0}; a.won += r.won; a.n += played(r); m.set(k, a); }
  const list = [...m].map(([k, a]) => ({k, won: a.won, n: a.n, rate: a.n ? a.won / a.n : 0, ci: wilson(a.won, a.n)}));
  list.sort((a, b) => asc ? a.rate - b.rate : b.rate - a.rate);
  const tb = document.querySelector("#" + id + " tbody");
  for (const x of list) {
    const tr = document.createElement("tr");
    const bar = document.createElement("span"); bar.className = "bar"; bar.style.width = (x.rate * 3) + "em";
    const cells = [label(x.k), x.won + "/" + x.n, null, Math.round(x.ci[0] * 100) + "\u2013" + pc(x.ci[1])];
    cells.forEach((v, i) => { const td = document.createElement("td"); if (i === 0) td.className = "l"; if (v === null) { td.append(bar, " " + pc(x.rate)); } else td.textContent = v; tr.append(td); });
    tb.append(tr);
  }
  return list.length;
}
const levelRanked = rank("levelRank", r => r.campaign + " " + r.level, k => k, true);
const gunRanked = rank("gunRank", r => r.gun, k => k, false);
function marker(g, x, y, size) {
  const i = guns.indexOf(g), kind = SHAPES[Math.floor(i / 2) % SHAPES.length] , c = colour(g);
  if (kind === "square") return el("rect", {x: x - size, y: y - size, width: 2 * size, height: 2 * size, fill: c});
  if (kind === "diamond") return el("path", {d: `M${x},${y - size * 1.3}L${x + size * 1.3},${y}L${x},${y + size * 1.3}L${x - size * 1.3},${y}Z`, fill: c});
  if (kind === "triangle") return el("path", {d: `M${x},${y - size * 1.3}L${x + size * 1.2},${y + size}L${x - size * 1.2},${y + size}Z`, fill: c});
  return el("circle", {cx: x, cy: y, r: size, fill: c});
}
document.getElementById("legend").replaceChildren(...guns.map(g => {
  const s = document.createElement("span");
  const svg = el("svg", {width: 14, height: 14, viewBox: "0 0 14 14", style: "display:inline;width:14px;vertical-align:-2px;margin-right:.3em"});
  svg.append(marker(g, 7, 7, 5)); s.append(svg, g); return s;
}));
// Dots with error bars: groups along x, a series per gun within each group.
function dots(id, groups, groupOf, value, interval, max, fmt, xLabel) {
  const W = 1000, H = 260, left = 44, top = 10, h = 200, band = (W - left - 10) / Math.max(1, groups.length);
  const svg = el("svg", {viewBox: "0 0 " + W + " " + H, role: "img"});
  for (let k = 0; k <= 4; k++) {
    const y = top + h - h * k / 4;
    svg.append(el("line", {x1: left, x2: W - 10, y1: y, y2: y, stroke: "#e5e5e5"}), el("text", {x: left - 4, y: y + 4, "text-anchor": "end", "font-size": 12}, fmt(max * k / 4)));
  }
  const Y = v => top + h - (max > 0 ? h * Math.min(v, max) / max : 0);
  let marks = 0;
  groups.forEach((gname, i) => {
    const x0 = left + i * band;
    if (i % 2) svg.append(el("rect", {x: x0, y: top, width: band, height: h, fill: "#f6f6f6"}));
    svg.append(el("text", {x: x0 + band / 2, y: top + h + 16, "text-anchor": "middle", "font-size": 12}, xLabel(gname, i)));
    guns.forEach((g, n) => {
      const sel = rows.filter(r => groupOf(r) === gname && r.gun === g);
      if (!sel.length) return;
      const v = value(sel);
      if (v === null) return;
      const x = x0 + band * (n + 1) / (guns.length + 1), iv = interval(sel);
      if (iv) svg.append(el("line", {x1: x, x2: x, y1: Y(iv[0]), y2: Y(iv[1]), stroke: colour(g), "stroke-width": 2, class: "errbar"}));
      const m = marker(g, x, Y(v), Math.max(2.5, Math.min(5, band / (guns.length + 1) / 2.5)));
      m.append(el("title", {}, gname + ", " + g + ": " + fmt(v) + (iv ? " (" + fmt(iv[0]) + " to " + fmt(iv[1]) + ")" : "")));
      svg.append(m);
      marks++;
    });
  });
  document.getElementById(id).replaceChildren(svg);
  return marks;
}
const sum = (sel, k) => sel.reduce((a, r) => a + (r[k] || 0), 0);
const rate = sel => { const n = sel.reduce((a, r) => a + played(r), 0); return n ? sum(sel, "won") / n : null; };
const ci = sel => wilson(sum(sel, "won"), sel.reduce((a, r) => a + played(r), 0));
const levelOf = r => r.campaign + " " + r.level;
const levelLabel = (lv, i) => { const [c, n] = lv.split(" "); return (i === 0 || levels[i - 1].split(" ")[0] !== c ? c[0].toUpperCase() : "") + n; };
const winMarks = dots("wins", levels, levelOf, rate, ci, 1, pc, levelLabel);
const med = sel => { const v = sel.map(r => r.time_to_win_median_s).filter(v => v !== null); return v.length ? v.reduce((a, b) => a + b, 0) / v.length : null; };
const spread = sel => sel.length === 1 && sel[0].time_to_win_p10_s !== null ? [sel[0].time_to_win_p10_s, sel[0].time_to_win_p90_s] : null;
const maxTime = Math.max(10, ...rows.map(r => r.time_to_win_p90_s || 0));
const timeMarks = dots("times", levels, levelOf, med, spread, Math.ceil(maxTime / 10) * 10, v => v.toFixed(0), levelLabel);
// A chart per swept value: win rate against the value, every level and the other values together.
let sweepMarks = 0;
for (const c of setCols) {
  const values = [...new Set(rows.map(r => r[c]))].sort((a, b) => a - b);
  const h = document.createElement("h2"); h.textContent = "Win rate against " + c;
  const div = document.createElement("div"); div.className = "chart sweep"; div.id = "sweep-" + setCols.indexOf(c);
  document.getElementById("sweeps").append(h, div);
  sweepMarks += dots(div.id, values, r => r[c], rate, ci, 1, pc, v => String(v));
}
const thead = document.querySelector("#table thead"), tbody = document.querySelector("#table tbody");
const htr = document.createElement("tr");
for (const c of cols) { const th = document.createElement("th"); th.textContent = c.replace(/_/g, " "); if (c === "campaign" || c === "gun") th.className = "l"; htr.append(th); }
thead.append(htr);
for (const r of rows) {
  const tr = document.createElement("tr");
  for (const c of cols) { const td = document.createElement("td"); const v = r[c]; td.textContent = v === null ? "-" : v; if (c === "campaign" || c === "gun") td.className = "l"; tr.append(td); }
  tbody.append(tr);
}
const ds = document.body.dataset;
ds.rows = rows.length; ds.winMarks = winMarks; ds.timeMarks = timeMarks; ds.sweepMarks = sweepMarks;
ds.levelsRanked = levelRanked; ds.gunsRanked = gunRanked;
ds.errorBars = document.querySelectorAll(".errbar").length;
ds.colours = new Set(guns.map(colour)).size;
ds.overflow = Math.max(0, document.documentElement.scrollWidth - window.innerWidth);
ds.ready = "1";
</script>
</body></html>
)HTML";

} // namespace app
