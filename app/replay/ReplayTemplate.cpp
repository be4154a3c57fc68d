// The replay page's markup, styles and script; the run's data goes where @DATA@ stands.
#include "app/replay/ReplayTemplate.h"

namespace app {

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
@media (max-width:720px){main{flex-direction:column}#map{min-height:260px;height:52vh}#side{flex:none}}
</style></head>
<body data-ready="0">
<header><h1>fpsgame replay</h1><span id="scene">-</span><span id="clock">0.0 s</span><span id="level"></span></header>
<main>
<div id="mapbox"><canvas id="map"></canvas><div id="nomap"></div></div>
<div id="side">
<div class="card"><h2>Screen</h2><div id="hudline"></div><div id="instruction"></div><div id="badge"></div><div id="panels"></div></div>
<div class="card"><h2>Events</h2><div id="log"></div></div>
</div>
</main>
<footer>
<div id="track"><div id="cursor"></div></div>
<div id="controls">
<button id="play" type="button">Play</button>
<select id="speed"><option>0.5</option><option selected>1</option><option>2</option><option>4</option><option>8</option><option>16</option><option>32</option></select>
<input id="scrub" type="range" min="0" step="0.1" value="0">
<span id="legend">markers: <span style="color:#ff5d5d">kill</span> · death · <span style="color:#4cd964">won</span> · <span style="color:#b052ff">lost</span> · <span style="color:#4ea1ff">ad</span></span>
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
for (const v of visits) {
  const seg = document.createElement("div");
  seg.className = "seg";
  seg.style.left = pct(v.from);
  seg.style.background = "hsl(" + (v.scene * 67 % 360) + ",55%,55%)";
  const next = visits[visits.indexOf(v) + 1];
  seg.style.width = "calc(" + pct(next ? next.from : END) + " - " + pct(v.from) + ")";
  seg.title = SCENES[v.scene];
  track.appendChild(seg);
}
markers.forEach((m, n) => {
  const b = document.createElement("button");
  b.type = "button";
  b.className = "mk " + m.cls;
  b.style.left = pct(m.t);
  b.title = m.t.toFixed(1) + " s  " + m.title;
  b.dataset.t = m.t;
  b.dataset.n = n;
  b.addEventListener("click", () => { pause(); seek(m.t); });
  m.el = b;
  track.appendChild(b);
});
function pct(t) { return (END > 0 ? 100 * t / END : 0) + "%"; }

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
    case "robot": case "indicator": case "score": return k + ": " + Object.entries(d).map(([a, b]) => a + " " + (typeof b === "object" ? JSON.stringify(b) : b)).join(", ");
    case "won": return "won " + d.campaign + " level " + d.level;
    case "lost": return "lost " + d.campaign + " level " + d.level;
    case "choose": return "chose " + d.campaign + " level " + d.level;
    case "ad shown": case "ad hidden": case "ad requested": return k + ": " + d.format;
    case "bought": return "bought " + d.gun + " for " + d.price;
    case "unlocked": return d.campaign + " levels unlocked: " + d.from + " \u2192 " + d.to;
    case "stop": return "stopped: " + d.reason;
    default: return k;
  }
}

// The state at a moment: every event up to it applied in order.
let S = null, applied = 0;
function reset() {
  S = {scene: -1, actors: new Map(), panels: new Map(), texts: new Map(), cash: null, level: "", levels: 0, shots: [], ad: null, banners: new Set()};
  applied = 0;
}
function apply(e) {
  const [t, s, k, d] = e;
  if (s !== S.scene || k === "scene") {
    if (k === "scene") { S.actors.clear(); S.panels.clear(); S.texts.clear(); S.shots = []; }
    S.scene = s;
  }
  switch (k) {
    case "actor": S.actors.set(d.id, {kind: d.kind, name: d.name, faction: d.faction || "", x: 0, z: 0, yaw: 0, down: false, seen: false}); break;
    case "pos":
      for (const [id, x, z, yaw] of d.moved) { const a = S.actors.get(id); if (a) { a.x = x; a.z = z; a.yaw = yaw; a.seen = true; } }
      for (const id of d.down || []) { const a = S.actors.get(id); if (a) { a.down = true; a.downAt = t; } }
      for (const id of d.gone || []) S.actors.delete(id);
      for (const sh of d.shots || []) S.shots.push({t, line: sh});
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

function nameOf(path) { return path.split("/").pop(); }
function render() {
  const scene = S.scene >= 0 ? SCENES[S.scene] : "-";
  $("scene").textContent = scene;
  $("clock").textContent = clock(now);
  $("level").textContent = S.level;
  $("scrub").value = now;
  $("cursor").style.left = pct(now);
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
  renderLog();
  draw();
  body.dataset.time = now.toFixed(1);
  body.dataset.scene = scene;
  body.dataset.instruction = instruction;
  body.dataset.badge = badge;
  body.dataset.actors = [...S.actors.values()].filter(a => a.seen).length;
}
let logFrom = -1;
function renderLog() {
  const at = upper(now), from = Math.max(0, at - 40);
  const rows = [];
  for (let i = from; i < Math.min(EV.length, at + 5); i++) {
    const k = EV[i][2];
    if (k === "pos" || k === "actor" || k === "sdk" || k === "progress" || k === "ad requested" || k === "target" || k === "damage") continue;
    const r = document.createElement("div");
    r.textContent = EV[i][0].toFixed(1).padStart(7) + "  " + label(EV[i]);
    if (i < at) r.className = "now";
    r.addEventListener("click", () => { pause(); seek(EV[i][0]); });
    rows.push(r);
  }
  const log = $("log");
  log.replaceChildren(...rows.slice(-25));
  if (logFrom !== at) { log.scrollTop = log.scrollHeight; logFrom = at; }
}

function draw() {
  const w = canvas.clientWidth, h = canvas.clientHeight, dpr = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(w * dpr) || canvas.height !== Math.round(h * dpr)) { canvas.width = Math.round(w * dpr); canvas.height = Math.round(h * dpr); }
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.fillStyle = "#1b1e24"; ctx.fillRect(0, 0, w, h);
  const vi = visitAt(now), shapes = S.scene >= 0 ? (D.maps[SCENES[S.scene]] || []) : [];
  let view = vi && vi.view;
  // A fight that ranges far is followed round the player at a readable scale.
  const player = [...S.actors.values()].find(a => a.kind === "player" && a.seen);
  if (view && player && Math.max(view[2] - view[0], view[3] - view[1]) > 2 * FOLLOW)
    view = [player.x - FOLLOW, player.z - FOLLOW, player.x + FOLLOW, player.z + FOLLOW];
  $("nomap").textContent = view ? "" : "no map in this scene (" + (S.scene >= 0 ? SCENES[S.scene] : "-") + ")";
  if (!view) return;
  const scale = Math.min(w / (view[2] - view[0]), h / (view[3] - view[1]));
  const ox = w / 2 - scale * (view[0] + view[2]) / 2, oz = h / 2 + scale * (view[1] + view[3]) / 2;
  const X = x => ox + x * scale, Z = z => oz - z * scale;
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
  for (let x = Math.ceil(view[0] / 10) * 10; x < view[2]; x += 10) { ctx.beginPath(); ctx.moveTo(X(x), 0); ctx.lineTo(X(x), h); ctx.stroke(); }
  for (let z = Math.ceil(view[1] / 10) * 10; z < view[3]; z += 10) { ctx.beginPath(); ctx.moveTo(0, Z(z)); ctx.lineTo(w, Z(z)); ctx.stroke(); }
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
    if (a.down) {
      if (now - a.downAt > 15) continue; // the fallen of earlier fights would hide this one
      ctx.strokeStyle = colour; ctx.lineWidth = 2;
      ctx.beginPath(); ctx.moveTo(x - r, z - r); ctx.lineTo(x + r, z + r); ctx.moveTo(x + r, z - r); ctx.lineTo(x - r, z + r); ctx.stroke();
      ctx.lineWidth = 1;
      continue;
    }
    ctx.fillStyle = colour;
    ctx.beginPath();
    if (a.kind === "soldier") ctx.arc(x, z, r, 0, 2 * Math.PI);
    else { ctx.moveTo(x, z - r * 1.3); ctx.lineTo(x + r * 1.3, z); ctx.lineTo(x, z + r * 1.3); ctx.lineTo(x - r * 1.3, z); ctx.closePath(); }
    ctx.fill();
    if (a.kind !== "soldier") { ctx.font = "11px system-ui,sans-serif"; ctx.fillText(a.name, x + r * 1.6, z - r * 0.6); }
    ctx.strokeStyle = colour;
    ctx.beginPath(); ctx.moveTo(x, z); ctx.lineTo(x + dx * r * 2, z + dz * r * 2); ctx.stroke();
  }
}
function visitAt(t) {
  let v = null;
  for (const x of visits) { if (x.from <= t + 1e-9) v = x; else break; }
  return v;
}

// Playing: game time runs at the chosen speed.
let playing = false, last = 0;
function play() { if (now >= END) seek(0); playing = true; $("play").textContent = "Pause"; last = performance.now(); requestAnimationFrame(tick); }
function pause() { playing = false; $("play").textContent = "Play"; }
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
scrub.addEventListener("input", () => { pause(); seek(Number(scrub.value)); history.replaceState(null, "", "#t=" + now.toFixed(1)); body.dataset.hash = location.hash; });
window.addEventListener("resize", () => render());
document.addEventListener("keydown", e => { if (e.key === " " && e.target.tagName !== "SELECT") { e.preventDefault(); playing ? pause() : play(); } });
// #t=SECONDS scrubs there; #marker=N jumps as a click on that marker does.
function fromHash() {
  const h = new URLSearchParams(location.hash.slice(1));
  if (h.has("marker") && markers[Number(h.get("marker"))]) markers[Number(h.get("marker"))].el.click();
  else seek(h.has("t") ? Number(h.get("t")) || 0 : 0);
}
window.addEventListener("hashchange", fromHash);
reset();
fromHash();
body.dataset.frames = frames;
body.dataset.events = EV.length;
body.dataset.markers = markers.length;
body.dataset.markerTimes = markers.map(m => m.t).join(" ");
// Each player death with what killed it, for a reader of the page's state.
body.dataset.deaths = JSON.stringify(EV.filter(e => e[2] === "death").map(e => label(e)));
// A scrub as a person makes it: the address follows.
if (new URLSearchParams(location.hash.slice(1)).has("scrubto")) {
  scrub.value = Number(new URLSearchParams(location.hash.slice(1)).get("scrubto"));
  scrub.dispatchEvent(new Event("input"));
}
body.dataset.end = END;
body.dataset.loadMs = Math.round(performance.now());
body.dataset.ready = "1";
</script>
</body></html>
)HTML";

} // namespace app
