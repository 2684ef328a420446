"""The turntable betting game (kind 2003): its table, the ring's animals and lamps, the result and
shark shows, chips, clock and history pictures, the fish tank's water and pictures, its two number
fonts and its sounds. The tank's fish are in the fish game's "lkpy" fish sheet (games/fish.py)."""
from manifest import FULL, GAME_CHORDS, btn, item, snd

# kind: (name stem, character, group colour); groups: beasts red, birds green, sharks gold
ANIMALS = [("WIN_LION", "狮", "red"), ("WIN_PANDA", "熊", "red"), ("WIN_MONKEY", "猴", "red"),
           ("WIN_RABBIT", "兔", "red"), ("WIN_EAGLE", "鹰", "green"), ("WIN_PEACOCK", "孔", "green"),
           ("WIN_PIGEON", "鸽", "green"), ("WIN_SWALLOW", "燕", "green"), ("WIN_SLIVER_SHARK", "银", "steel"),
           ("WIN_GOLD_SHARK", "金", "gold")]
AREA_BUTTONS = [("bt_animal_loin", "狮子"), ("bt_animal_panda", "熊猫"), ("bt_animal_monkey", "猴子"),
                ("bt_animal_rabbit", "兔子"), ("bt_animal_eagle", "老鹰"), ("bt_animal_peacock", "孔雀"),
                ("bt_animal_pigeon", "鸽子"), ("bt_animal_swallow", "燕子"), ("bt_animal_silver_shark", "银鲨"),
                ("bt_animal_gold_shark", "金鲨"), ("bt_animal_bird", "飞禽"), ("bt_animal_beast", "走兽")]
CHIPS = [("bt_chip_1000", "1千", "blue"), ("bt_chip_10000", "1万", "green"), ("bt_chip_100000", "10万", "red"),
         ("bt_chip_1000000", "100万", "purple")]
LAMP = (90, 78)


def _jsys():
    frames = [item("time_back.png", "jsys_clock", (80, 70))]
    frames += [item("time_number_%d.png" % d, "digit", (17, 28), text=str(d), color="gold") for d in range(10)]
    for k, (stem, ch, col) in enumerate(ANIMALS):
        frames.append(item("MAIN_ANIMALS_%d.png" % (k + 1), "jsys_animal", (80, 70), text=ch, color=col))
        frames.append(item("history_animal_%d.png" % (k + 1), "jsys_animal", (48, 48), text=ch, color=col))
        for f in range(1, 6):
            frames.append(item("%s_%d.png" % (stem, f), "jsys_animal", (170, 150), text=ch, color=col, frame=f))
    for stem, col in (("flicker_red", "red"), ("flicker_green", "green"), ("flicker_yellow", "gold")):
        frames += [item("%s%d.png" % (stem, f), "jsys_lamp", LAMP, color=col, frame=f) for f in (1, 2)]
    frames += [item("bt_chip_effect_%d.png" % f, "glow", (124, 124), phase=f / 8.0, color="gold")
               for f in range(1, 8)]
    # five frames of each six-frame show: the view caches a show only when exactly five exist
    frames += [item("WIN_BRIGHT_%d.png" % f, "glow", (190, 170), phase=f / 6.0, color="gold") for f in range(1, 6)]
    frames += [item("WIN_PRIZES_%d.png" % f, "jsys_prize", (170, 150), frame=f) for f in range(1, 6)]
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
        """A round animal token with its character; frames of a win grow and brighten."""
        w, h = it["size"]
        p = A.Pad(w, h)
        t = A.tone(it.get("color", "red"))
        f = it.get("frame", 0)
        grow = 0.8 + 0.05 * f if f else 1.0
        r = min(w, h) / 2 * grow - 3
        p.grad_ellipse(w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r, t["light"], t["base"])
        p.circle(w / 2, h / 2, r, outline=A.rgba("white"), width=max(2, r / 14))
        p.text(w / 2, h / 2, it["text"], r * 1.1, "white", stroke=max(1, r / 16), stroke_fill=t["dark"])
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
        w, h = it["size"]
        p = A.Pad(w, h)
        p.grad_rrect(2, 2, w - 2, h - 2, 14, (60, 80, 130), (20, 30, 60))
        p.rrect(2, 2, w - 2, h - 2, 14, outline=A.rgba("gold"), width=3)
        return p.result()

    @A.painter("jsys_prize")
    def paint_prize(it):
        """The gold prize: a coin that turns (narrower on some frames) among sparks."""
        w, h = it["size"]
        p = A.Pad(w, h)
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
