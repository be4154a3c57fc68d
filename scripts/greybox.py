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
    street exits."""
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
        piece("Bench Side 1", "Bench", [-20.9, 0, -36], rot=[0, 90, 0]),
        piece("Bench Side 2", "Bench", [-20.9, 0, -5], rot=[0, 90, 0]),
        piece("Bench Side 3", "Bench", [-20.9, 0, 10], rot=[0, 90, 0]),
        piece("Bench Side 4", "Bench", [-13.5, 0, -20], rot=[0, 90, 0]),
        piece("Kiosk Island South", "Kiosk", [2.0, 0, -40]),
        piece("Kiosk Island Middle", "Kiosk", [-1.5, 0, -24]),
        piece("Kiosk Island North", "Kiosk", [-2.5, 0, 28]),
        piece("Kiosk Side", "Kiosk", [-18.0, 0, -2]),
        piece("Ticket Machine Side", "Crate", [-12.5, 0, 2], size=[1.0, 1.8, 0.8]),
        piece("Newsstand Side", "Kiosk", [-18.5, 0, 36], size=[3, 2.4, 2]),
        # The maintenance bay at the north-east: a cart on the East line, tool crates, a cage.
        piece("Maintenance Cart", "Crate", [-7.0, 0, 25.5], size=[2.2, 1.3, 3.0]),
        piece("Tool Crate 1", "Crate", [4.5, 0, 19.0]),
        piece("Tool Crate 2", "Crate", [14.6, 0, 19.0], size=[1.2, 1.0, 1.6]),
        piece("Cable Drum", "Crate", [1.0, 0, 9.5], size=[1.4, 1.1, 1.4]),
        box("Maintenance Cage", 13.2, E, 8, 18, y1=2.6),
        piece("Signal Cabinet", "Crate", [14.8, 0, -30], size=[1.4, 2.2, 1.6]),
    ]
    # The signal room: built against the hall's west wall on the side platform, two doorways
    # facing the West line and a back door to the north.
    room = [
        box("Signal Room Front South", -10.2, -9.6, -30.6, -27, y1=3),
        box("Signal Room Front Middle", -10.2, -9.6, -25, -17, y1=3),
        box("Signal Room Front North", -10.2, -9.6, -15, -8, y1=3),
        box("Signal Room South Wall", W, -10.2, -30.6, -30, y1=3),
        box("Signal Room North Wall West", W, -14, -8.6, -8, y1=3),
        box("Signal Room North Wall East", -12, -10.2, -8.6, -8, y1=3),
        piece("Signal Desk", "Crate", [-16.0, 0, -11.0], size=[2.6, 1.1, 0.8]),
        piece("Relay Rack 1", "Crate", [-21.3, 0, -12.0], size=[0.6, 2.2, 2.0]),
        piece("Relay Rack 2", "Crate", [-21.3, 0, -26.0], size=[0.6, 2.2, 2.0]),
        piece("Lever Frame", "Crate", [-15.0, 0, -28.0], size=[2.4, 1.0, 0.6]),
    ]
    # The ticket hall: north of the passage, with a row of ticket gates, a booth, and two stairs
    # (24 degree ramps along the side walls) up to landings with the street exits.
    HS, HN, HW, HE = 56.0, 104.0, -16.0, 16.0
    hall = [
        box("Passage Wall West", -2.5 - 2 * T, -2.5, N + 2 * T, HS, y1=4),
        box("Passage Wall East", 6.5, 6.5 + 2 * T, N + 2 * T, HS, y1=4),
        box("Ticket Hall South Wall West", HW, -2.5, HS, HS + 2 * T, y1=6),
        box("Ticket Hall South Wall East", 6.5, HE, HS, HS + 2 * T, y1=6),
        box("Ticket Hall Wall West", HW - 2 * T, HW, HS, HN, y1=6),
        box("Ticket Hall Wall East", HE, HE + 2 * T, HS, HN, y1=6),
        box("Ticket Hall North Wall", HW, HE, HN, HN + 2 * T, y1=6),
        box("Ticket Booth", 7, 11, 62, 66, y1=2.8),
        piece("Ticket Machine 1", "Crate", [-8, 0, 60], size=[1.0, 1.8, 0.8]),
        piece("Ticket Machine 2", "Crate", [-6, 0, 60], size=[1.0, 1.8, 0.8]),
        piece("Kiosk Ticket Hall", "Kiosk", [-9, 0, 88]),
        piece("Bench Ticket Hall 1", "Bench", [9, 0, 80]),
        piece("Bench Ticket Hall 2", "Bench", [-6, 0, 76]),
        piece("Bench Ticket Hall 3", "Bench", [6, 0, 97]),
        piece("Map Board", "Crate", [0, 0, 103.4], size=[4, 2.4, 0.4]),
    ]
    # Ticket gates: a row of posts across the hall at z 70, between the stairs, with gaps.
    for i, x in enumerate((-11, -7, -3, 1, 5, 9)):
        hall.append(box(f"Ticket Gate {i + 1}", x, x + 2.2, 70, 70.6, y1=1.1, template="Barricade"))
    rise = 3.5
    for side, x0, x1, rx0, rx1 in (("West", HW, HW + 4, HW + 4, HW + 4.3), ("East", HE - 4, HE, HE - 4.3, HE - 4)):
        hall += [
            ramp(f"Exit Stairs {side}", x0, x1, 66, 74, rise, up="-z"),
            box(f"Exit Landing {side}", x0, x1, HS + 2 * T, 66, y0=rise - 0.4, y1=rise),
            box(f"Exit Stairs {side} Rail", rx0, rx1, HS + 2 * T, 74, y1=rise + 1.0),
        ]
    hall += [  # closed shutters of the street exits, in the side walls above the landings
        box("Street Exit West", HW - 0.2, HW, 59, 63, y0=rise, y1=rise + 2.4),
        box("Street Exit East", HE, HE + 0.2, 59, 63, y0=rise, y1=rise + 2.4),
    ]
    set_children(station, {"Walls", "Tunnels", "Tracks", "Pillars", "Cover", "Signal Room", "Ticket Hall"}, [
        group("Walls", walls),
        group("Tunnels", tunnels),
        group("Tracks", tracks),
        group("Pillars", pillars),
        group("Cover", cover),
        group("Signal Room", room),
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
    doors = sorted((c for c in train["children"] if c["name"].startswith("Door")), key=lambda d: d["name"])
    doorz = [-12.0, -6.0, 0.0, 6.0]  # the doorways, along the carriage, of Door0 to Door3
    parts = []
    z = -15.0
    for i, dz in enumerate(doorz):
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
    for d, dz in zip(doors, doorz):
        # Slid open along the outside of the carriage, beside its doorway.
        d["position"] = [-1.75, 1, dz + 1.6]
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
    # Level 3 holds the ticket hall: the player by its north wall, the soldiers just down the
    # stairs from the street and through the gates.
    find(scene["entities"], "SpawnPoints/Spawn3")["position"] = [0, 0, 88]
    find(scene["entities"], "Levels/Level3/WalkIn")["position"] = [0.0, 0, 86.2]
    for name, pos in (("Soldier1", [-13.5, 0, 76.0]), ("Soldier2", [13.5, 0, 76.5]), ("Soldier3", [2.0, 0, 74.0])):
        find(scene["entities"], "Levels/Level3/" + name)["position"] = pos
    find(scene["entities"], "Cutscenes/Level3/Shot0")["position"] = [3, 3, 92]
    find(scene["entities"], "Cutscenes/Level3/Shot1")["position"] = [4, 3, 92]
    # Level 7 retakes the signal room: five soldiers inside; the back of the room (by the hall
    # wall) is the trigger, and the two late soldiers come in by the back door.
    for name, pos in (("Soldier1", [-13.0, 0, -12.0]), ("Soldier2", [-18.0, 0, -14.5]), ("Soldier3", [-12.5, 0, -22.0]),
                      ("Soldier4", [-17.0, 0, -24.0]), ("Soldier5", [-19.5, 0, -18.5])):
        find(scene["entities"], "Levels/Level7/" + name)["position"] = pos
    trigger = find(scene["entities"], "Levels/Level7/ReinforcementTrigger")
    trigger["position"] = [-20.2, 0, -19.0]
    trigger["rotation"] = [0, 90, 0]
    find(scene["entities"], "Levels/Level7/Reinforcements/Soldier1")["position"] = [-13.0, 0, -9.3]
    find(scene["entities"], "Levels/Level7/Reinforcements/Soldier2")["position"] = [-11.5, 0, -10.5]
    # Level 8 clears the carriages: three of its soldiers wait inside the train, by its doorways.
    for name, pos in (("Soldier1", [10.8, 0, -38.0]), ("Soldier3", [10.8, 0, -27.0]), ("Soldier4", [10.8, 0, -21.0])):
        find(scene["entities"], "Levels/Level8/" + name)["position"] = pos
    # Level 6: the waves come up from the tunnels through the passage (a choke point) into
    # the ticket hall, where the walk-in leaves the player.
    lvl6 = find(scene["entities"], "Levels/Level6")
    for name, pos in (("WavePoint1", [2.0, 0, 47.0]), ("WavePoint2", [0.0, 0, 40.0]),
                      ("WavePoint3", [4.0, 0, 40.0]), ("WavePoint4", [2.0, 0, 58.0])):
        find(lvl6["children"], name)["position"] = pos
    # The train that stands at the East platform until the last level sends it off.
    arriving = find(scene["entities"], "Cutscenes/Level10/ArrivingTrain")
    arriving["children"] = [box("Carriage", 1.5, 4.5, -10, 10, y1=3.5, offset=(8, 0, 30))]


def city_block(name, x0, x1, z0, z1, h, door_side=None, door_x=None, door_w=2.4, depth=1.5):
    """A building block; a doorway is an alcove `depth` deep in its street face ("N" or "S":
    the face looking north or south)."""
    if door_side is None:
        return [box(name, x0, x1, z0, z1, y1=h)]
    if door_side == "N":  # the street is north of the block: its face is z1
        body = box(name, x0, x1, z0, z1 - depth, y1=h)
        fz0, fz1 = z1 - depth, z1
    else:
        body = box(name, x0, x1, z0 + depth, z1, y1=h)
        fz0, fz1 = z0, z0 + depth
    return [
        body,
        box(name + " Front A", x0, door_x - door_w / 2, fz0, fz1, y1=h),
        box(name + " Front B", door_x + door_w / 2, x1, fz0, fz1, y1=h),
    ]


def street(Z, x_west=-52.0, x_east=14.0, half=10.0, alleys=(-22.0, -36.0), doors=(-4.0, -44.0), h=12.0):
    """An east-west street at z = Z between two rows of blocks, closed at both ends by a block
    across it; one alley north and one south, each a dead end behind the blocks."""
    n0, n1 = Z + half, Z + half + 22
    s0, s1 = Z - half - 22, Z - half
    aw = 4.0
    an, as_ = alleys
    parts = []
    parts += city_block("Block North East", an + aw / 2, x_east, n0, n1, h, "S", doors[0])
    parts += city_block("Block North West", x_west, an - aw / 2, n0, n1, h, "S", doors[1])
    parts += city_block("Block South East", as_ + aw / 2, x_east, s0, s1, h, "N", doors[0] + 2)
    parts += city_block("Block South West", x_west, as_ - aw / 2, s0, s1, h, "N", doors[1] - 2)
    parts += [
        box("Alley North End", an - aw / 2, an + aw / 2, n1 - 1, n1, y1=h),
        box("Alley South End", as_ - aw / 2, as_ + aw / 2, s0, s0 + 1, y1=h),
        piece("Alley North Bins", "Crate", [an, 0, n1 - 3], size=[1.6, 1.3, 1.2]),
        piece("Alley South Bins", "Crate", [as_, 0, s0 + 3], size=[1.6, 1.3, 1.2]),
        box("Block East End", x_east, x_east + 10, s0, n1, y1=h),
        box("Block West End", x_west - 10, x_west, s0, n1, y1=h),
    ]
    return parts


def car(name, x, z, along="x"):
    return piece(name, "ParkedCar", [x, 0, z], rot=[0, 90, 0] if along == "x" else None)


def barrier(name, x, z, along="z", length=3.0, offset=(0, 0, 0)):
    size = [length, 1.1, 0.6] if along == "x" else [0.6, 1.1, length]
    return piece(name, "Barricade", [x, 0, z], size=size, offset=offset)


def urban_city():
    MADE.clear()
    scene = load("urban_city.json")
    districts = []
    # The crossroads: the main street runs north from the junction where the player starts.
    Z = 0.0
    d = [
        box("Block North East", 10, 40, 9, 52, y1=14), box("Block North West", -40, -10, 9, 52, y1=14),
        box("Block South East", 10, 40, -34, -9, y1=14), box("Block South West", -40, -10, -34, -9, y1=14),
        box("Main Street North End", -10, 10, 52, 60, y1=14), box("Main Street South End", -10, 10, -42, -34, y1=14),
        box("Cross Street East End", 40, 48, -9, 9, y1=14), box("Cross Street West End", -48, -40, -9, 9, y1=14),
        car("Car Main Street 1", -7.5, 12, along="z"), car("Car Main Street 2", 7.5, 20, along="z"),
        car("Car Main Street 3", -7.5, 33, along="z"), car("Car Cross Street", -24, 6.5),
        barrier("Barrier Main Street 1", -4.5, 27, along="x"), barrier("Barrier Main Street 2", 4.5, 30, along="x"),
        piece("News Kiosk", "Kiosk", [-17, 0, -6]),
        piece("Phone Box", "Crate", [13, 0, -6.5], size=[1.2, 2.4, 1.2]),
    ]
    districts.append(group("Crossroads", d))
    # The streets of the other levels, each 200 m further north.
    props = {
        1: ("Market", [
            piece("Stall 1", "Kiosk", [-11, 0, 193], size=[3, 2.2, 2]),
            piece("Stall 2", "Kiosk", [-19.5, 0, 193.5], size=[3, 2.2, 2]),
            piece("Stall 3", "Kiosk", [-12, 0, 207], size=[3, 2.2, 2]),
            piece("Stall 4", "Kiosk", [-20, 0, 206.5], size=[3, 2.2, 2]),
            piece("Crates Market", "Crate", [-6, 0, 203]),
            box("Bus Shelter", -32, -28, 207.5, 208.3, y1=2.5),
            piece("Bus", "Crate", [-40, 0, 192.5], size=[11, 3.2, 2.6]),
            car("Car Market", 6, 192.5),
        ]),
        2: ("Parking Garage", [
            box("Garage Deck", -52, -34, 401, 410, y0=2.6, y1=3.0),
            ramp("Garage Ramp", -34, -28, 401, 410, 3.0, up="-x"),
            box("Garage Ramp Parapet", -34, -28, 400.4, 401, y1=1.2),
            piece("Garage Pillar 1", "Pillar", [-40, 0, 401.6], size=[0.8, 2.6, 0.8]),
            piece("Garage Pillar 2", "Pillar", [-48, 0, 401.6], size=[0.8, 2.6, 0.8]),
            car("Car Garage 1", -20, 392.5), car("Car Garage 2", -44, 394),
            car("Car Street 3", 5, 407.5),
            piece("Leaking Drums", "Crate", [-8, 0, 393.5], size=[2.0, 1.0, 1.0]),
        ]),
        3: ("Office Block", [
            box("Office Front North", -10.5, -10, 604, 610, y1=6),
            box("Office Front Middle", -10.5, -10, 598, 602, y1=6),
            box("Office Front South", -10.5, -10, 590, 596, y1=6),
            box("Office Back", -34.5, -34, 590, 610, y1=6),
            box("Office Roof", -34.5, -10, 590, 610, y0=6, y1=6.4),
            box("Office Desk 1", -20, -18, 594, 595, y1=1.0), box("Office Desk 2", -20, -18, 605, 606, y1=1.0),
            box("Office Desk 3", -27, -25, 597, 598, y1=1.0), box("Office Desk 4", -27, -25, 602, 603, y1=1.0),
            box("Office Partition", -30, -29.6, 593, 599, y1=1.8),
            box("Reception Desk", -14, -13, 598.5, 601.5, y1=1.1),
            car("Car Office", 6, 607.5), barrier("Barrier Office", -5, 594),
        ]),
        4: ("Plaza", [
            box("Fountain", -36, -31, 786, 791, y1=0.9),
            box("Planter 1", -22, -19, 789, 791, y1=0.8), box("Planter 2", -22, -19, 809, 811, y1=0.8),
            box("Planter 3", -45, -42, 809, 811, y1=0.8),
            piece("Bench Plaza 1", "Bench", [-30, 0, 812]), piece("Bench Plaza 2", "Bench", [-12, 0, 788]),
            box("Statue", -35, -33, 808, 810, y1=3.5),
            car("Car Plaza Street", 6, 792.5),
        ]),
        5: ("Rail Yard", [
            box("Yard Track North", -52, 14, 1011.8, 1012.2, y0=-0.2, y1=0, template="Rail"),
            box("Signal Box", -33, -29, 986, 991, y1=4),
            piece("Containers 1", "Crate", [-12, 0, 992.5], size=[6, 2.6, 2.5]),
            piece("Containers 2", "Crate", [-44, 0, 991.5], size=[6, 2.6, 2.5]),
            piece("Sleepers Stack", "Crate", [-20, 0, 1007], size=[3, 1.0, 1.5]),
            piece("Relay Cabinet", "Crate", [-31, 0, 1006], size=[1.2, 1.6, 1.0]),
        ]),
        6: ("Avenue", [
            barrier("Roadblock 1", -19.5, 1194.5), barrier("Roadblock 2", -19.5, 1205.5),
            barrier("Roadblock 3", -26.5, 1199.5, length=2.0), barrier("Roadblock 4", -33, 1194),
            barrier("Roadblock 5", -33, 1206),
            car("Car Avenue 1", -40, 1192.5), car("Car Avenue 2", 5, 1192.5),
            piece("Sandbags Avenue", "Crate", [-36, 0, 1200], size=[0.8, 0.9, 2.4]),
            piece("Leaking Tanker", "Crate", [-10, 0, 1211.5], size=[7, 2.8, 2.4]),
        ]),
        7: ("Bridge", [
            box("Bridge Parapet North", -52, -6, 1407, 1407.6, y1=1.1),
            box("Bridge Parapet South", -52, -6, 1392.4, 1393, y1=1.1),
            box("Bridge Tower North", -12, -8, 1419, 1423, y1=10),
            box("Bridge Tower South", -12, -8, 1384, 1388, y1=10),
            box("Bridge Pylon North", -34, -30, 1407.6, 1410, y1=8),
            box("Bridge Pylon South", -34, -30, 1390, 1392.4, y1=8),
            box("Turret Mount", -11, -9, 1417.2, 1419, y1=0.5),
            car("Car Bridge 1", -25, 1395), car("Car Bridge 2", -41, 1404.5),
            barrier("Barrier Bridge", -44, 1398, length=2.4),
        ]),
        8: ("Harbour", [
            piece("Container Stack 1", "Crate", [-12, 0, 1593], size=[6, 2.6, 2.5]),
            piece("Container Stack 2", "Crate", [-27, 0, 1607.5], size=[6, 5.2, 2.5]),
            piece("Container Stack 3", "Crate", [-33, 0, 1592.5], size=[6, 2.6, 2.5]),
            piece("Crates Quay", "Crate", [-44, 0, 1606]),
            piece("Forklift", "Crate", [-6, 0, 1606], size=[1.4, 2.2, 2.6]),
            box("Quay Edge", -52, -50.5, 1590, 1610, y1=1.0),
        ]),
        9: ("Tower", [
            box("Tower Fence North", -32, -31.4, 1803.5, 1810, y1=2.4),
            box("Tower Fence South", -32, -31.4, 1790, 1796.5, y1=2.4),
            box("Gatehouse", -31.4, -29, 1807, 1810, y1=3.5),
            car("Car Tower", -18, 1807.5), barrier("Barrier Tower 1", -12, 1795),
            barrier("Barrier Tower 2", -40, 1800, length=2.0),
        ]),
    }
    for k, (place, extra) in props.items():
        Z = 200.0 * k
        half = {"Plaza": 20.0, "Rail Yard": 16.0}.get(place, 10.0)
        alleys = (-22.0, -36.0)
        if place == "Bridge":
            # The bridge runs west from the end of the street, over the river, to the far bank.
            parts = [
                box("Block North East", -6, 14, Z + 10, Z + 32, y1=12),
                box("Block South East", -6, 14, Z - 32, Z - 10, y1=12),
                box("Block East End", 14, 24, Z - 32, Z + 32, y1=12),
                box("Far Bank", -62, -52, Z - 32, Z + 32, y1=12),
                box("Bridge Abutment North", -6.6, -6, Z + 7.6, Z + 10, y1=1.1),
                box("Bridge Abutment South", -6.6, -6, Z - 10, Z - 7.6, y1=1.1),
            ]
        else:
            parts = street(Z, half=half, alleys=alleys)
        parts += [car(f"Car {place} East", 8, Z - 7.5)]
        districts.append(group(place, parts + extra))
    streets = find(scene["entities"], "Streets")
    set_children(streets, {"Crossroads"} | {p for p, _ in props.values()}, districts)
    # Set pieces that stand in the street.
    find(scene["entities"], "Cutscenes/Level1/Barricade")["children"] = [
        barrier("Barrier 1", 0.5, -12, offset=(10, 0, 8)), barrier("Barrier 2", 0.5, -4, offset=(10, 0, 8)),
    ]
    find(scene["entities"], "Cutscenes/Level6/ParkedTrain")["children"] = [
        box("Wagons", -24, 8, -1.5, 1.5 + 0.0, y1=3.6, offset=(-10, 0, 1012)),
    ]
    find(scene["entities"], "Cutscenes/Level7/Traffic")["children"] = [
        piece("Stalled Car", "ParkedCar", [-14, 0, 3], rot=[0, 90, 0], offset=(-10, 0, 1212)),
    ]
    bad = check(scene, skip={"Yard Track North"})
    save("urban_city.json", scene)
    return bad


def env():
    """The arena: 80 m square, the allied spawn south and the enemy spawn north; three lanes
    (west, middle, east) split by lane walls, with cover along each. Every piece has its mirror
    images across both axes, so neither team has the better side."""
    MADE.clear()
    scene = load("env.json")
    arena = find(scene["entities"], "Map")
    quarter = [  # (name, template, x, z, size) for x >= 0, z >= 0; mirrored to the others
        ("Lane Wall", "Wall", 12, 11, [1, 3, 14]),
        ("Centre Low Wall", "Barricade", 4, 8, [3, 1.1, 0.6]),
        ("Middle Crate", "Crate", 6, 2.5, None),
        ("Side Crate", "Crate", 20, 10, None),
        ("Far Crate", "Crate", 32, 14, [1.2, 1.6, 2.4]),
        ("Side Low Wall", "Barricade", 26, 18, [4, 1.1, 0.6]),
        ("Spawn Shield", "Wall", 6, 20.5, [6, 2, 0.8]),
        ("Corner Bunker", "Wall", 34, 31, [5, 2.4, 1]),
        ("Lane Post", "Pillar", 12, 19.5, [1.2, 3, 1.2]),
    ]
    pieces = []
    for name, t, x, z, size in quarter:
        for sx, sz, tag in ((1, 1, "North East"), (-1, 1, "North West"), (1, -1, "South East"),
                            (-1, -1, "South West")):
            pieces.append(piece(f"{name} {tag}", t, [sx * x, 0, sz * z], size=size))
    # On the middle line: the centre block and the containers that split the side lanes.
    pieces += [
        piece("Centre Block", "Wall", [0, 0, 0], size=[4, 3, 4]),
        piece("Container West", "Crate", [-26, 0, 0], size=[2.5, 2.6, 6]),
        piece("Container East", "Crate", [26, 0, 0], size=[2.5, 2.6, 6]),
    ]
    old = {"Crate1", "Crate2", "Crate3", "Crate4", "Crate5", "LowWall1", "LowWall2", "Container", "Container2"}
    set_children(arena, old | {"Cover"}, [])
    # The cover comes before the HUD children that the map holds.
    kids = arena["children"]
    at = next(i for i, c in enumerate(kids) if c["name"] == "WestWall") + 1
    arena["children"] = kids[:at] + [group("Cover", pieces)] + kids[at:]
    bad = check(scene, [("respawn test spot", (30, 0, 30))])
    save("env.json", scene)
    return bad


def start_cutscene():
    """The tutorial course as a corridor: it runs from the start along the course's heading
    through the three gates (gun, aim, finish) to an end wall; the practice dummy stands by the
    left wall between the aim and finish gates. Built in the course's own frame (+z ahead)."""
    MADE.clear()
    scene = load("start_cutscene.json")
    H = 5.0  # half width
    parts = [
        box("Wall Left", -H - 0.6, -H, -4, 28, y1=4),
        box("Wall Right", H, H + 0.6, -4, 28, y1=4),
        box("Wall Behind Start", -H, H, -4.6, -4, y1=4),
        box("Wall End", -H, H, 28, 28.6, y1=4),
    ]
    for name, z in (("Gun Gate", 6), ("Aim Gate", 14), ("Finish Gate", 22)):
        parts += [
            box(f"{name} Post Left", -H, -H + 0.8, z - 0.4, z + 0.4, y1=3.4, template="Pillar"),
            box(f"{name} Post Right", H - 0.8, H, z - 0.4, z + 0.4, y1=3.4, template="Pillar"),
            box(f"{name} Arch", -H, H, z - 0.4, z + 0.4, y0=3.4, y1=4),
        ]
    parts += [
        piece("Crates By The Start", "Crate", [3.6, 0, -2.5]),
        piece("Crates By The Dummy", "Crate", [-4.2, 0, 19.5], size=[1.0, 1.0, 1.0]),
        piece("Bench By The Aim Gate", "Bench", [4.3, 0, 11], rot=[0, 90, 0]),
    ]
    corridor = group("Corridor", parts, position=[0, 0, 0], rotation=[0, 240.0, 0])
    course = find(scene["entities"], "Course")
    set_children(course, {"Corridor"}, [corridor])
    save("start_cutscene.json", scene)
    return 0


def range_scene():
    """The proving ground keeps all it tests; a wall now parts the robot's yard from the
    player's start, with a wide doorway (a loading door) that takes both the robot's line of fire
    down to the start and the walk from the pillars into the yard; the yard stays open to the
    east, towards the radiation zone."""
    MADE.clear()
    scene = load("range.json")
    wall = group("Yard Wall", [
        box("Wall West", -6, 2, -2.3, -1.7, y1=3),
        box("Wall East", 11.5, 15.5, -2.3, -1.7, y1=3),
        box("Doorway Lintel", 2, 11.5, -2.3, -1.7, y0=2.4, y1=3),
    ])
    ents = scene["entities"]
    ents[:] = [e for e in ents if e["name"] != "Yard Wall"]
    at = next(i for i, e in enumerate(ents) if e["name"] == "SetPieces")
    ents.insert(at, wall)
    loop = find(ents, "WalkLoop")
    kids = [c for c in loop["children"] if c["name"] not in ("Doorway", "DoorwayBack")]
    out = []
    for c in kids:
        out.append(c)
    loop["children"] = out
    save("range.json", scene)


def main():
    write_templates()
    bad = subway()
    print(f"subway: {len(MADE)} pieces, {bad} on points")
    bad = urban_city()
    print(f"urban city: {len(MADE)} pieces, {bad} on points")
    bad = env()
    print(f"arena: {len(MADE)} pieces, {bad} on points")
    start_cutscene()
    print(f"tutorial: {len(MADE)} pieces")
    range_scene()
    return 0


if __name__ == "__main__":
    sys.exit(main())
