"""The fish-shooting game's three themes (kinds 2010 "lkpy", 2011 "wknh", 2012 "yqs"), each a sea of
its own: the sunlit reef of "lkpy" with bright tropical fish, the dark abyss of "wknh" with pale fish
that glow, and the jade treasure sea of "yqs" with red and gold koi. Every fish kind's swimming
frames (a caught fish is the same picture, tinted grey by the game), the plates and rings of the
group and ring fish, the waves of a scene switch, the own plate, three sea backgrounds per theme,
the fish table of each theme ("FishData.xml") and the music and sounds of the sea. The "lkpy" fish
sheet also holds the frames of the five fish that swim in the turntable's tank (kind 2003), which
loads that sheet.

A fish's picture is the size of its bounding box, which our room server sends in the game
configuration: fish_box() below and the server's table (tools/servers/games/FishGame.cpp) agree."""
import colorsys
import math
import random

from manifest import FULL, item, snd

SWIM_FRAMES = 4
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
    """The frame stem of a kind in a theme."""
    return "%s_fish%d" % (THEMES[theme][0], kind + 1)


def sheet_of(theme, kind):
    """The sheet that holds a kind's frames. Theme 2012 loads the "lkpy" fish sheet beside its own
    (the view's sheets are fixed): its own fish all stand in "yqs_fish1"."""
    if theme == 2012:
        return "yqs/UI/yqs_fish1.plist"
    if theme == 2010:
        return "lkpy/UI/lkpy_fish.plist" if kind < 20 else "lkpy/UI/lkpy_fish1.plist"
    return "wknh/UI/wknh_fish.plist" if kind < 20 else "wknh/UI/wknh_fish1.plist"


# Each theme's fish: the body colours the kinds take in turn (neighbouring kinds never share one),
# and the look of the theme's water.
FISH_STYLES = {
    # the reef: bright tropical fish, bold bands and spots
    2010: {"bodies": [(250, 132, 36), (252, 206, 48), (44, 190, 232), (236, 80, 120), (120, 214, 76),
                      (250, 96, 60), (66, 130, 236), (176, 96, 224), (30, 196, 168), (255, 164, 196)],
           "outline": (40, 36, 60), "band": (255, 255, 255), "kind": "reef"},
    # the abyss: pale, cold fish that glow along the flank, the big ones with a lure
    2011: {"bodies": [(150, 168, 236), (176, 132, 232), (110, 206, 220), (214, 170, 236), (132, 222, 196),
                      (200, 210, 240), (150, 120, 220), (100, 180, 240), (226, 150, 210), (140, 200, 170)],
           "outline": (210, 250, 255), "glow": (120, 255, 236), "kind": "abyss"},
    # the treasure sea: red, gold and white koi with scales and whiskers
    2012: {"bodies": [(226, 44, 36), (250, 190, 40), (248, 244, 236), (236, 110, 30), (200, 30, 60),
                      (255, 214, 96), (240, 236, 224), (214, 74, 22), (250, 156, 40), (186, 26, 30)],
           "outline": (120, 60, 10), "patch": (214, 32, 30), "gold": (255, 210, 70), "kind": "koi"},
}


def fish_frames(theme, kind):
    stem = stem_of(theme, kind)
    size = fish_box(kind)
    return [item("%s_%03d.png" % (stem, f), "fish", size, fish=kind, theme=theme, frame=f) for f in range(SWIM_FRAMES)]


# ---- the table: seats, cannons, bullets, nets, lock-on, coins, big catch, controls -----------------

# the seat colours of bullets and lock flags, seat 1..8 (chair 0..7)
SEAT_COLOURS = [(236, 72, 72), (246, 150, 44), (244, 214, 60), (86, 200, 92), (44, 204, 196), (72, 146, 246),
                (166, 104, 238), (240, 112, 190)]

# each theme's own look: cannon metal and trim, ion energy, board, button tone, nets (net2, net3, net4),
# the coin's face and rim, the big-catch plate's disc
LOOKS = {
    2010: {"metal": (70, 112, 176), "trim": (242, 188, 64), "ion": (96, 232, 255), "board": (28, 58, 112),
           "tone": "blue", "nets": [(236, 248, 255), (150, 226, 255), (255, 226, 120)],
           "coin": (246, 190, 56), "rim": (196, 126, 24), "mark": "star", "disc": (34, 50, 120)},
    2011: {"metal": (36, 128, 118), "trim": (128, 236, 206), "ion": (196, 128, 255), "board": (14, 70, 78),
           "tone": "teal", "nets": [(220, 255, 240), (120, 240, 200), (206, 170, 255)],
           "coin": (236, 206, 120), "rim": (40, 150, 140), "mark": "pearl", "disc": (16, 76, 90)},
    2012: {"metal": (168, 52, 40), "trim": (255, 204, 72), "ion": (255, 120, 210), "board": (96, 22, 26),
           "tone": "red", "nets": [(255, 240, 200), (255, 200, 90), (255, 150, 120)],
           "coin": (250, 196, 48), "rim": (170, 40, 30), "mark": "hole", "disc": (120, 20, 28)},
}

# frames of the cannon's fire animation by theme (001 .. N; the "yqs" cannon plays 001 again at the end,
# so its 001 is the cannon at rest)
CANNON_FRAMES = {2010: 5, 2011: 3, 2012: 6}
# (recoil, muzzle flash) of each frame, 0 = at rest
CANNON_KICK = {
    2010: [(1.0, 1.0), (0.7, 0.5), (0.4, 0.0), (0.15, 0.0), (0.0, 0.0)],
    2011: [(1.0, 1.0), (0.45, 0.3), (0.0, 0.0)],
    2012: [(0.0, 0.0), (1.0, 1.0), (0.75, 0.5), (0.5, 0.1), (0.3, 0.0), (0.12, 0.0)],
}


def gun_size(cls):
    """A cannon picture of a bullet-multiple class; its centre is the turning point at the seat."""
    return (72 + 8 * cls, 204 + 8 * cls)


# net stem: picture size (the nets open to about the net radius our room gives each bullet kind)
NETS = {"net2": 110, "net3": 134, "net4": 156}
NET_FRAMES = 12
COIN_FRAMES = 12
BINGO_FRAMES = 9

# the control bar's buttons: stem, icon, text
BUTTONS = [("set_Down", "gear", "设置"), ("autoDown", "auto", "自动"), ("autocancle", "stop", "停止"),
           ("lock_Down", "aim", "锁定"), ("sub_bullet_Down", "minus", "减炮"), ("add_bullet_Down", "plus", "加炮"),
           ("sub_score_Down", "down", "下分"), ("add_score_Down", "up", "上分"), ("goback", "back", "退出")]


def two_state(stem, kind, size, **kw):
    """A button's pictures: "<stem>_normal.png" and the pressed "<stem>_click.png"."""
    return [item(stem + "_normal.png", kind, size, **kw), item(stem + "_click.png", kind, size, pressed=True, **kw)]


def table_frames(theme):
    """The pictures of a theme's table in its UI sheet, painted in the theme's look."""
    folder, count, hue = THEMES[theme]
    look = dict(LOOKS[theme], theme=theme)
    out = [item("board.png", "fishboard", (200, 120 if theme == 2012 else 112), look=look),
           item("score_box.png", "fishscorebox", (150, 44), look=look)]
    for state in (1, 2):
        for cls in range(4):
            out.append(item("gun%d_%d.png" % (state, cls), "fishgun", gun_size(cls), look=look, cls=cls,
                            ion=state == 2, kick=(0.0, 0.0)))
    # the fire animations of cannon kinds 0..7 (classes 0..3, then the ion cannons)
    for k in range(8):
        for i, kick in enumerate(CANNON_KICK[theme]):
            out.append(item("Ani_connon%d_00%d.png" % (k + 1, i + 1), "fishgun", gun_size(k % 4), look=look,
                            cls=k % 4, ion=k >= 4, kick=kick))
    # normal bullets by class and seat, ion bullets by class
    for cls in range(4):
        for seat in range(8):
            out.append(item("bullet%d_norm%d.png" % (cls + 1, seat + 1), "fishbullet", (20 + 4 * cls, 34 + 6 * cls),
                            look=look, cls=cls, colour=SEAT_COLOURS[seat]))
        out.append(item("bullet%d_ion.png" % (cls + 1), "fishbullet", (36 + 4 * cls, 58 + 6 * cls), look=look,
                        cls=cls, ion=True))
    for n, (stem, side) in enumerate(sorted(NETS.items())):
        out += [item("%s_%03d.png" % (stem, f), "fishnet", (side, side), look=look, net=n, frame=f)
                for f in range(NET_FRAMES)]
    # lock-on: a numbered flag per seat, the dots of the line, a small picture of every fish kind
    out += [item("lock_flag_%d.png" % (seat + 1), "fishflag", (60, 60), look=look, seat=seat) for seat in range(8)]
    out.append(item("lock_line.png", "fishdot", (16, 16), look=look))
    out += [item("lockFishSpr__%d.png" % (kind + 1), "fishmark", (84, 84), look=look, fish=kind, theme=theme,
                 box=fish_box(kind)) for kind in range(count)]
    out += [item("coin2_%03d.png" % f, "fishcoin", (56, 56), look=look, frame=f) for f in range(COIN_FRAMES)]
    out += [item("bingo_%d.png" % f, "fishbingo", (240, 240), look=look, frame=f) for f in range(BINGO_FRAMES)]
    out += [item("bingo_num_%d.png" % d, "digit", (54, 76), text=str(d), color=look["trim"]) for d in range(10)]
    for stem, icon, text in BUTTONS:
        out += two_state(stem, "fishbutton", (100, 42), look=look, icon=icon, text=text)
    out.append(item("lockfish_tip.png", "fishtip", (420, 150), look=look))
    out += two_state("lockfish_close", "fishbutton", (44, 44), look=look, icon="close", text="")
    out += [item("cursor_%d.png" % f, "fishcursor", (76, 76), look=look, frame=f) for f in range(3)]
    out += [item("position_%d.png" % f, "fishhint", (132, 64), look=look, frame=f) for f in range(2)]
    return out


def effect_frames():
    """Effects every theme shows (the code tints the explosion): the four-quarter explosion of a big
    catch (each picture a quarter, the burst's centre at its bottom-right corner), the freeze burst and
    its flying ice shards."""
    out = [item("explore_%d.png" % f, "fishblast", (375, 375), frame=f) for f in range(10)]
    out += [item("ding_%d.png" % f, "fishfreeze", (380, 380), frame=f) for f in range(9)]
    out += [item("fu_%d.png" % f, "fishshard", (84, 120), frame=f) for f in range(7)]
    return out


def sheets():
    out = {
        "Common/SameFish.plist": [item("dish.png", "fishdish", (110, 110)), item("halo.png", "fishhalo", (170, 170))],
        # the other picture of fish kind 20 in the "yqs" theme
        "Common/SameFish1.plist": [item("fish21_1_%03d.png" % f, "fish", fish_box(20), fish=20, theme=2012, frame=f % 4,
                                        crown=True, gilded=True) for f in range(6)],
        "lkpy/UI/lkpy_wave.plist": [item("wave_%d.png" % f, "fishwave", (200, 120), frame=f) for f in range(4)]
        + effect_frames(),
    }
    for theme, (folder, count, hue) in sorted(THEMES.items()):
        out["%s/UI/%s_UI.plist" % (folder, folder)] = [item("selfinfo.png", "fishplate", (560, 56), hue=hue)] \
            + table_frames(theme)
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
                                            theme=2010, frame=f)
                                       for number, count, size in TANK_FISH for f in range(count)]
    return out


def images():
    out = []
    for theme, (folder, count, hue) in sorted(THEMES.items()):
        for n in range(1, 4):
            out.append(item("%s/scene/back%d.jpg" % (folder, n), "seabed", FULL, theme=theme, scene=n))
    return out


def fish_table(theme):
    folder, count, hue = THEMES[theme]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<FishData>"]
    for kind in range(count):
        stem = stem_of(theme, kind)
        # no death animation: the game tints a caught fish's swimming picture grey
        lines.append('  <fish id="%d" AnimPlayspeed="%.1f" MoveSpeed="%d" SprName="%s_000.png" AnimName="%s" '
                     'AnimCount="%d" DeadAnimName="" DeadAnimCount="0"/>'
                     % (kind, ANIM_SPEED, 2 + kind // 10, stem, stem, SWIM_FRAMES))
    lines += ["</FishData>", ""]
    return "\n".join(lines)


def datafiles():
    return [{"name": "%s/FishData.xml" % THEMES[t][0], "text": fish_table(t)} for t in sorted(THEMES)]


def particles():
    # the burst of blue sparks where a big fish is caught
    return [item("Common/point_blue.plist", "particle", (0, 0),
                 texture=item("point_blue_dot.png", "dot", (32, 32), shape="star"),
                 keys={"maxParticles": 90, "duration": 0.3, "emitterType": 0, "angle": 90.0, "angleVariance": 360.0,
                       "particleLifespan": 0.9, "particleLifespanVariance": 0.3, "speed": 260.0, "speedVariance": 90.0,
                       "gravityx": 0.0, "gravityy": -60.0, "sourcePositionVariancex": 20.0,
                       "sourcePositionVariancey": 20.0, "startParticleSize": 30.0, "startParticleSizeVariance": 10.0,
                       "finishParticleSize": 6.0, "rotationStart": 0.0, "rotationStartVariance": 180.0,
                       "rotationEnd": 180.0, "rotationEndVariance": 180.0,
                       "startColorRed": 0.45, "startColorGreen": 0.78, "startColorBlue": 1.0, "startColorAlpha": 1.0,
                       "finishColorRed": 0.75, "finishColorGreen": 0.95, "finishColorBlue": 1.0,
                       "finishColorAlpha": 0.0})]


def fonts():
    # the multiple under each cannon
    return [{"name": "Common/FishFont.fnt", "chars": "0123456789", "size": (24, 32), "color": "gold", "tight": 5}]


def sounds():
    chords = [["E4", "G4", "B4"], ["C4", "E4", "G4"], ["D4", "F#4", "A4"], ["A3", "C4", "E4"]]
    out = [snd("lkpy/sounds/bgm/bgm%d" % (i + 1), "loop", bpm=84 + 8 * i, chords=chords[i:] + chords[:i],
               volume=0.3, voice="sine") for i in range(4)]
    fx = "lkpy/sounds/mp3/"
    out += [
        snd(fx + "wave", "cheer", dur=1.6),
        snd(fx + "fire", "zap", dur=0.16, freq=1100, bend=-0.7, voice="square", hiss=0.5, volume=0.5),  # every shot
        snd(fx + "catch", "coins", dur=0.5, count=4),
        snd(fx + "superarm", "arp", notes=["C4", "G4", "C5", "E5", "G5"], chord=["C5", "E5", "G5", "C6"], step=0.06,
            dur=1.1, voice="square"),
        snd(fx + "cannonSwitch", "zap", dur=0.1, freq=380, bend=1.2, voice="square", hiss=0.2),
        snd(fx + "insert", "chip", dur=0.3, hits=[0.0, 0.08, 0.16]),
        snd(fx + "lock", "arp", notes=["A5", "A5"], step=0.09, dur=0.28, voice="square"),
        snd(fx + "bingo", "arp", notes=["C5", "E5", "G5", "C6", "G5", "C6"], chord=["C5", "E5", "G5", "C6"],
            step=0.08, dur=1.5, voice="tri"),
        # the fish's own cries, low and long for the big ones
        snd(fx + "fish41", "zap", dur=1.0, freq=90, bend=-0.4, voice="saw", hiss=0.6, lowpass=0.08),
    ]
    for number in range(10, 18):
        for v in (1, 2):
            i = (number - 10) * 2 + v - 1
            out.append(snd(fx + "fish%d_%d" % (number, v), "zap", dur=0.35 + 0.03 * (number - 10),
                           freq=520 - 24 * (number - 10) + 60 * (v - 1), bend=0.5 if i % 3 else -0.45,
                           voice="sine" if v == 1 else "tri", wobble=5 + i % 5, hiss=0.1))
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
        """A fish swimming to the right in its theme's look; the frames wag the tail."""
        w, h = it["size"]
        kind, frame = it["fish"], it["frame"]
        style = FISH_STYLES[it["theme"]]
        look = style["kind"]
        p = art.Pad(w, h)
        bodies = style["bodies"]
        body = bodies[kind % len(bodies)]
        # the kinds ten apart share a colour and differ in shade
        shade = (kind // len(bodies)) % 4
        body = art.darker(body, 0.14 * shade) if shade % 2 else art.lighter(body, 0.07 * shade)
        fin = bodies[(kind + 3) % len(bodies)] if look == "reef" else art.lighter(body, 0.25)
        outline = style["outline"]
        wag = math.sin(frame * math.pi / 2) * 0.16 * h
        rnd = random.Random(kind * 131 + it["theme"])
        fin_alpha = 150 if look == "abyss" else 255
        gold = style.get("gold", (255, 210, 70))

        # tail, wagging by frame: the koi's long and flowing
        tail_x = 0.02 if look != "koi" else -0.02
        p.polygon([(w * 0.3, h / 2), (w * (tail_x + 0.02), h * 0.08 + wag), (w * 0.12, h / 2 + wag * 0.3),
                   (w * (tail_x + 0.02), h * 0.92 + wag)], fill=rgba(fin, fin_alpha), outline=rgba(art.darker(fin, 0.4)))
        if look == "koi":
            p.line([(w * 0.3, h / 2), (w * 0.04, h * 0.1 + wag)], fill=rgba(gold, 200), width=1.5)
            p.line([(w * 0.3, h / 2), (w * 0.04, h * 0.9 + wag)], fill=rgba(gold, 200), width=1.5)
        # dorsal and belly fins; more spines on bigger kinds
        spikes = 2 + kind % 4
        top = [(w * (0.38 + 0.3 * i / spikes), h * 0.08 + (i % 2) * h * 0.06) for i in range(spikes + 1)]
        p.polygon([(w * 0.35, h * 0.3)] + top + [(w * 0.72, h * 0.3)], fill=rgba(fin, fin_alpha))
        p.polygon([(w * 0.45, h * 0.7), (w * 0.55, h * 0.95 - wag * 0.3), (w * 0.62, h * 0.7)], fill=rgba(fin, fin_alpha))
        # the body with a lighter belly
        edge = outline if look != "abyss" else art.lighter(body, 0.5)
        p.ellipse(w * 0.18, h * 0.14, w * 0.96, h * 0.86, fill=rgba(body), outline=rgba(edge), width=2)
        belly = art.lighter(body, 0.55 if look == "abyss" else 0.45)
        p.ellipse(w * 0.3, h * 0.48, w * 0.9, h * 0.8, fill=rgba(belly, 150 if look == "abyss" else 170))

        pattern = kind % 3
        if look == "reef":
            # bold white bands with dark edges, big spots, or a stripe along the flank
            if pattern == 0:
                for i in range(1 + kind % 3):
                    x = w * (0.4 + 0.17 * i)
                    p.rrect(x - w * 0.035, h * 0.17, x + w * 0.035, h * 0.83, w * 0.03, fill=rgba(style["band"]),
                            outline=rgba(outline), width=1.5)
            elif pattern == 1:
                for i in range(3 + kind % 4):
                    cx, cy, r = rnd.uniform(w * 0.35, w * 0.8), rnd.uniform(h * 0.28, h * 0.6), rnd.uniform(3, h * 0.09)
                    p.circle(cx, cy, r, fill=rgba(art.darker(body, 0.45)))
            else:
                p.rrect(w * 0.28, h * 0.4, w * 0.9, h * 0.52, h * 0.06, fill=rgba(fin), outline=rgba(outline), width=1)
        elif look == "abyss":
            # a row of glowing spots along the lower flank, and a faint line above it
            glow = style["glow"]
            n = 5 + kind % 4
            for i in range(n):
                cx, cy = w * (0.32 + 0.56 * i / (n - 1)), h * (0.66 - 0.08 * math.sin(i * 0.9))
                r = max(1.5, h * 0.035)
                p.circle(cx, cy, r * 2.6, fill=rgba(glow, 50))
                p.circle(cx, cy, r, fill=rgba(art.lighter(glow, 0.5)))
            p.arc(w * 0.24, h * 0.2, w * 0.92, h * 0.8, 200, 330, fill=rgba(glow, 120), width=1.5)
            if pattern == 2:
                for i in range(3):
                    x = w * (0.44 + 0.14 * i)
                    p.line([(x, h * 0.2), (x - w * 0.03, h * 0.5)], fill=rgba(art.darker(body, 0.3), 160), width=2)
        else:
            # koi: patches of red (gold on a red fish), and rows of scales in gold
            red_body = body[0] > 180 and body[1] < 120
            patch = gold if red_body else style["patch"]
            for i in range(2 + kind % 3):
                cx, cy = rnd.uniform(w * 0.36, w * 0.82), rnd.uniform(h * 0.24, h * 0.5)
                rx, ry = rnd.uniform(w * 0.06, w * 0.12), rnd.uniform(h * 0.08, h * 0.16)
                p.ellipse(cx - rx, cy - ry, cx + rx, cy + ry, fill=rgba(patch, 230))
            for row in range(3):
                for col in range(5):
                    x = w * (0.36 + 0.1 * col + 0.05 * (row % 2))
                    y = h * (0.32 + 0.14 * row)
                    p.arc(x - w * 0.05, y - h * 0.08, x + w * 0.05, y + h * 0.08, 100, 260, fill=rgba(gold, 150),
                          width=1)
        if it.get("crown") or 20 <= kind < 24 or kind >= 40:
            cx = w * 0.62
            p.polygon([(cx - w * 0.1, h * 0.2), (cx - w * 0.06, 0.04 * h), (cx, h * 0.14),
                       (cx + w * 0.06, 0.04 * h), (cx + w * 0.1, h * 0.2)], fill=rgba(gold))
        if it.get("gilded"):
            p.ellipse(w * 0.18, h * 0.14, w * 0.96, h * 0.86, outline=rgba(gold), width=3)
        # eye
        ex, ey, er = w * 0.82, h * 0.4, max(2.5, h * (0.12 if look == "abyss" else 0.09))
        if look == "abyss":
            p.circle(ex, ey, er * 1.5, fill=rgba(style["glow"], 60))
        p.circle(ex, ey, er, fill=rgba("cream"))
        p.circle(ex + er * 0.25, ey, er * 0.5, fill=rgba("ink"))
        p.circle(ex + er * 0.05, ey - er * 0.3, er * 0.18, fill=rgba("white"))
        # mouth; the koi's whiskers, the abyss's lure on the big kinds
        p.arc(w * 0.88, h * 0.45, w * 0.97, h * 0.55, 100, 250, fill=rgba("ink"), width=2)
        if look == "koi":
            p.line([(w * 0.93, h * 0.55), (w * 0.98, h * 0.68), (w * 0.95, h * 0.78)], fill=rgba(gold, 220), width=1.5)
        if look == "abyss" and kind >= 10:
            glow = style["glow"]
            bx, by = w * 0.99, h * 0.12
            p.line([(w * 0.7, h * 0.2), (w * 0.86, -h * 0.02 + h * 0.06), (bx, by)], fill=rgba(art.lighter(body, 0.2)),
                   width=2)
            p.circle(bx - h * 0.04, by + h * 0.02, h * 0.1, fill=rgba(glow, 70))
            p.circle(bx - h * 0.04, by + h * 0.02, h * 0.045, fill=rgba(art.lighter(glow, 0.6)))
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
        # the tray under the own score (its text stands over the left end) and the middle buttons
        p.rrect(0, 0, w, h, h / 2, fill=rgba(art.darker(colour(0, it["hue"], 0.5, 0.5), 0.4), 210),
                outline=rgba("gold"), width=3)
        p.rrect(6, 5, w - 6, h * 0.42, h * 0.3, fill=(255, 255, 255, 24))
        return p.result()

    @art.painter("seabed")
    def paint_seabed(it):
        """A sea of the theme's own; the three scenes of a theme differ in what lies on the floor."""
        w, h = it["size"]
        n = it["scene"]
        look = FISH_STYLES[it["theme"]]["kind"]
        rnd = random.Random(it["theme"] * 10 + n)
        p = art.Pad(w, h)
        if look == "reef":
            paint_reef(p, w, h, n, rnd)
        elif look == "abyss":
            paint_abyss(p, w, h, n, rnd)
        else:
            paint_treasure(p, w, h, n, rnd)
        # bubbles rising
        for i in range(36):
            p.circle(rnd.uniform(0, w), rnd.uniform(0, h - 140), rnd.uniform(2, 6), outline=(255, 255, 255, 70),
                     width=1)
        return p.result()

    def floor_line(w, h, height, n, amp=22):
        return [(x, h - height - math.sin(x / 160.0 + n) * amp - math.sin(x / 47.0 + 2 * n) * amp * 0.25)
                for x in range(0, w + 1, 16)]

    def paint_reef(p, w, h, n, rnd):
        """The sunlit reef: turquoise water, strong sun rays and ripples of light, a bright sandy floor
        with corals, sea fans, anemones and starfish."""
        top = [(84, 206, 226), (70, 190, 220), (96, 212, 214)][n - 1]
        p.img = art.vertical_gradient(w * art.SS, h * art.SS, top, (16, 86, 150))
        for i in range(9):
            x = rnd.uniform(-100, w)
            p.polygon([(x, 0), (x + 80, 0), (x + 300, h * 0.85), (x + 170, h * 0.85)], fill=(255, 255, 240, 20))
        for i in range(5):
            y = 20 + i * 26
            pts = [(x, y + math.sin(x / 40.0 + i) * 6) for x in range(0, w + 1, 10)]
            p.line(pts, fill=(255, 255, 255, 26), width=3)
        # the far reef, pale in the water
        far = floor_line(w, h, 170, n + 3, 40)
        p.polygon(far + [(w, h), (0, h)], fill=rgba(art.mix((16, 86, 150), (120, 200, 210), 0.4), 140))
        sand = (238, 216, 160)
        p.polygon(floor_line(w, h, 70, n) + [(w, h), (0, h)], fill=rgba(sand))
        for i in range(30):
            x, y = rnd.uniform(0, w), rnd.uniform(h - 60, h)
            p.circle(x, y, rnd.uniform(1, 3), fill=rgba(art.darker(sand, 0.2)))
        corals = [(246, 110, 130), (250, 150, 60), (190, 110, 230), (255, 200, 80), (240, 90, 90)]

        def branch(x, y, ang, length, width, col, depth):
            x2, y2 = x + math.cos(ang) * length, y - math.sin(ang) * length
            p.line([(x, y), (x2, y2)], fill=rgba(col), width=width)
            p.circle(x2, y2, width * 0.6, fill=rgba(art.lighter(col, 0.3)))
            if depth > 0:
                for d in (-0.45, 0.4):
                    branch(x2, y2, ang + d + rnd.uniform(-0.15, 0.15), length * 0.72, max(2, width * 0.7), col,
                           depth - 1)

        for i in range(7 if n != 2 else 4):
            x = rnd.uniform(20, w - 20)
            branch(x, h - 66, math.pi / 2 + rnd.uniform(-0.3, 0.3), rnd.uniform(50, 90), 9, corals[i % 5], 3)
        for i in range(4):
            # brain corals: domes with a winding groove
            x, r = rnd.uniform(40, w - 40), rnd.uniform(34, 60)
            col = corals[(i + 2) % 5]
            p.ellipse(x - r, h - 80 - r * 0.8, x + r, h - 60, fill=rgba(art.darker(col, 0.15)))
            pts = [(x - r * 0.8 + k * r * 0.1, h - 72 - r * 0.4 + math.sin(k) * r * 0.2) for k in range(17)]
            p.line(pts, fill=rgba(art.lighter(col, 0.35)), width=3)
        if n == 2:
            # a lagoon of sea grass and a rock arch
            for i in range(24):
                x, tall = rnd.uniform(0, w), rnd.uniform(90, 240)
                pts = [(x + math.sin(k / 3.0 + i) * 12, h - 60 - tall * k / 10.0) for k in range(11)]
                p.line(pts, fill=rgba((60, 170, 90), 220), width=6)
            ax = rnd.uniform(w * 0.2, w * 0.7)
            p.polygon([(ax, h - 60), (ax + 40, h - 260), (ax + 200, h - 300), (ax + 330, h - 230), (ax + 360, h - 60),
                       (ax + 280, h - 60), (ax + 250, h - 190), (ax + 120, h - 200), (ax + 90, h - 60)],
                      fill=rgba((120, 110, 120)))
        if n == 3:
            # sea fans and anemones
            for i in range(5):
                x = rnd.uniform(30, w - 30)
                col = corals[i % 5]
                for k in range(11):
                    a = math.pi * (0.15 + 0.7 * k / 10.0)
                    p.line([(x, h - 66), (x + math.cos(a) * 110, h - 66 - math.sin(a) * 120)], fill=rgba(col, 200),
                           width=3)
            for i in range(6):
                x = rnd.uniform(30, w - 30)
                for k in range(9):
                    a = math.pi * (0.2 + 0.6 * k / 8.0)
                    p.line([(x, h - 64), (x + math.cos(a) * 34, h - 64 - math.sin(a) * 44)],
                           fill=rgba((255, 140, 200)), width=5)
        for i in range(5):
            x, y = rnd.uniform(20, w - 20), rnd.uniform(h - 50, h - 14)
            p.polygon(star(x, y, 16, 7, 5, rnd.uniform(0, 1)), fill=rgba((246, 120, 60)))

    def paint_abyss(p, w, h, n, rnd):
        """The abyss: near-black water without sun, falling marine snow, glowing jellyfish and plankton,
        dark rock spires with a cold rim of light; a hot vent in the second scene, the ribs of a whale
        fall in the third."""
        p.img = art.vertical_gradient(w * art.SS, h * art.SS, (16, 32, 74), (2, 6, 20))
        for i in range(4):
            x, y, r = rnd.uniform(0, w), rnd.uniform(100, h - 200), rnd.uniform(160, 280)
            p.circle(x, y, r, fill=(40, 70, 140, 16))
        rock = (10, 18, 36)
        rim = (60, 160, 190)
        for i in range(6):
            x = rnd.uniform(-40, w)
            tall, base = rnd.uniform(180, 420), rnd.uniform(70, 150)
            tip = x + base / 2 + rnd.uniform(-30, 30)
            p.polygon([(x, h), (tip - 14, h - tall), (tip + 12, h - tall + 20), (x + base, h)], fill=rgba(rock))
            p.line([(tip - 14, h - tall), (x, h)], fill=rgba(rim, 90), width=2)
        p.polygon(floor_line(w, h, 50, n, 14) + [(w, h), (0, h)], fill=rgba((14, 22, 40)))
        if n == 2:
            vx = rnd.uniform(w * 0.3, w * 0.7)
            p.polygon([(vx - 50, h - 40), (vx - 22, h - 210), (vx + 22, h - 210), (vx + 50, h - 40)],
                      fill=rgba((30, 26, 34)))
            p.circle(vx, h - 214, 26, fill=(255, 140, 40, 120))
            for k in range(8):
                p.circle(vx + math.sin(k) * 12 * k / 3.0, h - 240 - k * 40, 24 + k * 7, fill=(120, 110, 130, 28))
            for i in range(16):
                x = vx + rnd.uniform(-200, 200)
                tall = rnd.uniform(30, 90)
                p.line([(x, h - 46), (x + 4, h - 46 - tall)], fill=rgba((236, 236, 230)), width=5)
                p.circle(x + 4, h - 46 - tall, 6, fill=rgba((230, 40, 60)))
        if n == 3:
            bx = rnd.uniform(w * 0.2, w * 0.5)
            for k in range(9):
                x = bx + k * 60
                p.arc(x - 40, h - 260 - math.sin(k / 2.0) * 30, x + 40, h - 20, 180, 360,
                      fill=rgba((190, 196, 200), 160), width=8)
            p.line([(bx - 40, h - 150), (bx + 520, h - 170)], fill=rgba((190, 196, 200), 160), width=10)
        for i in range(5 if n != 1 else 7):
            # jellyfish: a glowing dome trailing tentacles
            x, y, r = rnd.uniform(60, w - 60), rnd.uniform(60, h - 300), rnd.uniform(18, 34)
            col = [(120, 255, 236), (236, 120, 255), (140, 170, 255)][i % 3]
            p.circle(x, y, r * 2.2, fill=rgba(col, 22))
            p.polygon([(x - r, y)] + [(x + math.cos(a) * r, y - math.sin(a) * r * 0.8)
                                      for a in [k * math.pi / 8 for k in range(9)]], fill=rgba(col, 110))
            for k in range(5):
                tx = x - r * 0.8 + k * r * 0.4
                pts = [(tx + math.sin(j * 0.8 + k) * 5, y + j * r * 0.35) for j in range(9)]
                p.line(pts, fill=rgba(col, 90), width=2)
        for i in range(220):
            p.circle(rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(0.8, 2.2), fill=(220, 230, 255, rnd.randint(30, 90)))
        for i in range(40):
            x, y = rnd.uniform(0, w), rnd.uniform(0, h - 80)
            p.circle(x, y, 6, fill=(120, 255, 236, 30))
            p.circle(x, y, 1.8, fill=(200, 255, 250, 200))

    def paint_treasure(p, w, h, n, rnd):
        """The god of wealth's sea: jade water with golden light, a sunken red gate with a golden roof,
        and a floor of golden sand with coins and ingots; red lanterns drift in the second scene, lotus
        grows in the third."""
        p.img = art.vertical_gradient(w * art.SS, h * art.SS, (44, 156, 136), (6, 56, 54))
        for i in range(8):
            x = rnd.uniform(-100, w)
            p.polygon([(x, 0), (x + 70, 0), (x + 280, h * 0.8), (x + 160, h * 0.8)], fill=(255, 226, 140, 22))
        water = (14, 84, 78)
        red = art.mix((200, 40, 36), water, 0.35)
        roof = art.mix((240, 184, 60), water, 0.35)
        gx = [w * 0.5, w * 0.28, w * 0.72][n - 1]
        gw = 420
        for px in (gx - gw / 2, gx - gw / 2 + 70, gx + gw / 2 - 110, gx + gw / 2 - 40):
            p.rrect(px, h - 420, px + 40, h - 60, 6, fill=rgba(red))
        p.rrect(gx - gw / 2 - 30, h - 440, gx + gw / 2 + 30, h - 410, 8, fill=rgba(red))
        p.polygon([(gx - gw / 2 - 70, h - 438), (gx - gw / 2 - 10, h - 480), (gx + gw / 2 + 10, h - 480),
                   (gx + gw / 2 + 70, h - 438)], fill=rgba(roof))
        p.rrect(gx - 70, h - 400, gx + 70, h - 350, 6, fill=rgba(roof))
        sand = (222, 184, 96)
        p.polygon(floor_line(w, h, 66, n) + [(w, h), (0, h)], fill=rgba(sand))
        gold = (255, 206, 64)
        rim = (190, 128, 24)
        for i in range(26):
            x, y, r = rnd.uniform(0, w), rnd.uniform(h - 56, h - 6), rnd.uniform(9, 16)
            p.circle(x, y, r, fill=rgba(gold), outline=rgba(rim), width=2)
            p.rrect(x - r * 0.28, y - r * 0.28, x + r * 0.28, y + r * 0.28, 1, fill=rgba(rim))
        for i in range(6):
            # ingots: a boat of gold with a rounded hump
            x, y = rnd.uniform(40, w - 40), rnd.uniform(h - 60, h - 24)
            p.polygon([(x - 38, y - 18), (x - 26, y + 8), (x + 26, y + 8), (x + 38, y - 18), (x + 16, y - 8),
                       (x - 16, y - 8)], fill=rgba(gold), outline=rgba(rim))
            p.ellipse(x - 14, y - 26, x + 14, y - 4, fill=rgba(art.lighter(gold, 0.3)), outline=rgba(rim), width=1.5)
        if n == 2:
            for i in range(6):
                x, y = rnd.uniform(60, w - 60), rnd.uniform(60, h - 320)
                p.line([(x, y - 40), (x, y - 22)], fill=rgba(gold, 200), width=2)
                p.ellipse(x - 20, y - 24, x + 20, y + 22, fill=rgba((214, 40, 36), 220), outline=rgba(gold), width=2)
                p.rrect(x - 10, y + 18, x + 10, y + 26, 2, fill=rgba(gold))
                p.circle(x, y, 28, fill=(255, 120, 80, 30))
        if n == 3:
            for i in range(7):
                x = rnd.uniform(30, w - 30)
                top = h - rnd.uniform(200, 330)
                p.line([(x, h - 60), (x + 10, top)], fill=rgba((40, 130, 70)), width=5)
                p.ellipse(x - 50, top - 14, x + 70, top + 16, fill=rgba((60, 170, 90), 230))
                if i % 2 == 0:
                    p.polygon(star(x + 10, top - 26, 26, 12, 6), fill=rgba((255, 170, 200), 230))
        for i in range(12):
            x, tall = rnd.uniform(0, w), rnd.uniform(70, 160)
            pts = [(x + math.sin(k / 3.0 + i) * 9, h - 60 - tall * k / 10.0) for k in range(11)]
            p.line(pts, fill=rgba((30, 130, 90), 200), width=5)

    # ---- the table ------------------------------------------------------------------------------

    np = art.np
    Image = art.Image
    lighter, darker, mix = art.lighter, art.darker, art.mix

    def star(cx, cy, r_out, r_in, points, turn=0.0):
        pts = []
        for i in range(points * 2):
            a = turn + i * math.pi / points - math.pi / 2
            r = r_out if i % 2 == 0 else r_in
            pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
        return pts

    def from_array(a, rgb_):
        """An RGBA picture of one colour (or an h x w x 3 array) with the alpha array a (0..1)."""
        h, w = a.shape
        arr = np.zeros((h, w, 4), np.uint8)
        arr[..., 0:3] = rgb_ if not isinstance(rgb_, np.ndarray) else np.clip(rgb_, 0, 255).astype(np.uint8)
        arr[..., 3] = np.round(np.clip(a, 0, 1) * 255).astype(np.uint8)
        return Image.fromarray(arr, "RGBA")

    @art.painter("fishgun")
    def paint_gun(it):
        """A cannon pointing up, its turret at the picture's centre (where it turns); more barrels for a
        higher class; the ion cannon glows. kick = (recoil, muzzle flash) of a fire frame."""
        w, h = it["size"]
        look, cls, ion = it["look"], it["cls"], it.get("ion", False)
        recoil, flash = it["kick"]
        metal, trim, glow = look["metal"], look["trim"], look["ion"]
        if ion:
            metal = mix(metal, (40, 40, 60), 0.45)
        p = art.Pad(w, h)
        cx, cy = w / 2, h / 2
        n = cls + 1
        bw = w * 0.32 if n == 1 else min(w * 0.24, w * 0.74 / n)
        gap = bw * 0.12
        top = 26 + recoil * 12
        xs = [cx + (i - (n - 1) / 2.0) * (bw + gap) for i in range(n)]
        # the back of the turret
        p.rrect(cx - w * 0.22, cy, cx + w * 0.22, cy + w * 0.5, 8, fill=art.rgba(darker(metal, 0.35)),
                outline=art.rgba(darker(metal, 0.6)), width=1.5)
        for x in xs:
            p.grad_rrect(x - bw / 2, top, x + bw / 2, cy, bw * 0.3, lighter(metal, 0.45), darker(metal, 0.1))
            p.rrect(x - bw / 2, top, x + bw / 2, cy, bw * 0.3, outline=art.rgba(darker(metal, 0.55)), width=1.5)
            p.rrect(x - bw / 2 - 2, top, x + bw / 2 + 2, top + 8, 3, fill=art.rgba(trim),
                    outline=art.rgba(darker(trim, 0.4)), width=1)
            if ion:
                p.rrect(x - bw * 0.14, top + 10, x + bw * 0.14, cy - 6, bw * 0.1, fill=art.rgba(glow, 230))
                for k in range(3):
                    y = top + 16 + k * (cy - top - 22) / 3.0
                    p.rrect(x - bw / 2 - 1, y, x + bw / 2 + 1, y + 4, 2, fill=art.rgba(lighter(glow, 0.3), 200))
            else:
                y = top + (cy - top) * 0.45
                p.rrect(x - bw / 2 - 1, y, x + bw / 2 + 1, y + 5, 2, fill=art.rgba(trim, 220))
        r = w * 0.31
        p.circle(cx, cy + 2, r, fill=art.rgba(darker(metal, 0.5)))
        p.grad_ellipse(cx - r, cy - r, cx + r, cy + r, lighter(metal, 0.35), darker(metal, 0.2))
        p.circle(cx, cy, r, outline=art.rgba(trim), width=3)
        core = glow if ion else darker(metal, 0.45)
        p.circle(cx, cy, r * 0.52, fill=art.rgba(core), outline=art.rgba(darker(trim, 0.2)), width=1.5)
        # one pip per class on the turret
        for i in range(n):
            a = math.pi / 2 + (i - (n - 1) / 2.0) * 0.55
            p.circle(cx + math.cos(a) * r * 0.76, cy + math.sin(a) * r * 0.76, max(2.0, r * 0.1),
                     fill=art.rgba("white" if ion else trim))
        if flash > 0:
            fcol = lighter(glow, 0.4) if ion else (255, 236, 150)
            fy = top - 6
            rr = 8 + 14 * flash
            p.polygon(star(cx, fy, rr, rr * 0.4, 7), fill=art.rgba(fcol, int(120 + 120 * flash)))
            p.circle(cx, fy, rr * 0.45, fill=art.rgba("white", int(160 + 90 * flash)))
        return p.result()

    @art.painter("fishbullet")
    def paint_bullet(it):
        """A bullet flying up: a glowing shell in the seat's colour (more fins for a higher class), or an
        ion bolt in the theme's energy colour."""
        w, h = it["size"]
        cls, look = it["cls"], it["look"]
        p = art.Pad(w, h)
        cx = w / 2
        if it.get("ion"):
            col = look["ion"]
            p.polygon([(cx - w * 0.2, h * 0.5), (cx, h), (cx + w * 0.2, h * 0.5)], fill=art.rgba(col, 110))
            for r, a in ((w * 0.5 - 1, 60), (w * 0.38, 120), (w * 0.27, 220)):
                p.circle(cx, h * 0.4, r, fill=art.rgba(col, a))
            p.circle(cx, h * 0.4, w * 0.15, fill=art.rgba("white"))
            for k in range(cls + 2):
                a = k * 2 * math.pi / (cls + 2)
                p.circle(cx + math.cos(a) * w * 0.33, h * 0.4 + math.sin(a) * w * 0.33, 2 + cls * 0.4,
                         fill=art.rgba(lighter(col, 0.6)))
            return p.result()
        col = it["colour"]
        p.ellipse(1, 1, w - 1, h - 1, fill=art.rgba(col, 70))
        body = [(cx, 3), (cx + w * 0.3, h * 0.38), (cx + w * 0.26, h * 0.8), (cx, h * 0.88), (cx - w * 0.26, h * 0.8),
                (cx - w * 0.3, h * 0.38)]
        if cls >= 1:
            for s in (-1, 1):
                p.polygon([(cx + s * w * 0.24, h * 0.55), (cx + s * w * 0.46, h * 0.86), (cx + s * w * 0.2, h * 0.8)],
                          fill=art.rgba(darker(col, 0.25)))
        p.polygon(body, fill=art.rgba(col), outline=art.rgba(darker(col, 0.45)))
        p.ellipse(cx - w * 0.11, h * 0.18, cx + w * 0.11, h * 0.62, fill=art.rgba(lighter(col, 0.7)))
        if cls >= 2:
            p.rrect(cx - w * 0.28, h * 0.62, cx + w * 0.28, h * 0.68, 1, fill=art.rgba("white", 200))
        if cls >= 3:
            p.polygon(star(cx, h * 0.36, w * 0.16, w * 0.07, 4), fill=art.rgba("white"))
        return p.result()

    def net_picture(side, frame, col, n):
        """A net opening from the middle (frames 0..6), then fading (8..11): rings, spokes and a rim."""
        rings, spokes = 3 + n, 12 + 4 * n
        open_ = min(1.0, 0.35 + 0.65 * frame / 6.0)
        fade = 1.0 if frame < 8 else 1.0 - (frame - 7) / 5.0
        yy, xx = np.mgrid[0:side, 0:side].astype(np.float32)
        dx, dy = xx + 0.5 - side / 2.0, yy + 0.5 - side / 2.0
        d = np.sqrt(dx * dx + dy * dy)
        ang = np.arctan2(dy, dx)
        big = (side / 2.0 - 4) * open_
        wav = big * (1 + 0.015 * np.sin(ang * spokes))
        lw = 1.0 + n * 0.25
        a = np.zeros_like(d)
        for k in range(1, rings + 1):
            a = np.maximum(a, np.clip(lw + 0.6 - np.abs(d - wav * k / rings), 0, 1) * (0.75 if k < rings else 1.0))
        spoke = np.abs(np.sin(ang * spokes / 2.0)) * d * 2.0 / spokes  # about the distance to the nearest spoke
        a = np.maximum(a, np.clip(lw + 0.6 - spoke, 0, 1) * (d < wav) * 0.8)
        a = np.maximum(a, np.clip(2.6 - np.abs(d - wav), 0, 1))  # the rim
        a = np.maximum(a, (d < wav) * 0.14)
        return from_array(a * fade, col)

    @art.painter("fishnet")
    def paint_net(it):
        side = it["size"][0]
        col = it["look"]["nets"][it["net"]]
        return net_picture(side, it["frame"], col, it["net"])

    @art.painter("fishboard")
    def paint_board(it):
        """A seat's base: a plinth with a cradle where the cannon turns and a plaque for its multiple."""
        w, h = it["size"]
        look = it["look"]
        yqs = look["theme"] == 2012
        socket, plaque = (h / 2 - 36, h / 2 + 25) if yqs else (h / 2 - 20, h / 2 + 41)
        base, trim = look["board"], look["trim"]
        p = art.Pad(w, h)
        top, bottom = 22, h - 22  # the plinth; the plaque hangs below it
        p.polygon([(4, bottom + 4), (22, top + 4), (w - 22, top + 4), (w - 4, bottom + 4)],
                  fill=art.rgba(darker(base, 0.4)))
        p.grad_rrect(12, top, w - 12, bottom, 16, lighter(base, 0.3), base)
        p.rrect(12, top, w - 12, bottom, 16, outline=art.rgba(trim), width=3)
        for s in (-1, 1):  # side lamps
            x = w / 2 + s * (w / 2 - 28)
            p.circle(x, (top + bottom) / 2.0, 6, fill=art.rgba(trim), outline=art.rgba(darker(trim, 0.4)), width=1.5)
        p.circle(w / 2, socket, 34, fill=art.rgba(darker(base, 0.45)), outline=art.rgba(trim), width=3)
        p.circle(w / 2, socket, 27, outline=art.rgba(lighter(base, 0.4), 160), width=2)
        p.rrect(w / 2 - 40, plaque - 13, w / 2 + 40, plaque + 13, 8, fill=art.rgba((8, 12, 24), 220),
                outline=art.rgba(trim), width=2)
        return p.result()

    @art.painter("fishscorebox")
    def paint_scorebox(it):
        w, h = it["size"]
        look = it["look"]
        p = art.Pad(w, h)
        p.rrect(1, 1, w - 1, h - 1, 12, fill=art.rgba(darker(look["board"], 0.55), 235), outline=art.rgba(look["trim"]),
                width=2.5)
        p.rrect(6, 5, w - 6, h * 0.45, 8, fill=(255, 255, 255, 28))
        return p.result()

    @art.painter("fishflag")
    def paint_flag(it):
        """The mark on a locked fish: a sight in the seat's colour with the seat's number."""
        w, h = it["size"]
        seat = it["seat"]
        col = SEAT_COLOURS[seat]
        p = art.Pad(w, h)
        cx, cy, r = w / 2, h / 2, w / 2 - 5
        p.circle(cx, cy, r, fill=art.rgba(darker(col, 0.5), 120), outline=art.rgba(col), width=4)
        for a in range(4):
            ang = a * math.pi / 2
            x0, y0 = cx + math.cos(ang) * (r - 6), cy + math.sin(ang) * (r - 6)
            x1, y1 = cx + math.cos(ang) * (r + 5), cy + math.sin(ang) * (r + 5)
            p.line([(x0, y0), (x1, y1)], art.rgba("white"), 3)
        p.text(cx, cy, str(seat + 1), r * 1.15, "white", stroke=2, stroke_fill=darker(col, 0.6))
        return p.result()

    @art.painter("fishdot")
    def paint_lockdot(it):
        w, h = it["size"]
        yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
        d = np.sqrt(((xx + 0.5) / w * 2 - 1) ** 2 + ((yy + 0.5) / h * 2 - 1) ** 2)
        glow = np.clip(1 - d, 0, 1) ** 1.5
        core = np.clip((0.45 - d) * 6, 0, 1)
        col = np.array(art.lighter(it["look"]["trim"], 0.2), np.float32)
        rgb_ = col[None, None, :] * (1 - core[..., None]) + 255 * core[..., None]
        return from_array(np.maximum(glow, core), rgb_)

    @art.painter("fishmark")
    def paint_lockmark(it):
        """The locked fish kind beside the seat: the fish, small, on a round badge."""
        w, h = it["size"]
        look = it["look"]
        p = art.Pad(w, h)
        p.circle(w / 2, h / 2, w / 2 - 2, fill=art.rgba(darker(look["board"], 0.3), 220), outline=art.rgba(look["trim"]),
                 width=3)
        bw, bh = it["box"]
        k = min((w - 16) / float(bw), (h - 28) / float(bh))
        fw, fh = max(8, int(bw * k)), max(6, int(bh * k))
        fish = paint_fish(dict(it, size=(fw, fh), frame=0))
        p.paste(fish, (w - fw) / 2.0, (h - fh) / 2.0)
        return p.result()

    coin_faces = {}

    def coin_face(look, side, back):
        key = (look["theme"], side, back)
        if key not in coin_faces:
            p = art.Pad(side, side)
            c, rim = look["coin"], look["rim"]
            r = side / 2 - 1
            p.grad_ellipse(1, 1, side - 1, side - 1, lighter(c, 0.35), c)
            p.circle(side / 2, side / 2, r, outline=art.rgba(rim), width=3)
            p.circle(side / 2, side / 2, r * 0.72, outline=art.rgba(darker(c, 0.3)), width=2)
            mark = look["mark"]
            if back:
                p.circle(side / 2, side / 2, r * 0.3, fill=art.rgba(darker(c, 0.25)))
            elif mark == "star":
                p.polygon(star(side / 2, side / 2, r * 0.55, r * 0.24, 5), fill=art.rgba(darker(c, 0.3)))
            elif mark == "pearl":
                p.circle(side / 2, side / 2, r * 0.4, fill=art.rgba(lighter(rim, 0.5)), outline=art.rgba(rim), width=2)
                p.circle(side / 2 - r * 0.12, side / 2 - r * 0.12, r * 0.12, fill=art.rgba("white"))
            else:
                q = r * 0.22
                p.rrect(side / 2 - q, side / 2 - q, side / 2 + q, side / 2 + q, 1, fill=art.rgba(rim))
                for a in range(4):
                    ang = a * math.pi / 2 + math.pi / 4
                    p.circle(side / 2 + math.cos(ang) * r * 0.46, side / 2 + math.sin(ang) * r * 0.46, r * 0.07,
                             fill=art.rgba(darker(c, 0.35)))
            coin_faces[key] = p.result()
        return coin_faces[key]

    @art.painter("fishcoin")
    def paint_coin_frame(it):
        """One of the twelve frames of a coin turning about its upright axis."""
        w, h = it["size"]
        look = it["look"]
        a = it["frame"] * 2 * math.pi / COIN_FRAMES
        squeeze = abs(math.cos(a))
        face = coin_face(look, w - 4, math.cos(a) < 0)
        fw = max(4, int(round((w - 4) * squeeze)))
        img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        edge = max(1, int(round(5 * abs(math.sin(a)))))
        rim = Image.new("RGBA", (fw + edge, h - 4), (0, 0, 0, 0))
        art.ImageDraw.Draw(rim).ellipse([0, 0, fw + edge - 1, h - 5], fill=art.rgba(darker(look["rim"], 0.2)))
        img.paste(rim, ((w - fw) // 2 - edge // 2, 3), rim)
        f = face.resize((fw, h - 4), Image.LANCZOS)
        img.alpha_composite(f, ((w - fw) // 2, 2))
        return img

    @art.painter("fishbingo")
    def paint_bingo(it):
        """The big-catch plate: turning rays behind a ringed disc, "BINGO" above and the window where the
        score's digits stand (at y = 120 of the plate, the code's coordinates)."""
        w, h = it["size"]
        look = it["look"]
        f = it["frame"]
        S = art.SS
        yy, xx = np.mgrid[0:h * S, 0:w * S].astype(np.float32)
        dx, dy = (xx + 0.5) / S - w / 2.0, (yy + 0.5) / S - h / 2.0
        d = np.sqrt(dx * dx + dy * dy)
        ang = np.arctan2(dy, dx) + f * (2 * math.pi / 12) / BINGO_FRAMES
        rays = np.clip((np.cos(ang * 12) - 0.2) * 2.5, 0, 1) * np.clip((w / 2.0 - 2 - d) / 14.0, 0, 1)
        col = np.array(look["trim"], np.float32)
        rgb_ = np.broadcast_to(col, rays.shape + (3,))
        p = art.Pad(w, h)
        p.img = from_array(rays * 0.75, rgb_)
        disc = look["disc"]
        p.circle(w / 2, h / 2, 86, fill=art.rgba(darker(disc, 0.3)))
        p.grad_ellipse(w / 2 - 82, h / 2 - 82, w / 2 + 82, h / 2 + 82, lighter(disc, 0.3), disc)
        p.circle(w / 2, h / 2, 84, outline=art.rgba(look["trim"]), width=6)
        for k in range(16):  # lamps round the ring, lit in turn
            a = k * math.pi / 8
            lit = (k + f) % 3 == 0
            p.circle(w / 2 + math.cos(a) * 84, h / 2 + math.sin(a) * 84, 5 if lit else 3.5,
                     fill=art.rgba("white" if lit else lighter(look["trim"], 0.3)))
        p.text(w / 2, h / 2 - 44, "BINGO", 34, "white", stroke=3, stroke_fill=darker(look["trim"], 0.55))
        p.rrect(14, h / 2 - 30, w - 14, h / 2 + 30, 14, fill=(6, 10, 24, 215), outline=art.rgba(look["trim"]), width=3)
        p.polygon(star(w / 2, h / 2 + 56, 14, 6, 5, turn=f * 0.2), fill=art.rgba(look["trim"]))
        return p.result()

    def icon(p, name, cx, cy, s, fg, bg):
        """The control bar's pictograms; those art.draw_glyph has come from there."""
        fg4 = art.rgba(fg)
        k = s / 2
        if name in ("close", "up", "down", "plus"):
            art.draw_glyph(p, name, cx, cy, s, fg, bg)
        elif name == "minus":
            p.line([(cx - k * 0.7, cy), (cx + k * 0.7, cy)], fg4, s * 0.16)
        elif name == "gear":
            p.polygon(star(cx, cy, k * 0.95, k * 0.7, 8), fill=fg4)
            p.circle(cx, cy, k * 0.62, fill=fg4)
            p.circle(cx, cy, k * 0.28, fill=art.rgba(bg))
        elif name == "auto":
            p.arc(cx - k * 0.8, cy - k * 0.8, cx + k * 0.8, cy + k * 0.8, 200, 500, fg4, s * 0.12)
            p.polygon([(cx - k * 0.25, cy - k * 0.4), (cx + k * 0.45, cy), (cx - k * 0.25, cy + k * 0.4)], fill=fg4)
        elif name == "stop":
            p.rrect(cx - k * 0.55, cy - k * 0.55, cx + k * 0.55, cy + k * 0.55, k * 0.15, fill=fg4)
        elif name == "aim":
            p.circle(cx, cy, k * 0.72, outline=fg4, width=s * 0.1)
            for a in range(4):
                ang = a * math.pi / 2
                p.line([(cx + math.cos(ang) * k * 0.4, cy + math.sin(ang) * k * 0.4),
                        (cx + math.cos(ang) * k * 1.0, cy + math.sin(ang) * k * 1.0)], fg4, s * 0.1)
            p.circle(cx, cy, k * 0.14, fill=fg4)
        elif name == "back":
            p.line([(cx + k * 0.7, cy + k * 0.6), (cx + k * 0.7, cy - k * 0.1), (cx - k * 0.4, cy - k * 0.1)], fg4,
                   s * 0.14)
            p.polygon([(cx - k * 0.85, cy - k * 0.1), (cx - k * 0.3, cy - k * 0.6), (cx - k * 0.3, cy + k * 0.4)],
                      fill=fg4)

    @art.painter("fishbutton")
    def paint_fish_button(it):
        """A control-bar button in the theme's tone: pictogram and word; the pressed picture sits
        down on its lip, darker."""
        w, h = it["size"]
        t = dict(art.tone(it["look"]["tone"]))
        pressed = it.get("pressed", False)
        if pressed:
            t = {k: darker(v, 0.25) for k, v in t.items()}
            t["text"] = (236, 236, 236)
        p = art.Pad(w, h)
        round_ = not it["text"]
        if round_:
            off = 3 if pressed else 0
            p.circle(w / 2, h / 2 + 2, w / 2 - 2, fill=art.rgba(t["dark"]))
            p.grad_ellipse(2, 2 + off, w - 2, h - 4 + off, t["light"], t["base"])
            p.circle(w / 2, h / 2 - 1 + off, w / 2 - 3, outline=art.rgba(art.darker(t["dark"], 0.2)), width=1.5)
            icon(p, it["icon"], w / 2, h / 2 - 1 + off, w * 0.55, t["text"], t["dark"])
            return p.result()
        if pressed:
            art.plate(p, 1, 4, w - 1, h - 1, 12, t, lip=0)
            cy = (h + 4) / 2.0
        else:
            art.plate(p, 1, 1, w - 1, h - 1, 12, t)
            cy = (h - 4) / 2.0 + 1
        icon(p, it["icon"], 22, cy, 24, t["text"], t["dark"])
        p.text(w / 2 + 14, cy, it["text"], 20, t["text"], stroke=1.5, stroke_fill=darker(t["dark"], 0.2), max_w=w - 44)
        return p.result()

    @art.painter("fishtip")
    def paint_tip(it):
        """The lock tip: how the lock button works; its close button stands at (376, 119)."""
        w, h = it["size"]
        look = it["look"]
        p = art.Pad(w, h)
        p.rrect(2, 2, w - 2, h - 2, 18, fill=art.rgba(darker(look["board"], 0.35), 235), outline=art.rgba(look["trim"]),
                width=3)
        icon(p, "aim", 46, 52, 48, look["trim"], (0, 0, 0))
        p.text(86, 31, "锁定说明", 26, look["trim"], anchor="lm", stroke=1.5, stroke_fill=(0, 0, 0))
        p.text(86, 76, "点一下「锁定」：自动瞄准下一条鱼", 20, "white", anchor="lm", max_w=w - 100)
        p.text(86, 108, "快速点两下：取消锁定", 20, "white", anchor="lm", max_w=w - 100)
        return p.result()

    @art.painter("fishcursor")
    def paint_cursor(it):
        """Where a touch fires: a ring closing in on the point."""
        w, h = it["size"]
        f = it["frame"]
        col = lighter(it["look"]["trim"], 0.2)
        p = art.Pad(w, h)
        r = (w / 2 - 3) * (1.0 - 0.28 * f)
        p.circle(w / 2, h / 2, r, outline=art.rgba(col, 255 - 50 * f), width=3)
        p.circle(w / 2, h / 2, r * 0.55, outline=art.rgba("white", 120 + 60 * f), width=2)
        for a in range(4):
            ang = a * math.pi / 2 + math.pi / 4
            p.line([(w / 2 + math.cos(ang) * r * 0.7, h / 2 + math.sin(ang) * r * 0.7),
                    (w / 2 + math.cos(ang) * r * 1.05, h / 2 + math.sin(ang) * r * 1.05)], art.rgba(col), 3)
        p.circle(w / 2, h / 2, 3, fill=art.rgba("white"))
        return p.result()

    @art.painter("fishhint")
    def paint_hint(it):
        """The own seat's hint at the start: a tag "您的炮台" that glows in turn."""
        w, h = it["size"]
        f = it["frame"]
        look = it["look"]
        p = art.Pad(w, h)
        glow = lighter(look["trim"], 0.3)
        p.rrect(2, 2, w - 2, h - 2, h / 2 - 2, fill=art.rgba(glow, 60 + 60 * f))
        p.rrect(8, 9, w - 8, h - 9, (h - 18) / 2, fill=art.rgba(darker(look["board"], 0.2), 230),
                outline=art.rgba(glow if f else look["trim"]), width=3)
        p.text(w / 2, h / 2, "您的炮台", 22, "white" if f else glow, stroke=1.5, stroke_fill=(0, 0, 0), max_w=w - 28)
        return p.result()

    @art.painter("fishblast")
    def paint_blast(it):
        """A quarter of an explosion (white, the code tints it): the burst's centre is the bottom-right
        corner; fire, rays and a shock ring that run out and fade over ten frames."""
        w, h = it["size"]
        t = it["frame"] / 9.0
        yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
        X, Y = w - xx - 0.5, h - yy - 0.5
        nd = np.sqrt(X * X + Y * Y) / float(w)
        ang = np.arctan2(Y, X)
        rc = 0.3 + 0.45 * t
        core = np.clip(1 - nd / rc, 0, 1) ** 0.3 * (1 - t) ** 0.9
        rs = 0.18 + 0.8 * t
        ring = np.exp(-((nd - rs) / 0.05) ** 2) * (1 - t) ** 0.6
        # four broad flames a quarter, none on a quarter's edge, so the quarters meet without a seam
        reach = (0.4 + 0.7 * t) * (0.85 + 0.15 * np.cos(ang * 48))
        rays = (0.5 + 0.5 * np.cos(ang * 16 + math.pi)) ** 1.5 * np.clip(1.3 - nd / reach, 0, 1) * (1 - t) ** 0.8
        inner = np.clip(1 - nd / rs, 0, 1) * 0.4 * (1 - t)  # the glow the ring leaves behind
        a = np.clip(np.maximum(np.maximum(core, ring), np.maximum(rays, inner)), 0, 1)
        shade = 200 + 55 * np.clip(core * 1.5, 0, 1)
        rgb_ = np.stack([shade + 0 * nd, shade * 0.97 + 5, shade * 0.88 + 20], axis=-1)
        return from_array(a, rgb_)

    @art.painter("fishfreeze")
    def paint_freeze(it):
        """The freeze: a six-armed ice crystal that grows out of the middle and then thins away."""
        w, h = it["size"]
        f = it["frame"]
        grow = min(1.0, 0.25 + f / 5.0)
        alpha = 255 if f < 6 else int(255 * (1 - (f - 5) / 4.0))
        p = art.Pad(w, h)
        cx, cy = w / 2, h / 2
        R = (w / 2 - 8) * grow
        p.circle(cx, cy, R * 0.45, fill=(200, 240, 255, alpha // 4))
        col = (214, 244, 255, alpha)

        def arms(d):
            for k in range(6):
                a = k * math.pi / 3 - math.pi / 2
                ex, ey = cx + math.cos(a) * R, cy + math.sin(a) * R
                d.line([p.s(cx), p.s(cy), p.s(ex), p.s(ey)], fill=col, width=p.s(6))
                for t_ in (0.45, 0.7):
                    bx, by = cx + math.cos(a) * R * t_, cy + math.sin(a) * R * t_
                    for s in (-1, 1):
                        b = a + s * math.pi / 4
                        l_ = R * (0.28 if t_ < 0.5 else 0.18)
                        d.line([p.s(bx), p.s(by), p.s(bx + math.cos(b) * l_), p.s(by + math.sin(b) * l_)], fill=col,
                               width=p.s(4))
        p.draw(arms)
        p.circle(cx, cy, R * 0.16, fill=(255, 255, 255, alpha))
        return p.result()

    @art.painter("fishshard")
    def paint_shard(it):
        """A flying ice shard pointing up; a gleam runs down it frame by frame."""
        w, h = it["size"]
        f = it["frame"]
        p = art.Pad(w, h)
        cx = w / 2
        pts = [(cx, 2), (cx + w * 0.3, h * 0.28), (cx + w * 0.22, h - 6), (cx - w * 0.22, h - 6),
               (cx - w * 0.3, h * 0.28)]
        p.polygon(pts, fill=(150, 220, 255, 190), outline=(230, 250, 255, 255))
        p.polygon([(cx, 6), (cx + w * 0.1, h * 0.3), (cx, h - 10), (cx - w * 0.1, h * 0.3)], fill=(235, 250, 255, 200))
        y = 10 + f * (h - 30) / 6.0
        p.rrect(cx - w * 0.2, y, cx + w * 0.2, y + 6, 3, fill=(255, 255, 255, 220))
        return p.result()
