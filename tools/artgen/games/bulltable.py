"""The bull-bull table games with their own table screens: four players with a banker (kind 0),
two players with a banker (kind 159) and four players comparing all hands (kind 163)."""
from manifest import (CARD_SIZE, BULL_NAMES, CLOCK_FOUR_SEATS, GAME_CHORDS, FULL, btn, item, logo, snd, tag,
                      table_game_common)

# The two-player table puts its clock's digits high in the clock.
CLOCK_TWO_SEATS = ((94, 100), ((31, 76), (62, 76)))


def type_pictures():
    """The card-type pictures of the three views (types above bull-bull only with a banker)."""
    out = [tag("wuniu.png" if n == 0 else "niuniu.png" if n == 10 else "niu_%d.png" % n, BULL_NAMES[n], (124, 48),
               "grey" if n == 0 else "gold" if n == 10 else "red") for n in range(11)]
    out += [tag("niu_j.png", "五花牛", (124, 48), "gold"), tag("niu_5x.png", "五小牛", (124, 48), "purple"),
            tag("niu_zd.png", "炸弹", (124, 48), "orange")]
    return out


def common(card_back, tone, plate, clock=CLOCK_FOUR_SEATS):
    return table_game_common(clock=clock) + type_pictures() + [
        tag(plate, "", (170, 44), "navy"),
        item("opencardok.png", "badge", (96, 40), text="已摊牌", tone="teal"),
        item(card_back, "card", CARD_SIZE, back=True, tone=tone),
        btn("OpenCard", "摊牌", (170, 66), "gold"),
        btn("AutoOk", "托管", (100, 62), "teal"),
        btn("AutoCancle", "取消", (100, 62), "grey"),
    ]


def banker(card_back, tone, clock=CLOCK_FOUR_SEATS):
    """What the two banker views add: calling, the banker mark, stake chips, the auto panel."""
    return common(card_back, tone, "Goldback.png", clock) + [
        item("bank.png", "badge", (56, 56), text="庄", tone="red"),
        tag("CallBankYes.png", "叫庄", (96, 42), "red"),
        tag("CallBankNo.png", "不叫", (96, 42), "grey"),
        # the status text stands at (290, 20) of the title plate
        tag("titleback.png", "", (580, 44), "steel"),
        # a dark pill under its light stake label
        item("Goldback_normal.png", "chip", (180, 60), text="", color="gold"),
        # the auto panel: its six buttons stand at y 227 and 130 around its centre (650, 200)
        item("TG_Back.png", "panel", (820, 260), title="托管下注",
             boxes=[{"rect": (40, 40, 740, 170), "fill": (0, 0, 0, 50)}]),
        btn("CallBankOk", "叫庄", (150, 62), "red"),
        btn("CallBankCancel", "不叫", (150, 62), "grey"),
        btn("TG_Max", "最大", (150, 62), "gold"),
        btn("TG5f4", "五分之四", (150, 62), "gold"),
        btn("TG2f1", "二分之一", (150, 62), "gold"),
        btn("TG5f1", "五分之一", (150, 62), "gold"),
        btn("TG_Rand", "随机", (150, 62), "teal"),
        btn("TG_Cancel", "取消", (150, 62), "grey"),
    ]


def sheets():
    return {
        "Ox4/GameBack.plist": banker("Ox4backCard.png", "green") + [
            item("game_back.png", "background", FULL, theme="felt"),
            logo("Ox4Logo.png", "四人牛牛"),
        ],
        "Ox2/GameBack.plist": banker("Ox2backCard.png", "red", CLOCK_TWO_SEATS) + [logo("Ox2Logo.png", "二人牛牛")],
        "Ox4Tb/GameBack.plist": common("Ox4TbbackCard.png", "blue", "goldback.png") + [logo("Ox4TbLogo.png", "通比牛牛")],
    }


def images():
    return [
        item("Ox2/Ox2_game_back.jpg", "background", FULL, theme="felt"),
        item("Ox4Tb/Ox4Tb_Back.jpg", "background", FULL, theme="felt"),
    ]


def sounds():
    return [
        snd("Ox4Tb/back_ox4Tb", "loop", bpm=106, chords=[GAME_CHORDS[i] for i in (1, 0, 3, 2)], volume=0.3,
            voice="sine"),
    ]
