"""What artgen.py makes: every sheet, frame, picture, particle file and sound the program names.

Names are the program's own (byte for byte); sizes are in pixels (the design screen is 1280x768).
To add a resource of the shared screens, add an entry to the table of its sheet, to IMAGES, PARTICLES
or SOUNDS; a new kind of picture needs a painter in artgen.py. Each game's own resources live in its
module under games/ (see game_modules below). Positions inside pictures (fields, boxes, texts) use
the engine's coordinates: origin at the bottom left, y up.
"""
import os

# ---- look -------------------------------------------------------------------------------------

PALETTE = {
    "night": (14, 22, 44),
    "navy": (26, 42, 82),
    "steel": (48, 72, 124),
    "field": (18, 30, 60),
    "blue": (52, 118, 206),
    "sky": (96, 170, 232),
    "teal": (38, 170, 170),
    "green": (52, 168, 92),
    "felt": (24, 112, 78),
    "gold": (242, 182, 60),
    "orange": (238, 126, 46),
    "red": (206, 58, 60),
    "card_red": (204, 32, 40),
    "purple": (128, 78, 190),
    "wood": (134, 82, 44),
    "cream": (252, 246, 232),
    "paper": (246, 240, 226),
    "sand": (222, 206, 176),
    "silver": (196, 204, 214),
    "grey": (128, 136, 150),
    "ink": (22, 26, 36),
    "white": (255, 255, 255),
}

# Button and tag colours: face (base, light at the top), lip (dark), label (text).
TONES = {
    "gold": {"base": (236, 160, 40), "light": (255, 214, 110), "dark": (168, 96, 20), "text": (255, 252, 240)},
    "blue": {"base": (44, 108, 196), "light": (108, 170, 240), "dark": (24, 60, 126), "text": (255, 255, 255)},
    "green": {"base": (44, 156, 84), "light": (110, 214, 140), "dark": (22, 98, 52), "text": (255, 255, 255)},
    "red": {"base": (204, 58, 58), "light": (246, 120, 110), "dark": (134, 30, 36), "text": (255, 250, 240)},
    "grey": {"base": (112, 120, 136), "light": (170, 178, 192), "dark": (70, 76, 90), "text": (240, 242, 246)},
    "steel": {"base": (46, 70, 122), "light": (78, 108, 170), "dark": (22, 36, 70), "text": (220, 232, 255)},
    "navy": {"base": (30, 48, 92), "light": (56, 80, 140), "dark": (14, 24, 50), "text": (255, 255, 255)},
    "purple": {"base": (122, 72, 186), "light": (178, 132, 236), "dark": (70, 36, 120), "text": (255, 255, 255)},
    "teal": {"base": (30, 150, 150), "light": (90, 208, 200), "dark": (16, 90, 96), "text": (255, 255, 255)},
    "orange": {"base": (232, 116, 40), "light": (255, 176, 96), "dark": (150, 64, 20), "text": (255, 255, 255)},
}

THEMES = {
    "hall": {"top": (20, 34, 74), "bottom": (10, 16, 36), "pattern": "diamonds"},
    "login": {"top": (18, 44, 96), "bottom": (10, 20, 48), "pattern": "rays"},
    "room": {"top": (24, 38, 80), "bottom": (12, 20, 42), "pattern": "dots"},
    "bar": {"top": (40, 62, 112), "bottom": (18, 30, 62)},
    "felt": {"top": (30, 128, 88), "bottom": (14, 72, 52), "pattern": "felt"},
    "promo": {"top": (120, 40, 44), "bottom": (52, 16, 30), "pattern": "rays"},
    "sea": {"top": (20, 96, 150), "bottom": (8, 34, 70), "pattern": "dots"},
}

# ---- helpers ----------------------------------------------------------------------------------


def item(name, kind, size, **kw):
    d = {"name": name, "kind": kind, "size": tuple(size)}
    d.update(kw)
    return d


def btn(stem, text, size=(170, 66), tone="gold", **kw):
    """A menu button: the code loads only "<stem>_normal.png" and tints it when pressed."""
    return item(stem + "_normal.png", "button", size, text=text, tone=tone, **kw)


def glyph_btn(stem, glyph, size=(72, 72), tone="red", shape="circle", **kw):
    return item(stem + "_normal.png", "button", size, glyph=glyph, tone=tone, shape=shape, **kw)


def ribbon(name, text, size=(320, 68)):
    return item(name, "label", size, text=text, back="ribbon")


def tag(name, text, size, tone="navy", **kw):
    return item(name, "label", size, text=text, back="tag", tone=tone, **kw)


# The game kinds and what the hall calls them.
GAMES = {
    # stem: (name, emblem, tone)
    "ox2": ("二人牛牛", "cards", "blue"),
    "ox4": ("四人牛牛", "cards", "purple"),
    "ox4Tb": ("通比牛牛", "cards", "teal"),
    "ox6": ("六人牛牛", "cards", "orange"),
    "SG": ("三公", "cards", "green"),
    "BRNN": ("百人牛牛", "chips", "red"),
    "showhand": ("欢乐五张", "cards", "navy"),
    "lkpy": ("欢乐捕鱼", "fish", "blue"),
    "wknh": ("深海捕鱼", "deepfish", "navy"),
    "yqs": ("财神捕鱼", "koi", "orange"),
    "jsys": ("金鲨银鲨", "shark", "gold"),
}

# ---- message box, settings, waiting overlays, dialog frames -------------------------------------

ALERT = [
    # centred on the screen; the buttons stand low in it, so its clear foot balances the frame.
    # The face is centred at x 407 and the text's lines start at 765 - width / 2 (their box is the
    # width less 190, centred at x 670): 600 wide and a face of 88 leave 14 between them, and 23
    # between the face and the frame's left edge.
    item("AlertMessageLayerBack.png", "panel", (600, 340), style="light", title="提 示", pad=(0, 0, 0, 40)),
    item("AlertMessageLayer_Face_0.png", "mascot", (88, 88), mood=0),
    item("AlertMessageLayer_Face_1.png", "mascot", (88, 88), mood=1),
    item("AlertMessageLayer_Face_2.png", "mascot", (88, 88), mood=2),
    item("AlertMessageLayerConfirm1.png", "button", (170, 66), text="确定", tone="gold"),
    item("AlertMessageLayerConfirm2.png", "button", (170, 66), text="确定", tone="orange"),
    item("AlertMessageLayerCancel1.png", "button", (170, 66), text="取消", tone="blue"),
    item("AlertMessageLayerCancel2.png", "button", (170, 66), text="取消", tone="navy"),
]

SETTINGS = [
    ribbon("set_title.png", "设 置", (280, 66)),
    item("set_line_bg.png", "strip", (775, 82), style="light"),
    item("sound_start.png", "speaker", (44, 44), mute=True),
    item("sound_end.png", "speaker", (48, 48), loud=True),
    item("set_sound_empty.png", "slider", (360, 22), part="empty"),
    item("set_sound_full.png", "slider", (360, 22), part="full"),
    item("set_sound_point.png", "slider", (44, 44), part="thumb"),
]

COMMON_UI = [
    # the framed dialog family: the list shows through the window of the frame
    item("unified_ui_bg.png", "panel", (849, 504), window=(36, 27, 777, 450)),
    item("unified_ui_bg1.png", "panel", (849, 400), window=(38, 61, 776, 300)),
    item("ui_scroll.png", "scrollbar", (21, 121)),
    glyph_btn("bt_task_close", "close"),
    glyph_btn("bt_close", "close"),
    btn("bt_connect_again", "重新连接", (240, 72), "gold"),
    item("net_connect_bg.png", "panel", (300, 260), radius=30,
         texts=[{"pos": (150, 42), "text": "正在连接…", "size": 26}]),
    item("net_connect_bigring.png", "ring", (124, 124)),
    item("ui_top_layer_bg.png", "strip", (680, 52)),
    # invitation dialog (its text is black on the light page)
    item("invite_friend_dialog_bg.png", "panel", (720, 420), style="light", title="邀请好友"),
    btn("bt_invite", "邀请", (170, 66), "green"),
    # bank password, table lock and locked-table dialogs
    item("Bank_Set_Exit_Rock_bg.png", "panel", (740, 500)),
    ribbon("BankEnterTitle.png", "银行密码", (300, 66)),
    item("BankEnterBack.png", "inset", (600, 200),
         fields=[{"rect": (75, 48, 450, 60)}],
         texts=[{"pos": (300, 155), "text": "为了您的资金安全，请先验证银行密码", "size": 24, "color": "sand"}]),
    btn("bt_confrim", "确定", (170, 66), "gold"),
    btn("bt_cancel", "取消", (170, 66), "blue"),
    ribbon("TableLockTitle.png", "桌子加锁", (300, 66)),
    item("TableLockBack.png", "inset", (600, 240),
         fields=[{"rect": (255, 50, 300, 56), "label": "密码"}],
         texts=[{"pos": (300, 215), "text": "加锁后，其他玩家需输入密码才能入座", "size": 22, "color": "sand"},
                {"pos": (228, 170), "text": "锁定桌子", "size": 28, "anchor": "lm"}]),
    item("TableLock_normal.png", "checkbox", (56, 56), on=True),
    item("TableLock1_normal.png", "checkbox", (56, 56), on=False),
    item("TableLockBg.png", "panel", (700, 440), title="桌子密码"),
    item("TableLockBack1.png", "inset", (600, 200),
         fields=[{"rect": (255, 70, 300, 56), "label": "密码"}],
         texts=[{"pos": (300, 160), "text": "这张桌子已加锁，请输入密码", "size": 24, "color": "sand"}]),
]

# ---- hall --------------------------------------------------------------------------------------


def heads():
    out = [item("Dating_head%d.png" % n, "head", (120, 120), index=n, female=n > 12) for n in range(25)]
    out.append(item("Dating_head_bg.png", "frame", (64, 64), round=True, width=4))
    return out


HALL = heads() + [
    item("function_circle_%d.png" % i, "glow", (150, 112), phase=i / 5.0) for i in range(1, 6)
] + [
    btn("addSend", "银行", (128, 84), "blue"),
    btn("addMoney", "商城", (128, 84), "gold"),
    btn("AddRank", "排行", (128, 84), "purple"),
    btn("freecoin", "免费金币", (128, 84), "green"),
    btn("CopyID", "代理", (128, 84), "teal"),
    btn("function_service", "客服", (128, 84), "orange"),
    btn("function_setting", "设置", (68, 84), "grey"),
    btn("back", "返回", (140, 62), "blue"),
    glyph_btn("horn", "horn", (64, 64), "blue"),
    glyph_btn("horn1", "horn_off", (64, 64), "grey"),
    btn("GameRoomEnter", "进入", (150, 66), "green"),
    # the marquee text stands 30 above the strip's foot: the band is drawn round it, clear below
    item("game_announce_bg.png", "strip", (1040, 84), pad=(0, 4, 0, 12)),
    item("game_announce_hide_bg.png", "block", (250, 100), text="公告", text_x=80),
    item("playgame_announce_bg.png", "strip", (924, 72), pad=(0, 4, 0, 24)),  # on to the right edge
    item("playgame_announce_hide_bg.png", "block", (380, 100)),
    item("GameRoomBackLine.png", "strip", (1120, 92)),
] + [
    item(stem + "_normal.png", "tile", (290, 480), text=name, emblem=emblem, tone=tone, pad=(0, 0, 0, 120))
    for stem, (name, emblem, tone) in sorted(GAMES.items())
] + [
    item("RoomIcon_%s.png" % stem, "tile", (56, 64), text="", emblem=GAMES[key][1], tone=GAMES[key][2])
    for stem, key in [("Showhand", "showhand"), ("Ox2", "ox2"), ("Ox4", "ox4"), ("ox4tb", "ox4Tb"), ("ox6", "ox6"),
                      ("BRNN", "BRNN"), ("lkpy", "lkpy"), ("wknh", "wknh"), ("jsys", "jsys"), ("yqs", "yqs"),
                      ("SG", "SG")]
] + [
    ribbon("game_%s.png" % stem, name, (280, 62))
    for stem, name in [("hlwz", "欢乐五张"), ("ernn", "二人牛牛"), ("snn", "四人牛牛"), ("tbnn", "通比牛牛"), ("lrnn", "六人牛牛"),
                       ("brnn", "百人牛牛"), ("lkpy", "欢乐捕鱼"), ("wknh", "深海捕鱼"), ("jsys", "金鲨银鲨"),
                       ("yqs", "财神捕鱼"), ("sg", "三公")]
]

TABLES = [
    # the room and table lists: above the hall's info bar; the list fills all but the top 98
    item("playgame_bg.png", "background", (1280, 638), theme="room", bars=[(0, 96, "navy", 235)]),
    btn("roomseting", "房间设置", (170, 62), "blue"),
    btn("quickEnter", "快速加入", (170, 62), "green"),
    btn("BRGame_Enter", "进入游戏", (250, 84), "gold"),
    # the names beside a table stand 135 (two and four chairs) and 158 (six) from its centre:
    # the tables leave room for them
    item("ox2_table.png", "table", (170, 200)),
    item("ox6_table.png", "table", (240, 210)),
    item("ox8_table.png", "table", (560, 270), shape="rect"),
    item("gameing.png", "badge", (88, 36), text="游戏中", tone="red"),
    item("lock.png", "badge", (46, 46), glyph="lock", tone="orange"),
    item("handup.png", "badge", (66, 34), text="准备", tone="green"),
] + [
    item("chair%s_normal.png" % d, "chair", (92, 92), dir=d)
    for d in ["up", "down", "left", "right", "leftup", "leftdown", "rightup", "rightdown"]
]

LOGIN = [
    item("login_bg.png", "panel", (540, 480), title="用户登录",
         fields=[{"rect": (160, 345, 310, 60), "label": "账号"}, {"rect": (160, 241, 310, 60), "label": "密码"}]),
    item("register_bg.png", "panel", (540, 480), title="注册账号",
         fields=[{"rect": (160, 360, 340, 56), "label": "账号"}, {"rect": (160, 290, 340, 56), "label": "密码"},
                 {"rect": (160, 215, 340, 56), "label": "推荐人", "label_size": 26}]),
    btn("quitBtn", "退出", (132, 64), "red"),  # centred 70 from the right edge
    btn("bt_login", "登录", (180, 70), "gold"),
    btn("bt_register", "注册", (180, 70), "blue"),
    btn("bt_Login_cancel", "取消", (180, 70), "grey"),
    glyph_btn("dropbtn", "down", (52, 52), "blue"),
    glyph_btn("DownListclose", "close", (44, 44), "red"),
]

USER_INFO = [
    item("GameUserInfoBack.png", "panel", (880, 580)),
    item("GameUserInfoBack1.png", "inset", (800, 400),
         boxes=[{"rect": (20, 190, 170, 170), "fill": (0, 0, 0, 50), "outline": "gold"},
                {"rect": (446, 205, 40, 40), "fill": "paper", "r": 6},
                {"rect": (620, 205, 40, 40), "fill": "paper", "r": 6}],
         texts=[{"pos": (416, 225), "text": "男", "size": 28}, {"pos": (590, 225), "text": "女", "size": 28}]),
    item("GameUserInfoBack2.png", "inset", (800, 400),
         boxes=[{"rect": (20, 190, 170, 170), "fill": (0, 0, 0, 50), "outline": "gold"},
                {"rect": (250, 20, 520, 150), "fill": (0, 0, 0, 45)},
                {"rect": (446, 205, 40, 40), "fill": "paper", "r": 6},
                {"rect": (620, 205, 40, 40), "fill": "paper", "r": 6}],
         texts=[{"pos": (416, 225), "text": "男", "size": 28}, {"pos": (590, 225), "text": "女", "size": 28}]),
    ribbon("person_tiltle11.png", "个人信息", (300, 64)),
    ribbon("person_tiltle.png", "玩家信息", (300, 64)),
    item("person_ tick.png", "glyph", (40, 40), glyph="check", color="green"),
    glyph_btn("bt_close", "close"),
    btn("bt_person_recharge", "充值", (180, 66), "gold"),
]

# The rows are 1000 wide from x 140; the title above them names the row's columns.
RANK = [
    item("RankBack.png", "panel", (1160, 736)),
    item("rank_list_title.png", "strip", (1000, 48), style="header",
         columns=[(60, "排名"), (220, "ID"), (475, "昵称"), (755, "金币"), (925, "点赞")]),
    ribbon("RankTitle.png", "排行榜", (340, 72)),
    item("Ranktable_line.png", "strip", (1000, 80), style="light"),
    item("RankTrophy_1.png", "trophy", (56, 64), color="gold"),
    item("RankTrophy_2.png", "trophy", (56, 64), color="silver"),
    item("RankTrophy_3.png", "trophy", (56, 64), color="orange"),
    glyph_btn("bt_close", "close"),
    btn("RankSignName", "点赞", (120, 56), "red"),
]

# The bank's icons carry the hall's names of the games (srtb is kind 163, lrtb kind 166).
BANK_ICONS = [("hlwz", "欢乐五张", "cards"), ("ernn", "二人牛牛", "cards"), ("srtb", "通比牛牛", "cards"),
              ("lrtb", "六人牛牛", "cards"), ("brnn", "百人牛牛", "chips"), ("lkpy", "欢乐捕鱼", "fish"),
              ("jsys", "金鲨银鲨", "shark"), ("hlzz", "欢乐转转", "coin"), ("brxj", "百人小九", "chips"),
              ("qfl", "全福禄", "coin"), ("psdh", "拼十大战", "cards"), ("slwh", "森林舞会", "coin"),
              ("fqzs", "飞禽走兽", "coin"), ("hhsw", "红黑大战", "cards"), ("wknh", "深海捕鱼", "deepfish"),
              ("zyqs", "财神捕鱼", "koi")]

BANK_TABS = [("SaveBtn", "存取款"), ("SendBtn", "赠送"), ("RecordBtn", "赠送记录"), ("PassModify", "修改密码")]

BANK = [
    item("Bank_Back.png", "panel", (1280, 768), radius=30,
         boxes=[{"rect": (14, 668, 1252, 82), "fill": (0, 0, 0, 70), "r": 18}]),
    item("keepBtn.png", "frame", (88, 88), round=True, width=4, fill="navy", alpha=255),
    # the bank's pages: the amounts and fields stand in the boxes, the labels to their left
    item("SaveBack.png", "inset", (1220, 600),
         boxes=[{"rect": (590, 16, 614, 544), "fill": (0, 0, 0, 45)}],
         fields=[{"rect": (285, 505, 300, 60), "label": "银行存款"}, {"rect": (285, 410, 300, 60), "label": "游戏金豆"},
                 {"rect": (285, 325, 300, 60), "label": "存取金额"}],
         texts=[{"pos": (897, 578), "text": "选择游戏", "size": 24, "color": "sand"}]),
    item("SendBack.png", "inset", (1100, 560),
         fields=[{"rect": (420, 420, 300, 60), "label": "银行余额"}, {"rect": (420, 335, 440, 60), "label": "对方ID"},
                 {"rect": (420, 245, 300, 60), "label": "对方昵称"},
                 {"rect": (420, 164, 440, 60), "label": "赠送金额"}]),
    item("BankPswBank.png", "inset", (1100, 560),
         fields=[{"rect": (460, 305, 400, 56), "label": "旧密码"}, {"rect": (460, 210, 400, 56), "label": "新密码"},
                 {"rect": (460, 107, 400, 56), "label": "确认密码"}]),
    # the record page's frame: column titles over a window through which the list shows
    item("BankRecordTitle.png", "panel", (1250, 650), window=(15, 74, 1220, 565),
         boxes=[{"rect": (15, 582, 1220, 50), "fill": (0, 0, 0, 70), "r": 12}],
         texts=[{"pos": (x, 607), "text": t, "size": 28, "color": "gold"}
                for x, t in [(150, "时间"), (470, "类型"), (765, "金额"), (1080, "对方昵称")]]),
    item("Banktable_line.png", "strip", (1200, 96)),
    item("game_select.png", "frame", (124, 134), width=5, fill="gold", alpha=60),
] + [
    tag(name + ".png", text, (260, 70), "steel") for name, text in BANK_TABS
] + [
    tag(name + "1.png", text, (260, 70), "gold") for name, text in BANK_TABS
] + [
    btn("y1", "1亿", (104, 56), "orange"), btn("y5", "5亿", (104, 56), "orange"),
    btn("w100", "100万", (104, 56), "blue"), btn("w500", "500万", (104, 56), "blue"),
    btn("w1000", "1000万", (104, 56), "blue"), btn("w5000", "5000万", (104, 56), "blue"),
    btn("wAllSave", "全部存入", (160, 60), "teal"), btn("wAllGet", "全部取出", (160, 60), "teal"),
    glyph_btn("Bankclose", "close"),
    btn("SaveMoney", "存入", (180, 66), "gold"), btn("wAllSaveBank", "一键存入", (180, 66), "green"),
    btn("GetMoney", "取出", (180, 66), "gold"), btn("bt_confirm", "确定", (180, 66), "gold"),
    btn("bt_cancel1", "取消", (180, 66), "blue"), btn("checkNickName", "查询昵称", (180, 66), "blue"),
    btn("BankPswModify", "修改密码", (180, 66), "gold"),
] + [
    item("bank_game_%s_normal.png" % stem, "tile", (110, 120), text=name, emblem=emblem,
         tone=["blue", "purple", "teal", "orange", "green", "red"][i % 6])
    for i, (stem, name, emblem) in enumerate(BANK_ICONS)
]

# ---- shop ------------------------------------------------------------------------------------

GOLD_PACKS = [(108000, 6), (216000, 12), (324000, 18), (1224000, 68), (2304000, 128), (3924000, 218),
              (5724000, 318), (11124000, 618)]


def money(i):
    amount, price = GOLD_PACKS[i - 1]
    return item("money%d_normal.png" % i, "pack", (270, 236), amount="%d金币" % amount, price="¥%d" % price,
                coins=min(6, 1 + i // 2 + (i > 6)))


SHOP = [
    item("shop_bg.png", "panel", (1240, 720), title="商 城"),
    glyph_btn("shop_bgClose", "close"),
    # the record page's tab while that page is shown: the tab chosen (pressed in, ringed in gold)
    item("bt_buy_record_disable.png", "button", (180, 64), text="购买记录", tone="blue", selected=True),
    # column titles over the record rows (placed at x 187; the rows start at x 64)
    item("pay_record_plain.png", "strip", (950, 48), style="header",
         columns=[(107, "订单号"), (409, "金额"), (685, "时间"), (901, "状态")]),
    item("pay_record_bg.png", "strip", (1135, 72), style="light"),
    item("invite_friend_bg.png", "inset", (520, 170), style="light"),
    item("ui_scroll.png", "scrollbar", (21, 121)),
    btn("bt_restore", "重新发送", (150, 56), "orange"),
    btn("bt_300_coins", "300金币", (200, 66), "gold"),
    btn("bt_buy_record", "购买记录", (180, 64), "blue"),
    btn("bt_Invite", "邀请好友", (180, 64), "green"),
    btn("bt_gold", "金币", (160, 64), "gold"),
    btn("bt_coins", "铜币", (160, 64), "orange"),
    btn("bt_buy", "购买", (160, 64), "green"),
]

BUY_SUCCESS = [
    # centred at y 329, it covers the framed dialog's list panel (776 x 360 from y 174); the OK
    # button (y 204) stands on its calm foot
    item("PaySuccess.png", "success", (776, 410), title="购买成功", line="金币已存入您的银行，祝您游戏愉快！"),
    btn("pay_ok", "确定", (170, 66), "gold"),
]

# ---- free coins --------------------------------------------------------------------------------

FREE_TABS = [("ShareDaySign", "每日签到"), ("ShareDayPraise", "每日点赞"), ("ShareDayShare", "分享有礼"),
             ("ShareTrialTicket", "体验券")]


def page(name, lines):
    return item(name, "inset", (820, 500),
                texts=[{"pos": (410, y), "text": t, "size": 28, "color": "sand"} for y, t in lines])


FREE_COINS = [
    item("RankBack.png", "panel", (1160, 690)),
    ribbon("ShareTitle.png", "免费金币", (340, 72)),
    page("ShareDaySign_content.png", []),
    page("ShareDayPraise_content.png", [(300, "每日在排行榜中为其他玩家点赞5次"), (250, "即可领取金币奖励")]),
    page("ShareDayShare_content.png", [(180, "把游戏分享给好友，即可领取金币奖励")]),
    page("ShareTrialTicket_content.png", [(150, "添加客服或关注我们，领取免费体验券")]),
    item("ShareDaySign_get.png", "calendar", (100, 88), state="signed"),
    item("ShareDaySign_get1.png", "calendar", (100, 88), state="today"),
    item("ShareDaySign_get2.png", "calendar", (100, 88), state="later"),
    glyph_btn("bt_close", "close"),
    btn("Share_sign", "签到", (164, 72), "gold"),
    btn("Share_sign1", "已签到", (164, 72), "grey"),
    btn("Share_praise", "去点赞", (164, 66), "red"),
    btn("Share_get", "领取", (164, 66), "gold"),
    btn("Share_get1", "已领取", (164, 66), "grey"),
    btn("Share_share", "分享", (164, 66), "blue"),
    btn("Share_add", "加客服", (164, 66), "green"),
    btn("Share_follow", "关注", (164, 66), "blue"),
] + [
    btn(stem, text, (196, 76), "steel") for stem, text in FREE_TABS
] + [
    btn(stem + "1", text, (196, 76), "gold") for stem, text in FREE_TABS
] + [
    item("button_effect_%d.png" % i, "sparkle", (200, 110), frame=i, group="button_effect") for i in range(6)
]

# ---- cards -------------------------------------------------------------------------------------

CARD_SIZE = (105, 145)
SUIT_PREFIX = ["fangkuai_", "meihua_", "hongtao_", "heitao_"]


def cards():
    out = []
    for color, prefix in enumerate(SUIT_PREFIX):
        for value in range(1, 14):
            out.append(item("%s%02d.png" % (prefix, value), "card", CARD_SIZE, color=color, value=value))
    out.append(item("xiaowang.png", "card", CARD_SIZE, color=4, value=1))
    out.append(item("dawang.png", "card", CARD_SIZE, color=4, value=2))
    return out


# ---- hundred-player bull-bull ------------------------------------------------------------------

CHIPS = [("a100", "100", "grey"), ("a1000", "1千", "blue"), ("a1w", "1万", "green"), ("a10w", "10万", "red"),
         ("a100w", "100万", "purple"), ("a500w", "500万", "orange"), ("a1000w", "1000万", "gold")]
BULL_NAMES = ["无牛", "牛一", "牛二", "牛三", "牛四", "牛五", "牛六", "牛七", "牛八", "牛九", "牛牛"]

BRNN = [
    # the seconds stand at (29, 60) and (48, 60), the phase title at (120, 52)
    item("BRNN_TimeBack.png", "clockplate", (200, 100), clock=(38, 59), radius=27, band=(20, 92)),
    # the queue drawer: slid out to x 1452 only its tab ("bankBtn" at x 35) stays on screen; the
    # rows stand at x 100 (names) and 280 (scores), y 267 to 90
    item("bank_Back.png", "panel", (500, 370), pad=(40, 0, 50, 0), radius=24,
         boxes=[{"rect": (45, 58, 345, 240), "fill": (0, 0, 0, 70)}] +
               [{"rect": (60, y, 315, 2), "fill": (255, 255, 255, 40), "r": 1} for y in (237, 178, 119)]),
    # the road: slid down (centre y 242) the board is below the screen, slid up (526) it stands at
    # the foot of the screen; the marks are at (184 + 74c, 235 - 65r)
    item("lz_Back.png", "roadboard", (1030, 1064), pad=(0, 774, 0, 0), grid=(147, 7, 814, 261), cols=11, rows=4),
    btn("BRNNReturnback", "返回", (104, 62), "blue"),
    btn("BRNNseting", "设置", (104, 62), "blue"),
    btn("BtnCallBank", "申请上庄", (160, 62), "gold"),
    btn("BtnQiangBank", "抢庄", (130, 62), "red"),
    btn("BtnCancleBank", "取消上庄", (160, 62), "grey"),
    btn("bankBtn", "上\n庄\n列\n表", (50, 150), "gold", font=24),
    glyph_btn("bankup", "up", (64, 46), "blue", shape="round"),
    glyph_btn("bankdown", "down", (64, 46), "blue", shape="round"),
    btn("lzBtn", "路单", (92, 58), "teal"),
    glyph_btn("lz_left", "left", (52, 70), "blue", shape="round"),
    glyph_btn("lz_right", "right", (52, 70), "blue", shape="round"),
    item("agoldselect.png", "frame", (122, 122), round=True, width=5),
    item("agoldselect1.png", "frame", (132, 132), round=True, width=3, dashed=True, color="cream"),
    tag("free time.png", "空闲时间", (104, 36), "green"),  # beside the clock of the countdown plate
    tag("bet time.png", "下注时间", (104, 36), "orange"),
    tag("opening time.png", "开牌时间", (104, 36), "red"),
    item("Ox2backCard.png", "card", CARD_SIZE, back=True, tone="red"),
    item("backCard.png", "card", CARD_SIZE, back=True, tone="blue"),
    item("gou.png", "badge", (38, 38), glyph="check", tone="green"),
    item("cha.png", "badge", (38, 38), glyph="close", tone="red"),
    item("jiesuan.png", "panel", (600, 320), style="light", title="本局结算",
         boxes=[{"rect": (x - 100, y - 28, 200, 56), "fill": (120, 90, 40, 30), "r": 10}
                for x in (228, 441) for y in (127, 50)],
         # each value captioned above its box: the own result and the banker's on the upper row,
         # the own stake and the own score after the round on the lower one
         texts=[{"pos": (228, 172), "text": "本家输赢", "size": 20, "color": "ink"},
                {"pos": (441, 172), "text": "庄家输赢", "size": 20, "color": "ink"},
                {"pos": (228, 89), "text": "本家下注", "size": 20, "color": "ink"},
                {"pos": (441, 89), "text": "本家乐豆", "size": 20, "color": "ink"}]),
] + [
    item(stem + "_normal.png", "chip", (104, 104), text=text, color=color) for stem, text, color in CHIPS
] + [
    item("TableGold%d.png" % i, "pile", (66, 66), count=i + 1) for i in range(7)
] + [
    item("bet_%d.png" % i, "digit", (22, 30), text=str(i), color="gold") for i in range(10)
] + [
    item("m%d.png" % i, "digit", (20, 28), text=str(i), color="sky") for i in range(10)
] + [
    tag("wuniu.png" if n == 0 else "nn.png" if n == 10 else "n%d.png" % n, BULL_NAMES[n], (124, 48),
        "grey" if n == 0 else "gold" if n == 10 else "red") for n in range(11)
]


# ---- the table games' shared pieces (San Gong, Show Hand, six-player bull-bull) ----------------

# The clock of a table: its size and the places where each game's code puts the two digits.
CLOCK_FOUR_SEATS = ((80, 60), ((24, 30), (55, 30)))


def table_game_common(ready_text="准备", clock=CLOCK_FOUR_SEATS):
    """Clock, clock digits, ready mark and the three buttons every table game has."""
    size, digits = clock
    return [
        item("timeback.png", "clock", size, digits=digits),
        item("game_ready.png", "badge", (80, 40), text=ready_text, tone="green"),
        btn("game_Start", "开始", (170, 66), "gold"),
        btn("Returnback", "返回", (104, 62), "blue"),
        btn("seting", "设置", (104, 62), "blue"),
    ] + [item("sj_%d.png" % i, "digit", (16, 24), text=str(i), color="ink") for i in range(10)]


# The win frame: a ring round a seat's head (the tables' heads are 88 to 120 points, the frame
# stretched up to 1.4 times).
KUANG = [item("kuang%d.png" % i, "glow", (102, 93), phase=0.3 + 0.35 * i, color="gold", edge=True)
         for i in range(3)]


def logo(name, text, size=(260, 64)):
    """A table's title, in gold."""
    return item(name, "label", size, text=text, back="none", color="gold", font=size[1] * 0.78)


# ---- the resource tree ---------------------------------------------------------------------------

def _own_sheets():
    """Sheet file -> its frames."""
    return {
        "AlertMessageLayer.plist": ALERT,
        "SetLayer.plist": SETTINGS,
        "ui_view.plist": COMMON_UI,
        "DaTing/datingui.plist": HALL,
        "DaTing/datingui2.plist": TABLES,
        "Login_View_Frame.plist": LOGIN,
        "GameUserInfo.plist": USER_INFO,
        "rank.plist": RANK,
        "SendLayer.plist": BANK,
        "buy_layer.plist": SHOP,
        "buy_gold.plist": [money(i) for i in range(1, 5)],
        "ios_pay.plist": [money(i) for i in range(5, 9)],
        "BuySuccessLayer.plist": BUY_SUCCESS,
        "signDate.plist": FREE_COINS,
        "Common/CardSprite.plist": cards(),
        "BRNN/BRNN.plist": BRNN,
        "Common/kuang.plist": KUANG,
    }


FULL = (1280, 768)


def _own_images():
    """Plain picture files (".png" or ".jpg")."""
    return [
        item("switch-mask.png", "switch", (120, 48), part="mask"),
        item("switch-on.png", "switch", (96, 48), part="on"),
        item("switch-off.png", "switch", (96, 48), part="off"),
        item("switch-thumb.png", "switch", (48, 48), part="thumb"),
        item("DaTing/bg_login_view.jpg", "background", FULL, theme="login",
             logo=[(250, 470, "游戏大厅", 92)],
             texts=[{"pos": (250, 385), "text": "牛牛 · 三公 · 五张 · 捕鱼", "size": 30, "color": "sky"}],
             emblems=[("cards", 250, 600, 150)]),
        # above the hall's info bar (130 high at the bottom): the kind screen leaves it in view
        item("DaTing/DaTingBack.jpg", "background", (1280, 638), theme="hall", bars=[(0, 115, "navy", 230)]),
        item("DaTing/DaTingTop.jpg", "background", (1280, 130), theme="bar",
             boxes=[{"rect": (17, 15, 100, 100), "fill": (0, 0, 0, 70), "outline": "gold", "r": 16},
                    {"rect": (190, 12, 240, 106), "fill": (0, 0, 0, 50), "r": 14},
                    {"rect": (0, 127, 1280, 3), "fill": "gold", "r": 0}]),  # the seam under the lists
        item("DaTing/BRNN_Back.jpg", "background", (900, 460), theme="promo",
             logo=[(450, 150, "百人牛牛", 84)],
             texts=[{"pos": (450, 75), "text": "百人同桌 · 轮流坐庄 · 天地玄黄", "size": 30, "color": "cream"}],
             emblems=[("chips", 450, 320, 210)],
             boxes=[{"rect": (3, 3, 894, 454), "fill": (0, 0, 0, 0), "outline": "gold", "width": 5, "r": 4}]),
        item("DaTing/jsys_Back.jpg", "background", (900, 460), theme="sea",
             logo=[(450, 150, "金鲨银鲨", 84)],
             texts=[{"pos": (450, 75), "text": "飞禽走兽 · 金鲨银鲨 · 押注转盘", "size": 30, "color": "cream"}],
             emblems=[("shark", 450, 320, 240)],
             boxes=[{"rect": (3, 3, 894, 454), "fill": (0, 0, 0, 0), "outline": "gold", "width": 5, "r": 4}]),
        item("BRNN/BRNN_Back.jpg", "background", FULL, theme="felt",
             bars=[(0, 96, "navy", 200)],
             boxes=[{"rect": (130, 606, 400, 150), "fill": (0, 0, 0, 90), "r": 16},  # banker's corner
                    {"rect": (4, 4, 360, 124), "fill": (0, 0, 0, 90), "r": 16}] +  # own corner
                   [{"rect": r, "fill": (255, 255, 255, 26), "outline": "gold", "r": 22, "text": t, "size": 96,
                     "color": (255, 255, 255, 60)}
                    for r, t in [((125, 363, 224, 207), "天"), ((396, 321, 224, 207), "地"),
                                 ((666, 321, 224, 207), "玄"), ((938, 363, 224, 207), "黄")]] +
                   # plates for the areas' totals, whose digits run from about x - 12n to x + 8n
                   [{"rect": (x - 104, y - 18, 180, 36), "fill": (0, 0, 0, 80), "r": 18}
                    for x, y in [(241, 569), (505, 528), (781, 528), (1049, 569)]],
             texts=[{"pos": (245, 732), "text": "庄家：", "size": 24, "color": "gold", "anchor": "rm"},
                    {"pos": (245, 698), "text": "金币：", "size": 22, "color": "sand", "anchor": "rm"},
                    {"pos": (245, 660), "text": "成绩：", "size": 22, "color": "sand", "anchor": "rm"},
                    {"pos": (245, 630), "text": "局数：", "size": 22, "color": "sand", "anchor": "rm"}]),
    ]


def _own_particles():
    """Particle files (keys of the engine's particle .plist) and their pictures."""
    return [
        item("Common/gold2.plist", "particle", (0, 0),
             texture=item("gold2_coin.png", "dot", (40, 40), shape="coin"),
             keys={"maxParticles": 120, "duration": 4.0, "emitterType": 0, "angle": 270.0, "angleVariance": 12.0,
                   "particleLifespan": 3.2, "particleLifespanVariance": 0.6, "speed": 180.0, "speedVariance": 80.0,
                   "gravityx": 0.0, "gravityy": -260.0, "sourcePositionVariancex": 660.0,
                   "sourcePositionVariancey": 20.0, "startParticleSize": 40.0, "startParticleSizeVariance": 14.0,
                   "finishParticleSize": 34.0, "rotationStart": 0.0, "rotationStartVariance": 180.0,
                   "rotationEnd": 360.0, "rotationEndVariance": 180.0,
                   "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
                   "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.6}),
        item("Common/bubble.plist", "particle", (0, 0),
             texture=item("bubble_dot.png", "dot", (48, 48), shape="bubble"),
             keys={"maxParticles": 40, "duration": -1.0, "emitterType": 0, "angle": 90.0, "angleVariance": 10.0,
                   "particleLifespan": 7.0, "particleLifespanVariance": 2.0, "speed": 90.0, "speedVariance": 30.0,
                   "gravityx": 0.0, "gravityy": 6.0, "tangentialAcceleration": 0.0,
                   "tangentialAccelVariance": 12.0, "sourcePositionVariancex": 640.0,
                   "sourcePositionVariancey": 0.0, "startParticleSize": 20.0, "startParticleSizeVariance": 14.0,
                   "finishParticleSize": 44.0, "finishParticleSizeVariance": 10.0,
                   "startColorRed": 0.7, "startColorGreen": 0.9, "startColorBlue": 1.0, "startColorAlpha": 0.55,
                   "finishColorRed": 0.8, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.0}),
        item("Common/button_one.plist", "particle", (0, 0),
             texture=item("button_one_star.png", "dot", (32, 32), shape="star"),
             keys={"maxParticles": 60, "duration": -1.0, "emitterType": 0, "angle": 90.0, "angleVariance": 360.0,
                   "particleLifespan": 0.6, "particleLifespanVariance": 0.2, "speed": 20.0, "speedVariance": 10.0,
                   "gravityx": 0.0, "gravityy": 0.0, "sourcePositionVariancex": 4.0, "sourcePositionVariancey": 4.0,
                   "startParticleSize": 22.0, "startParticleSizeVariance": 8.0, "finishParticleSize": 4.0,
                   "startColorRed": 1.0, "startColorGreen": 0.85, "startColorBlue": 0.4, "startColorAlpha": 1.0,
                   "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 0.8, "finishColorAlpha": 0.0}),
    ]


def _own_fonts():
    """Bitmap fonts of the shared screens: none yet."""
    return []


def snd(name, sound, **kw):
    d = {"name": name, "sound": sound}
    d.update(kw)
    if sound == "loop":  # whole bars, so the piece repeats without a gap
        d["dur"] = len(d["chords"]) * 4 * 60.0 / d["bpm"]
    return d


WIN = dict(notes=["C5", "E5", "G5", "C6"], chord=["C5", "E5", "G5"], step=0.09, dur=1.1, voice="tri")
LOSE = dict(notes=["G4", "E4", "C4", "G3"], chord=["C4", "D#4", "G3"], step=0.16, dur=1.3, voice="sine")
START = dict(notes=["G4", "C5", "E5"], chord=["C5", "E5", "G5"], step=0.1, dur=0.8, voice="square")
HALL_CHORDS = [["C4", "E4", "G4"], ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "B3", "D4"]]
GAME_CHORDS = [["D4", "F4", "A4"], ["A#3", "D4", "F4"], ["C4", "E4", "G4"], ["A3", "C#4", "E4"]]


def _own_sounds():
    """Sound files: the name without ".mp3" and how to make it."""
    return [
        snd("buttonMusic", "click", dur=0.12),
        snd("sound/buttonMusic", "click", dur=0.12),
        snd("sound/hello", "loop", bpm=96, chords=HALL_CHORDS, volume=0.35),
        snd("sound/room", "loop", bpm=104, chords=[HALL_CHORDS[i] for i in (1, 2, 0, 3)], volume=0.35,
            voice="sine"),
        snd("sound/golddown", "coins", dur=1.6, count=22),
        snd("GAME_START", "arp", **START),
        snd("SEND_CARD", "deal", dur=0.2),
        snd("PASS_CARD", "deal", dur=0.2),
        snd("SHOW_HAND", "arp", notes=["C4", "G4", "C5", "G5"], chord=["C5", "G5", "C6"], step=0.07, dur=0.9,
            voice="square"),
        snd("follow", "chip", dur=0.25, hits=[0.0]),
        snd("add", "chip", dur=0.3, hits=[0.0, 0.06, 0.12]),
        snd("ADD_SCORE", "chip", dur=0.3, hits=[0.0, 0.07]),
        snd("giveUp", "arp", notes=["E4", "C4"], step=0.12, dur=0.4, voice="sine"),
        snd("GAME_WIN", "arp", **WIN),
        snd("GAME_LOST", "arp", **LOSE),
        snd("GAME_OXOX", "arp", notes=["C5", "G5", "C6", "E6"], chord=["C5", "E5", "G5", "C6"], step=0.07, dur=1.0),
        snd("back", "loop", bpm=110, chords=GAME_CHORDS, volume=0.3),
        snd("BRNN/sound/BACK_GROUND", "loop", bpm=112, chords=GAME_CHORDS, volume=0.3, voice="sine"),
        snd("BRNN/sound/ADD_GOLD", "chip", dur=0.25, hits=[0.0, 0.05]),
        snd("BRNN/sound/ADD_GOLD_EX", "chip", dur=0.4, hits=[0.0, 0.05, 0.1, 0.16, 0.22]),
        snd("BRNN/sound/CHEER1", "cheer", dur=1.4),
        snd("BRNN/sound/CHEER2", "cheer", dur=1.8),
        snd("BRNN/sound/GAME_START", "arp", **START),
        snd("BRNN/sound/DISPATCH_CARD", "deal", dur=0.2),
        snd("BRNN/sound/END_WIN", "arp", **WIN),
        snd("BRNN/sound/END_LOST", "arp", **LOSE),
        snd("Ox2/BACK_Ox2", "loop", bpm=100, chords=[GAME_CHORDS[i] for i in (2, 3, 0, 1)], volume=0.3),
        snd("BRNN/sound/END_DRAW", "arp", notes=["E4", "G4", "E4"], chord=["C4", "E4", "G4"], step=0.12, dur=0.9,
            voice="sine"),
    ]


# ---- the games' modules --------------------------------------------------------------------------
# Each game keeps its pictures and sounds in a module of its own under games/ (games/fish.py...).
# A module may define sheets() (sheet file -> frames), images(), particles(), sounds() and fonts()
# (bitmap fonts: {name, chars, size, color}), as this file does, and painters(A), which registers its own painters with A.painter (A is the artgen
# module). The modules are read in name order; a sheet or file made by two modules is an error.

_MODULES = None


def game_modules():
    global _MODULES
    if _MODULES is None:
        import importlib
        here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "games")
        names = sorted(f[:-3] for f in os.listdir(here) if f.endswith(".py") and not f.startswith("_"))
        _MODULES = [importlib.import_module("games." + n) for n in names]
    return _MODULES


def _gather(what):
    own = globals()["_own_" + what]()
    parts = [("manifest", own)] + [(m.__name__, getattr(m, what)()) for m in game_modules() if hasattr(m, what)]
    return parts


def sheets():
    """Sheet file -> its frames, of the shared screens and of every game."""
    out = {}
    for origin, part in _gather("sheets"):
        for rel, frames in part.items():
            if rel in out:
                raise SystemExit("manifest: %s makes %s again" % (origin, rel))
            out[rel] = frames
    return out


def _listed(what):
    out, seen = [], {}
    for origin, part in _gather(what):
        for it in part:
            if it["name"] in seen:
                raise SystemExit("manifest: %s makes %s again (also %s)" % (origin, it["name"], seen[it["name"]]))
            seen[it["name"]] = origin
            out.append(it)
    return out


def images():
    """Plain picture files (".png" or ".jpg")."""
    return _listed("images")


def particles():
    """Particle files and their pictures."""
    return _listed("particles")


def sounds():
    """Sound files: the name without ".mp3" and how to make it."""
    return _listed("sounds")


def _own_datafiles():
    return []


def datafiles():
    """Data files the program reads (name and text), e.g. the fish themes' fish tables."""
    return _listed("datafiles")


def fonts():
    """Bitmap fonts: the ".fnt" file (its picture is the same name with ".png") and its glyphs."""
    return _listed("fonts")


# ---- listing and checks --------------------------------------------------------------------------


def all_names():
    """Every file and sprite-frame name the manifest makes (frames as "sheet:frame")."""
    names = []
    for rel, frames in sheets().items():
        names.append(rel)
        names.append(rel[:-len(".plist")] + ".png")
        names += ["%s:%s" % (rel, f["name"]) for f in frames]
    for it in images():
        names.append(it["name"])
    for it in particles():
        names.append(it["name"])
        names.append(it["name"].rsplit("/", 1)[0] + "/" + it["texture"]["name"])
    names += [s["name"] + ".mp3" for s in sounds()]
    names += [d["name"] for d in datafiles()]
    for f in fonts():
        names += [f["name"], f["name"][:-len(".fnt")] + ".png"]
    return sorted(names)


def check():
    """Fails on a frame named twice in one sheet or a picture without a sensible size."""
    for rel, frames in sheets().items():
        seen = set()
        for f in frames:
            if f["name"] in seen:
                raise SystemExit("manifest: %s holds %s twice" % (rel, f["name"]))
            seen.add(f["name"])
            w, h = f["size"]
            if not (0 < w <= 2048 and 0 < h <= 2048):
                raise SystemExit("manifest: %s has a bad size" % f["name"])
