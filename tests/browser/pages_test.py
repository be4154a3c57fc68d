#!/usr/bin/env python3
"""Opens a replay of a whole play run and a balance report in headless Chromium: reads the
pages' own state from the DOM after their script ran, and checks a screenshot of each is not
blank. Usage: pages_test.py FPSGAME SCENES_DIR. Chromium is found through $FPS_CHROMIUM, else
`chromium` or `chromium-browser` on PATH; without one the test fails."""
import html
import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

FPSGAME, SCENES = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def chromium():
    for name in [os.environ.get("FPS_CHROMIUM", ""), "chromium", "chromium-browser"]:
        if name and shutil.which(name):
            return shutil.which(name)
    sys.exit("no chromium: install Debian's chromium package (scripts/install-deps.sh) or set FPS_CHROMIUM")


BROWSER = chromium()


def browse(tmp, url, *extra):
    profile = tempfile.mkdtemp(dir=tmp)
    args = [BROWSER, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, "--virtual-time-budget=3000"]
    if os.geteuid() == 0:
        args.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    r = subprocess.run(args + list(extra) + [url], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit("chromium failed on %s: %s" % (url, r.stderr[-2000:]))
    return r.stdout


class Body(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.attrs, self.ids, self.texts, self._id = None, {}, {}, None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "body" and self.attrs is None:
            self.attrs = a
        if "id" in a:
            self._id = a["id"]
            self.texts.setdefault(self._id, "")

    def handle_data(self, data):
        if self._id:
            self.texts[self._id] += data


def page_state(tmp, file, fragment="", *extra):
    b = Body()
    b.feed(browse(tmp, "file://" + file + fragment, "--dump-dom", *extra))
    return b.attrs or {}, b.texts


def png_pixels(path):
    """Decodes an 8-bit RGB/RGBA PNG (what Chromium writes) with zlib alone."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + n
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def not_blank(tmp, file, fragment, size, what):
    shot = os.path.join(tmp, what + ".png")
    browse(tmp, "file://" + file + fragment, "--screenshot=" + shot, "--window-size=" + size, "--hide-scrollbars")
    w, h, bpp, rows = png_pixels(shot)
    colours, counts = set(), {}
    for row in rows[::4]:
        for x in range(0, w * bpp, bpp * 4):
            px = row[x:x + 3]
            colours.add(px)
            counts[px] = counts.get(px, 0) + 1
    background = max(counts.values()) / sum(counts.values())
    check(len(colours) >= 20 and background < 0.97,
          "%s screenshot at %s looks blank: %d colours, %.0f%% one colour" % (what, size, len(colours), 100 * background))


def events(trace):
    return [json.loads(line) for line in open(trace) if line.strip()]


def replay_test(tmp):
    trace, page, again = (os.path.join(tmp, n) for n in ("trace.jsonl", "replay.html", "again.html"))
    r = subprocess.run([FPSGAME, "play", "--data-dir", os.path.join(tmp, "data"), "--scenes", SCENES, "--trace", trace,
                        "--replay", page], capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, "play --replay failed: " + r.stderr)
    ev = events(trace)
    check(any(e["event"] == "stop" and "both campaigns" in e["reason"] for e in ev), "the play run did not finish both campaigns")
    # The same page from the trace afterwards.
    r = subprocess.run([FPSGAME, "replay", trace, "-o", again, "--scenes", SCENES], capture_output=True, text=True)
    check(r.returncode == 0 and open(page, "rb").read() == open(again, "rb").read(),
          "fpsgame replay of the trace differs from play --replay: " + r.stderr)
    html_text = open(page).read()
    check("http://" not in html_text.replace("http://www.w3.org", "") and "https://" not in html_text and "src=" not in html_text,
          "the replay refers to something outside the file")

    samples = sum(1 for e in ev if e["event"] == "pos")
    marks = [e for e in ev if e["event"] in ("enemy down", "ally down", "death", "won", "lost", "ad shown")]
    state, _ = page_state(tmp, page)
    check(state.get("data-ready") == "1", "the replay page did not finish its script: %s" % state)
    check(state.get("data-frames") == str(samples), "frames loaded %s, the trace has %d" % (state.get("data-frames"), samples))
    check(state.get("data-markers") == str(len(marks)), "markers %s, the trace has %d" % (state.get("data-markers"), len(marks)))
    check(float(state.get("data-load-ms", "1e9")) < 1000, "the page took %s ms to load" % state.get("data-load-ms"))

    # Scrubbed into the first Urban City level: its instruction shows, the map is that scene's.
    city = next(e for e in ev if e["scene"] == "Urban City" and e["event"] == "text" and e["path"].endswith("/Instruction"))
    hidden = next((e["t"] for e in ev if e["t"] > city["t"] and e["event"] == "hidden" and city["path"].startswith(e["path"])),
                  city["t"] + 1)
    at = (city["t"] + min(hidden, city["t"] + 2)) / 2
    state, texts = page_state(tmp, page, "#t=%.3f" % at)
    check(state.get("data-scene") == "Urban City", "scrubbed to %.1f s the page shows scene %s" % (at, state.get("data-scene")))
    check(state.get("data-instruction") == city["text"],
          "scrubbed to %.1f s the instruction reads %r, not %r" % (at, state.get("data-instruction"), city["text"]))
    check(int(state.get("data-actors", "0")) >= 1, "no one on the map at %.1f s" % at)
    # A marker jumps to its moment, as a click on it does.
    won = next(n for n, e in enumerate(marks) if e["event"] == "won")
    state, _ = page_state(tmp, page, "#marker=%d" % won)
    check(abs(float(state.get("data-time", "-1")) - marks[won]["t"]) < 0.06 and state.get("data-scene") == marks[won]["scene"],
          "marker %d (won at %.2f s) jumped to %s in %s" % (won, marks[won]["t"], state.get("data-time"), state.get("data-scene")))
    # A scrub moves the address with it.
    state, _ = page_state(tmp, page, "#scrubto=%.1f" % at)
    check(state.get("data-hash") == "#t=%.1f" % at, "scrubbed to %.1f s the address reads %r" % (at, state.get("data-hash")))
    # Every campaign death names its killer and gun, as the trace does.
    deaths = [e for e in ev if e["event"] == "death" and e["scene"] in ("Subway", "Urban City")]
    shown = json.loads(html.unescape(state.get("data-deaths", "[]")))
    named = [d for d in deaths if d.get("killer")]
    check(len(named) == len(deaths), "%d of %d campaign deaths name no killer" % (len(deaths) - len(named), len(deaths)))
    for d in named:
        check(any(("killed by %s with %s" % (d["killer"], d["gun"])) in line for line in shown),
              "the page does not name %s with %s for the death at %.1f s" % (d["killer"], d["gun"], d["t"]))
    check(len(html_text.encode()) < 2 * 1024 * 1024, "the whole game's replay is %d bytes, not under 2 MB" % len(html_text.encode()))
    # The levels' summary has a row per level result.
    results = sum(1 for e in ev if e["event"] in ("won", "lost"))
    check(state.get("data-levels") == str(results), "the summary lists %s levels for %d results" % (state.get("data-levels"), results))
    # Just after a kill: the killed soldier's place stays marked, trails show, and a heatmap draws.
    kill = next(e for e in ev if e["event"] == "enemy down" and e.get("killer") == "player")
    for heat in ("deaths", "kills", "time"):
        state, _ = page_state(tmp, page, "#t=%.2f&heat=%s" % (kill["t"] + 1.5, heat))
        if heat != "deaths":
            check(int(state.get("data-heat-cells", "0")) > 0, "the %s heatmap drew nothing at %.1f s" % (heat, kill["t"] + 1.5))
    check(int(state.get("data-marks", "0")) >= 1, "no marker where %s fell" % kill["name"])
    check(int(state.get("data-trail-points", "0")) > 0, "no trails at %.1f s" % (kill["t"] + 1.5))
    state, _ = page_state(tmp, page, "#t=%.2f&heat=time&trails=0" % (kill["t"] + 1.5))
    check(state.get("data-trail-points") == "0", "trails drawn though switched off")
    check(int(state.get("data-hp-points", "0")) > 2, "no hit points line on the timeline")
    fight = next(e["t"] for e in ev if e["event"] == "enemy down") - 0.2
    for size in ("1280,800", "390,844"):
        not_blank(tmp, page, "#t=%.2f" % fight, size, "replay-" + size.split(",")[0])
    print("replay: %d bytes, %d frames, %d markers" % (len(html_text), samples, len(marks)))


def balance_test(tmp):
    report = os.path.join(tmp, "balance.html")
    r = subprocess.run([FPSGAME, "balance", "--runs", "2", "--levels", "subway:2", "--guns", "UMP,Sniper1", "--jobs", "2",
                        "--scenes", SCENES, "-o", report], capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, "balance failed: " + r.stderr)
    check(r.stderr == "", "balance wrote a progress bar though its output is no terminal: %r" % r.stderr)
    rows = r.stdout.strip().splitlines()[1:]
    state, texts = page_state(tmp, report)
    check(state.get("data-ready") == "1", "the balance report did not finish its script")
    check(state.get("data-rows") == str(len(rows)) == "2", "report rows %s, CSV rows %d" % (state.get("data-rows"), len(rows)))
    check(state.get("data-win-marks") == "2" and state.get("data-time-marks") == str(sum(1 for row in rows if row.split(",")[12])),
          "chart marks: win rate %s, time to win %s" % (state.get("data-win-marks"), state.get("data-time-marks")))
    check(state.get("data-error-bars") not in (None, "0"), "no error bars on the report")
    check(state.get("data-colours") == "2", "the guns' colours are not told apart: %s" % state.get("data-colours"))
    check(state.get("data-levels-ranked") == "1" and state.get("data-guns-ranked") == "2", "no summary ranking")
    for size in ("1280,800", "390,844"):
        state, _ = page_state(tmp, report, "", "--window-size=" + size)
        check(state.get("data-overflow") == "0", "the report scrolls sideways at %s: %s px" % (size, state.get("data-overflow")))
    check("UMP" in texts.get("table", "") and "Sniper1" in texts.get("table", ""), "the report's table lacks the guns")
    for size in ("1280,800", "390,844"):
        not_blank(tmp, report, "", size, "balance-" + size.split(",")[0])


with tempfile.TemporaryDirectory() as tmp:
    replay_test(tmp)
    balance_test(tmp)
sys.exit(1 if failures else 0)
