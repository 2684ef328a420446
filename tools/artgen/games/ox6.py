"""Six-player bull-bull (kind 166): its sheet, table and music."""
from manifest import CARD_SIZE, BULL_NAMES, HALL_CHORDS, FULL, btn, item, logo, snd, tag, table_game_common

OX6 = table_game_common() + [
    tag("goldback.png", "", (170, 44), "navy"),
    item("opencardok.png", "badge", (96, 40), text="已摊牌", tone="teal"),
    item("Ox6backCard.png", "card", CARD_SIZE, back=True, tone="red"),
    btn("OpenCard", "摊牌", (170, 66), "gold"),
    btn("AutoOk", "托管", (100, 62), "teal"),
    btn("AutoCancle", "取消", (100, 62), "grey"),
    logo("Ox6Logo.png", "六人牛牛"),
] + [
    tag("wuniu.png" if n == 0 else "niuniu.png" if n == 10 else "niu_%d.png" % n, BULL_NAMES[n], (124, 48),
        "grey" if n == 0 else "gold" if n == 10 else "red") for n in range(11)
]


def sheets():
    return {"Ox6/GameBack.plist": OX6}


def images():
    return [
        item("Ox6/Ox6Tb_Back.jpg", "background", FULL, theme="felt"),
    ]


def sounds():
    return [
        snd("Ox6/back_ox6", "loop", bpm=108, chords=[HALL_CHORDS[i] for i in (3, 0, 1, 2)], volume=0.3,
            voice="sine"),
    ]
