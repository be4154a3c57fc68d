// The live page of `fpsgame serve`: draws what the server says the world holds and sends the
// player's input. It keeps no game state of its own beyond what it was told.
import * as THREE from './three/three.module.js';

const $ = (id) => document.getElementById(id);
const base = location.pathname.endsWith('/') ? location.pathname : location.pathname.replace(/[^/]*$/, '');

// ---- drawing
const canvas = $('view');
const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
const scene = new THREE.Scene();
scene.background = new THREE.Color(0x8fb0d0);
scene.fog = new THREE.Fog(0x8fb0d0, 60, 220);
const camera = new THREE.PerspectiveCamera(60, 1, 0.05, 500);
scene.add(camera);
scene.add(new THREE.HemisphereLight(0xeef4ff, 0x554433, 0.75));
const sun = new THREE.DirectionalLight(0xffffff, 0.65);
sun.position.set(30, 60, -20);
scene.add(sun);

// The player's gun, held in view.
const gun = new THREE.Group();
const gunMat = new THREE.MeshLambertMaterial({ color: 0x2b2b2b });
const barrel = new THREE.Mesh(new THREE.BoxGeometry(0.035, 0.045, 0.3), gunMat);
barrel.position.set(0, 0, -0.15);
const grip = new THREE.Mesh(new THREE.BoxGeometry(0.03, 0.09, 0.045), gunMat);
grip.position.set(0, -0.06, 0);
gun.add(barrel, grip);
gun.position.set(0.16, -0.15, -0.42);
camera.add(gun);

const mats = new Map();
function mat(color, opts = {}) {
  const key = color + JSON.stringify(opts);
  if (!mats.has(key)) mats.set(key, new THREE.MeshLambertMaterial({ color, ...opts }));
  return mats.get(key);
}
const unitBox = new THREE.BoxGeometry(1, 1, 1);
const unitSphere = new THREE.SphereGeometry(0.5, 16, 12);
const unitCylinder = new THREE.CylinderGeometry(0.5, 0.5, 1, 16);
const kindColour = { robot: 0x9aa3ad, orb: 0x66ddff, pillar: 0xbb9955, portal: 0xaa55ff, barrel: 0xcc3322,
  kit: 0x33cc55, station: 0xffcc33, gun: 0x444444, arrow: 0xffee88 };

// What a solid is, as the page draws it: a floor is flat and low, a wall taller than a person.
function solidRole(o) {
  if (o.tr) return 'trigger';
  const top = o.p[1] + o.sz[1] / 2;
  if (top <= 0.3 && o.sz[0] >= 1.5 && o.sz[2] >= 1.5) return 'floor';
  if (o.sz[1] >= 1.8) return 'wall';
  return 'cover';
}
const roleColour = { floor: 0x7d8a7a, wall: 0xc8b89a, cover: 0x9c8468, trigger: 0x22ff66 };

function soldierFigure(faction) {
  const g = new THREE.Group();
  const m = mat(faction === 'ally' ? 0x3366dd : 0xcc3333);
  const body = new THREE.Mesh(unitBox, m);
  body.scale.set(0.5, 0.75, 0.3);
  body.position.y = 1.05;
  const legs = new THREE.Mesh(unitBox, mat(0x333340));
  legs.scale.set(0.42, 0.7, 0.26);
  legs.position.y = 0.35;
  const head = new THREE.Mesh(unitSphere, mat(0xe0b890));
  head.scale.setScalar(0.3);
  head.position.y = 1.6;
  g.add(body, legs, head);
  return g;
}

function meshFor(o) {
  if (o.k === 'soldier') return soldierFigure(o.f);
  const colour = o.k === 'solid' ? roleColour[solidRole(o)] : (kindColour[o.k] || 0xaaaaaa);
  const geo = o.sh === 'sphere' ? unitSphere : o.sh === 'capsule' && o.sz[0] === o.sz[2] ? unitCylinder : unitBox;
  const m = new THREE.Mesh(geo, o.tr ? mat(colour, { transparent: true, opacity: 0.25 }) : mat(colour));
  m.scale.set(Math.max(o.sz[0], 0.01), Math.max(o.sz[1], 0.01), Math.max(o.sz[2], 0.01));
  return m;
}

// The game's space is left-handed (+z forward); three.js looks down -z: mirror z.
function place(obj, p, q) {
  obj.position.set(p[0], p[1], -p[2]);
  obj.quaternion.set(-q[0], -q[1], q[2], q[3]);
}

// ---- what the server told
const state = { scene: '', control: false, connected: false, frame: 0, time: 0, objects: new Map(),
  widgets: new Map(), hud: {}, camera: null, refused: 0, sounds: 0 };
const debug = $('debug');

function showObject(o) {
  o.mesh.visible = !!o.on && (!o.tr || debug.checked);
  if (o.k === 'soldier') o.mesh.rotation.x = o.dn ? -Math.PI / 2 : 0;
}
function addObject(o) {
  dropObject(o.id);
  o.mesh = meshFor(o);
  if (o.p) place(o.mesh, o.p, o.q);
  if (o.k === 'soldier' && o.dn) o.mesh.position.y += 0.15;
  scene.add(o.mesh);
  state.objects.set(o.id, o);
  showObject(o);
}
function dropObject(id) {
  const o = state.objects.get(id);
  if (!o) return;
  scene.remove(o.mesh);
  state.objects.delete(id);
}
debug.addEventListener('change', () => state.objects.forEach(showObject));

function onScene(m) {
  [...state.objects.keys()].forEach(dropObject);
  state.scene = m.name;
  m.objs.forEach(addObject);
  clearWidgets();
}

function onFrame(m) {
  state.frame = m.fr;
  if (m.tm !== undefined) state.time = m.tm;
  (m.add || []).forEach(addObject);
  (m.gone || []).forEach(dropObject);
  for (const [id, ...v] of m.mv || []) {
    const o = state.objects.get(id);
    if (!o) continue;
    o.p = v.slice(0, 3);
    o.q = v.slice(3, 7);
    place(o.mesh, o.p, o.q);
  }
  for (const [id, on] of m.on || []) { const o = state.objects.get(id); if (o) { o.on = on; showObject(o); } }
  for (const [id, dn] of m.dn || []) { const o = state.objects.get(id); if (o) { o.dn = dn; showObject(o); } }
  if (m.cam !== undefined) {
    state.camera = m.cam;
    if (m.cam) {
      place(camera, m.cam.slice(0, 3), m.cam.slice(3, 7));
      camera.fov = m.cam[7];
      camera.updateProjectionMatrix();
    }
  }
  (m.w || []).forEach(setWidget);
  (m.wg || []).forEach(dropWidget);
  if (m.hud) setHud(m.hud);
  (m.snd || []).forEach(playSound);
}

// ---- widgets, as HTML over the view
const ui = $('ui');
const panels = new Map();
function clearWidgets() {
  state.widgets.forEach((w) => w.el.remove());
  state.widgets.clear();
  panels.forEach((p) => p.remove());
  panels.clear();
}
function panelFor(name) {
  if (!panels.has(name)) {
    const p = document.createElement('div');
    p.className = 'panel';
    p.dataset.panel = name;
    const t = document.createElement('div');
    t.className = 'title';
    t.textContent = name;
    p.append(t);
    panels.set(name, p);
  }
  return panels.get(name);
}
function css(c) { return `rgba(${c[0] * 255},${c[1] * 255},${c[2] * 255},${c[3]})`; }
function widgetElement(w) {
  if (w.b) {
    const b = document.createElement('button');
    b.className = 'w btn';
    b.addEventListener('click', (e) => { e.stopPropagation(); send({ t: 'click', id: w.id }); });
    return b;
  }
  if (w.sl) {
    const s = document.createElement('input');
    s.type = 'range';
    s.className = 'w sld';
    s.addEventListener('input', () => send({ t: 'slide', id: w.id, v: Number(s.value) }));
    return s;
  }
  const s = document.createElement('span');
  s.className = w.x !== undefined ? 'w txt' : 'w img';
  return s;
}
function setWidget(w) {
  const old = state.widgets.get(w.id);
  let el = old && old.kind === kindOfWidget(w) ? old.el : null;
  if (!el) {
    if (old) old.el.remove();
    el = widgetElement(w);
  }
  el.dataset.name = w.n;
  if (w.b) {
    el.textContent = w.x !== undefined ? w.x : w.n;
    el.disabled = !w.ia;
  } else if (w.sl) {
    const [min, max, value, whole] = w.sl;
    Object.assign(el, { min, max, step: whole ? 1 : (max - min) / 100 || 0.01 });
    if (document.activeElement !== el) el.value = value;
    el.disabled = !w.ia;
  } else if (w.x !== undefined) {
    el.textContent = w.x;
  } else {
    el.textContent = w.sp || '';
    el.title = w.sp || '';
    if (w.c) el.style.background = css(w.c);
    el.style.display = w.sp ? '' : 'none';
  }
  const panel = panelFor(w.g);
  if (!panel.isConnected) ui.append(panel);
  if (el.parentNode !== panel) panel.append(el);
  state.widgets.set(w.id, { ...w, el, kind: kindOfWidget(w) });
  panel.hidden = false;
}
function kindOfWidget(w) { return w.b ? 'b' : w.sl ? 's' : w.x !== undefined ? 't' : 'i'; }
function dropWidget(id) {
  const w = state.widgets.get(id);
  if (!w) return;
  const panel = w.el.parentNode;
  w.el.remove();
  state.widgets.delete(id);
  if (panel && panel.children.length <= 1) { panel.remove(); panels.delete(panel.dataset.panel); }
}

// ---- HUD: crosshair, hits from the side, the ad
const crosshair = $('crosshair');
function setHud(h) {
  state.hud = h;
  crosshair.hidden = !h.ch;
  if (h.cc) crosshair.style.color = css(h.cc);
  gun.visible = h.hp !== undefined && h.hp > 0;
  $('ad').hidden = !h.ad;
  const box = $('indicators');
  box.replaceChildren();
  for (const [key, deg] of h.ind || []) {
    const d = document.createElement('div');
    const a = (deg * Math.PI) / 180;
    d.title = key;
    d.style.left = `calc(50% + ${Math.sin(a) * 45}% - 30px)`;
    d.style.top = `calc(50% - ${Math.cos(a) * 42}% - 5px)`;
    d.style.transform = `rotate(${deg}deg)`;
    box.append(d);
  }
}
$('adclose').addEventListener('click', () => send({ t: 'close' }));

// ---- sound: short sounds made here, at the game's own volume
let audio = null;
function playSound(clip) {
  state.sounds++;
  const volume = state.hud.vol ?? 1;
  if (!audio || volume <= 0) return;
  const name = clip.toLowerCase();
  const t = audio.currentTime;
  const gain = audio.createGain();
  gain.connect(audio.destination);
  const noisy = /shot|fire|gun|explo|bang|blast/.test(name);
  const length = /explo|blast/.test(name) ? 0.6 : /death|die|dead/.test(name) ? 0.45 : 0.12;
  gain.gain.setValueAtTime(0.3 * volume, t);
  gain.gain.exponentialRampToValueAtTime(0.001, t + length);
  let src;
  if (noisy) {
    const buf = audio.createBuffer(1, Math.ceil(audio.sampleRate * length), audio.sampleRate);
    const data = buf.getChannelData(0);
    for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
    src = audio.createBufferSource();
    src.buffer = buf;
    if (/explo|blast/.test(name)) {
      const low = audio.createBiquadFilter();
      low.type = 'lowpass';
      low.frequency.value = 400;
      src.connect(low);
      low.connect(gain);
    } else src.connect(gain);
  } else {
    src = audio.createOscillator();
    src.type = /death|die|dead/.test(name) ? 'sawtooth' : 'square';
    const f = /kill|streak/.test(name) ? 880 : /click|button|tap/.test(name) ? 1400 : /death|die|dead/.test(name) ? 300 : 600;
    src.frequency.setValueAtTime(f, t);
    if (/death|die|dead/.test(name)) src.frequency.exponentialRampToValueAtTime(80, t + length);
    src.connect(gain);
  }
  src.start(t);
  src.stop(t + length);
}
function wakeAudio() {
  if (!audio && window.AudioContext) audio = new AudioContext();
  if (audio && audio.state === 'suspended') audio.resume();
}

// ---- the socket
let socket = null;
function send(m) {
  if (socket && socket.readyState === 1 && state.control) socket.send(JSON.stringify(m));
}
function status() {
  $('status').textContent = !state.connected ? 'not connected' : state.control ? `${state.scene} — you are playing` : `${state.scene} — watching`;
}
function connect() {
  socket = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}${base}ws`);
  socket.onopen = () => { state.connected = true; status(); };
  socket.onclose = () => { state.connected = false; state.control = false; status(); };
  socket.onmessage = (e) => {
    const m = JSON.parse(e.data);
    if (m.t === 'scene') onScene(m);
    else if (m.t === 'f') onFrame(m);
    else if (m.t === 'role') state.control = m.control;
    else if (m.t === 'refused') state.refused++;
    status();
  };
}
connect();

// ---- input
const keyNames = { Space: 'Jump', ShiftLeft: 'left shift', ShiftRight: 'right shift', Tab: 'tab', KeyQ: 'q', KeyC: 'c', KeyF: 'f' };
for (let d = 1; d <= 9; d++) keyNames[`Digit${d}`] = String(d);
const held = new Set();
const axes = { Horizontal: 0, Vertical: 0 };
function moveAxes() {
  const h = (held.has('KeyD') ? 1 : 0) - (held.has('KeyA') ? 1 : 0);
  const v = (held.has('KeyW') ? 1 : 0) - (held.has('KeyS') ? 1 : 0);
  setAxis('Horizontal', h);
  setAxis('Vertical', v);
}
function setAxis(name, v) {
  if (axes[name] === v) return;
  axes[name] = v;
  send({ t: 'axis', name, v });
}
function locked() { return document.pointerLockElement === canvas; }
window.addEventListener('keydown', (e) => {
  if (e.target instanceof HTMLInputElement && e.target.type !== 'range') return;
  wakeAudio();
  if (e.code === 'Tab') e.preventDefault();
  if (held.has(e.code)) return;
  held.add(e.code);
  if (keyNames[e.code]) send({ t: 'key', name: keyNames[e.code], down: true });
  else moveAxes();
});
window.addEventListener('keyup', (e) => {
  held.delete(e.code);
  if (keyNames[e.code]) send({ t: 'key', name: keyNames[e.code], down: false });
  else moveAxes();
});
window.addEventListener('blur', () => {
  for (const code of held) if (keyNames[code]) send({ t: 'key', name: keyNames[code], down: false });
  held.clear();
  moveAxes();
});
canvas.addEventListener('click', () => { wakeAudio(); if (!locked() && canvas.requestPointerLock) canvas.requestPointerLock(); });
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
canvas.addEventListener('mousedown', (e) => { if (locked() && e.button <= 2) send({ t: 'key', name: e.button === 2 ? 'mouse 1' : 'mouse 0', down: true }); });
window.addEventListener('mouseup', (e) => { if (e.button <= 2) send({ t: 'key', name: e.button === 2 ? 'mouse 1' : 'mouse 0', down: false }); });
let look = [0, 0];
const kLook = 0.1; // "Mouse X" per pixel
document.addEventListener('mousemove', (e) => { if (locked()) { look[0] += e.movementX * kLook; look[1] -= e.movementY * kLook; } });
canvas.addEventListener('wheel', (e) => { if (locked()) { send({ t: 'key', name: 'q', down: true }); send({ t: 'key', name: 'q', down: false }); } e.preventDefault(); }, { passive: false });

// On-screen controls for a phone-sized window: a stick for the axes, fire and aim buttons, a
// drag elsewhere to look.
const touch = $('touch');
const phone = () => window.matchMedia('(pointer: coarse)').matches || window.innerWidth < 700;
const stick = $('stick');
let stickId = null, lookId = null, lookAt = null;
stick.addEventListener('pointerdown', (e) => { stickId = e.pointerId; stick.setPointerCapture(e.pointerId); e.preventDefault(); });
stick.addEventListener('pointermove', (e) => {
  if (e.pointerId !== stickId) return;
  const r = stick.getBoundingClientRect();
  const x = Math.max(-1, Math.min(1, (e.clientX - r.left - r.width / 2) / (r.width / 2)));
  const y = Math.max(-1, Math.min(1, (e.clientY - r.top - r.height / 2) / (r.height / 2)));
  $('knob').style.transform = `translate(${x * 40}px, ${y * 40}px)`;
  setAxis('Horizontal', Math.round(x * 100) / 100);
  setAxis('Vertical', Math.round(-y * 100) / 100);
});
const stickUp = (e) => { if (e.pointerId !== stickId) return; stickId = null; $('knob').style.transform = ''; setAxis('Horizontal', 0); setAxis('Vertical', 0); };
stick.addEventListener('pointerup', stickUp);
stick.addEventListener('pointercancel', stickUp);
for (const [id, name] of [['tfire', 'mouse 0'], ['taim', 'mouse 1']]) {
  $(id).addEventListener('pointerdown', (e) => { wakeAudio(); send({ t: 'key', name, down: true }); e.preventDefault(); });
  $(id).addEventListener('pointerup', () => send({ t: 'key', name, down: false }));
}
canvas.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') { lookId = e.pointerId; lookAt = [e.clientX, e.clientY]; } });
canvas.addEventListener('pointermove', (e) => {
  if (e.pointerId !== lookId) return;
  look[0] += (e.clientX - lookAt[0]) * kLook;
  look[1] -= (e.clientY - lookAt[1]) * kLook;
  lookAt = [e.clientX, e.clientY];
});
canvas.addEventListener('pointerup', (e) => { if (e.pointerId === lookId) lookId = null; });

// ---- each animation frame: the mouse movement so far, then the picture
function resize() {
  const w = canvas.clientWidth, h = canvas.clientHeight;
  if (canvas.width !== Math.floor(w * renderer.getPixelRatio()) || canvas.height !== Math.floor(h * renderer.getPixelRatio())) {
    renderer.setSize(w, h, false);
    camera.aspect = w / Math.max(h, 1);
    camera.updateProjectionMatrix();
  }
  touch.hidden = !phone();
}
function tick() {
  if (look[0] || look[1]) {
    send({ t: 'look', x: Math.round(look[0] * 1000) / 1000, y: Math.round(look[1] * 1000) / 1000 });
    look = [0, 0];
  }
  resize();
  renderer.render(scene, camera);
  requestAnimationFrame(tick);
}
requestAnimationFrame(tick);

// ---- for tests and the curious: what is drawn, and in view
const frustum = new THREE.Frustum();
const box = new THREE.Box3();
window.fpsgame = {
  state,
  send,
  // The objects drawn and in the camera's view now, each with its role: floor, wall, cover,
  // soldier (down or not), and the kinds of the other things.
  inView() {
    camera.updateMatrixWorld();
    const m = new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
    if (frustum.setFromProjectionMatrix) frustum.setFromProjectionMatrix(m);
    else frustum.setFromMatrix(m); // three.js before r113
    const out = [];
    for (const o of state.objects.values()) {
      if (!o.mesh.visible) continue;
      box.setFromObject(o.mesh);
      if (!frustum.intersectsBox(box)) continue;
      out.push({ id: o.id, role: o.k === 'solid' ? solidRole(o) : o.k, name: o.n, down: !!o.dn, faction: o.f });
    }
    return out;
  },
  // Presses the enabled button with that label or name, as a click on it would.
  click(label) {
    const w = [...state.widgets.values()].find((x) => x.b && x.ia && (x.el.textContent === label || x.n === label));
    if (!w) return false;
    w.el.click();
    return true;
  },
  buttons() { return [...state.widgets.values()].filter((w) => w.b).map((w) => ({ id: w.id, label: w.el.textContent, name: w.n, enabled: !!w.ia })); },
};
