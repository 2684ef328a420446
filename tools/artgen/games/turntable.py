"""The turntable betting game (kind 2003): its table, the ring's animals and lamps, the result and
shark shows, chips, clock and history pictures, the fish tank's water and pictures, its two number
fonts and its sounds. The tank's fish are in the fish game's "lkpy" fish sheet (games/fish.py)."""
import math

from manifest import FULL, GAME_CHORDS, btn, item, snd

# kind: (name stem, the animal drawn, group colour); groups: beasts red, birds green, sharks gold
ANIMALS = [("WIN_LION", "lion", "red"), ("WIN_PANDA", "panda", "red"), ("WIN_MONKEY", "monkey", "red"),
           ("WIN_RABBIT", "rabbit", "red"), ("WIN_EAGLE", "eagle", "green"), ("WIN_PEACOCK", "peacock", "green"),
           ("WIN_PIGEON", "pigeon", "green"), ("WIN_SWALLOW", "swallow", "green"),
           ("WIN_SLIVER_SHARK", "silver_shark", "steel"), ("WIN_GOLD_SHARK", "gold_shark", "gold")]
AREA_BUTTONS = [("bt_animal_loin", "狮子"), ("bt_animal_panda", "熊猫"), ("bt_animal_monkey", "猴子"),
                ("bt_animal_rabbit", "兔子"), ("bt_animal_eagle", "老鹰"), ("bt_animal_peacock", "孔雀"),
                ("bt_animal_pigeon", "鸽子"), ("bt_animal_swallow", "燕子"), ("bt_animal_silver_shark", "银鲨"),
                ("bt_animal_gold_shark", "金鲨"), ("bt_animal_bird", "飞禽"), ("bt_animal_beast", "走兽")]
CHIPS = [("bt_chip_1000", "1千", "blue"), ("bt_chip_10000", "1万", "green"), ("bt_chip_100000", "10万", "red"),
         ("bt_chip_1000000", "100万", "purple")]
LAMP = (90, 78)


def _jsys():
    # the clock: two digits on the left, on the right what it counts (free time, betting, result)
    frames = [item("time_back.png", "jsys_clock", (150, 70))]
    frames += [item("time_title_%s.png" % phase, "jsys_caption", (84, 58), text=text, color=col)
               for phase, text, col in (("free", "休息\n时间", "sky"), ("bet", "下注\n时间", "gold"),
                                        ("result", "开奖\n时间", "orange"))]
    frames += [item("time_number_%d.png" % d, "digit", (17, 28), text=str(d), color="gold") for d in range(10)]
    for k, (stem, animal, col) in enumerate(ANIMALS):
        frames.append(item("MAIN_ANIMALS_%d.png" % (k + 1), "jsys_animal", (80, 70), animal=animal, color=col))
        frames.append(item("history_animal_%d.png" % (k + 1), "jsys_animal", (48, 48), animal=animal, color=col))
        # the result plates: 120 high, so that the plates above and below the clock stay clear of it
        for f in range(1, 6):
            frames.append(item("%s_%d.png" % (stem, f), "jsys_animal", (130, 120), animal=animal, color=col,
                               frame=f, plate=True))
    for stem, col in (("flicker_red", "red"), ("flicker_green", "green"), ("flicker_yellow", "gold")):
        frames += [item("%s%d.png" % (stem, f), "jsys_lamp", LAMP, color=col, frame=f) for f in (1, 2)]
    frames += [item("bt_chip_effect_%d.png" % f, "glow", (124, 124), phase=f / 8.0, color="gold")
               for f in range(1, 8)]
    # five frames of each six-frame show: the view caches a show only when exactly five exist
    # the glow behind a plate (shown 1.2 times as big) stays clear of the clock between the plates
    frames += [item("WIN_BRIGHT_%d.png" % f, "glow", (150, 120), phase=f / 6.0, color="gold") for f in range(1, 6)]
    frames += [item("WIN_PRIZES_%d.png" % f, "jsys_prize", (130, 120), frame=f) for f in range(1, 6)]
    frames += [item("WIN_SHARK_GOLD.png", "jsys_shark", (200, 120), color="gold"),
               item("WIN_SHARK_SLIVER.png", "jsys_shark", (200, 120), color="silver")]
    frames += [btn(stem, text, (100, 74), "red" if k < 4 else "green" if k < 8 or k == 10 else
                   "gold" if k != 11 else "red") for k, (stem, text) in enumerate(AREA_BUTTONS)]
    frames += [btn("bt_operation_renewal", "续押", (170, 66), "gold"), btn("bt_operation_cancel", "取消", (170, 66), "grey"),
               btn("bt_set", "设置", (170, 66), "blue"), btn("bt_jsys_close", "离开", (170, 66), "blue")]
    frames += [item(stem + "_normal.png", "chip", (104, 104), text=text, color=col) for stem, text, col in CHIPS]
    return frames


def sheets():
    return {
        "JSYS/JSYS.plist": _jsys(),
        "JSYS/water.plist": [item("WATER_%d.png" % f, "jsys_water", (442, 339), frame=f) for f in range(1, 6)],
    }


def images():
    # the ring of lamps stands round the tank (centre (439.5, 473)); the areas' labels at the foot
    ring = [{"rect": (14, 190, 852, 568), "fill": (0, 0, 0, 70), "outline": "gold", "r": 24}]
    labels = [{"rect": (x - 50, 96, 100, 72), "fill": (0, 0, 0, 90), "r": 10}
              for x in (901, 1006, 1111, 1216, 376, 271, 167, 59, 691, 587, 482, 796)]
    side = [{"rect": (890, 450, 360, 220), "fill": (0, 0, 0, 80), "outline": "gold", "r": 18,
             "text": "", "size": 30}]
    return [
        item("JSYS/JSYS_Back.jpg", "background", FULL, theme="sea", boxes=ring + labels + side,
             # captions left of the numbers, which end at x 1143.5 and run left up to ten digits
             texts=[{"pos": (930, 631), "text": "金币", "size": 26, "color": "cream"},
                    {"pos": (930, 558), "text": "彩金", "size": 26, "color": "cream"},
                    {"pos": (930, 487), "text": "赢分", "size": 26, "color": "cream"}]),
    ] + [item("JSYS/fish_back_%d.jpg" % i, "background", (663, 406), theme="sea",
              boxes=[{"rect": (0, 0, 663, 60 + 30 * i), "fill": (220, 200, 150, 90), "r": 0}])
         for i in (1, 2, 3)]


def fonts():
    return [
        {"name": "JSYS/Number.fnt", "chars": "0123456789-x", "size": (22, 30), "color": "cream"},
        {"name": "JSYS/WinNumber.fnt", "chars": "0123456789-x", "size": (30, 40), "color": "gold"},
    ]


def sounds():
    animals = ["LION", "PANDA", "MONKEY", "RABBIT", "EAGLE", "PEACOCK", "PIGEON", "SWALLOW", "SLIVER_SHARK",
               "GOLD_SHARK"]
    notes = ["C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5", "E5"]
    out = [snd("JSYS/sound/ANIMAL_" + a, "arp", notes=[notes[i], notes[(i + 2) % 10], notes[(i + 4) % 10]],
               step=0.09, dur=0.7, voice="tri") for i, a in enumerate(animals)]
    out += [snd("JSYS/sound/BACK_GROUND_0", "loop", bpm=108, chords=GAME_CHORDS, volume=0.3, voice="sine"),
            snd("JSYS/sound/BACK_GROUND_1", "loop", bpm=96, chords=[GAME_CHORDS[i] for i in (1, 0, 3, 2)],
                volume=0.3),
            snd("JSYS/sound/TURN_TABLE", "loop", bpm=140, chords=[GAME_CHORDS[i] for i in (2, 3)], volume=0.3,
                voice="square")]
    return out


def painters(A):
    @A.painter("jsys_animal")
    def paint_animal(it):
        """A round token of the animal's group colour with the animal drawn on it; frames of a
        win grow and brighten. The plate of a result (plate=True) lies on a dark card, so that
        the fish of the tank behind it never show through its corners."""
        w, h = it["size"]
        p = A.Pad(w, h)
        t = A.tone(it.get("color", "red"))
        f = it.get("frame", 0)
        grow = 0.8 + 0.05 * f if f else 1.0
        if it.get("plate"):
            p.rrect(2, 2, w - 2, h - 2, min(w, h) * 0.16, fill=A.rgba("night"), outline=A.rgba(t["light"]),
                    width=3)
        r = min(w, h) / 2 * grow - 3
        cx, cy = w / 2, h / 2
        p.grad_ellipse(cx - r, cy - r, cx + r, cy + r, A.lighter(t["light"], 0.45), t["light"])
        draw_animal(A, p, it["animal"], cx, cy, r * 0.86)
        p.circle(cx, cy, r, outline=A.rgba(t["dark"]), width=max(2, r / 12))
        return p.result()

    @A.painter("jsys_lamp")
    def paint_lamp(it):
        """A lit lamp of the ring: a glowing square frame, brighter on frame 2."""
        w, h = it["size"]
        p = A.Pad(w, h)
        col = A.rgb(it.get("color", "gold"))
        a = 200 if it.get("frame") == 2 else 130
        p.rrect(3, 3, w - 3, h - 3, 12, fill=A.rgba(col, a // 3), outline=A.rgba(col, a), width=5)
        p.rrect(9, 9, w - 9, h - 9, 8, outline=A.rgba("cream", a), width=2)
        return p.result()

    @A.painter("jsys_clock")
    def paint_clock(it):
        """The clock's plate: the digits' window on the left, a divider, room for the caption."""
        w, h = it["size"]
        p = A.Pad(w, h)
        p.grad_rrect(2, 2, w - 2, h - 2, 14, (60, 80, 130), (20, 30, 60))
        p.rrect(2, 2, w - 2, h - 2, 14, outline=A.rgba("gold"), width=3)
        p.line([(60, 10), (60, h - 10)], A.rgba("gold", 150), width=2)
        return p.result()

    @A.painter("jsys_caption")
    def paint_caption(it):
        w, h = it["size"]
        p = A.Pad(w, h)
        col = A.rgb(it.get("color", "gold"))
        p.text(w / 2, h / 2, it["text"], 24, col, stroke=1.5, stroke_fill=A.darker(col, 0.6), max_w=w - 4,
               max_h=h - 4)
        return p.result()

    @A.painter("jsys_prize")
    def paint_prize(it):
        """The gold prize: a coin that turns (narrower on some frames), on the dark card of a
        result plate."""
        w, h = it["size"]
        p = A.Pad(w, h)
        p.rrect(2, 2, w - 2, h - 2, min(w, h) * 0.16, fill=A.rgba("night"), outline=A.rgba("gold"), width=3)
        f = it.get("frame", 1)
        squeeze = [1.0, 0.7, 0.35, 0.7, 1.0][(f - 1) % 5]
        r = min(w, h) * 0.38
        p.ellipse(w / 2 - r * squeeze, h / 2 - r, w / 2 + r * squeeze, h / 2 + r, fill=A.rgba("gold"),
                  outline=A.rgba("orange"), width=4)
        p.text(w / 2, h / 2, "彩", r * squeeze, "white", stroke=2, stroke_fill=A.darker("orange", 0.4))
        return p.result()

    @A.painter("jsys_shark")
    def paint_shark(it):
        w, h = it["size"]
        p = A.Pad(w, h)
        body = A.rgba(it.get("color", "silver"))
        s = w
        cx, cy = w / 2, h / 2
        p.polygon([(cx - s * 0.5, cy), (cx - s * 0.1, cy - s * 0.2), (cx + s * 0.05, cy - s * 0.28),
                   (cx + s * 0.12, cy - s * 0.15), (cx + s * 0.4, cy - s * 0.06), (cx + s * 0.5, cy - s * 0.25),
                   (cx + s * 0.46, cy), (cx + s * 0.5, cy + s * 0.25), (cx + s * 0.4, cy + s * 0.06),
                   (cx - s * 0.1, cy + s * 0.15)], fill=body)
        p.circle(cx - s * 0.3, cy - s * 0.03, s * 0.03, fill=A.rgba("ink"))
        return p.result()

    @A.painter("jsys_water")
    def paint_water(it):
        """Light on the water: soft bright bands that drift over the frames."""
        w, h = it["size"]
        p = A.Pad(w, h)
        f = it.get("frame", 1)
        for k in range(7):
            y = (k * h / 7 + f * 6) % h
            p.line([(0, y), (w * 0.3, y + 8), (w * 0.6, y - 6), (w, y + 4)], A.rgba("white", 40), width=4)
        return p.result()


# ---- the animals ------------------------------------------------------------------------------
# Each is drawn in a circle of radius s round (cx, cy): front faces for the beasts, the birds
# and sharks side on, facing right. Coordinates are in units of s.


def draw_animal(A, p, kind, cx, cy, s):
    def P(u, v):
        return (cx + u * s, cy + v * s)

    def ell(u, v, ru, rv, fill, outline=None, width=0):
        p.ellipse(cx + (u - ru) * s, cy + (v - rv) * s, cx + (u + ru) * s, cy + (v + rv) * s, fill=A.rgba(fill),
                  outline=A.rgba(outline) if outline else None, width=width)

    def poly(pts, fill):
        p.polygon([P(u, v) for u, v in pts], fill=A.rgba(fill))

    def line(pts, fill, width):
        p.line([P(u, v) for u, v in pts], A.rgba(fill), width=max(1.0, width * s))

    ink = (34, 28, 30)
    edge = max(1.0, s * 0.04)
    if kind == "lion":
        mane = []
        for k in range(32):
            a = math.pi * 2 * k / 32
            rr = 0.98 if k % 2 == 0 else 0.78
            mane.append((rr * math.cos(a), 0.05 + rr * 0.95 * math.sin(a)))
        poly(mane, (196, 104, 34))
        ell(-0.40, -0.42, 0.15, 0.15, (236, 176, 80), (150, 80, 30), edge)
        ell(0.40, -0.42, 0.15, 0.15, (236, 176, 80), (150, 80, 30), edge)
        ell(0, 0.05, 0.56, 0.58, (240, 184, 86), (150, 80, 30), edge)
        ell(-0.21, -0.08, 0.075, 0.09, ink)
        ell(0.21, -0.08, 0.075, 0.09, ink)
        ell(0, 0.30, 0.30, 0.21, (252, 232, 190))
        poly([(-0.12, 0.13), (0.12, 0.13), (0, 0.27)], (110, 52, 40))
        line([(0, 0.27), (0, 0.36), (-0.12, 0.43)], ink, 0.04)
        line([(0, 0.36), (0.12, 0.43)], ink, 0.04)
    elif kind == "panda":
        ell(-0.48, -0.50, 0.22, 0.22, ink)
        ell(0.48, -0.50, 0.22, 0.22, ink)
        ell(0, 0.05, 0.72, 0.64, (250, 250, 248), (120, 120, 120), edge)
        for sgn in (-1, 1):
            p.draw(lambda d, sgn=sgn: d.ellipse(p.box(*P(sgn * 0.27 - 0.15, -0.22), *P(sgn * 0.27 + 0.15, 0.16)),
                                                 fill=A.rgba(ink)))
            ell(sgn * 0.25, -0.06, 0.065, 0.065, (255, 255, 255))
            ell(sgn * 0.25, -0.05, 0.03, 0.03, ink)
        ell(0, 0.26, 0.13, 0.08, ink)
        line([(0, 0.32), (0, 0.40), (-0.12, 0.46)], ink, 0.04)
        line([(0, 0.40), (0.12, 0.46)], ink, 0.04)
    elif kind == "monkey":
        brown, skin = (120, 74, 40), (244, 200, 156)
        ell(-0.66, 0.0, 0.22, 0.22, brown)
        ell(0.66, 0.0, 0.22, 0.22, brown)
        ell(-0.66, 0.0, 0.12, 0.12, skin)
        ell(0.66, 0.0, 0.12, 0.12, skin)
        ell(0, 0.0, 0.64, 0.66, brown)
        ell(-0.2, -0.1, 0.25, 0.25, skin)
        ell(0.2, -0.1, 0.25, 0.25, skin)
        ell(0, 0.25, 0.40, 0.30, skin)
        ell(-0.18, -0.1, 0.075, 0.09, ink)
        ell(0.18, -0.1, 0.075, 0.09, ink)
        ell(-0.06, 0.14, 0.03, 0.025, ink)
        ell(0.06, 0.14, 0.03, 0.025, ink)
        p.arc(*P(-0.2, 0.12), *P(0.2, 0.40), 20, 160, A.rgba(ink), max(1.0, 0.05 * s))
    elif kind == "rabbit":
        fur, pink = (248, 248, 250), (244, 160, 176)
        for sgn in (-1, 1):
            p.draw(lambda d, sgn=sgn: d.ellipse(p.box(*P(sgn * 0.24 - 0.16, -0.98), *P(sgn * 0.24 + 0.16, 0.0)),
                                                 fill=A.rgba(fur), outline=A.rgba((150, 150, 160)),
                                                 width=p.s(edge)))
            ell(sgn * 0.24, -0.5, 0.075, 0.38, pink)
        ell(0, 0.30, 0.54, 0.48, fur, (150, 150, 160), edge)
        ell(-0.2, 0.2, 0.07, 0.09, ink)
        ell(0.2, 0.2, 0.07, 0.09, ink)
        ell(-0.34, 0.40, 0.1, 0.06, (252, 196, 206))
        ell(0.34, 0.40, 0.1, 0.06, (252, 196, 206))
        poly([(-0.07, 0.34), (0.07, 0.34), (0, 0.42)], pink)
        line([(0, 0.42), (0, 0.5)], ink, 0.035)
    elif kind == "eagle":
        body = (112, 70, 36)
        poly([(-0.85, 0.95), (-0.55, 0.05), (-0.2, -0.15), (0.25, -0.05), (0.35, 0.4), (0.2, 0.95)], body)
        ell(-0.02, -0.28, 0.42, 0.38, (250, 250, 246), (150, 150, 150), edge)
        poly([(0.24, -0.38), (0.72, -0.34), (0.84, -0.16), (0.72, 0.02), (0.66, -0.14), (0.34, -0.12)], (250, 196, 40))
        line([(0.66, -0.14), (0.34, -0.12)], (180, 120, 20), 0.03)
        ell(0.12, -0.36, 0.075, 0.075, (250, 210, 60))
        ell(0.13, -0.36, 0.04, 0.04, ink)
        line([(-0.02, -0.48), (0.24, -0.44)], ink, 0.07)
    elif kind == "peacock":
        for k in range(9):
            a = math.pi * (1.1 + 0.8 * k / 8)
            u, v = 0.12 + 0.62 * math.cos(a), 0.18 + 0.72 * math.sin(a)
            ell(u, v, 0.2, 0.2, (40, 150, 110))
            ell(u, v, 0.12, 0.12, (240, 196, 60))
            ell(u, v, 0.07, 0.07, (40, 70, 170))
        ell(0.12, 0.42, 0.24, 0.42, (30, 90, 200))
        ell(0.22, -0.06, 0.14, 0.14, (30, 90, 200))
        poly([(0.34, -0.08), (0.52, -0.02), (0.34, 0.02)], (230, 200, 120))
        ell(0.26, -0.09, 0.03, 0.03, ink)
        for k in (-1, 0, 1):
            line([(0.2, -0.18), (0.2 + 0.08 * k, -0.42)], (30, 90, 200), 0.03)
            ell(0.2 + 0.08 * k, -0.44, 0.04, 0.04, (30, 90, 200))
    elif kind == "pigeon":
        grey, dark = (176, 184, 198), (110, 118, 134)
        ell(-0.08, 0.22, 0.66, 0.46, grey, dark, edge)
        poly([(-0.6, 0.1), (-0.98, 0.05), (-0.9, 0.42), (-0.55, 0.4)], dark)
        poly([(-0.45, 0.05), (0.15, 0.0), (-0.05, 0.45), (-0.55, 0.38)], (150, 158, 174))
        ell(0.38, -0.18, 0.3, 0.3, grey, dark, edge)
        ell(0.28, 0.06, 0.24, 0.14, (120, 170, 140))
        ell(0.22, 0.12, 0.2, 0.1, (150, 110, 170))
        poly([(0.64, -0.24), (0.86, -0.14), (0.64, -0.08)], (200, 150, 120))
        ell(0.44, -0.24, 0.06, 0.06, (236, 120, 40))
        ell(0.44, -0.24, 0.03, 0.03, ink)
        line([(-0.1, 0.66), (-0.1, 0.85)], (220, 100, 90), 0.06)
        line([(0.12, 0.66), (0.12, 0.85)], (220, 100, 90), 0.06)
    elif kind == "swallow":
        navy, rust = (34, 50, 110), (210, 90, 50)
        poly([(-0.25, 0.1), (-0.95, -0.7), (-0.55, -0.72), (0.15, -0.05)], navy)
        poly([(-0.55, 0.2), (-1.0, 0.65), (-0.75, 0.28), (-0.98, 0.35), (-0.5, 0.05)], navy)
        ell(0.0, 0.12, 0.55, 0.24, navy)
        ell(0.1, 0.2, 0.4, 0.13, (248, 244, 236))
        ell(0.48, 0.0, 0.22, 0.2, navy)
        ell(0.55, 0.12, 0.12, 0.09, rust)
        poly([(0.66, -0.04), (0.86, 0.02), (0.66, 0.06)], ink)
        ell(0.52, -0.04, 0.035, 0.035, (255, 255, 255))
        poly([(-0.1, 0.1), (-0.5, 0.85), (-0.15, 0.7), (0.25, 0.12)], (48, 68, 140))
    else:  # the sharks, side on
        col = (236, 186, 60) if kind == "gold_shark" else (188, 198, 212)
        dark = A.darker(col, 0.35)
        poly([(-0.98, -0.42), (-0.72, 0.02), (-0.98, 0.4), (-0.62, 0.08), (-0.62, -0.06)], dark)
        poly([(-0.7, 0.0), (-0.2, -0.3), (0.05, -0.78), (0.18, -0.3), (0.55, -0.22), (0.95, 0.05), (0.6, 0.22),
              (0.12, 0.3), (-0.1, 0.55), (-0.22, 0.25), (-0.62, 0.12)], col)
        poly([(-0.3, 0.12), (0.6, 0.12), (0.85, 0.08), (0.6, 0.22), (0.12, 0.3), (-0.25, 0.22)],
             A.lighter(col, 0.5))
        ell(0.55, -0.06, 0.06, 0.06, ink)
        for k in range(3):
            line([(0.22 + 0.08 * k, -0.1), (0.18 + 0.08 * k, 0.1)], dark, 0.03)
        line([(0.7, 0.14), (0.9, 0.07)], ink, 0.03)
