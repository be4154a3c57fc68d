// The live page of `fpsgame serve` in Debian's headless chromium: a person's way into Subway
// level 1 through the page, a soldier downed by aiming and firing, a screenshot that shows a
// wall, the floor and a soldier, and the session's recording played again to the same end.
//
//   node serve_test.mjs FPSGAME [SCENES_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const [fpsgame, scenes] = process.argv.slice(2);
const sceneArgs = scenes ? ['--scenes', scenes] : [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Debian's chromium, or the one a setting names.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium); or set CHROMIUM');
}

function launch(profile) {
  const args = ['--headless=new', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    `--user-data-dir=${profile}`, '--window-size=1280,800', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox'); // chromium will not start as root without it
  return puppeteer.launch({ executablePath: chromium(), args, headless: true, defaultViewport: { width: 1280, height: 800 } });
}

// The server, and the address it prints first.
async function serve(dir, extra) {
  const child = spawn(fpsgame, ['serve', '--port', '0', '--data-dir', path.join(dir, 'data'), ...sceneArgs, ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const out = [];
  child.stderr.on('data', (d) => out.push(String(d)));
  const lines = readline.createInterface({ input: child.stdout });
  const exited = new Promise((r) => child.on('exit', (code) => r(code)));
  const first = await new Promise((resolve, reject) => {
    lines.once('line', resolve);
    child.once('exit', () => reject(new Error(`serve ended first: ${out.join('')}`)));
  });
  lines.on('line', (l) => out.push(l + '\n'));
  return { child, url: first, out, exited };
}

async function until(what, fn, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`waited ${ms} ms for ${what}`);
    await sleep(100);
  }
}

const shown = (page) => page.evaluate(() => ({ scene: fpsgame.state.scene, buttons: fpsgame.buttons(), ad: !!fpsgame.state.hud.ad }));

// A full-screen ad is closed on its card, as a person would.
async function closeAd(page) {
  if (!(await shown(page)).ad) return;
  await page.click('#adclose');
  await until('the ad gone', async () => !(await shown(page)).ad);
}

// A real click on the enabled button with that entity name (the first, in the page's order),
// after a moment to read the screen, as a person would.
async function press(page, name) {
  await sleep(1500);
  await closeAd(page);
  const handle = await until(`button ${name}`, () =>
    page.evaluateHandle((n) => [...document.querySelectorAll('button.w')].find((b) => b.dataset.name === n && !b.disabled) || null, name)
      .then((h) => (h.asElement() ? h : null)));
  await handle.click();
}

// Where the camera looks and where a soldier's chest is, in the game's degrees.
function aimError(s) {
  const [x, y, z, qx, qy, qz, qw] = s.cam;
  const f = [2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy)];
  const d = [s.target[0] - x, s.target[1] + 1.1 - y, s.target[2] - z];
  const deg = (r) => (r * 180) / Math.PI;
  let yaw = deg(Math.atan2(d[0], d[2])) - deg(Math.atan2(f[0], f[2]));
  yaw = ((yaw + 540) % 360) - 180;
  const pitch = deg(Math.atan2(d[1], Math.hypot(d[0], d[2]))) - deg(Math.asin(Math.max(-1, Math.min(1, f[1]))));
  return { yaw, pitch };
}

test('a person plays into Subway level 1 on the page, downs a soldier, and the session plays again', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fps-serve-page-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const record = path.join(dir, 'session.scn');
  const server = await serve(dir, ['--record', record]);
  t.after(() => server.child.kill('SIGKILL'));
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/$/);

  // Without the token, nothing; a foreign page's socket is refused.
  const origin = new URL(server.url).origin;
  assert.equal((await fetch(`${origin}/`)).status, 403);
  assert.equal((await fetch(`${origin}/page.js`)).status, 403);
  assert.equal((await fetch(server.url)).status, 200);

  const browser = await launch(fs.mkdtempSync(path.join(dir, 'profile-')));
  t.after(() => browser.close());
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  await until('the main menu', async () => (await shown(page)).buttons.some((b) => b.name === 'Campaign' && b.enabled));
  assert.equal(await page.evaluate(() => fpsgame.state.control), true);

  // Campaign, the shop's Play, the level selection's first Subway level.
  await press(page, 'Campaign');
  await until('the shop', async () => (await shown(page)).scene === 'gunselection');
  await press(page, 'Play');
  await until('the level selection', async () => (await shown(page)).scene === 'LevelSelection');
  await press(page, 'Level1');
  await until('Subway level 1', async () => (await shown(page)).scene === 'Subway', 60000);
  await sleep(1500);
  await closeAd(page);

  // Turn toward the nearest enemy and fire until it is down.
  const target = await until('an enemy', () => page.evaluate(() => {
    const cam = fpsgame.state.camera;
    if (!cam) return null;
    const enemies = [...fpsgame.state.objects.values()].filter((o) => o.k === 'soldier' && o.f === 'enemy' && o.on && !o.dn);
    enemies.sort((a, b) => Math.hypot(a.p[0] - cam[0], a.p[2] - cam[2]) - Math.hypot(b.p[0] - cam[0], b.p[2] - cam[2]));
    return enemies.length ? enemies[0].id : null;
  }));
  let gain = 0.5; // "Mouse X" per degree, learnt from how far a move turned the view
  let firing = false;
  const end = Date.now() + 90000;
  for (;;) {
    const s = await page.evaluate((id) => {
      const o = fpsgame.state.objects.get(id);
      return { cam: fpsgame.state.camera, target: o ? o.p : null, down: !o || !!o.dn, hp: fpsgame.state.hud.hp };
    }, target);
    if (s.down) break;
    assert.ok(Date.now() < end, 'the soldier did not go down in 90 s');
    const e = aimError(s);
    const onTarget = Math.abs(e.yaw) < 3 && Math.abs(e.pitch) < 4;
    if (onTarget !== firing) {
      await page.evaluate((down) => fpsgame.send({ t: 'key', name: 'mouse 0', down }), onTarget);
      firing = onTarget;
    }
    if (Math.abs(e.yaw) > 0.5 || Math.abs(e.pitch) > 0.5) {
      const x = Math.max(-50, Math.min(50, e.yaw * gain)), y = Math.max(-50, Math.min(50, e.pitch * gain));
      await page.evaluate((m) => fpsgame.send(m), { t: 'look', x, y });
      await sleep(120);
      const after = aimError(await page.evaluate((id) => ({ cam: fpsgame.state.camera, target: fpsgame.state.objects.get(id)?.p || [0, 0, 0] }), target));
      const turned = e.yaw - after.yaw;
      if (Math.abs(x) > 0.5 && Math.abs(turned) > 0.2) gain = Math.max(0.02, Math.min(5, 0.8 * Math.abs(x / turned)));
    } else await sleep(100);
  }
  if (firing) await page.evaluate(() => fpsgame.send({ t: 'key', name: 'mouse 0', down: false }));

  // The picture: WebGL at 1280x800, with a wall, the floor and a soldier (the one down) in view.
  await sleep(500);
  // FPS_SCREENSHOT=FILE keeps a copy to look at.
  const png = await page.screenshot({ path: process.env.FPS_SCREENSHOT || path.join(dir, 'subway.png') });
  assert.ok(png.length > 10000, 'the screenshot is next to empty');
  const inView = await page.evaluate(() => fpsgame.inView());
  const roles = new Set(inView.map((o) => o.role));
  for (const role of ['wall', 'floor', 'soldier']) assert.ok(roles.has(role), `no ${role} in view: ${[...roles].join(', ')}`);
  const colours = await page.evaluate(() => {
    const c = document.getElementById('view');
    const g = document.createElement('canvas');
    g.width = 320;
    g.height = 200;
    const x = g.getContext('2d');
    x.drawImage(c, 0, 0, 320, 200);
    const d = x.getImageData(0, 0, 320, 200).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] >> 3) * 1024 + (d[i + 1] >> 3) * 32 + (d[i + 2] >> 3));
    return seen.size;
  });
  assert.ok(colours > 20, `the view is flat: ${colours} colours`);
  assert.deepEqual(errors, []);

  // The session ends with Ctrl-C; its recording plays again to the same end.
  await browser.close();
  server.child.kill('SIGINT');
  assert.equal(await server.exited, 0, server.out.join(''));
  assert.match(server.out.join(''), /stopped: interrupted/);
  const script = fs.readFileSync(record, 'utf8');
  assert.match(script, /click "[^"]*Campaign"/);
  assert.match(script, /key "mouse 0" down/);
  assert.match(script, /input "Mouse X" /);
  const run = spawnSync(fpsgame, ['run', ...sceneArgs, record], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.match(run.stdout, /\d+ passed, 0 failed/);
});
