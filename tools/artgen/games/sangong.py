"""San Gong (kind 9): its sheet, table and sounds."""
from manifest import CARD_SIZE, START, FULL, btn, item, logo, snd, tag, table_game_common

SG_POINTS = ["零点", "一点", "二点", "三点", "四点", "五点", "六点", "七点", "八点", "九点", "三公", "大三公"]

SG = table_game_common(clock=((84, 86), ((34, 57), (50, 57)))) + [
    logo("SGLogo.png", "三 公"),
    item("SGBank.png", "badge", (56, 56), text="庄", tone="red"),
    tag("BankYes.png", "抢庄", (96, 42), "red"),
    tag("BankNo.png", "不抢", (96, 42), "grey"),
    tag("ScoreBack.png", "", (130, 38), "navy"),
    item("SGCardBack.png", "card", CARD_SIZE, back=True, tone="purple", mark="公"),
    # Light, so that the rows' red (won) and blue (lost) texts read well on it.
    item("GameOverScoreBack.png", "panel", (600, 320), style="light", title="本局结算",
         boxes=[{"rect": (30, 30, 540, 210), "fill": (255, 255, 255, 110)}]),
    item("A_ScoreAdd.png", "digit", (16, 26), text="+", color="gold"),
    item("A_ScoreSub.png", "digit", (16, 26), text="-", color="sky"),
    btn("BankOk", "抢庄", (150, 62), "red"),
    btn("BankCancle", "不抢", (150, 62), "grey"),
    btn("SGOpenCard", "开牌", (170, 66), "gold"),
    btn("gameContinue", "继续", (170, 66), "green"),
    # small enough to stay clear of the own score above the own head
    item("GoldBtn_normal.png", "chip", (70, 70), text="", color="gold"),
] + [
    tag("A_L%d.png" % i, t, (120, 42), "gold") for i, t in enumerate(SG_POINTS)
] + [
    tag("B_L%d.png" % i, t, (120, 42), "steel") for i, t in enumerate(SG_POINTS)
] + [
    item("A_Score%d.png" % i, "digit", (16, 26), text=str(i), color="gold") for i in range(10)
] + [
    item("B_Score%d.png" % i, "digit", (16, 26), text=str(i), color="sky") for i in range(10)
] + [
    item("A_GoldAnim_%d.png" % i, "digit", (16, 26), text=str((i * 7) % 10), color="gold", blur=True)
    for i in range(18)
] + [
    item("B_GoldAnim_%d.png" % i, "digit", (16, 26), text=str((i * 7) % 10), color="sky", blur=True)
    for i in range(18)
]


def sheets():
    return {"SG/SGGameRes.plist": SG}


def images():
    return [
        item("SG/game_back.jpg", "background", FULL, theme="felt"),
    ]


def sounds():
    return [
        snd("SG/SG_start", "arp", **START),
        snd("SG/SG_qman", "arp", notes=["C5", "G5"], step=0.1, dur=0.45, voice="square"),
        snd("SG/SG_addbet", "chip", dur=0.3, hits=[0.0, 0.06]),
        snd("SG/SG_gold", "coins", dur=0.9, count=10),
    ]
