#!/usr/bin/env python3
# Writes the greybox geometry of the maps into their scene files (scenes/*.json) and the
# reusable pieces into scenes/templates/. The scene files are the product; this only saves
# typing the repetitive parts. Running it again replaces what it wrote before (the groups it
# names) and leaves everything else in the scenes alone. It prints every piece that would stand
# on a spawn point, soldier, trigger, station or pickup.
#   python3 scripts/greybox.py
import sys

from greybox_lib import MADE, box, check, find, group, load, piece, ramp, save, set_children, write_templates


def subway():
    """The station: a platform hall 38 m wide and 96 m long with two tracks (West line under
    the parked train, East line under the train with doors), the island platform between them,
    the side platform by the West line and a service walk by the East line; tunnel mouths at
    both ends of both lines; a passage north into the ticket hall, whose stairs rise to the
    street exit."""
    MADE.clear()
    scene = load("subway.json")
    station = find(scene["entities"], "Station")
    W, E, S, N = -22.0, 16.0, -52.0, 44.0  # the platform hall
    T = 0.6  # wall half thickness
    walls = [
        box("Hall Wall West", W - 2 * T, W, S, N, y1=6),
        box("Hall Wall East", E, E + 2 * T, S, N, y1=6),
        # South end: the two tunnel mouths of the lines.
        box("South Wall West", W, -10, S - 2 * T, S, y1=6),
        box("South Wall Middle", -4, 8, S - 2 * T, S, y1=6),
        box("South Wall East", 14, E, S - 2 * T, S, y1=6),
        box("South Mouth West Lintel", -10, -4, S - 2 * T, S, y0=4, y1=6),
        box("South Mouth East Lintel", 8, 14, S - 2 * T, S, y0=4, y1=6),
        # North end: the tunnel mouths and the passage to the ticket hall between them.
        box("North Wall West", W, -10, N, N + 2 * T, y1=6),
        box("North Wall Middle West", -4, -2.5, N, N + 2 * T, y1=6),
        box("North Wall Middle East", 6.5, 8, N, N + 2 * T, y1=6),
        box("North Wall East", 14, E, N, N + 2 * T, y1=6),
        box("North Mouth West Lintel", -10, -4, N, N + 2 * T, y0=4, y1=6),
        box("North Mouth East Lintel", 8, 14, N, N + 2 * T, y0=4, y1=6),
        box("Passage Lintel", -2.5, 6.5, N, N + 2 * T, y0=3.2, y1=6),
    ]
    tunnels = []
    for line, x in (("West", -7.0), ("East", 11.0)):
        # South tunnels run 16 m to a bend (a dead end in the greybox), north ones 12 m.
        tunnels += [
            box(f"South Tunnel {line} Side A", x - 3 - 2 * T, x - 3, S - 16, S - 2 * T, y1=4.5),
            box(f"South Tunnel {line} Side B", x + 3, x + 3 + 2 * T, S - 16, S - 2 * T, y1=4.5),
            box(f"South Tunnel {line} Bend", x - 3, x + 3, S - 16 - 2 * T, S - 16, y1=4.5),
            box(f"South Tunnel {line} Roof", x - 3, x + 3, S - 16, S - 2 * T, y0=4.5, y1=5),
            box(f"North Tunnel {line} Side A", x - 3 - 2 * T, x - 3, N + 2 * T, N + 12, y1=4.5),
            box(f"North Tunnel {line} Side B", x + 3, x + 3 + 2 * T, N + 2 * T, N + 12, y1=4.5),
            box(f"North Tunnel {line} Roof", x - 3, x + 3, N + 2 * T, N + 12, y0=4.5, y1=5),
        ]
    # The tracks: a bed with two rails on each line, laid flush with the platforms (greybox: no
    # pit, so that nobody is trapped on the tracks).
    tracks = []
    for line, x in (("West", -7.0), ("East", 11.0)):
        tracks += [
            box(f"{line} Line Bed", x - 1.6, x + 1.6, S - 16, N + 12, y0=-0.3, y1=0),
            box(f"{line} Line Rail A", x - 0.8, x - 0.6, S - 16, N + 12, y0=-0.2, y1=0, template="Rail"),
            box(f"{line} Line Rail B", x + 0.6, x + 0.8, S - 16, N + 12, y0=-0.2, y1=0, template="Rail"),
        ]
    # Pillars along both edges of the island platform and down the side platform.
    pillars = []
    for i, z in enumerate((-46, -34, -22, -10, 2, 14, 26, 38)):
        pillars.append(piece(f"Pillar Island West {i + 1}", "Pillar", [-4.6, 0, z]))
        # (the one by the maintenance bay stands clear of the bay's sight line to the platform)
        pillars.append(piece(f"Pillar Island East {i + 1}", "Pillar", [8.6, 0, {14: 22.5, 38: 38}.get(z, z + 6)]))
        pillars.append(piece(f"Pillar Side {i + 1}", "Pillar", [-15.5, 0, z + 3]))
    # Cover on the platforms: benches, kiosks, ticket machines and the maintenance bay's kit.
    cover = [
        piece("Bench Island 1", "Bench", [1.5, 0, -44], rot=[0, 90, 0]),
        piece("Bench Island 2", "Bench", [-3.4, 0, -27], rot=[0, 90, 0]),
        piece("Bench Island 3", "Bench", [7.4, 0, -1], rot=[0, 90, 0]),
        piece("Bench Island 4", "Bench", [-3.6, 0, 24], rot=[0, 90, 0]),
        piece("Bench Side 1", "Bench", [-20.9, 0, -30], rot=[0, 90, 0]),
        piece("Bench Side 2", "Bench", [-20.9, 0, -8], rot=[0, 90, 0]),
        piece("Bench Side 3", "Bench", [-20.9, 0, 10], rot=[0, 90, 0]),
        piece("Bench Side 4", "Bench", [-13.5, 0, -20], rot=[0, 90, 0]),
        piece("Kiosk Island South", "Kiosk", [2.0, 0, -40]),
        piece("Kiosk Island Middle", "Kiosk", [-1.5, 0, -24]),
        piece("Kiosk Island North", "Kiosk", [2.5, 0, 26]),
        piece("Kiosk Side", "Kiosk", [-18.0, 0, -2]),
        piece("Ticket Machine Side", "Crate", [-12.5, 0, 2], size=[1.0, 1.8, 0.8]),
        piece("Newsstand Side", "Kiosk", [-18.5, 0, 36], size=[3, 2.4, 2]),
        # The maintenance bay at the north-east: a cart on the East line, tool crates, a cage.
        piece("Maintenance Cart", "Crate", [-7.0, 0, 25.5], size=[2.2, 1.3, 3.0]),
        piece("Tool Crate 1", "Crate", [4.5, 0, 19.0]),
        piece("Tool Crate 2", "Crate", [9.5, 0, 12.8], size=[1.2, 1.0, 1.6]),
        piece("Cable Drum", "Crate", [1.0, 0, 9.5], size=[1.4, 1.1, 1.4]),
        box("Maintenance Cage", 13.2, E, 8, 18, y1=2.6),
        piece("Signal Cabinet", "Crate", [14.8, 0, -30], size=[1.4, 2.2, 1.6]),
        piece("Signal Desk", "Crate", [2.0, 0, -15.0], size=[2.6, 1.1, 0.8]),
        box("Signal Room Wall", -1.0, 5.5, -47.5, -47, y1=3),
    ]
    # The ticket hall: north of the passage, with ticket gates, a booth, and two stairs up to the
    # street exit (25 degree ramps onto landings along the side walls).
    HS, HN, HW, HE = 56.0, 104.0, -16.0, 16.0
    hall = [
        box("Passage Wall West", -2.5 - 2 * T, -2.5, N + 2 * T, HS, y1=4),
        box("Passage Wall East", 6.5, 6.5 + 2 * T, N + 2 * T, HS, y1=4),
        box("Ticket Hall South Wall West", HW, -2.5, HS, HS + 2 * T, y1=5),
        box("Ticket Hall South Wall East", 6.5, HE, HS, HS + 2 * T, y1=5),
        box("Ticket Hall Wall West", HW - 2 * T, HW, HS, HN + 8, y1=6),
        box("Ticket Hall Wall East", HE, HE + 2 * T, HS, HN + 8, y1=6),
        box("Ticket Hall North Wall", HW, HE, HN + 8, HN + 8 + 2 * T, y1=6),
        box("Ticket Booth", 8.5, 13.5, 62, 66, y1=2.8),
        piece("Ticket Machine 1", "Crate", [-10, 0, 60], size=[1.0, 1.8, 0.8]),
        piece("Ticket Machine 2", "Crate", [-12, 0, 60], size=[1.0, 1.8, 0.8]),
        piece("Kiosk Ticket Hall", "Kiosk", [-9, 0, 88]),
        piece("Bench Ticket Hall 1", "Bench", [9, 0, 80]),
        piece("Bench Ticket Hall 2", "Bench", [-6, 0, 76]),
    ]
    # Ticket gates: a row of posts across the hall at z 70 with gaps to walk through.
    for i, x in enumerate((-15, -11, -7, -3, 1, 5, 9, 13)):
        hall.append(box(f"Ticket Gate {i + 1}", x, x + 2.2, 70, 70.6, y1=1.1, template="Barricade"))
    rise = 3.5
    for side, x0, x1 in (("West", HW, HW + 4), ("East", HE - 4, HE)):
        hall += [
            ramp(f"Exit Stairs {side}", x0, x1, 96, 104, rise),
            box(f"Exit Landing {side}", x0, x1, 104, HN + 8, y0=rise - 0.4, y1=rise),
            box(f"Exit Stairs {side} Rail", x1 if side == "West" else x0 - 0.3, (x1 + 0.3) if side == "West" else x0,
                96, HN + 8, y1=rise + 1.0),
        ]
    hall.append(box("Street Exit Door", -2, 2, HN + 8 - 0.2, HN + 8, y1=2.4))  # a closed shutter
    set_children(station, {"Walls", "Tunnels", "Tracks", "Pillars", "Cover", "Ticket Hall"}, [
        group("Walls", walls),
        group("Tunnels", tunnels),
        group("Tracks", tracks),
        group("Pillars", pillars),
        group("Cover", cover),
        group("Ticket Hall", hall),
    ])
    subway_train(station)
    subway_levels(scene)
    # Where tests stand the player next to soldiers.
    extra = [("player beside Level8/Soldier2", (7, 0, -18)), ("player beside Level8/Soldier5", (4, 0, -6))]
    bad = check(scene, extra, skip={"West Line Bed", "East Line Bed", "West Line Rail A", "West Line Rail B",
                                    "East Line Rail A", "East Line Rail B"})
    save("subway.json", scene)
    return bad


def subway_train(station):
    """The train on the East line: a carriage shell whose platform side has four doorways; the
    doors (shown on the levels that open them) are leaves slid open beside their doorways."""
    train = find(station["children"], "Train")
    # The roof is the train's own collider; walls and ends are its children.
    for c in train["components"]:
        if c["type"] == "BoxCollider":
            c["fields"] = {"size": [3, 0.4, 30], "center": [0, 3.3, 0]}
    doors = [c for c in train["children"] if c["name"].startswith("Door")]
    doorz = [d["position"][2] for d in doors]
    parts = []
    z = -15.0
    for i, dz in enumerate(sorted(doorz)):
        parts.append(box(f"Side Platform {i + 1}", -1.6, -1.4, z, dz - 0.9, y1=3.1, offset=(11, 0, -30)))
        z = dz + 0.9
    parts.append(box("Side Platform 5", -1.6, -1.4, z, 15, y1=3.1, offset=(11, 0, -30)))
    parts += [
        box("Side Track", 1.4, 1.6, -15, 15, y1=3.1, offset=(11, 0, -30)),
        box("End South", -1.6, 1.6, -15, -14.8, y1=3.1, offset=(11, 0, -30)),
        box("End North", -1.6, 1.6, 14.8, 15, y1=3.1, offset=(11, 0, -30)),
        box("Seats 1", 0.6, 1.4, -11, -7, y1=0.5, offset=(11, 0, -30)),
        box("Seats 2", 0.6, 1.4, -5, -1, y1=0.5, offset=(11, 0, -30)),
        box("Seats 3", 0.6, 1.4, 1, 5, y1=0.5, offset=(11, 0, -30)),
        box("Seats 4", 0.6, 1.4, 7, 11, y1=0.5, offset=(11, 0, -30)),
    ]
    for d in doors:
        # Slid open along the outside of the carriage, beside its doorway.
        d["position"] = [-1.75, 1, d["position"][2] + 1.6 if abs(d["position"][2]) < 14 else d["position"][2]]
        for c in d["components"]:
            if c["type"] == "BoxCollider":
                c["fields"]["size"] = [0.1, 2, 1.5]
    train["children"] = doors + [group("Carriage", parts)]


def subway_levels(scene):
    """Level objects that gain geometry or move into it."""
    # The barricade of the level that fights past it: concrete blocks across the side platform
    # and the West line, with gaps to get round them.
    barricade = find(scene["entities"], "Cutscenes/Level9/Barricade")
    off = (0, 0, 16)
    barricade["children"] = [
        box("Block 1", -21.5, -17, 2.8, 3.6, y1=1.2, template="Barricade", offset=off),
        box("Block 2", -14.5, -9.5, 2.8, 3.6, y1=1.2, template="Barricade", offset=off),
        box("Block 3", -7, -2, 2.8, 3.6, y1=1.2, template="Barricade", offset=off),
        piece("Sandbags", "Crate", [-12, 0, 1.5], size=[2.0, 0.9, 0.8]),
    ]
    find(scene["entities"], "Levels/Level3/Soldier3")["position"] = [-3.0, 0, 0.0]  # clear of a pillar
    # Level 6: the waves come up from the tunnels through the passage into the ticket hall,
    # where the walk-in leaves the player.
    lvl6 = find(scene["entities"], "Levels/Level6")
    for name, pos in (("WavePoint1", [2.0, 0, 52.0]), ("WavePoint2", [-5.0, 0, 60.0]),
                      ("WavePoint3", [2.0, 0, 59.0]), ("WavePoint4", [9.0, 0, 59.5])):
        find(lvl6["children"], name)["position"] = pos
    # The train that stands at the East platform until the last level sends it off.
    arriving = find(scene["entities"], "Cutscenes/Level10/ArrivingTrain")
    arriving["children"] = [box("Carriage", 1.5, 4.5, -10, 10, y1=3.5, offset=(8, 0, 30))]


def main():
    write_templates()
    bad = subway()
    print(f"subway: {len(MADE)} pieces, {bad} on points")
    return 0


if __name__ == "__main__":
    sys.exit(main())
