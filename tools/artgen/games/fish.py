"""The fish-shooting game's three themes (kinds 2010 "lkpy", 2011 "wknh", 2012 "yqs"): every fish
kind's swimming and dying frames, the plates and rings of the group and ring fish, the waves of a
scene switch, the own plate, three sea backgrounds per theme, the fish table of each theme
("FishData.xml") and the music and sounds of the sea. The "lkpy" fish sheet also holds the frames of
the five fish that swim in the turntable's tank (kind 2003), which loads that sheet.

A fish's picture is the size of its bounding box, which our room server sends in the game
configuration: fish_box() below and the server's table (tools/servers/FishGame.cpp) agree."""
import colorsys
import math
import random

from manifest import FULL, item, snd

SWIM_FRAMES = 4
DEATH_FRAMES = 2
ANIM_SPEED = 1.5  # delay units per frame: 0.15 s

# theme: (folder, fish-kind count, colour offset, where each kind's frames live)
THEMES = {
    2010: ("lkpy", 40, 0),
    2011: ("wknh", 41, 120),
    2012: ("yqs", 41, 230),
}


# the turntable's tank: fish number (an "lkpy" fish kind + 1), frame count, picture size
TANK_FISH = [(3, 6, (64, 34)), (4, 7, (72, 38)), (14, 8, (116, 58)), (12, 8, (124, 60)), (15, 9, (156, 74))]


def fish_box(kind):
    """Width and height of a fish kind's bounding box (and picture)."""
    if kind < 10:
        w = 56 + 8 * kind
        return w, int(w * 0.55)
    if kind < 20:
        w = 140 + 12 * (kind - 10)
        return w, int(w * 0.5)
    if kind < 24:
        w = 260 + 20 * (kind - 20)
        return w, int(w * 0.5)
    if kind < 30:
        return 96, 60  # one copy of a group
    if kind < 40:
        return 120, 72  # the fish on a ring
    return 360, 170


def stem_of(theme, kind):
    """The frame stem of a kind in a theme; the "yqs" theme swims the "lkpy" fish below kind 20."""
    folder = THEMES[theme][0]
    if theme == 2012 and kind < 20:
        folder = "lkpy"
    return "%s_fish%d" % (folder, kind + 1)


def sheet_of(theme, kind):
    folder = THEMES[theme][0]
    if theme == 2012:
        return "lkpy/UI/lkpy_fish.plist" if kind < 20 else "yqs/UI/yqs_fish1.plist"
    if theme == 2010:
        return "lkpy/UI/lkpy_fish.plist" if kind < 20 else "lkpy/UI/lkpy_fish1.plist"
    return "wknh/UI/wknh_fish.plist" if kind < 20 else "wknh/UI/wknh_fish1.plist"


def fish_frames(theme, kind):
    stem = stem_of(theme, kind)
    hue = THEMES[theme][2] if not (theme == 2012 and kind < 20) else THEMES[2010][2]
    size = fish_box(kind)
    out = [item("%s_%03d.png" % (stem, f), "fish", size, fish=kind, hue=hue, frame=f) for f in range(SWIM_FRAMES)]
    out += [item("%s_d_%03d.png" % (stem, f), "fish", size, fish=kind, hue=hue, frame=f, dead=True)
            for f in range(DEATH_FRAMES)]
    return out


def sheets():
    out = {
        "Common/SameFish.plist": [item("dish.png", "fishdish", (110, 110)), item("halo.png", "fishhalo", (170, 170))],
        # the other picture of fish kind 20 in the "yqs" theme
        "Common/SameFish1.plist": [item("fish21_1_%03d.png" % f, "fish", fish_box(20), fish=20, hue=300, frame=f % 4,
                                        crown=True) for f in range(6)],
        "lkpy/UI/lkpy_wave.plist": [item("wave_%d.png" % f, "fishwave", (200, 120), frame=f) for f in range(4)],
    }
    for theme, (folder, count, hue) in sorted(THEMES.items()):
        out["%s/UI/%s_UI.plist" % (folder, folder)] = [item("selfinfo.png", "fishplate", (560, 64), hue=hue)]
    for theme, (folder, count, hue) in sorted(THEMES.items()):
        for kind in range(count):
            rel = sheet_of(theme, kind)
            frames = out.setdefault(rel, [])
            names = set(f["name"] for f in frames)
            for f in fish_frames(theme, kind):
                if f["name"] not in names:
                    frames.append(f)
    # the tank's fish look like the "lkpy" fish of the same number, their frames named "fish<N>_00<f>.png"
    out["lkpy/UI/lkpy_fish.plist"] += [item("fish%d_00%d.png" % (number, f), "fish", size, fish=number - 1,
                                            hue=THEMES[2010][2], frame=f)
                                       for number, count, size in TANK_FISH for f in range(count)]
    return out


def images():
    out = []
    for theme, (folder, count, hue) in sorted(THEMES.items()):
        for n in range(1, 4):
            out.append(item("%s/scene/back%d.jpg" % (folder, n), "seabed", FULL, hue=hue, scene=n))
    return out


def fish_table(theme):
    folder, count, hue = THEMES[theme]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<FishData>"]
    for kind in range(count):
        stem = stem_of(theme, kind)
        lines.append('  <fish id="%d" AnimPlayspeed="%.1f" MoveSpeed="%d" SprName="%s_000.png" AnimName="%s" '
                     'AnimCount="%d" DeadAnimName="%s_d" DeadAnimCount="%d"/>'
                     % (kind, ANIM_SPEED, 2 + kind // 10, stem, stem, SWIM_FRAMES, stem, DEATH_FRAMES))
    lines += ["</FishData>", ""]
    return "\n".join(lines)


def datafiles():
    return [{"name": "%s/FishData.xml" % THEMES[t][0], "text": fish_table(t)} for t in sorted(THEMES)]


def sounds():
    chords = [["E4", "G4", "B4"], ["C4", "E4", "G4"], ["D4", "F#4", "A4"], ["A3", "C4", "E4"]]
    out = [snd("lkpy/sounds/bgm/bgm%d" % (i + 1), "loop", bpm=84 + 8 * i, chords=chords[i:] + chords[:i],
               volume=0.3, voice="sine") for i in range(4)]
    out.append(snd("lkpy/sounds/mp3/wave", "cheer", dur=1.6))
    return out


# ---- painters ---------------------------------------------------------------------------------


def painters(art):
    rgba = art.rgba

    def colour(kind, hue, s=0.72, v=0.92):
        h = ((kind * 47 + hue) % 360) / 360.0
        r, g, b = colorsys.hsv_to_rgb(h, s, v)
        return int(r * 255), int(g * 255), int(b * 255)

    @art.painter("fish")
    def paint_fish(it):
        w, h = it["size"]
        kind, frame, dead = it["fish"], it["frame"], it.get("dead", False)
        p = art.Pad(w, h)
        body = colour(kind, it["hue"])
        if dead:
            body = tuple(int(c * 0.45 + 70) for c in body)
        belly = art.lighter(body, 0.45)
        dark = art.darker(body, 0.35)
        wag = math.sin(frame * math.pi / 2) * 0.16 * h
        flip = -1 if dead else 1  # a dead fish turns belly up

        def y(v):
            return h / 2 + flip * (v - h / 2)

        # tail, wagging by frame
        p.polygon([(w * 0.28, h / 2), (w * 0.02, y(h * 0.12 + wag)), (w * 0.08, h / 2), (w * 0.02, y(h * 0.88 + wag))],
                  fill=rgba(dark), outline=rgba(art.darker(dark, 0.3)))
        # dorsal and belly fins; more spines on bigger kinds
        spikes = 2 + kind % 4
        top = [(w * (0.38 + 0.3 * i / spikes), y(h * 0.08 + (i % 2) * h * 0.06)) for i in range(spikes + 1)]
        p.polygon([(w * 0.35, y(h * 0.3))] + top + [(w * 0.72, y(h * 0.3))], fill=rgba(dark))
        p.polygon([(w * 0.45, y(h * 0.7)), (w * 0.55, y(h * 0.95 - wag * 0.3)), (w * 0.62, y(h * 0.7))], fill=rgba(dark))
        # body with a lighter belly
        p.ellipse(w * 0.18, h * 0.14, w * 0.96, h * 0.86, fill=rgba(body), outline=rgba(art.darker(body, 0.5)), width=2)
        p.ellipse(w * 0.3, y(h * 0.5) - h * 0.02 if flip > 0 else h * 0.18, w * 0.9, y(h * 0.5) + h * 0.3 if flip > 0
                  else h * 0.52, fill=rgba(belly, 170))
        # stripes or spots by kind, so neighbouring kinds differ at a glance
        pattern = kind % 3
        rnd = random.Random(kind * 131 + it["hue"])
        if pattern == 0:
            for i in range(1 + kind % 4):
                x = w * (0.42 + 0.12 * i)
                p.rrect(x, h * 0.2, x + w * 0.04, h * 0.8, w * 0.02, fill=rgba(dark, 150))
        elif pattern == 1:
            for i in range(4 + kind % 5):
                cx, cy, r = rnd.uniform(w * 0.35, w * 0.8), rnd.uniform(h * 0.28, h * 0.62), rnd.uniform(2, h * 0.07)
                p.circle(cx, cy, r, fill=rgba(art.lighter(body, 0.6), 200))
        else:
            p.ellipse(w * 0.4, h * 0.35, w * 0.85, h * 0.6, outline=rgba(art.lighter(body, 0.5), 220), width=3)
        if it.get("crown") or 20 <= kind < 24 or kind >= 40:
            cx = w * 0.62
            p.polygon([(cx - w * 0.1, y(h * 0.2)), (cx - w * 0.06, y(0.04 * h)), (cx, y(h * 0.14)),
                       (cx + w * 0.06, y(0.04 * h)), (cx + w * 0.1, y(h * 0.2))], fill=rgba("gold"))
        # eye
        ex, ey, er = w * 0.82, y(h * 0.4), max(2.5, h * 0.09)
        p.circle(ex, ey, er, fill=rgba("cream"))
        if dead:
            p.line([(ex - er * 0.7, ey - er * 0.7), (ex + er * 0.7, ey + er * 0.7)], fill=rgba("ink"), width=2)
            p.line([(ex - er * 0.7, ey + er * 0.7), (ex + er * 0.7, ey - er * 0.7)], fill=rgba("ink"), width=2)
        else:
            p.circle(ex + er * 0.25, ey, er * 0.5, fill=rgba("ink"))
        # mouth
        p.arc(w * 0.88, y(h * 0.5) - h * 0.05, w * 0.97, y(h * 0.5) + h * 0.05, 100, 250, fill=rgba("ink"), width=2)
        return p.result()

    @art.painter("fishdish")
    def paint_dish(it):
        w, h = it["size"]
        p = art.Pad(w, h)
        p.circle(w / 2, h / 2, w / 2 - 2, fill=rgba("gold", 120), outline=rgba("gold"), width=4)
        for i in range(8):
            a = i * math.pi / 4
            p.circle(w / 2 + math.cos(a) * w * 0.36, h / 2 + math.sin(a) * h * 0.36, 4, fill=rgba("cream", 220))
        return p.result()

    @art.painter("fishhalo")
    def paint_halo(it):
        w, h = it["size"]
        p = art.Pad(w, h)
        for r, a in ((w / 2 - 2, 70), (w / 2 - 10, 150), (w / 2 - 16, 60)):
            p.circle(w / 2, h / 2, r, outline=rgba("sky", a), width=5)
        for i in range(12):
            a = i * math.pi / 6
            p.circle(w / 2 + math.cos(a) * (w / 2 - 10), h / 2 + math.sin(a) * (h / 2 - 10), 5, fill=rgba("cream", 230))
        return p.result()

    @art.painter("fishwave")
    def paint_wave(it):
        w, h = it["size"]
        p = art.Pad(w, h)
        phase = it["frame"] * math.pi / 2
        pts = [(x, h * 0.45 + math.sin(x / w * 4 * math.pi + phase) * h * 0.12) for x in range(0, w + 1, 4)]
        p.polygon(pts + [(w, h), (0, h)], fill=rgba("sky", 150))
        p.line(pts, fill=rgba("cream", 240), width=6)
        for i in range(6):
            x = (i * 37 + it["frame"] * 11) % w
            p.circle(x, h * 0.3 + (i % 3) * 8, 4 + i % 3, fill=rgba("cream", 200))
        return p.result()

    @art.painter("fishplate")
    def paint_plate(it):
        w, h = it["size"]
        p = art.Pad(w, h)
        p.rrect(0, 0, w, h, h / 2, fill=rgba(art.darker(colour(0, it["hue"], 0.5, 0.5), 0.4), 210),
                outline=rgba("gold"), width=3)
        p.circle(40, h / 2, h / 2 - 6, fill=rgba("ink", 140), outline=rgba("gold"), width=2)
        return p.result()

    @art.painter("seabed")
    def paint_seabed(it):
        w, h = it["size"]
        n = it["scene"]
        top = colour(n * 7, it["hue"] + 190, 0.75, 0.55)
        bottom = colour(n * 7, it["hue"] + 210, 0.8, 0.2)
        p = art.Pad(w, h)
        p.img = art.vertical_gradient(w * art.SS, h * art.SS, top, bottom)
        rnd = random.Random(it["hue"] * 10 + n)
        # light from above
        for i in range(7):
            x = rnd.uniform(0, w)
            p.polygon([(x, 0), (x + 60, 0), (x + 220, h * 0.8), (x + 120, h * 0.8)], fill=(255, 255, 255, 12))
        # sand, rocks and weed along the bottom
        sand = colour(2, 40 + it["hue"] // 4, 0.4, 0.6)
        pts = [(x, h - 70 - math.sin(x / 160.0 + n) * 22) for x in range(0, w + 1, 16)]
        p.polygon(pts + [(w, h), (0, h)], fill=rgba(sand))
        for i in range(9):
            x, r = rnd.uniform(0, w), rnd.uniform(24, 60)
            p.ellipse(x - r, h - 90 - r * 0.4, x + r, h - 60 + r * 0.3, fill=rgba(art.darker(sand, 0.45)))
        for i in range(14):
            x = rnd.uniform(0, w)
            tall = rnd.uniform(80, 220)
            col = colour(i, it["hue"] + 100, 0.7, 0.5)
            pts = [(x + math.sin(k / 3.0 + i) * 10, h - 60 - tall * k / 10.0) for k in range(11)]
            p.line(pts, fill=rgba(col, 220), width=7)
        for i in range(40):
            p.circle(rnd.uniform(0, w), rnd.uniform(0, h - 120), rnd.uniform(2, 6), outline=(255, 255, 255, 60),
                     width=1)
        return p.result()
