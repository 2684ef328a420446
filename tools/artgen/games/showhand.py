"""Show Hand (kind 160): its sheet and table."""
from manifest import CARD_SIZE, FULL, btn, item, logo, tag, table_game_common

SHOWHAND = table_game_common(clock=((74, 62), ((22, 31), (52, 31)))) + [
    logo("ShowHandLogo.png", "欢乐五张"),
    # a light chip: its amount is written on it in black
    tag("Goldback1.png", "", (140, 42), "gold"),
    item("ShowhandCardBack.png", "card", CARD_SIZE, back=True, tone="blue", mark="梭"),
    tag("Tips_Pass.png", "过牌", (110, 46), "grey"),
    tag("Tips_Add.png", "加注", (110, 46), "orange"),
    tag("Tips_Follow.png", "跟注", (110, 46), "blue"),
    tag("Tips_ShowHand.png", "梭哈", (110, 46), "red"),
    btn("Btn_Look", "看牌", (170, 66), "teal"),
    # the view writes on it what following does now (跟注, or 过牌 when nothing is to follow)
    btn("Btn_Follow", "", (150, 58), "blue"),
    btn("BtnNotAddScore", "不加", (150, 58), "grey"),
    btn("Btn_GiveUp", "放弃", (150, 58), "red"),
    btn("Btn_ShowHand", "梭哈", (200, 62), "gold"),
    btn("Btn_BtnBack", "", (150, 58), "navy"),
]


def sheets():
    return {"ShowHand/GameBack.plist": SHOWHAND}


def images():
    return [
        item("ShowHand/ShowHandback.jpg", "background", FULL, theme="felt"),
    ]
