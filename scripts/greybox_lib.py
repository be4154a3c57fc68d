# Helpers for scripts/greybox.py: reusable greybox pieces (templates under scenes/templates/),
# entity builders for boxes placed by their footprint, and a check that no piece stands on a
# point the game or the player must reach (spawn points, soldiers, triggers, stations, pickups).
import json
import math
import os

SCENES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes")

# Template name -> (file, default size [x, y, z]). Every piece is a solid box collider standing
# on its entity's position (the collider's centre is half its height up).
PIECES = {
    "Wall": ("wall.json", [1, 4, 1]),
    "Pillar": ("pillar.json", [0.8, 4.5, 0.8]),
    "Bench": ("bench.json", [2.0, 0.9, 0.6]),
    "Kiosk": ("kiosk.json", [2.4, 2.6, 2.0]),
    "Crate": ("crate.json", [1.2, 1.2, 1.2]),
    "ParkedCar": ("parked_car.json", [1.9, 1.5, 4.4]),
    "Barricade": ("barricade.json", [3.0, 1.1, 0.6]),
    "Ramp": ("ramp.json", [3, 0.4, 6]),
    "Rail": ("rail.json", [0.2, 0.2, 10]),
}


def write_templates():
    for name, (file, size) in PIECES.items():
        t = {
            "name": name,
            "components": [
                {"type": "BoxCollider", "fields": {"size": size, "center": [0, size[1] / 2, 0]}}
            ],
        }
        with open(os.path.join(SCENES, "templates", file), "w") as f:
            json.dump(t, f, indent=2)
            f.write("\n")
    path = os.path.join(SCENES, "manifest.json")
    with open(path) as f:
        m = json.load(f)
    for name, (file, _) in PIECES.items():
        m["templates"][name] = "templates/" + file
    with open(path, "w") as f:
        json.dump(m, f, indent=2)
        f.write("\n")


def r(v):
    v = round(v, 3)
    return int(v) if v == int(v) else v


# Every piece made, with its world footprint, for the clearance check.
MADE = []


def piece(name, template, pos, size=None, rot=None, offset=(0, 0, 0)):
    """A template instance at pos (the middle of its foot). size overrides the default box.
    offset: the world position of the parent the piece is placed under."""
    e = {"name": name, "template": template, "position": [r(p) for p in pos]}
    if rot:
        e["rotation"] = [r(a) for a in rot]
    s = size or PIECES[template][1]
    if size:
        e["components"] = [
            {"type": "BoxCollider", "fields": {"size": [r(v) for v in size], "center": [0, r(size[1] / 2), 0]}}
        ]
    yaw = (rot or [0, 0, 0])[1]
    sx, sz = (s[2], s[0]) if abs(abs(yaw) % 180 - 90) < 1 else (s[0], s[2])
    wx, wy, wz = pos[0] + offset[0], pos[1] + offset[1], pos[2] + offset[2]
    MADE.append((name, wx - sx / 2, wx + sx / 2, wz - sz / 2, wz + sz / 2, wy, wy + s[1]))
    return e


def box(name, x0, x1, z0, z1, y0=0.0, y1=4.0, template="Wall", offset=(0, 0, 0)):
    """A box by its extent in x and z (and y) in the parent's coordinates."""
    return piece(name, template, [(x0 + x1) / 2, y0, (z0 + z1) / 2], [x1 - x0, y1 - y0, z1 - z0], offset=offset)


def ramp(name, x0, x1, z0, z1, rise, up="+z", thick=0.4):
    """A walkable ramp over [x0,x1] x [z0,z1] rising by `rise` toward `up` (+z, -z, +x, -x): a
    slab tilted about its middle, its top surface meeting the floor at the low end."""
    along = (z1 - z0) if up in ("+z", "-z") else (x1 - x0)
    across = (x1 - x0) if up in ("+z", "-z") else (z1 - z0)
    angle = math.degrees(math.atan2(rise, along))
    assert angle <= 30.0, f"{name}: {angle:.1f} degrees is too steep"
    length = math.hypot(along, rise)
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    # The slab's top middle sits at half the rise; its centre is half the thickness below,
    # along the slab's normal.
    n_up = math.cos(math.radians(angle))
    n_along = math.sin(math.radians(angle))
    sign = 1 if up in ("+z", "+x") else -1
    cy = rise / 2 - thick / 2 * n_up
    shift = thick / 2 * n_along * sign  # the normal leans back against the rise
    if up in ("+z", "-z"):
        rot = [-angle * sign, 0, 0]
        pos = [cx, cy, cz + shift]
        size = [across, thick, length]
    else:
        rot = [0, 0, angle * sign]
        pos = [cx + shift, cy, cz]
        size = [length, thick, across]
    e = {
        "name": name,
        "template": "Ramp",
        "position": [r(p) for p in pos],
        "rotation": [r(a) for a in rot],
        "components": [{"type": "BoxCollider", "fields": {"size": [r(v) for v in size], "center": [0, 0, 0]}}],
    }
    MADE.append((name, x0, x1, z0, z1, 0, rise))
    return e


def group(name, children, position=None, **extra):
    g = {"name": name}
    if position:
        g["position"] = position
    g.update(extra)
    g["children"] = children
    return g


def load(file):
    with open(os.path.join(SCENES, file)) as f:
        return json.load(f)


def dumps(v, indent=0, width=120):
    """JSON in the scenes' own layout: a value on one line where it fits, else one entry a line."""
    flat = json.dumps(v, ensure_ascii=False)
    if len(flat) + indent <= width or not isinstance(v, (dict, list)) or not v:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, dict):
        items = [f"{pad}{json.dumps(k)}: {dumps(x, indent + 2, width)}" for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(x, indent + 2, width) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def save(file, scene):
    with open(os.path.join(SCENES, file), "w") as f:
        f.write(dumps(scene) + "\n")


def find(entities, path):
    parts = path.split("/")
    for e in entities:
        if e["name"] == parts[0]:
            return e if len(parts) == 1 else find(e.get("children", []), "/".join(parts[1:]))
    return None


def set_children(parent, names, new):
    """Replaces the children named in `names` (earlier output of this script) by `new`."""
    kids = [c for c in parent.get("children", []) if c["name"] not in names]
    parent["children"] = kids + new


KEY = ("Spawn", "Soldier", "WavePoint", "WalkIn", "Station", "Trigger", "Spot", "Point", "Barrel", "Kit",
       "Pickup", "Robot", "Gate", "Stone", "Plaza", "Turret", "Zone", "Node")


def points(entities, base=(0, 0, 0), path=""):
    """World positions of entities whose names say they are points to reach or things placed."""
    out = []
    for e in entities:
        p = e.get("position", [0, 0, 0])
        w = (base[0] + p[0], base[1] + p[1], base[2] + p[2])
        full = path + "/" + e["name"]
        if full.startswith("/HUD") or e["name"] in ("TrialStations", "SpawnPoints", "Kits"):
            if e["name"] == "TrialStations" or e["name"] == "SpawnPoints":
                out.extend(points(e.get("children", []), w, full))
            continue
        if e.get("template") in PIECES:
            continue
        if e["name"].startswith(KEY) or any(k in e["name"] for k in ("Spawn", "Station", "Trigger")):
            out.append((full, w))
        if e.get("template") in PIECES:
            continue  # a piece of geometry, not a point
        if not e.get("template"):
            out.extend(points(e.get("children", []), w, full))
    return out


def check(scene, extra=(), clearance=0.7, skip=()):
    """Prints every piece that stands on a point of the scene (within `clearance`)."""
    bad = 0
    pts = points(scene["entities"]) + list(extra)
    for name, x0, x1, z0, z1, y0, y1 in MADE:
        if name in skip:
            continue
        for pname, (x, y, z) in pts:
            if y0 - 0.5 <= y <= y1 + 0.5 and x0 - clearance < x < x1 + clearance and z0 - clearance < z < z1 + clearance:
                print(f"  {name} [{x0:.1f},{x1:.1f}]x[{z0:.1f},{z1:.1f}] stands on {pname} {x:.1f},{z:.1f}")
                bad += 1
    return bad
