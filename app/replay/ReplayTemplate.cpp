// The replay page's markup, styles and script; the run's data goes where @DATA@ stands.
#include "app/replay/ReplayTemplate.h"

namespace app {

// Holds the complete replay page as one string, with a slot for the run's data as JSON. At load
// the script parses that data and derives, once, the scene visits with their map views, the
// timeline markers, the hit point line and the table of levels. After that, seek is the one place
// that moves the current moment: it applies events to the shared state S, then render redraws the
// texts, panels, event list and map from it. Playback, the scrubber, marker clicks, level rows and
// the address hash all end in seek. Events must be sorted by time, because upper finds the moment
// by binary search.
const char* const kReplayTemplate = R"HTML(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>fpsgame replay</title>
<style>
*{box-sizing:border-box}
body{margin:0;font:14px/1.35 system-ui,sans-serif;background:#15181d;color:#e8e8e8}
header{display:flex;flex-wrap:wrap;gap:.3em 1.2em;align-items:baseline;padding:.5em .8em;background:#0d0f12}
header h1{font-size:1.05em;margin:0}
#clock{font-variant-numeric:tabular-nums}
main{display:flex;gap:.6em;padding:.6em}
#mapbox{flex:3;min-width:0;position:relative;background:#22262d;border-radius:6px}
#map{width:100%;height:62vh;display:block;min-height:300px}
#nomap{position:absolute;inset:0;display:flex;align-items:center;justify-content:center;color:#889;pointer-events:none}
#side{flex:2;min-width:0;display:flex;flex-direction:column;gap:.5em}
.card{background:#22262d;border-radius:6px;padding:.5em .7em}
.card h2{font-size:.8em;text-transform:uppercase;letter-spacing:.05em;color:#9aa;margin:0 0 .3em}
#hudline{display:flex;flex-wrap:wrap;gap:.4em}
.chip{background:#333a44;border-radius:4px;padding:.1em .45em}
.chip b{color:#ffd166}
.panel{border-left:3px solid #4ea1ff;padding:.15em .5em;margin:.25em 0}
.panel .name{color:#9ab;font-size:.85em}
.btn{display:inline-block;border:1px solid #667;border-radius:3px;padding:0 .3em;margin:.1em .2em 0 0;font-size:.9em}
#instruction{color:#ffe9a8}
#badge{color:#ff7a59;font-weight:bold}
#log{max-height:12em;overflow:auto;font-size:.85em;font-variant-numeric:tabular-nums}
#log div.now{background:#33415a}
footer{padding:.4em .6em .6em;position:sticky;bottom:0;background:#15181d}
#track{position:relative;height:22px;background:#22262d;border-radius:4px;margin-bottom:.3em}
.seg{position:absolute;top:0;height:6px;opacity:.7}
.mk{position:absolute;top:7px;width:9px;height:14px;margin-left:-4px;border:0;border-radius:2px;padding:0;cursor:pointer}
.mk.kill{background:#ff5d5d}.mk.death{background:#fff}.mk.won{background:#4cd964}.mk.lost{background:#b052ff}
.mk.ad{background:#4ea1ff;height:8px;top:13px}
#cursor{position:absolute;top:0;bottom:0;width:2px;background:#ffd166;pointer-events:none}
#controls{display:flex;flex-wrap:wrap;gap:.5em;align-items:center}
#controls input[type=range]{flex:1;min-width:160px}
button,select{font:inherit;background:#333a44;color:#eee;border:1px solid #556;border-radius:4px;padding:.2em .6em}
#legend{font-size:.8em;color:#aab}
#tools{position:absolute;top:.3em;left:.3em;right:.3em;display:flex;flex-wrap:wrap;gap:.3em .6em;font-size:.85em;pointer-events:none}
#tools>*{pointer-events:auto;background:rgba(21,24,29,.8);border-radius:4px;padding:.1em .4em}
#maplegend{position:absolute;bottom:.3em;left:.3em;font-size:.75em;background:rgba(21,24,29,.8);border-radius:4px;padding:.2em .5em;color:#ccd}
#maplegend i{display:inline-block;width:.8em;height:.8em;border-radius:50%;margin:0 .25em 0 .6em;vertical-align:-.05em}
#hp{position:absolute;left:0;right:0;top:0;height:22px;pointer-events:none}
#sel{position:absolute;top:0;bottom:0;background:rgba(255,209,102,.2);display:none;pointer-events:none}
#filter{display:flex;gap:.3em;margin-bottom:.3em}#filter input{flex:1;min-width:0;font:inherit;background:#15181d;color:#eee;border:1px solid #556;border-radius:4px;padding:.1em .4em}
#summary table{border-collapse:collapse;font-size:.85em;font-variant-numeric:tabular-nums;width:100%}
#summary td,#summary th{padding:.05em .3em;text-align:right;border-bottom:1px solid #333}#summary td:first-child,#summary th:first-child{text-align:left}
#summary tr.now{background:#33415a}
#map{touch-action:none;cursor:grab}
@media (max-width:720px){main{flex-direction:column}#map{min-height:260px;height:52vh}#side{flex:none}}
</style></head>
<body data-ready="0">
<header><h1>fpsgame replay</h1><span id="scene">-</span><span id="clock">0.0 s</span><span id="level"></span></header>
<main>
<div id="mapbox"><canvas id="map"></canvas><div id="nomap"></div>
<div id="tools">
<label><input type="checkbox" id="trails" checked> trails</label>
<label><input type="checkbox" id="marks" checked> markers</label>
<label><input type="checkbox" id="follow"> follow</label>
<label>heatmap <select id="heat"><option value="">none</option><option value="deaths">player deaths</option><option value="kills">kills</option><option value="time">time spent</option></select></label>
<button id="resetview" type="button">reset view</button>
</div>
<div id="maplegend"><i style="background:#4ea1ff"></i>player<i style="background:#ff5d5d"></i>enemy<i style="background:#4cd964"></i>ally<i style="background:#c77dff"></i>robot, orb<i style="background:#fff"></i>player died<i style="background:#ff9f43"></i>shot · ✕ down</div>
</div>
<div id="side">
<div class="card"><h2>Screen</h2><div id="hudline"></div><div id="instruction"></div><div id="badge"></div><div id="panels"></div></div>
<div class="card"><h2>Events</h2>
<div id="filter"><input id="search" type="search" placeholder="search events"><select id="kinds"><option value="">all</option><option value="fight">kills and deaths</option><option value="damage">damage</option><option value="screen">screen</option><option value="ads">ads</option><option value="range">range and arena</option></select></div>
<div id="log"></div></div>
<div class="card" id="summary"><h2>Levels</h2><div id="levels"></div></div>
</div>
</main>
<footer>
<div id="track"><svg id="hp" preserveAspectRatio="none"></svg><div id="sel"></div><div id="cursor"></div></div>
<div id="controls">
<button id="prev" type="button" title="previous kill or death">&#9664; kill/death</button>
<button id="play" type="button">Play</button>
<button id="next" type="button" title="next kill or death">kill/death &#9654;</button>
<button id="whole" type="button" title="show the whole run on the timeline (drag on the timeline to zoom in)">whole run</button>
<select id="speed"><option>0.5</option><option selected>1</option><option>2</option><option>4</option><option>8</option><option>16</option><option>32</option></select>
<input id="scrub" type="range" min="0" step="0.1" value="0">
<span id="legend">markers: <span style="color:#ff5d5d">kill</span> · death · <span style="color:#4cd964">won</span> · <span style="color:#b052ff">lost</span> · <span style="color:#4ea1ff">ad</span> · <span style="color:#ffd166">player hit points</span></span>
</div>
</footer>
<script type="application/json" id="data">@DATA@</script>
<script>
"use strict";
const D = JSON.parse(document.getElementById("data").textContent);
const SCENES = D.sceneNames, EV = D.events, END = D.end;
const $ = id => document.getElementById(id);
const FOLLOW = 35; // metres round the player shown when a scene's fight ranges wider
const body = document.body, canvas = $("map"), ctx = canvas.getContext("2d");
// Events: [t, scene index, kind, data]
const times = EV.map(e => e[0]);
let frames = 0;
for (const e of EV) if (e[2] === "pos") frames++;

// The view of each scene visit: where its actors went (the middle 96 % of their positions, so a
// body thrown far off does not shrink the map), else its colliders.
const visits = [];
(function () {
  let cur = null;
  for (let i = 0; i < EV.length; i++) {
    const [t, s, k, d] = EV[i];
    // A level's end starts a new view: the next level may be fought elsewhere in the scene.
    if (k === "scene" || !cur || cur.scene !== s || (i > 0 && (EV[i - 1][2] === "won" || EV[i - 1][2] === "lost"))) {
      cur = {scene: s, from: t, i, xs: [], zs: []};
      visits.push(cur);
    }
    if (k === "pos") for (const m of d.moved) { cur.xs.push(m[1]); cur.zs.push(m[2]); }
  }
  for (const v of visits) {
    if (!v.xs.length) for (const sh of (D.maps[SCENES[v.scene]] || [])) if (!sh.f) for (const p of points(sh)) { v.xs.push(p[0]); v.zs.push(p[1]); }
    if (!v.xs.length) continue;
    const [x0, x1] = spread(v.xs), [z0, z1] = spread(v.zs), m = 6;
    const cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    const hx = Math.max(12, (x1 - x0) / 2 + m), hz = Math.max(12, (z1 - z0) / 2 + m);
    v.view = [cx - hx, cz - hz, cx + hx, cz + hz];
    delete v.xs; delete v.zs;
  }
})();
function spread(a) {
  a.sort((p, q) => p - q);
  const cut = Math.floor(a.length * 0.02);
  return [a[cut], a[a.length - 1 - cut]];
}
function points(sh) { return sh.p ? sh.p : [[sh.c[0] - sh.c[2], sh.c[1] - sh.c[2]], [sh.c[0] + sh.c[2], sh.c[1] + sh.c[2]]]; }

// Markers on the timeline.
const KINDS = {"enemy down": "kill", "ally down": "kill", "death": "death", "won": "won", "lost": "lost", "ad shown": "ad"};
const markers = [];
for (let i = 0; i < EV.length; i++) {
  const k = KINDS[EV[i][2]];
  if (k) markers.push({t: EV[i][0], cls: k, title: label(EV[i]) });
}
const track = $("track");
// The timeline shows [T0, T1]: the whole run, or a range dragged out on it.
let T0 = 0, T1 = END;
function pct(t) { return (T1 > T0 ? 100 * (t - T0) / (T1 - T0) : 0) + "%"; }
const segs = visits.map((v, n) => {
  const seg = document.createElement("div");
  seg.className = "seg";
  seg.style.background = "hsl(" + (v.scene * 67 % 360) + ",55%,55%)";
  seg.title = SCENES[v.scene];
  track.appendChild(seg);
  return {el: seg, from: v.from, to: visits[n + 1] ? visits[n + 1].from : END};
});
markers.forEach((m, n) => {
  const b = document.createElement("button");
  b.type = "button";
  b.className = "mk " + m.cls;
  b.title = clock(m.t) + "  " + m.title;
  b.dataset.t = m.t;
  b.dataset.n = n;
  b.addEventListener("click", e => { e.stopPropagation(); pause(); seek(m.t); share(); });
  m.el = b;
  track.appendChild(b);
});
// The player's hit points as a line over the timeline: full at each scene, then every hit,
// respawn and level start.
const hpPts = [];
(function () {
  let hp = null;
  const at = (t, v) => { if (hp !== null) hpPts.push([t, hp]); hp = v; hpPts.push([t, v]); };
  for (const [t, s, k, d] of EV) {
    if (k === "scene") { if (hp !== null) hpPts.push([t, hp]); hp = null; }
    else if (k === "damage" && d.victim === "player") at(t, hp === null ? d.hitPoints + d.amount : hp), at(t, d.hitPoints);
    else if ((k === "respawn" || k === "level start") && d.hitPoints !== undefined) at(t, d.hitPoints);
  }
  if (hp !== null) hpPts.push([END, hp]);
})();
const HPMAX = Math.max(1, ...hpPts.map(p => p[1]));
function layoutTrack() {
  for (const s of segs) {
    const a = Math.max(s.from, T0), b = Math.min(s.to, T1);
    s.el.style.display = b > a ? "" : "none";
    s.el.style.left = pct(a);
    s.el.style.width = "calc(" + pct(b) + " - " + pct(a) + ")";
  }
  for (const m of markers) { m.el.style.display = m.t >= T0 && m.t <= T1 ? "" : "none"; m.el.style.left = pct(m.t); }
  const svg = $("hp"), W = 1000, H = 22;
  svg.setAttribute("viewBox", "0 0 " + W + " " + H);
  const pts = hpPts.filter(p => p[0] >= T0 - 1 && p[0] <= T1 + 1).map(p => ((p[0] - T0) / Math.max(1e-9, T1 - T0) * W).toFixed(1) + "," + (H - 1 - (H - 4) * p[1] / HPMAX).toFixed(1));
  svg.innerHTML = pts.length ? '<polyline fill="none" stroke="#ffd166" stroke-width="1.2" vector-effect="non-scaling-stroke" points="' + pts.join(" ") + '"/>' : "";
  body.dataset.hpPoints = pts.length;
  scrub.min = T0; scrub.max = T1;
  body.dataset.range = T0.toFixed(1) + " " + T1.toFixed(1);
}

// Who dealt a death or a down, with which gun, from where.
function by(d) {
  if (!d.killer) return "";
  return ": killed by " + d.killer + " with " + d.gun + (d.from ? " from (" + d.from[0].toFixed(0) + ", " + d.from[1].toFixed(0) + ")" : "");
}
function clock(t) { const m = Math.floor(t / 60), s = t - 60 * m; return m + ":" + (s < 10 ? "0" : "") + s.toFixed(1); }
function label(e) {
  const [t, s, k, d] = e;
  switch (k) {
    case "scene": return "scene " + d.name;
    case "shown": return "shown " + d.path.split("/").pop() + (d.texts && d.texts.length ? ": " + d.texts.join(" ") : "");
    case "hidden": return "hidden " + d.path.split("/").pop();
    case "text": return d.path.split("/").pop() + ": " + d.text;
    case "press": return "pressed [" + d.label + "]";
    case "cash": return "cash " + d.from + " \u2192 " + d.to;
    case "enemy down": return "enemy down: " + d.name + by(d);
    case "ally down": return "ally down: " + d.name + by(d);
    case "death": return "the player died" + by(d);
    case "damage": return d.victim + " lost " + d.amount + " hit points" + (d.attacker ? " to " + d.attacker + " (" + d.gun + ")" : "") + ", " + d.hitPoints + " left";
    case "respawn": return "the player is back with " + d.hitPoints + " hit points";
    case "won": return "won " + d.campaign + " level " + d.level;
    case "lost": return "lost " + d.campaign + " level " + d.level;
    case "choose": return "chose " + d.campaign + " level " + d.level;
    case "ad shown": case "ad hidden": case "ad requested": return k + ": " + d.format + (d.network ? " (second network)" : "");
    case "bought": return "bought " + d.gun + " for " + d.price;
    case "trial": return "tried the " + d.gun + " at a trial station";
    case "unlocked": return d.campaign + " levels unlocked: " + d.from + " \u2192 " + d.to;
    case "robot": return d.alert ? d.robot + " turns blue: ram armed" : d.burst ? d.robot + " fires a burst" : d.robot + ": " + d.from + " \u2192 " + d.to;
    case "indicator": return "indicator \"" + d.key + "\"" + (d.count > 1 ? " x" + d.count + " from " + d.from.toFixed(1) + " to " + d.to.toFixed(1) + " s" : " at " + d.from.toFixed(1) + " s");
    case "sniper": return d.sniper + " fires";
    case "portal": return d.portal + " fires an orb";
    case "walk": return (d.stuck ? "the walker gave up on " : "the walker reached ") + d.marker;
    case "score": return "score " + d.kills + " : " + d.losses + " (the player's team : the enemy team)";
    case "kill feed": return "kill feed: " + d.killer + " [" + d.how + "] " + d.victim;
    case "level start": return "the fight begins: " + (d.soldiers ? d.soldiers.length : 0) + " soldiers, the player with " + (d.gun || "?");
    case "balance": return "balance run: " + d.status;
    case "stop": return "stopped: " + d.reason;
    default: return k;
  }
}

// The state at a moment: every event up to it applied in order.
const TRAIL = 6; // s of trail behind each actor
let S = null, applied = 0;
function reset() {
  S = {scene: -1, actors: new Map(), panels: new Map(), texts: new Map(), cash: null, level: "", levels: 0, shots: [], ad: null, banners: new Set(), marks: []};
  applied = 0;
}
function apply(e) {
  const [t, s, k, d] = e;
  if (s !== S.scene || k === "scene") {
    if (k === "scene") { S.actors.clear(); S.panels.clear(); S.texts.clear(); S.shots = []; S.marks = []; }
    S.scene = s;
  }
  switch (k) {
    case "actor": S.actors.set(d.id, {kind: d.kind, name: d.name, faction: d.faction || "", x: 0, z: 0, yaw: 0, down: false, seen: false, trail: []}); break;
    case "pos":
      for (const [id, x, z, yaw] of d.moved) {
        const a = S.actors.get(id);
        if (!a) continue;
        a.x = x; a.z = z; a.yaw = yaw; a.seen = true;
        a.trail.push([t, x, z]);
        if (a.trail.length > 120 && a.trail[0][0] < t - TRAIL) a.trail = a.trail.filter(p => p[0] >= t - TRAIL);
      }
      for (const id of d.down || []) { const a = S.actors.get(id); if (a) { a.down = true; a.downAt = t; } }
      for (const id of d.gone || []) S.actors.delete(id);
      for (const sh of d.shots || []) S.shots.push({t, line: sh});
      break;
    case "death": case "enemy down": case "ally down":
      // The place stays marked for the rest of the visit, whatever becomes of the body.
      if (d.at) S.marks.push({t, x: d.at[0], z: d.at[1], cls: k === "death" ? "death" : k === "enemy down" ? "enemy" : "ally", text: label(e)});
      break;
    case "shown": S.panels.set(d.path, {texts: d.texts || [], buttons: d.buttons || []}); break;
    case "hidden":
      for (const p of [...S.panels.keys()]) if (p === d.path || p.startsWith(d.path + "/")) S.panels.delete(p);
      for (const p of [...S.texts.keys()]) if (p === d.path || p.startsWith(d.path + "/")) S.texts.delete(p);
      break;
    case "text": S.texts.set(d.path, d.text); break;
    case "cash": S.cash = d.to; break;
    case "progress": if (d.key === undefined && d.cash !== undefined) S.cash = d.cash; break;
    case "choose": S.level = d.campaign + " level " + d.level; S.levels = d.levels; break;
    // The next level follows in the same scene; after the last one the campaign is done.
    case "won": S.level = d.level >= S.levels ? "" : d.campaign + " level " + (d.level + 1); break;
    case "ad shown": if (d.format === "banner" || d.format === "mrec") S.banners.add(d.format); else S.ad = {t, format: d.format}; break;
    case "ad hidden": S.banners.delete(d.format); break;
  }
}
let now = 0;
function seek(t) {
  t = Math.max(0, Math.min(END, t));
  const upto = upper(t);
  if (upto < applied || !S) reset();
  while (applied < upto) apply(EV[applied++]);
  now = t;
  render();
}
function upper(t) { let lo = 0, hi = times.length; while (lo < hi) { const m = (lo + hi) >> 1; if (times[m] <= t + 1e-9) lo = m + 1; else hi = m; } return lo; }
// The address names the moment, so it can be shared.
function share() { history.replaceState(null, "", "#t=" + now.toFixed(1)); body.dataset.hash = location.hash; }

// The levels played: from a choice (or the next level after a win, the same after a loss) to
// the result, with what the player did in them.
const LEVELS = [];
(function () {
  const players = new Set();
  let cur = null, name = null, levels = 0;
  const open = (t, i, s) => { cur = {name, from: t, i, scene: s, kills: 0, deaths: 0, shots: 0, hits: 0, damage: 0, result: ""}; };
  for (let i = 0; i < EV.length; i++) {
    const [t, s, k, d] = EV[i];
    if (k === "actor" && d.kind === "player") players.add(d.id);
    // A choice on the level selection: the level's scene is the next one to come.
    if (k === "choose") { name = d.campaign + " " + d.level; levels = d.levels; open(t, i, SCENES.indexOf(d.campaign) === s ? s : -1); continue; }
    if (!cur) continue;
    if (k === "scene" && cur.scene < 0) cur.scene = s;
    else if (k === "scene" && d.name !== SCENES[cur.scene]) { cur = null; continue; }
    if (k === "enemy down" && d.killer === "player") cur.kills++;
    else if (k === "death") cur.deaths++;
    else if (k === "damage") { if (d.attacker === "player") cur.hits++; if (d.victim === "player") cur.damage += d.amount; }
    else if (k === "pos") { for (const f of d.fired || []) if (players.has(f[0])) cur.shots += f[1]; }
    else if (k === "won" || k === "lost" || k === "balance") {
      if (k === "balance" && cur.result) continue;
      cur.result = k === "balance" ? d.status : k; cur.to = t;
      LEVELS.push(cur);
      const [c, n] = cur.name.split(/ (?=\d+$)/);
      const wonIt = k === "won" || (k === "balance" && d.status === "won");
      if (k === "balance") { cur = null; continue; }
      name = wonIt ? (Number(n) >= levels ? null : c + " " + (Number(n) + 1)) : cur.name;
      if (name) open(t, i, s); else cur = null;
    }
  }
})();
(function () {
  const t = document.createElement("table");
  t.innerHTML = "<thead><tr><th>level</th><th>result</th><th>time</th><th>kills</th><th>deaths</th><th>shots</th><th>accuracy</th><th>damage taken</th></tr></thead>";
  const tb = document.createElement("tbody");
  for (const l of LEVELS) {
    const tr = document.createElement("tr");
    for (const v of [l.name, l.result, clock(l.to - l.from), l.kills, l.deaths, l.shots, l.shots ? Math.round(100 * l.hits / l.shots) + "%" : "-", Math.round(l.damage)]) {
      const td = document.createElement("td"); td.textContent = v; tr.append(td);
    }
    tr.addEventListener("click", () => { pause(); seek(l.from); share(); });
    l.row = tr;
    tb.append(tr);
  }
  t.append(tb);
  $("levels").replaceChildren(LEVELS.length ? t : document.createTextNode("no level was played"));
})();

function nameOf(path) { return path.split("/").pop(); }
function render() {
  const scene = S.scene >= 0 ? SCENES[S.scene] : "-";
  $("scene").textContent = scene;
  $("clock").textContent = clock(now);
  $("level").textContent = S.level;
  $("scrub").value = now;
  $("cursor").style.left = pct(Math.max(T0, Math.min(T1, now)));
  // What the player reads: cash, the HUD texts, the panels on screen.
  const chips = [];
  if (S.cash !== null) chips.push(["cash", S.cash]);
  let instruction = "", badge = "";
  for (const [p, text] of S.texts) {
    const n = nameOf(p);
    if (/^Instruction$/i.test(n)) instruction = text;
    else if (/badge/i.test(n)) badge = text;
    else if (text !== "") chips.push([n, text]);
  }
  for (const [p, v] of S.panels) if (/badge/i.test(nameOf(p)) && v.texts.length && !badge) badge = v.texts.join(" ");
  if (S.banners.size) chips.push(["ads on screen", [...S.banners].join(", ")]);
  if (S.ad && now - S.ad.t < 3) chips.push(["ad", S.ad.format]);
  $("hudline").replaceChildren(...chips.slice(0, 14).map(([k, v]) => { const c = document.createElement("span"); c.className = "chip"; c.append(k + " "); const b = document.createElement("b"); b.textContent = v; c.append(b); return c; }));
  $("instruction").textContent = instruction;
  $("badge").textContent = badge;
  const panels = [];
  for (const [p, v] of S.panels) {
    const el = document.createElement("div");
    el.className = "panel";
    const n = document.createElement("div"); n.className = "name"; n.textContent = nameOf(p); el.append(n);
    if (v.texts.length) { const tx = document.createElement("div"); tx.textContent = v.texts.join(" \u00b7 "); el.append(tx); }
    for (const b of v.buttons) { const s = document.createElement("span"); s.className = "btn"; s.textContent = b; el.append(s); }
    panels.push(el);
  }
  $("panels").replaceChildren(...panels.reverse());
  for (const l of LEVELS) l.row.className = now >= l.from && now <= l.to ? "now" : "";
  renderLog();
  draw();
  body.dataset.time = now.toFixed(1);
  body.dataset.clock = clock(now);
  body.dataset.scene = scene;
  body.dataset.instruction = instruction;
  body.dataset.badge = badge;
  body.dataset.actors = [...S.actors.values()].filter(a => a.seen).length;
}
// The event list: the moments round now, or with a search or filter every match.
const QUIET = new Set(["pos", "actor", "sdk", "progress", "ad requested", "target", "damage"]);
const GROUPS = {fight: ["death", "enemy down", "ally down", "won", "lost", "kill feed", "score"], damage: ["damage"],
  screen: ["shown", "hidden", "text", "press"], ads: ["ad shown", "ad hidden"], range: ["robot", "indicator", "sniper", "portal", "walk", "score", "kill feed"]};
let logFrom = -1;
function renderLog() {
  const at = upper(now), text = $("search").value.trim().toLowerCase(), group = $("kinds").value;
  const rows = [];
  const row = i => {
    const r = document.createElement("div");
    r.textContent = clock(EV[i][0]).padStart(7) + "  " + label(EV[i]);
    if (i < at) r.className = "now";
    r.addEventListener("click", () => { pause(); seek(EV[i][0]); share(); });
    return r;
  };
  if (text || group) {
    const kinds = group ? new Set(GROUPS[group]) : null;
    let before = 0;
    for (let i = 0; i < EV.length && rows.length < 400; i++) {
      const k = EV[i][2];
      if (kinds ? !kinds.has(k) : QUIET.has(k)) continue;
      if (text && !label(EV[i]).toLowerCase().includes(text)) continue;
      rows.push(row(i));
      if (i < at) before = rows.length;
    }
    body.dataset.matches = rows.length;
    $("log").replaceChildren(...rows);
    const cur = rows[Math.max(0, before - 1)];
    if (cur && logFrom !== at) { $("log").scrollTop = cur.offsetTop - $("log").offsetTop - 40; logFrom = at; }
    return;
  }
  for (let i = Math.max(0, at - 40); i < Math.min(EV.length, at + 5); i++) if (!QUIET.has(EV[i][2])) rows.push(row(i));
  const log = $("log");
  log.replaceChildren(...rows.slice(-25));
  if (logFrom !== at) { log.scrollTop = log.scrollHeight; logFrom = at; }
}
$("search").addEventListener("input", () => { logFrom = -1; renderLog(); });
$("kinds").addEventListener("change", () => { logFrom = -1; renderLog(); });

// Heatmaps of a visit, made when first asked for: cells of 2 m with a weight each.
const CELL = 2, heatCache = new Map();
function heatOf(vi, kind) {
  const key = visits.indexOf(vi) + " " + kind;
  if (heatCache.has(key)) return heatCache.get(key);
  const cells = new Map(), add = (x, z, w) => { const c = Math.floor(x / CELL) + "," + Math.floor(z / CELL); cells.set(c, (cells.get(c) || 0) + w); };
  const next = visits[visits.indexOf(vi) + 1], end = next ? next.i : EV.length;
  const players = new Set();
  let last = null;
  for (let i = vi.i; i < end; i++) {
    const [t, s, k, d] = EV[i];
    if (k === "actor" && d.kind === "player") players.add(d.id);
    if (kind === "deaths" && k === "death" && d.at) add(d.at[0], d.at[1], 1);
    else if (kind === "kills" && (k === "enemy down" || k === "ally down") && d.at) add(d.at[0], d.at[1], 1);
    else if (kind === "time" && k === "pos") {
      for (const m of d.moved) if (players.has(m[0])) { if (last) add(last[1], last[2], Math.min(1, t - last[0])); last = [t, m[1], m[2]]; }
    }
  }
  if (kind === "time" && last) add(last[1], last[2], 0.1);
  heatCache.set(key, cells);
  return cells;
}

// The map's view: the visit's, zoomed and panned by hand, or round the player when followed.
let zoom = 1, panX = 0, panZ = 0, lastView = null;
function draw() {
  const w = canvas.clientWidth, h = canvas.clientHeight, dpr = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(w * dpr) || canvas.height !== Math.round(h * dpr)) { canvas.width = Math.round(w * dpr); canvas.height = Math.round(h * dpr); }
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.fillStyle = "#1b1e24"; ctx.fillRect(0, 0, w, h);
  const vi = visitAt(now), shapes = S.scene >= 0 ? (D.maps[SCENES[S.scene]] || []) : [];
  let view = vi && vi.view;
  const player = [...S.actors.values()].find(a => a.kind === "player" && a.seen);
  const follow = $("follow").checked;
  // A fight that ranges far is followed round the player at a readable scale.
  if (view && player && (follow || Math.max(view[2] - view[0], view[3] - view[1]) > 2 * FOLLOW) && !(zoom !== 1 && !follow))
    view = [player.x - FOLLOW, player.z - FOLLOW, player.x + FOLLOW, player.z + FOLLOW];
  $("nomap").textContent = view ? "" : "no map in this scene (" + (S.scene >= 0 ? SCENES[S.scene] : "-") + ")";
  body.dataset.heatCells = 0;
  if (!view) { lastView = null; return; }
  const hx = (view[2] - view[0]) / 2 / zoom, hz = (view[3] - view[1]) / 2 / zoom;
  const cx = (view[0] + view[2]) / 2 + (follow ? 0 : panX), cz = (view[1] + view[3]) / 2 + (follow ? 0 : panZ);
  const scale = Math.min(w / (2 * hx), h / (2 * hz));
  const ox = w / 2 - scale * cx, oz = h / 2 + scale * cz;
  const X = x => ox + x * scale, Z = z => oz - z * scale;
  lastView = {scale, ox, oz};
  for (const sh of shapes) {
    ctx.beginPath();
    if (sh.p) { sh.p.forEach((p, n) => n ? ctx.lineTo(X(p[0]), Z(p[1])) : ctx.moveTo(X(p[0]), Z(p[1]))); ctx.closePath(); }
    else ctx.arc(X(sh.c[0]), Z(sh.c[1]), Math.max(1, sh.c[2] * scale), 0, 2 * Math.PI);
    ctx.setLineDash(sh.i || sh.t ? [4, 3] : []);
    if (sh.f) { ctx.fillStyle = "#262b33"; ctx.fill(); }
    else if (sh.t) { ctx.strokeStyle = "#c9a227"; ctx.stroke(); }
    else { ctx.fillStyle = sh.i ? "rgba(120,130,145,.25)" : "#59606c"; ctx.fill(); ctx.strokeStyle = "#8b93a1"; ctx.stroke(); }
  }
  ctx.setLineDash([]);
  // Grid every 10 m for scale.
  ctx.strokeStyle = "rgba(255,255,255,.05)";
  const x0 = (0 - ox) / scale, x1 = (w - ox) / scale, z0 = (oz - h) / scale, z1 = oz / scale;
  for (let x = Math.ceil(x0 / 10) * 10; x < x1; x += 10) { ctx.beginPath(); ctx.moveTo(X(x), 0); ctx.lineTo(X(x), h); ctx.stroke(); }
  for (let z = Math.ceil(z0 / 10) * 10; z < z1; z += 10) { ctx.beginPath(); ctx.moveTo(0, Z(z)); ctx.lineTo(w, Z(z)); ctx.stroke(); }
  const heat = $("heat").value;
  if (heat && vi) {
    const cells = heatOf(vi, heat);
    const top = Math.max(1e-9, ...cells.values());
    for (const [c, v] of cells) {
      const [i, j] = c.split(",").map(Number);
      ctx.fillStyle = "rgba(255," + Math.round(200 - 170 * v / top) + ",40," + (0.25 + 0.6 * v / top).toFixed(2) + ")";
      ctx.fillRect(X(i * CELL), Z((j + 1) * CELL), CELL * scale, CELL * scale);
    }
    body.dataset.heatCells = cells.size;
  }
  let trailPoints = 0;
  if ($("trails").checked) {
    ctx.lineWidth = 1.5;
    for (const a of S.actors.values()) {
      const pts = a.trail.filter(p => p[0] >= now - TRAIL && p[0] <= now);
      if (pts.length < 2) continue;
      ctx.strokeStyle = a.kind === "player" ? "rgba(78,161,255,.6)" : a.faction === "enemy" ? "rgba(255,93,93,.45)" : a.kind === "soldier" ? "rgba(76,217,100,.45)" : "rgba(199,125,255,.45)";
      ctx.beginPath();
      pts.forEach((p, n) => n ? ctx.lineTo(X(p[1]), Z(p[2])) : ctx.moveTo(X(p[1]), Z(p[2])));
      ctx.stroke();
      trailPoints += pts.length;
    }
    ctx.lineWidth = 1;
  }
  body.dataset.trailPoints = trailPoints;
  let marks = 0;
  if ($("marks").checked) {
    for (const m of S.marks) {
      if (vi && m.t < vi.from) continue;
      const x = X(m.x), z = Z(m.z), r = 5;
      ctx.strokeStyle = m.cls === "death" ? "#fff" : m.cls === "enemy" ? "#ff5d5d" : "#4cd964";
      ctx.lineWidth = 2;
      ctx.beginPath();
      if (m.cls === "death") ctx.arc(x, z, r + 1, 0, 2 * Math.PI);
      else { ctx.moveTo(x - r, z - r); ctx.lineTo(x + r, z + r); ctx.moveTo(x + r, z - r); ctx.lineTo(x - r, z + r); }
      ctx.stroke();
      marks++;
    }
    ctx.lineWidth = 1;
  }
  body.dataset.marks = marks;
  S.shots = S.shots.filter(s => now - s.t < 0.35 && s.t <= now);
  for (const s of S.shots) {
    const a = S.actors.get(s.line[0]);
    ctx.strokeStyle = a && a.kind === "player" ? "#ffd166" : "#ff9f43";
    ctx.lineWidth = 1.5;
    ctx.beginPath(); ctx.moveTo(X(s.line[1]), Z(s.line[2])); ctx.lineTo(X(s.line[3]), Z(s.line[4])); ctx.stroke();
  }
  ctx.lineWidth = 1;
  const r = Math.max(4, 0.45 * scale);
  for (const a of S.actors.values()) {
    if (!a.seen) continue;
    const x = X(a.x), z = Z(a.z), yaw = a.yaw * Math.PI / 180;
    const dx = Math.sin(yaw), dz = -Math.cos(yaw);
    if (a.kind === "player") {
      ctx.fillStyle = "#4ea1ff";
      ctx.beginPath();
      ctx.moveTo(x + dx * r * 2.2, z + dz * r * 2.2);
      ctx.lineTo(x - dz * r - dx * r, z + dx * r - dz * r);
      ctx.lineTo(x - dx * r * 0.4, z - dz * r * 0.4);
      ctx.lineTo(x + dz * r - dx * r, z - dx * r - dz * r);
      ctx.closePath(); ctx.fill();
      ctx.strokeStyle = "#fff"; ctx.stroke();
      continue;
    }
    const colour = a.kind !== "soldier" ? "#c77dff" : a.faction === "enemy" ? "#ff5d5d" : "#4cd964";
    if (a.down) continue; // its place is marked where it fell
    ctx.fillStyle = colour;
    ctx.beginPath();
    if (a.kind === "soldier") ctx.arc(x, z, r, 0, 2 * Math.PI);
    else { ctx.moveTo(x, z - r * 1.3); ctx.lineTo(x + r * 1.3, z); ctx.lineTo(x, z + r * 1.3); ctx.lineTo(x - r * 1.3, z); ctx.closePath(); }
    ctx.fill();
    if (a.kind !== "soldier") { ctx.font = "11px system-ui,sans-serif"; ctx.fillText(a.name, x + r * 1.6, z - r * 0.6); }
    ctx.strokeStyle = colour;
    ctx.beginPath(); ctx.moveTo(x, z); ctx.lineTo(x + dx * r * 2, z + dz * r * 2); ctx.stroke();
  }
  body.dataset.zoom = zoom.toFixed(2);
}
function visitAt(t) {
  let v = null;
  for (const x of visits) { if (x.from <= t + 1e-9) v = x; else break; }
  return v;
}
// Wheel zooms round the pointer; a drag pans.
canvas.addEventListener("wheel", e => {
  e.preventDefault();
  if (!lastView) return;
  const r = canvas.getBoundingClientRect(), px = e.clientX - r.left, pz = e.clientY - r.top;
  const mx = (px - lastView.ox) / lastView.scale, mz = (lastView.oz - pz) / lastView.scale;
  const f = Math.pow(1.0015, -e.deltaY);
  zoom = Math.max(0.25, Math.min(40, zoom * f));
  draw();
  // Keep the point under the pointer where it was.
  const nx = (px - lastView.ox) / lastView.scale, nz = (lastView.oz - pz) / lastView.scale;
  panX += mx - nx; panZ += mz - nz;
  draw();
}, {passive: false});
let drag = null;
canvas.addEventListener("pointerdown", e => { drag = {x: e.clientX, y: e.clientY}; canvas.setPointerCapture(e.pointerId); });
canvas.addEventListener("pointermove", e => {
  if (!drag || !lastView) return;
  panX -= (e.clientX - drag.x) / lastView.scale; panZ += (e.clientY - drag.y) / lastView.scale;
  drag = {x: e.clientX, y: e.clientY};
  draw();
});
canvas.addEventListener("pointerup", () => { drag = null; });
$("resetview").addEventListener("click", () => { zoom = 1; panX = panZ = 0; draw(); });
for (const id of ["trails", "marks", "follow", "heat"]) $(id).addEventListener("change", () => draw());

// The timeline: a click seeks, a drag selects a range to show; "whole run" shows it all again.
function timeAt(clientX) { const r = track.getBoundingClientRect(); return T0 + (T1 - T0) * Math.max(0, Math.min(1, (clientX - r.left) / r.width)); }
let sel = null;
track.addEventListener("pointerdown", e => { if (e.target.classList.contains("mk")) return; sel = {a: timeAt(e.clientX), x: e.clientX}; track.setPointerCapture(e.pointerId); });
track.addEventListener("pointermove", e => {
  if (!sel) return;
  const b = timeAt(e.clientX), el = $("sel");
  el.style.display = Math.abs(e.clientX - sel.x) > 4 ? "block" : "none";
  el.style.left = pct(Math.min(sel.a, b)); el.style.width = "calc(" + pct(Math.max(sel.a, b)) + " - " + pct(Math.min(sel.a, b)) + ")";
});
track.addEventListener("pointerup", e => {
  if (!sel) return;
  const b = timeAt(e.clientX);
  $("sel").style.display = "none";
  if (Math.abs(e.clientX - sel.x) > 4) zoomTimeline(Math.min(sel.a, b), Math.max(sel.a, b));
  else { pause(); seek(b); share(); }
  sel = null;
});
function zoomTimeline(a, b) { T0 = Math.max(0, a); T1 = Math.min(END, Math.max(b, T0 + 0.5)); layoutTrack(); seek(Math.max(T0, Math.min(T1, now))); }
$("whole").addEventListener("click", () => zoomTimeline(0, END));
// Steps to the next or the previous kill or death.
const STEPS = markers.filter(m => m.cls === "kill" || m.cls === "death").map(m => m.t);
function step(dir) {
  const t = dir > 0 ? STEPS.find(x => x > now + 0.05) : [...STEPS].reverse().find(x => x < now - 0.05);
  if (t === undefined) return;
  pause();
  if (t < T0 || t > T1) zoomTimeline(0, END);
  seek(t); share();
}
$("next").addEventListener("click", () => step(1));
$("prev").addEventListener("click", () => step(-1));

// Playing: game time runs at the chosen speed.
let playing = false, last = 0;
function play() { if (now >= END) seek(0); playing = true; $("play").textContent = "Pause"; last = performance.now(); requestAnimationFrame(tick); }
function pause() { if (playing) share(); playing = false; $("play").textContent = "Play"; }
function tick(ms) {
  if (!playing) return;
  const dt = Math.min(0.25, (ms - last) / 1000); last = ms;
  seek(now + dt * Number($("speed").value));
  if (now >= END) pause(); else requestAnimationFrame(tick);
}
$("play").addEventListener("click", () => playing ? pause() : play());
const scrub = $("scrub");
scrub.max = END;
// The address follows the scrubber, so a moment can be shared.
scrub.addEventListener("input", () => { pause(); seek(Number(scrub.value)); share(); });
window.addEventListener("resize", () => render());
document.addEventListener("keydown", e => {
  if (e.target.tagName === "INPUT" && e.target.type !== "range" || e.target.tagName === "SELECT") return;
  if (e.key === " ") { e.preventDefault(); playing ? pause() : play(); }
  else if (e.key === "n") step(1);
  else if (e.key === "p") step(-1);
});
// #t=SECONDS scrubs there; #marker=N jumps as a click on that marker does; heat=deaths|kills|time
// shows that heatmap, trails=0 hides the trails, follow=1 follows the player; scrubto=SECONDS
// moves the scrubber as a hand does.
function fromHash() {
  const h = new URLSearchParams(location.hash.slice(1));
  if (h.has("heat")) $("heat").value = h.get("heat");
  if (h.has("trails")) $("trails").checked = h.get("trails") !== "0";
  if (h.has("follow")) $("follow").checked = h.get("follow") === "1";
  if (h.has("marker") && markers[Number(h.get("marker"))]) markers[Number(h.get("marker"))].el.click();
  else if (h.has("scrubto")) { scrub.value = Number(h.get("scrubto")); scrub.dispatchEvent(new Event("input")); }
  else seek(h.has("t") ? Number(h.get("t")) || 0 : 0);
}
window.addEventListener("hashchange", fromHash);
reset();
layoutTrack();
fromHash();
body.dataset.frames = frames;
body.dataset.events = EV.length;
body.dataset.markers = markers.length;
body.dataset.markerTimes = markers.map(m => m.t).join(" ");
body.dataset.levels = LEVELS.length;
// Each player death as the page tells it, with what killed it.
body.dataset.deaths = JSON.stringify(EV.filter(e => e[2] === "death").map(e => label(e)));
body.dataset.end = END;
body.dataset.loadMs = Math.round(performance.now());
body.dataset.ready = "1";
</script>
</body></html>
)HTML";

} // namespace app
