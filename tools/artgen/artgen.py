#!/usr/bin/python3
"""Draws the program's pictures and synthesises its sounds from the tables in manifest.py.

    artgen.py --out DIR [--jobs N] [--stamp FILE] [--no-sounds]
    artgen.py --list        (every file and sprite-frame name the manifest makes)

Everything is made from code: flat shapes in one palette, text in the CJK font, sounds from
sine, square and noise voices encoded to MP3 with lame. The output is the same byte for byte on
every run (fixed seeds, no time stamps). A file whose bytes are unchanged is not rewritten, and a
run finding in --out all that a run of the same generator and font made there, unchanged since,
makes nothing.
"""
import argparse
import glob
import hashlib
import io
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave
import zlib
from concurrent.futures import ProcessPoolExecutor

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest as M  # noqa: E402

FONT_PATH = os.environ.get("HALL_FONT", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")
SS = 2  # shapes and text are drawn at twice the size, then scaled down (smooth edges)
P = M.PALETTE

# ---- output -------------------------------------------------------------------------------


def write_bytes(out, rel, data):
    """Writes out/rel when its bytes differ; atomically, so parallel builds never see half a file."""
    path = os.path.join(out, rel)
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".artgen-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.chmod(tmp, 0o644)
    os.replace(tmp, path)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bytes(img):
    """The picture as a PNG made to be read quickly rather than to be small: no row filtered and
    the rows compressed at zlib's quickest level. Such a file decodes in about a quarter of the
    time one with a filter chosen per row at level 6 takes (the login panel's sheet: 5 ms rather
    than 19), for about a third more bytes; the pixels are the same."""
    if img.mode not in ("RGBA", "RGB"):
        buf = io.BytesIO()
        img.save(buf, "PNG", compress_level=6)
        return buf.getvalue()
    w, h = img.size
    pixels = np.frombuffer(img.tobytes(), dtype=np.uint8).reshape(h, -1)
    rows = np.zeros((h, pixels.shape[1] + 1), dtype=np.uint8)  # each row: filter 0, its bytes
    rows[:, 1:] = pixels
    colour = 6 if img.mode == "RGBA" else 2
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(rows.tobytes(), 1)) + png_chunk(b"IEND", b""))


def jpg_bytes(img):
    buf = io.BytesIO()
    img.convert("RGB").save(buf, "JPEG", quality=88, optimize=False, progressive=False)
    return buf.getvalue()


def image_bytes(name, img):
    return jpg_bytes(img) if name.lower().endswith(".jpg") else png_bytes(img)


def seed_of(text):
    return zlib.crc32(text.encode("utf-8"))


# ---- colours ------------------------------------------------------------------------------


def rgb(c):
    return P[c] if isinstance(c, str) else tuple(c)


def rgba(c, a=255):
    c = rgb(c)
    return (c[0], c[1], c[2], a if len(c) == 3 else c[3])


def c4(c):
    """A fill or outline for ImageDraw: None, a palette name, an RGB or an RGBA tuple."""
    if c is None:
        return None
    if isinstance(c, str) or len(c) == 3:
        return rgba(c)
    return tuple(c)


def mix(a, b, t):
    a, b = rgb(a), rgb(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(c, t=0.3):
    return mix(c, (255, 255, 255), t)


def darker(c, t=0.3):
    return mix(c, (0, 0, 0), t)


# ---- drawing surface -----------------------------------------------------------------------

_fonts = {}


def font(px):
    px = max(6, int(round(px)))
    if px not in _fonts:
        _fonts[px] = ImageFont.truetype(FONT_PATH, px, index=0)
    return _fonts[px]


class Pad:
    """An RGBA picture drawn at SS times its size; coordinates are the final pixels, y down."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = int(w), int(h)
        self.img = Image.new("RGBA", (self.w * SS, self.h * SS), fill)

    def s(self, v):
        return int(round(v * SS))

    def box(self, x0, y0, x1, y1):
        return [self.s(x0), self.s(y0), max(self.s(x0), self.s(x1) - 1), max(self.s(y0), self.s(y1) - 1)]

    def _layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def _put(self, layer):
        self.img = Image.alpha_composite(self.img, layer)

    def draw(self, fn):
        """Runs fn(ImageDraw) on a clear layer composited over the picture (alpha blends)."""
        layer = self._layer()
        fn(ImageDraw.Draw(layer))
        self._put(layer)

    def rrect(self, x0, y0, x1, y1, r, fill=None, outline=None, width=0):
        self.draw(lambda d: d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=self.s(r), fill=c4(fill),
                                                outline=c4(outline), width=self.s(width)))

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=0):
        self.draw(lambda d: d.ellipse(self.box(x0, y0, x1, y1), fill=c4(fill), outline=c4(outline),
                                      width=self.s(width)))

    def circle(self, cx, cy, r, fill=None, outline=None, width=0):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, fill, outline, width)

    def polygon(self, pts, fill=None, outline=None):
        self.draw(lambda d: d.polygon([(self.s(x), self.s(y)) for x, y in pts], fill=c4(fill), outline=c4(outline)))

    def line(self, pts, fill, width=1):
        self.draw(lambda d: d.line([(self.s(x), self.s(y)) for x, y in pts], fill=c4(fill), width=self.s(width),
                                   joint="curve"))

    def arc(self, x0, y0, x1, y1, start, end, fill, width):
        self.draw(lambda d: d.arc(self.box(x0, y0, x1, y1), start, end, fill=c4(fill), width=self.s(width)))

    def gradient_shape(self, shape_fn, top, bottom, box=None):
        """Fills the shape drawn by shape_fn(ImageDraw, fill=255) on a mask with a vertical gradient."""
        mask = Image.new("L", self.img.size, 0)
        shape_fn(ImageDraw.Draw(mask))
        y0, y1 = (0, self.img.size[1]) if box is None else (self.s(box[0]), self.s(box[1]))
        grad = vertical_gradient(self.img.size[0], self.img.size[1], top, bottom, y0, y1)
        layer = self._layer()
        layer.paste(grad, (0, 0), mask)
        self._put(layer)

    def grad_rrect(self, x0, y0, x1, y1, r, top, bottom):
        self.gradient_shape(lambda d: d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=self.s(r), fill=255),
                            top, bottom, (y0, y1))

    def grad_ellipse(self, x0, y0, x1, y1, top, bottom):
        self.gradient_shape(lambda d: d.ellipse(self.box(x0, y0, x1, y1), fill=255), top, bottom, (y0, y1))

    def text(self, cx, cy, text, size, fill, stroke=0, stroke_fill=None, anchor="mm", max_w=None, max_h=None,
             spacing=0.15):
        """Text centred (by default) on (cx, cy); shrunk to fit max_w x max_h when given."""
        if not text:
            return
        size = fit_size(text, size, max_w, max_h, stroke)
        f = font(size * SS)
        self.draw(lambda d: d.multiline_text((self.s(cx), self.s(cy)), text, font=f, fill=c4(fill), anchor=anchor,
                                             align="center", spacing=self.s(size * spacing),
                                             stroke_width=self.s(stroke), stroke_fill=c4(stroke_fill)))

    def paste(self, other, x, y):
        """Pastes another Pad (or an image of final pixels) with its top-left corner at (x, y)."""
        im = other.img if isinstance(other, Pad) else other.resize((other.width * SS, other.height * SS),
                                                                   Image.LANCZOS)
        layer = self._layer()
        layer.paste(im, (self.s(x), self.s(y)))
        self._put(layer)

    def clear_rect(self, x0, y0, x1, y1, r=0):
        mask = Image.new("L", self.img.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle(self.box(x0, y0, x1, y1), radius=self.s(r), fill=255)
        alpha = self.img.getchannel("A")
        alpha.paste(0, (0, 0), mask)
        self.img.putalpha(alpha)

    def shadow(self, shape_fn, offset=4, blur=6, alpha=110):
        mask = Image.new("L", self.img.size, 0)
        shape_fn(ImageDraw.Draw(mask))
        mask = mask.filter(ImageFilter.GaussianBlur(self.s(blur)))
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        black = Image.new("RGBA", self.img.size, (0, 0, 0, alpha))
        layer.paste(black, (0, self.s(offset)), mask)
        self._put(layer)

    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def vertical_gradient(w, h, top, bottom, y0=0, y1=None):
    y1 = h if y1 is None else y1
    top, bottom = np.array(rgba(top), np.float32), np.array(rgba(bottom), np.float32)
    t = np.clip((np.arange(h, dtype=np.float32) - y0) / max(1, y1 - y0), 0, 1)[:, None]
    col = top[None, :] * (1 - t) + bottom[None, :] * t
    arr = np.repeat(col[:, None, :], w, axis=1)
    return Image.fromarray(np.round(arr).astype(np.uint8), "RGBA")


def text_size(text, px, stroke=0):
    f = font(px * SS)
    d = ImageDraw.Draw(Image.new("L", (1, 1)))
    b = d.multiline_textbbox((0, 0), text, font=f, stroke_width=int(stroke * SS), spacing=int(px * 0.15 * SS))
    return (b[2] - b[0]) / SS, (b[3] - b[1]) / SS


def fit_size(text, size, max_w, max_h, stroke=0):
    while size > 8:
        w, h = text_size(text, size, stroke)
        if (max_w is None or w <= max_w) and (max_h is None or h <= max_h):
            break
        size -= 1
    return size


# ---- painters -----------------------------------------------------------------------------
# Each takes the item (a dict from the manifest) and returns a PIL RGBA picture of its size.

PAINTERS = {}


def painter(name):
    def reg(fn):
        PAINTERS[name] = fn
        return fn
    return reg


def tone(name):
    return M.TONES[name]


def plate(p, x0, y0, x1, y1, r, t, lip=4):
    """A raised flat plate: a darker lip below, a two-colour face, a thin bright rim."""
    base, dark, light = rgb(t["base"]), rgb(t["dark"]), rgb(t["light"])
    p.shadow(lambda d: d.rounded_rectangle(p.box(x0 + 1, y0 + 2, x1 - 1, y1), radius=p.s(r), fill=255),
             offset=1, blur=1.5, alpha=90)
    p.rrect(x0, y0 + lip, x1, y1, r, fill=rgba(dark))
    p.grad_rrect(x0, y0, x1, y1 - lip, r, light, base)
    p.rrect(x0, y0, x1, y1 - lip, r, outline=rgba(darker(dark, 0.2)), width=1.5)
    inset = max(2.0, (y1 - y0) * 0.07)
    p.draw(lambda d: d.rounded_rectangle(p.box(x0 + inset, y0 + inset, x1 - inset, y0 + (y1 - y0 - lip) * 0.45),
                                         radius=p.s(max(1, r - inset)), fill=(255, 255, 255, 40)))


@painter("button")
def paint_button(it):
    w, h = it["size"]
    t = tone(it.get("tone", "gold"))
    p = Pad(w, h)
    shape = it.get("shape", "round")
    r = h / 2 - 2 if shape == "pill" else min(h * 0.28, 18)
    if shape == "circle":
        base, dark, light = rgb(t["base"]), rgb(t["dark"]), rgb(t["light"])
        p.shadow(lambda d: d.ellipse(p.box(2, 3, w - 2, h - 1), fill=255), offset=1, blur=1.5, alpha=90)
        p.ellipse(1, 4, w - 1, h - 1, fill=rgba(dark))
        p.grad_ellipse(1, 1, w - 1, h - 4, light, base)
        p.ellipse(1, 1, w - 1, h - 4, outline=rgba(darker(dark, 0.2)), width=1.5)
        p.ellipse(w * 0.2, h * 0.08, w * 0.8, h * 0.42, fill=(255, 255, 255, 40))
    elif it.get("selected"):
        # a chosen tab: pressed down to its lip and ringed in gold, brighter than the others
        plate(p, 1, 4, w - 1, h - 1, r, t, lip=0)
        p.rrect(2, 5, w - 2, h - 2, r, outline=rgba("gold"), width=3)
        p.draw(lambda d: d.rounded_rectangle(p.box(6, 8, w - 6, h * 0.5), radius=p.s(max(1, r - 4)),
                                             fill=(255, 255, 255, 60)))
    else:
        plate(p, 1, 1, w - 1, h - 1, r, t)
    cy = (h - 4) / 2 + (3 if it.get("selected") else 1)
    glyph = it.get("glyph")
    if glyph:
        draw_glyph(p, glyph, w / 2, cy, min(w, h - 4) * 0.56, rgb(t["text"]), rgb(t["dark"]))
    text = it.get("text", "")
    if text:
        size = it.get("font", min(h * 0.48, 40))
        p.text(w / 2, cy, text, size, t["text"], stroke=max(1.0, size / 16), stroke_fill=darker(t["dark"], 0.2),
               max_w=w - 2 * max(10, r * 0.6), max_h=h - 12)
    return p.result()


def draw_glyph(p, g, cx, cy, s, fg, bg):
    """Simple pictograms: close, arrows, speaker, check, lock, plus."""
    fg4 = rgba(fg)
    half = s / 2
    if g == "close":
        k = half * 0.62
        for a, b in (((-k, -k), (k, k)), ((-k, k), (k, -k))):
            p.line([(cx + a[0], cy + a[1]), (cx + b[0], cy + b[1])], rgba(bg), s * 0.24)
            p.line([(cx + a[0], cy + a[1]), (cx + b[0], cy + b[1])], fg4, s * 0.15)
    elif g in ("up", "down", "left", "right"):
        k = half * 0.7
        pts = {"up": [(0, -k), (k, k * 0.6), (-k, k * 0.6)], "down": [(0, k), (k, -k * 0.6), (-k, -k * 0.6)],
               "left": [(-k, 0), (k * 0.6, -k), (k * 0.6, k)], "right": [(k, 0), (-k * 0.6, -k), (-k * 0.6, k)]}[g]
        p.polygon([(cx + x, cy + y) for x, y in pts], fill=fg4)
    elif g in ("horn", "horn_off"):
        k = half * 0.8
        body = [(cx - k, cy - k * 0.35), (cx - k * 0.45, cy - k * 0.35), (cx + k * 0.1, cy - k * 0.85),
                (cx + k * 0.1, cy + k * 0.85), (cx - k * 0.45, cy + k * 0.35), (cx - k, cy + k * 0.35)]
        p.polygon(body, fill=fg4)
        if g == "horn":
            for i, rr in enumerate((0.45, 0.8)):
                p.arc(cx + k * 0.1 - k * rr, cy - k * rr, cx + k * 0.1 + k * rr, cy + k * rr, -50, 50, fg4,
                      s * 0.07)
        else:
            x0 = cx + k * 0.35
            p.line([(x0, cy - k * 0.35), (x0 + k * 0.6, cy + k * 0.35)], rgba(M.PALETTE["red"]), s * 0.1)
            p.line([(x0, cy + k * 0.35), (x0 + k * 0.6, cy - k * 0.35)], rgba(M.PALETTE["red"]), s * 0.1)
    elif g == "check":
        k = half * 0.75
        p.line([(cx - k, cy), (cx - k * 0.25, cy + k * 0.7), (cx + k, cy - k * 0.7)], fg4, s * 0.16)
    elif g == "plus":
        k = half * 0.7
        p.line([(cx - k, cy), (cx + k, cy)], fg4, s * 0.16)
        p.line([(cx, cy - k), (cx, cy + k)], fg4, s * 0.16)
    elif g == "lock":
        k = half * 0.8
        p.arc(cx - k * 0.55, cy - k * 1.05, cx + k * 0.55, cy + k * 0.1, 180, 360, fg4, s * 0.12)
        p.rrect(cx - k * 0.8, cy - k * 0.4, cx + k * 0.8, cy + k * 0.85, k * 0.2, fill=fg4)
        p.circle(cx, cy + k * 0.15, k * 0.16, fill=rgba(bg))
    elif g == "box":
        k = half * 0.75
        p.rrect(cx - k, cy - k, cx + k, cy + k, k * 0.25, outline=fg4, width=s * 0.1)


@painter("glyph")
def paint_glyph(it):
    """A pictogram alone (no plate), e.g. a tick mark or a lock."""
    w, h = it["size"]
    p = Pad(w, h)
    color = rgb(it.get("color", "cream"))
    draw_glyph(p, it["glyph"], w / 2, h / 2, min(w, h) * 0.95, color, darker(color, 0.6))
    return p.result()


@painter("checkbox")
def paint_checkbox(it):
    w, h = it["size"]
    p = Pad(w, h)
    p.rrect(2, 2, w - 2, h - 2, 8, fill=rgba("cream"), outline=rgba("navy"), width=3)
    if it.get("on"):
        draw_glyph(p, "check", w / 2, h / 2, min(w, h) * 0.8, rgb("green"), rgb("ink"))
    return p.result()


def frame_panel(p, w, h, style, title=None, r=26, border="gold"):
    """A dialog plate: shadow, gold rim, a dark or a light face; an optional title ribbon."""
    face_top, face_bottom = (M.PALETTE["steel"], M.PALETTE["navy"]) if style == "dark" else \
        (M.PALETTE["cream"], mix("cream", "sand", 0.7))
    p.shadow(lambda d: d.rounded_rectangle(p.box(6, 8, w - 6, h - 2), radius=p.s(r), fill=255), offset=2, blur=5)
    p.grad_rrect(4, 4, w - 4, h - 6, r, lighter(border, 0.25), darker(border, 0.25))
    p.grad_rrect(10, 10, w - 10, h - 12, r - 6, face_top, face_bottom)
    p.rrect(10, 10, w - 10, h - 12, r - 6, outline=rgba(darker(border, 0.45)), width=1.5)
    if title:
        ribbon(p, w / 2, 10, min(w * 0.5, 60 + text_size(title, 34)[0] + 60), 56, title)


def ribbon(p, cx, top, width, height, title):
    x0, x1 = cx - width / 2, cx + width / 2
    t = tone("red")
    p.polygon([(x0 - 18, top + 12), (x0 + 6, top + 12), (x0 + 6, top + height + 6), (x0 - 18, top + height + 6),
               (x0 - 6, top + height / 2 + 9)], fill=rgba(darker(t["base"], 0.35)))
    p.polygon([(x1 + 18, top + 12), (x1 - 6, top + 12), (x1 - 6, top + height + 6), (x1 + 18, top + height + 6),
               (x1 + 6, top + height / 2 + 9)], fill=rgba(darker(t["base"], 0.35)))
    p.grad_rrect(x0, top, x1, top + height, 10, t["light"], t["base"])
    p.rrect(x0, top, x1, top + height, 10, outline=rgba(M.PALETTE["gold"]), width=2)
    p.text(cx, top + height / 2, title, height * 0.56, "cream", stroke=1.5, stroke_fill=darker(t["base"], 0.5),
           max_w=width - 30)


def draw_fields(p, h, fields):
    """Labelled input boxes; field coordinates are the engine's (origin bottom-left, y up)."""
    for f in fields:
        x, y, fw, fh = f["rect"]
        top = h - (y + fh)
        p.rrect(x, top, x + fw, top + fh, min(12, fh / 3), fill=rgba(M.PALETTE["field"]),
                outline=rgba(darker("field", 0.4)), width=2)
        p.rrect(x + 3, top + 3, x + fw - 3, top + 8, 3, fill=(0, 0, 0, 40))
        label = f.get("label")
        if label:
            lx = f.get("label_x", x - 12)
            p.text(lx, top + fh / 2, label, f.get("label_size", 30), f.get("label_color", "cream"), anchor="rm",
                   stroke=1, stroke_fill=darker("navy", 0.3))


def draw_texts(p, h, texts):
    for t in texts:
        x, y = t["pos"]
        if t.get("glyph"):
            col = rgb(t.get("color", "cream"))
            p.circle(x, h - y, t["size"] / 2, fill=rgba(col))
            draw_glyph(p, t["glyph"], x, h - y, t["size"] * 0.7, rgb("white"), darker(col, 0.4))
            continue
        p.text(x, h - y, t["text"], t.get("size", 28), t.get("color", "cream"), anchor=t.get("anchor", "mm"),
               stroke=t.get("stroke", 0), stroke_fill=t.get("stroke_fill", "ink"), max_w=t.get("max_w"))


def draw_boxes(p, h, boxes):
    for b in boxes:
        x, y, bw, bh = b["rect"]
        top = h - (y + bh)
        fill = b.get("fill", (0, 0, 0, 60))
        p.rrect(x, top, x + bw, top + bh, b.get("r", 12), fill=fill,
                outline=rgba(b["outline"]) if b.get("outline") else None, width=b.get("width", 2))
        if b.get("text"):
            p.text(x + bw / 2, top + bh / 2, b["text"], b.get("size", 40), b.get("color", "cream"),
                   stroke=b.get("stroke", 0), stroke_fill=b.get("stroke_fill", "ink"), max_w=bw - 10)


@painter("panel")
def paint_panel(it):
    w, h = it["size"]
    p = Pad(w, h)
    frame_panel(p, w, h, it.get("style", "dark"), it.get("title"), r=it.get("radius", 26),
                border=it.get("border", "gold"))
    draw_boxes(p, h, it.get("boxes", []))
    draw_fields(p, h, it.get("fields", []))
    draw_texts(p, h, it.get("texts", []))
    win = it.get("window")
    if win:
        x, y, ww, wh = win  # top-left based
        p.rrect(x - 4, y - 4, x + ww + 4, y + wh + 4, 8, fill=rgba(darker("gold", 0.5)))
        p.clear_rect(x, y, x + ww, y + wh, 4)
    return p.result()


@painter("inset")
def paint_inset(it):
    """A recessed area inside a dialog: a darker (or lighter) rounded field with a thin rim."""
    w, h = it["size"]
    p = Pad(w, h)
    light = it.get("style") == "light"
    fill = M.PALETTE["paper"] if light else darker("navy", 0.25)
    p.rrect(1, 1, w - 1, h - 1, it.get("radius", 14), fill=rgba(fill, it.get("alpha", 235)),
            outline=rgba(darker("gold", 0.35)), width=2)
    draw_boxes(p, h, it.get("boxes", []))
    draw_fields(p, h, it.get("fields", []))
    draw_texts(p, h, it.get("texts", []))
    return p.result()


@painter("strip")
def paint_strip(it):
    """A list row or a header bar."""
    w, h = it["size"]
    p = Pad(w, h)
    style = it.get("style", "dark")
    if style == "light":
        p.grad_rrect(2, 2, w - 2, h - 2, 10, "paper", mix("paper", "sand", 0.8))
        p.rrect(2, 2, w - 2, h - 2, 10, outline=rgba(darker("sand", 0.3)), width=1.5)
    elif style == "header":
        p.grad_rrect(0, 0, w, h, 10, "gold", darker("gold", 0.2))
    else:
        p.grad_rrect(2, 2, w - 2, h - 2, 12, "steel", darker("navy", 0.1))
        p.rrect(2, 2, w - 2, h - 2, 12, outline=rgba(lighter("steel", 0.25)), width=1.5)
    cols = it.get("columns")
    if cols:
        for x, text in cols:
            p.text(x, h / 2, text, it.get("font", h * 0.5), "ink" if style != "dark" else "cream")
    draw_texts(p, h, it.get("texts", []))
    return p.result()


@painter("label")
def paint_label(it):
    """A title or caption: text with an outline, on a ribbon, a tag or nothing."""
    w, h = it["size"]
    p = Pad(w, h)
    back = it.get("back", "ribbon")
    color = it.get("color", "cream")
    if back == "ribbon":
        ribbon(p, w / 2, 4, w - 44, h - 12, "")
    elif back == "tag":
        t = tone(it.get("tone", "navy"))
        p.grad_rrect(2, 2, w - 2, h - 2, h * 0.3, t["light"], t["base"])
        p.rrect(2, 2, w - 2, h - 2, h * 0.3, outline=rgba(t["dark"]), width=2)
    size = it.get("font", h * 0.6)
    p.text(w / 2, h / 2 + (-2 if back == "ribbon" else 0), it["text"], size, color, stroke=max(1.5, size / 14),
           stroke_fill=it.get("stroke_fill", "ink"), max_w=w - (64 if back == "ribbon" else 14), max_h=h - 6)
    return p.result()


@painter("tile")
def paint_tile(it):
    """A game tile: a coloured card with an emblem and the game's name."""
    w, h = it["size"]
    p = Pad(w, h)
    t = tone(it.get("tone", "blue"))
    r = min(w, h) * 0.12
    p.shadow(lambda d: d.rounded_rectangle(p.box(6, 8, w - 6, h - 2), radius=p.s(r), fill=255), offset=3, blur=5)
    p.grad_rrect(4, 4, w - 4, h - 6, r, t["light"], t["dark"])
    p.rrect(4, 4, w - 4, h - 6, r, outline=rgba("gold"), width=max(2, w / 70))
    emblem = it.get("emblem", "cards")
    # without a name (a small room icon) the emblem fills the tile
    ex, ey, es = (w / 2, h * 0.4, min(w, h) * 0.42) if it["text"] else (w / 2, h * 0.47, min(w, h) * 0.7)
    p.circle(ex, ey, es * 0.78, fill=(255, 255, 255, 36))
    draw_emblem(p, emblem, ex, ey, es, seed_of(it["name"]))
    p.text(w / 2, h * 0.8, it["text"], h * 0.15, "cream", stroke=max(1.5, h / 90), stroke_fill=darker(t["dark"], 0.4),
           max_w=w - 20)
    if it.get("sub"):
        p.text(w / 2, h * 0.93, it["sub"], h * 0.065, lighter(t["light"], 0.5), max_w=w - 20)
    return p.result()


def draw_emblem(p, kind, cx, cy, s, seed):
    rnd = random.Random(seed)
    if kind == "cards":
        for i, ang in enumerate((-14, 0, 14)):
            card = small_card(int(s * 0.55), int(s * 0.78), ("♠", "♥", "♣")[i], ("A", "K", "Q")[i],
                              i == 1)
            card = card.rotate(-ang, resample=Image.BICUBIC, expand=True)
            p.paste(card, cx - card.width / 2 + (i - 1) * s * 0.28, cy - card.height / 2)
    elif kind == "fish":
        # the reef's fish: orange with white bands, bubbles rising
        body = rgba(M.PALETTE["orange"])
        p.polygon([(cx + s * 0.22, cy), (cx + s * 0.5, cy - s * 0.25), (cx + s * 0.5, cy + s * 0.25)], fill=body)
        p.ellipse(cx - s * 0.45, cy - s * 0.25, cx + s * 0.3, cy + s * 0.25, fill=body)
        for bx in (-0.22, 0.05):
            p.rrect(cx + s * (bx - 0.045), cy - s * 0.23, cx + s * (bx + 0.045), cy + s * 0.23, s * 0.04,
                    fill=rgba("white"), outline=rgba("ink"), width=max(1, s / 80))
        p.circle(cx - s * 0.32, cy - s * 0.06, s * 0.06, fill=rgba("ink"))
        for i in range(3):
            bx, by = cx - s * 0.2 + rnd.uniform(-1, 1) * s * 0.3, cy - s * (0.4 + 0.12 * i)
            p.circle(bx, by, s * 0.05, outline=rgba("cream"), width=2)
    elif kind == "deepfish":
        # the abyss's angler: a dark round fish with teeth and a glowing lure
        body = rgba((70, 60, 120))
        glow = (120, 255, 236)
        p.polygon([(cx + s * 0.25, cy), (cx + s * 0.52, cy - s * 0.22), (cx + s * 0.52, cy + s * 0.22)], fill=body)
        p.circle(cx, cy + s * 0.04, s * 0.36, fill=body, outline=rgba((150, 140, 220)), width=max(1, s / 60))
        p.polygon([(cx - s * 0.36, cy + s * 0.02), (cx - s * 0.05, cy + s * 0.12), (cx - s * 0.3, cy + s * 0.26)],
                  fill=rgba("ink"))
        for k in range(4):
            tx = cx - s * 0.32 + k * s * 0.07
            p.polygon([(tx, cy + s * 0.05), (tx + s * 0.03, cy + s * 0.13), (tx + s * 0.06, cy + s * 0.07)],
                      fill=rgba("white"))
        p.circle(cx - s * 0.14, cy - s * 0.12, s * 0.08, fill=rgba("cream"))
        p.circle(cx - s * 0.16, cy - s * 0.12, s * 0.04, fill=rgba("ink"))
        p.line([(cx - s * 0.02, cy - s * 0.3), (cx - s * 0.2, cy - s * 0.5), (cx - s * 0.42, cy - s * 0.4)],
               fill=rgba((150, 140, 220)), width=max(1.5, s / 40))
        p.circle(cx - s * 0.42, cy - s * 0.38, s * 0.13, fill=rgba(glow, 80))
        p.circle(cx - s * 0.42, cy - s * 0.38, s * 0.06, fill=rgba((220, 255, 250)))
    elif kind == "koi":
        # the god of wealth's koi, red and white, beside a gold coin
        body = rgba((226, 44, 36))
        gold = M.PALETTE["gold"]
        p.polygon([(cx + s * 0.2, cy - s * 0.05), (cx + s * 0.5, cy - s * 0.3), (cx + s * 0.42, cy),
                   (cx + s * 0.5, cy + s * 0.2)], fill=body, outline=rgba(gold))
        p.ellipse(cx - s * 0.42, cy - s * 0.2, cx + s * 0.28, cy + s * 0.16, fill=rgba("cream"), outline=rgba(gold),
                  width=max(1, s / 60))
        p.ellipse(cx - s * 0.3, cy - s * 0.2, cx - s * 0.02, cy + s * 0.02, fill=body)
        p.ellipse(cx + s * 0.02, cy - s * 0.1, cx + s * 0.22, cy + s * 0.1, fill=body)
        p.circle(cx - s * 0.32, cy - s * 0.06, s * 0.045, fill=rgba("ink"))
        p.line([(cx - s * 0.42, cy + s * 0.02), (cx - s * 0.5, cy + s * 0.14)], fill=rgba(gold), width=max(1, s / 70))
        coin(p, cx + s * 0.16, cy - s * 0.38, s * 0.16)
    elif kind == "shark":
        body = rgba(M.PALETTE["silver"])
        p.polygon([(cx - s * 0.5, cy), (cx - s * 0.1, cy - s * 0.2), (cx + s * 0.05, cy - s * 0.45),
                   (cx + s * 0.12, cy - s * 0.18), (cx + s * 0.4, cy - s * 0.08), (cx + s * 0.55, cy - s * 0.3),
                   (cx + s * 0.5, cy), (cx + s * 0.55, cy + s * 0.3), (cx + s * 0.4, cy + s * 0.08),
                   (cx - s * 0.1, cy + s * 0.18)], fill=body)
        p.circle(cx - s * 0.3, cy - s * 0.04, s * 0.04, fill=rgba("ink"))
        # the gold coin above the shark's snout, well clear of a title under the emblem
        p.circle(cx - s * 0.32, cy - s * 0.32, s * 0.11, fill=rgba("gold"), outline=rgba("orange"), width=max(1, s / 60))
    elif kind == "coin":
        coin(p, cx, cy, s * 0.45)
    elif kind == "chips":
        for i in range(3):
            chip_face(p, cx + (i - 1) * s * 0.3, cy + (1 - abs(i - 1)) * -s * 0.1, s * 0.32,
                      ("red", "blue", "green")[i], "")


def small_card(w, h, suit, rank, red):
    c = Pad(w, h)
    c.rrect(1, 1, w - 1, h - 1, w * 0.12, fill=rgba("white"), outline=rgba("sand"), width=1.5)
    col = M.PALETTE["card_red"] if red else M.PALETTE["ink"]
    c.text(w * 0.3, h * 0.2, rank, h * 0.22, col)
    draw_suit(c, suit, w / 2, h * 0.6, w * 0.5, col)
    return c.result()


def draw_suit(p, suit, cx, cy, s, col):
    c4 = rgba(col)
    k = s / 2
    if suit == "♦":
        p.polygon([(cx, cy - k), (cx + k * 0.75, cy), (cx, cy + k), (cx - k * 0.75, cy)], fill=c4)
    elif suit == "♥":
        p.circle(cx - k * 0.45, cy - k * 0.3, k * 0.5, fill=c4)
        p.circle(cx + k * 0.45, cy - k * 0.3, k * 0.5, fill=c4)
        p.polygon([(cx - k * 0.93, cy - k * 0.15), (cx + k * 0.93, cy - k * 0.15), (cx, cy + k * 0.95)], fill=c4)
    elif suit == "♠":
        p.circle(cx - k * 0.45, cy + k * 0.12, k * 0.48, fill=c4)
        p.circle(cx + k * 0.45, cy + k * 0.12, k * 0.48, fill=c4)
        p.polygon([(cx - k * 0.92, cy + k * 0.02), (cx + k * 0.92, cy + k * 0.02), (cx, cy - k * 0.98)], fill=c4)
        p.polygon([(cx, cy + k * 0.05), (cx + k * 0.38, cy + k * 0.98), (cx - k * 0.38, cy + k * 0.98)], fill=c4)
    elif suit == "♣":
        p.circle(cx, cy - k * 0.48, k * 0.42, fill=c4)
        p.circle(cx - k * 0.5, cy + k * 0.1, k * 0.42, fill=c4)
        p.circle(cx + k * 0.5, cy + k * 0.1, k * 0.42, fill=c4)
        p.circle(cx, cy + k * 0.02, k * 0.3, fill=c4)
        p.polygon([(cx, cy - k * 0.2), (cx + k * 0.36, cy + k * 0.98), (cx - k * 0.36, cy + k * 0.98)], fill=c4)


SUITS = {0: "♦", 1: "♣", 2: "♥", 3: "♠"}
RANKS = {1: "A", 11: "J", 12: "Q", 13: "K"}


@painter("card")
def paint_card(it):
    w, h = it["size"]
    p = Pad(w, h)
    r = w * 0.09
    p.shadow(lambda d: d.rounded_rectangle(p.box(2, 2, w - 2, h - 1), radius=p.s(r), fill=255), offset=1, blur=1.5,
             alpha=120)
    if it.get("back"):
        t = tone(it.get("tone", "red"))
        p.rrect(1, 1, w - 1, h - 2, r, fill=rgba("white"), outline=rgba("sand"), width=1.5)
        p.grad_rrect(6, 6, w - 6, h - 7, r * 0.6, t["light"], t["dark"])
        # a lattice of small diamonds
        for iy in range(int(h / 14) + 1):
            for ix in range(int(w / 14) + 1):
                x, y = 6 + ix * 14 + (7 if iy % 2 else 0), 6 + iy * 14
                if 10 < x < w - 10 and 10 < y < h - 11:
                    p.polygon([(x, y - 4), (x + 4, y), (x, y + 4), (x - 4, y)], fill=(255, 255, 255, 50))
        p.circle(w / 2, h / 2, w * 0.22, fill=rgba(t["dark"]), outline=rgba("gold"), width=2)
        p.text(w / 2, h / 2, it.get("mark", "牛"), w * 0.26, "gold")
        return p.result()
    p.rrect(1, 1, w - 1, h - 2, r, fill=rgba("white"), outline=rgba(mix("sand", "ink", 0.2)), width=1.5)
    color, value = it["color"], it["value"]
    if color == 4:
        big = value == 2
        col = M.PALETTE["card_red"] if big else M.PALETTE["ink"]
        p.text(w * 0.17, h * 0.38, "J\nO\nK\nE\nR", h * 0.1, col, spacing=-0.05)
        p.circle(w * 0.58, h * 0.55, w * 0.28, fill=rgba(M.PALETTE["gold"] if big else M.PALETTE["silver"]))
        p.polygon([(w * 0.36, h * 0.5), (w * 0.42, h * 0.3), (w * 0.5, h * 0.44), (w * 0.58, h * 0.26),
                   (w * 0.66, h * 0.44), (w * 0.74, h * 0.3), (w * 0.8, h * 0.5)], fill=rgba(col))
        p.text(w * 0.58, h * 0.82, "大王" if big else "小王", w * 0.2, col)
        return p.result()
    suit = SUITS[color]
    col = M.PALETTE["card_red"] if color in (0, 2) else M.PALETTE["ink"]
    rank = RANKS.get(value, str(value))
    p.text(w * 0.19, h * 0.14, rank, h * 0.22 if len(rank) == 1 else h * 0.18, col)
    draw_suit(p, suit, w * 0.19, h * 0.33, w * 0.2, col)
    if value > 10:
        # a court card: a framed panel with the rank letter and a large suit
        p.rrect(w * 0.36, h * 0.14, w * 0.9, h * 0.9, w * 0.06, fill=rgba(mix("gold", "white", 0.65)),
                outline=rgba(col), width=1.5)
        draw_suit(p, suit, w * 0.63, h * 0.62, w * 0.32, col)
        p.text(w * 0.63, h * 0.32, rank, h * 0.22, col)
    else:
        draw_suit(p, suit, w * 0.6, h * 0.58, w * (0.5 if value == 1 else 0.42), col)
    return p.result()


def coin(p, cx, cy, r, tone_name="gold"):
    base = rgb(tone_name)
    p.circle(cx, cy + r * 0.08, r, fill=rgba(darker(base, 0.35)))
    p.grad_ellipse(cx - r, cy - r, cx + r, cy + r * 0.92, lighter(base, 0.35), base)
    p.circle(cx, cy - r * 0.04, r * 0.7, outline=rgba(darker(base, 0.25)), width=max(1, r * 0.1))
    p.text(cx, cy - r * 0.04, "¥", r * 0.9, darker(base, 0.35))


@painter("success")
def paint_success(it):
    """A purchase done: rays of light behind a green check between two stacks of coins, the
    title and a line under it; the foot is left calm for the dialog's button."""
    w, h = it["size"]
    p = Pad(w, h)
    foot = it.get("foot", 130)
    p.grad_rrect(2, 2, w - 2, h - 2, 22, lighter("navy", 0.25), darker("navy", 0.2))
    cx, cy = w / 2, (h - foot) * 0.42
    for i in range(16):  # the rays
        a0, a1 = (i - 0.22) * math.pi / 8, (i + 0.22) * math.pi / 8
        far = w * 0.62
        p.polygon([(cx, cy), (cx + far * math.cos(a0), cy + far * math.sin(a0)),
                   (cx + far * math.cos(a1), cy + far * math.sin(a1))], fill=(255, 214, 90, 34))
    p.circle(cx, cy, h * 0.3, fill=(255, 230, 140, 40))
    p.circle(cx, cy, h * 0.2, fill=(255, 240, 180, 50))
    for side in (-1, 1):  # stacks of coins, the nearer ones larger
        for k in range(4):
            coin(p, cx + side * w * 0.26, cy + h * 0.1 - k * h * 0.045, h * 0.075)
        for k in range(3):
            coin(p, cx + side * w * 0.36, cy + h * 0.14 - k * h * 0.045, h * 0.06)
    badge = rgb("green")
    p.circle(cx, cy + 3, h * 0.14, fill=rgba(darker(badge, 0.45)))
    p.grad_ellipse(cx - h * 0.14, cy - h * 0.14, cx + h * 0.14, cy + h * 0.14, lighter(badge, 0.3), badge)
    p.circle(cx, cy, h * 0.14, outline=rgba("gold"), width=4)
    draw_glyph(p, "check", cx, cy, h * 0.17, rgb("white"), darker(badge, 0.45))
    p.text(cx, h - foot - 72, it.get("title", ""), 54, "gold", stroke=3, stroke_fill=darker("wood", 0.4))
    p.text(cx, h - foot - 18, it.get("line", ""), 26, "cream")
    p.rrect(2, 2, w - 2, h - 2, 22, outline=rgba("gold"), width=4)
    return p.result()


def chip_face(p, cx, cy, r, color, text):
    base = rgb(color)
    p.circle(cx, cy + r * 0.06, r, fill=rgba(darker(base, 0.4)))
    p.circle(cx, cy, r, fill=rgba(base))
    for i in range(8):  # edge marks
        a = i * math.pi / 4
        x, y = cx + math.cos(a) * r * 0.86, cy + math.sin(a) * r * 0.86
        p.circle(x, y, r * 0.12, fill=rgba("white"))
    p.circle(cx, cy, r * 0.68, fill=rgba(lighter(base, 0.15)), outline=rgba("white"), width=max(1, r * 0.05))
    if text:
        p.text(cx, cy, text, r * 0.62, "white", stroke=max(1, r / 22), stroke_fill=darker(base, 0.5),
               max_w=r * 1.15)


@painter("chip")
def paint_chip(it):
    """A round chip; a wide one is a dark pill with chip edges, for a light label over it."""
    w, h = it["size"]
    p = Pad(w, h)
    if w > h * 1.5:
        base = rgb(it.get("color", "red"))
        p.rrect(3, 5, w - 3, h - 1, (h - 6) / 2, fill=rgba(darker(base, 0.5)))
        p.rrect(3, 3, w - 3, h - 3, (h - 6) / 2, fill=rgba(base))
        p.grad_rrect(9, 8, w - 9, h - 8, (h - 16) / 2, "navy", darker("navy", 0.35))
        for x in (h / 2, w - h / 2):
            p.circle(x, h / 2 - 1, h * 0.1, fill=rgba("white"))
        return p.result()
    r = min(w, h) / 2 - 3
    chip_face(p, w / 2, h / 2 - 1, r, it.get("color", "red"), it.get("text", ""))
    return p.result()


@painter("pile")
def paint_pile(it):
    """A pile of chips; more chips for a larger pile."""
    w, h = it["size"]
    p = Pad(w, h)
    n = it.get("count", 3)
    colors = it.get("colors", ["red", "blue", "green", "gold", "purple"])
    r = w * 0.3
    for i in range(n):
        col = rgb(colors[i % len(colors)])
        x = w / 2 + ((i * 7) % 5 - 2) * w * 0.03
        y = h - r * 0.5 - 4 - i * (h - r - 8) / max(1, n)
        p.ellipse(x - r, y - r * 0.45 + 3, x + r, y + r * 0.45 + 3, fill=rgba(darker(col, 0.45)))
        p.ellipse(x - r, y - r * 0.45, x + r, y + r * 0.45, fill=rgba(col), outline=rgba("white"), width=1.5)
        p.ellipse(x - r * 0.55, y - r * 0.25, x + r * 0.55, y + r * 0.25, outline=rgba(lighter(col, 0.5)),
                  width=1)
    return p.result()


@painter("coin")
def paint_coin(it):
    w, h = it["size"]
    p = Pad(w, h)
    coin(p, w / 2, h / 2 - 1, min(w, h) / 2 - 2, it.get("color", "gold"))
    return p.result()


@painter("digit")
def paint_digit(it):
    """A digit (or sign) drawn from a picture; "blur" gives a frame of a rolling counter."""
    w, h = it["size"]
    p = Pad(w, h)
    col = it.get("color", "gold")
    p.text(w / 2, h / 2, it["text"], h * 0.95, col, stroke=max(1.5, h / 14), stroke_fill=darker(col, 0.65),
           max_w=w - 2)
    img = p.result()
    if it.get("blur"):
        img = img.filter(ImageFilter.BoxBlur(1)).resize((w, h // 2), Image.BILINEAR).resize((w, h), Image.BILINEAR)
    return img


@painter("clock")
def paint_clock(it):
    """A table clock: a cream plate with a gold rim round the places of its two digits (the code
    puts them there, in points from the bottom left), with two bells above when there is room."""
    w, h = it["size"]
    p = Pad(w, h)
    (x0, y0), (x1, y1) = it["digits"]
    dw, dh = it.get("digit", (16, 24))
    pad = 7
    left, right = min(x0, x1) - dw / 2 - pad, max(x0, x1) + dw / 2 + pad
    top, bottom = h - (max(y0, y1) + dh / 2 + pad), h - (min(y0, y1) - dh / 2 - pad)
    r = (bottom - top) * 0.35
    if top >= 12:
        for sx in (left + (right - left) * 0.22, left + (right - left) * 0.78):
            p.circle(sx, top - 2, 7, fill=rgba("red"), outline=rgba(darker("red", 0.4)), width=2)
    p.rrect(left - 3, top - 3 + 2, right + 3, bottom + 3 + 2, r + 3, fill=rgba(darker("gold", 0.4)))
    p.rrect(left - 3, top - 3, right + 3, bottom + 3, r + 3, fill=rgba("gold"))
    p.rrect(left, top, right, bottom, r, fill=rgba("cream"))
    return p.result()


def face_colors(n):
    rnd = random.Random(1000 + n)
    skins = [(247, 214, 186), (236, 192, 158), (214, 164, 124), (250, 224, 200)]
    hairs = [(52, 36, 28), (90, 56, 32), (30, 30, 36), (150, 92, 44), (200, 150, 60)]
    backs = ["sky", "teal", "purple", "orange", "green", "red", "blue", "gold"]
    return rnd.choice(skins), rnd.choice(hairs), backs[n % len(backs)], rnd


@painter("head")
def paint_head(it):
    """A portrait: a round tile with a simple face; the upper half of the numbers are women."""
    w, h = it["size"]
    n = it["index"]
    female = it.get("female", False)
    skin, hair, back, rnd = face_colors(n)
    p = Pad(w, h)
    r = w * 0.16
    p.grad_rrect(2, 2, w - 2, h - 2, r, lighter(back, 0.35), darker(back, 0.15))
    cx, cy = w / 2, h * 0.5
    fr = w * 0.24
    # shoulders
    shirt = mix(rnd.choice(["navy", "red", "teal", "purple", "cream"]), "white", 0.1)
    p.ellipse(cx - w * 0.36, h * 0.72, cx + w * 0.36, h * 1.18, fill=rgba(shirt))
    if female:  # long hair behind
        p.ellipse(cx - fr * 1.25, cy - fr * 1.2, cx + fr * 1.25, cy + fr * 1.5, fill=rgba(hair))
    p.ellipse(cx - fr * 0.35, cy + fr * 0.6, cx + fr * 0.35, cy + fr * 1.35, fill=rgba(darker(skin, 0.08)))
    p.ellipse(cx - fr, cy - fr * 1.1, cx + fr, cy + fr * 0.95, fill=rgba(skin))
    # hair on top
    if female:
        p.polygon([(cx - fr * 1.05, cy - fr * 0.2), (cx - fr * 0.95, cy - fr * 1.0), (cx, cy - fr * 1.35),
                   (cx + fr * 0.95, cy - fr * 1.0), (cx + fr * 1.05, cy - fr * 0.2), (cx + fr * 0.3, cy - fr * 0.75),
                   (cx - fr * 0.5, cy - fr * 0.6)], fill=rgba(hair))
    else:
        style = n % 3
        if style == 0:
            p.ellipse(cx - fr * 1.02, cy - fr * 1.3, cx + fr * 1.02, cy - fr * 0.2, fill=rgba(hair))
            p.ellipse(cx - fr * 0.9, cy - fr * 0.75, cx + fr * 0.9, cy + fr * 0.2, fill=rgba(skin))
        elif style == 1:
            p.polygon([(cx - fr * 1.02, cy - fr * 0.3), (cx - fr * 0.7, cy - fr * 1.15),
                       (cx + fr * 0.2, cy - fr * 1.35), (cx + fr * 1.02, cy - fr * 0.9), (cx + fr * 1.0, cy - fr * 0.3),
                       (cx + fr * 0.2, cy - fr * 0.7)], fill=rgba(hair))
        else:
            p.ellipse(cx - fr * 1.05, cy - fr * 1.25, cx + fr * 1.05, cy - fr * 0.35, fill=rgba(hair))
            p.rrect(cx - fr * 1.1, cy - fr * 0.85, cx + fr * 1.1, cy - fr * 0.55, fr * 0.1,
                    fill=rgba(darker(hair, 0.2)))
    # eyes, cheeks, mouth
    ey = cy - fr * 0.05
    for sx in (-1, 1):
        p.ellipse(cx + sx * fr * 0.38 - fr * 0.1, ey - fr * 0.13, cx + sx * fr * 0.38 + fr * 0.1, ey + fr * 0.13,
                  fill=rgba("ink"))
        p.circle(cx + sx * fr * 0.55, cy + fr * 0.3, fr * 0.13, fill=(240, 120, 120, 90))
    mood = n % 4
    if mood == 3:
        p.circle(cx, cy + fr * 0.5, fr * 0.12, fill=rgba((170, 60, 60)))
    else:
        p.arc(cx - fr * 0.3, cy + fr * 0.2, cx + fr * 0.3, cy + fr * 0.62, 20, 160, rgba((150, 60, 50)), fr * 0.09)
    p.rrect(2, 2, w - 2, h - 2, r, outline=rgba("gold"), width=max(2, w / 40))
    return p.result()


@painter("mascot")
def paint_mascot(it):
    """The message box's faces: 0 smiling, 1 wondering, 2 sorry."""
    w, h = it["size"]
    p = Pad(w, h)
    mood = it.get("mood", 0)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 3
    p.circle(cx, cy + 2, r, fill=rgba(darker("gold", 0.35)))
    p.grad_ellipse(cx - r, cy - r, cx + r, cy + r - 2, lighter("gold", 0.4), "gold")
    ey = cy - r * 0.15
    for sx in (-1, 1):
        if mood == 0:
            p.arc(cx + sx * r * 0.38 - r * 0.14, ey - r * 0.12, cx + sx * r * 0.38 + r * 0.14, ey + r * 0.12, 200, 340,
                  rgba("ink"), r * 0.08)
        else:
            p.circle(cx + sx * r * 0.38, ey, r * 0.1, fill=rgba("ink"))
    if mood == 0:
        p.arc(cx - r * 0.45, cy - r * 0.15, cx + r * 0.45, cy + r * 0.55, 20, 160, rgba("ink"), r * 0.09)
    elif mood == 1:
        p.circle(cx, cy + r * 0.4, r * 0.12, outline=rgba("ink"), width=r * 0.07)
        p.text(cx + r * 0.72, cy - r * 0.7, "?", r * 0.8, "blue", stroke=2, stroke_fill="white")
    else:
        p.arc(cx - r * 0.35, cy + r * 0.3, cx + r * 0.35, cy + r * 0.75, 200, 340, rgba("ink"), r * 0.09)
        p.ellipse(cx + r * 0.5, ey + r * 0.15, cx + r * 0.66, ey + r * 0.42, fill=rgba("sky"))
    return p.result()


@painter("ring")
def paint_ring(it):
    """The waiting ring: a band fading around the circle to a bright head (the code turns it)."""
    w, h = it["size"]
    n = SS * 2
    yy, xx = np.mgrid[0:h * n, 0:w * n].astype(np.float32)
    dx, dy = (xx + 0.5) / n - w / 2, (yy + 0.5) / n - h / 2
    dist = np.sqrt(dx * dx + dy * dy)
    r = min(w, h) / 2 - 4
    thick = r * it.get("thickness", 0.24)
    band = np.clip(1 - np.abs(dist - (r - thick / 2)) / (thick / 2), 0, 1)
    band = np.clip(band * 3, 0, 1)  # a solid band with soft edges
    frac = (-np.arctan2(dy, dx) / (2 * np.pi)) % 1.0  # 0..1 counter-clockwise: the head leads the turn
    tail, head = np.array(rgb("sky"), np.float32), np.array(rgb("gold"), np.float32)
    arr = np.zeros((h * n, w * n, 4), np.float32)
    arr[..., 0:3] = tail * (1 - frac[..., None]) + head * frac[..., None]
    arr[..., 3] = band * (0.12 + 0.88 * frac) * 255
    img = Image.fromarray(np.round(arr).astype(np.uint8), "RGBA")
    return img.resize((w, h), Image.LANCZOS)


@painter("glow")
def paint_glow(it):
    """A soft glowing ring, one frame of a pulsing animation."""
    w, h = it["size"]
    t = it.get("phase", 0.5)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    col = rgb(it.get("color", "gold"))
    # "edge": the ring runs along the picture's edge (it frames what lies under it) and pulses by
    # its brightness and width; otherwise it shrinks toward the middle.
    inset = 3 if it.get("edge") else 4 + (1 - t) * min(w, h) * 0.12
    width = max(3, int(min(w, h) * (0.05 + 0.03 * (1 - t) if it.get("edge") else 0.06)))
    d.rounded_rectangle([inset, inset, w - inset, h - inset], radius=int(min(w, h) * 0.3),
                        outline=col + (int(120 + 135 * (1 - t)),), width=width)
    glow = img.filter(ImageFilter.GaussianBlur(max(2, min(w, h) * 0.05)))
    return Image.alpha_composite(glow, img)


@painter("sparkle")
def paint_sparkle(it):
    """Star sparkles around a button, one frame of a twinkling animation."""
    w, h = it["size"]
    p = Pad(w, h)
    rnd = random.Random(seed_of(it.get("group", "sparkle")))
    frame = it.get("frame", 0)
    for i in range(9):
        x, y = rnd.uniform(8, w - 8), rnd.choice([rnd.uniform(4, h * 0.3), rnd.uniform(h * 0.7, h - 4)])
        phase = (frame + i) % 6
        s = [0.2, 0.5, 1.0, 0.7, 0.4, 0.0][phase] * min(w, h) * 0.14
        if s <= 0:
            continue
        p.polygon([(x, y - s), (x + s * 0.25, y - s * 0.25), (x + s, y), (x + s * 0.25, y + s * 0.25), (x, y + s),
                   (x - s * 0.25, y + s * 0.25), (x - s, y), (x - s * 0.25, y - s * 0.25)], fill=rgba("cream", 230))
        p.circle(x, y, s * 0.25, fill=rgba("gold"))
    return p.result()


@painter("table")
def paint_table(it):
    """A card table seen from above: a wooden rim around green felt."""
    w, h = it["size"]
    p = Pad(w, h)
    p.shadow(lambda d: d.ellipse(p.box(6, 10, w - 6, h - 2), fill=255), offset=4, blur=6)
    shape = it.get("shape", "oval")

    def outline(x0, y0, x1, y1, **kw):
        if shape == "rect":
            p.grad_rrect(x0, y0, x1, y1, (y1 - y0) / 2, kw["top"], kw["bottom"])
        else:
            p.grad_ellipse(x0, y0, x1, y1, kw["top"], kw["bottom"])
    outline(4, 4, w - 4, h - 8, top=lighter("wood", 0.2), bottom=darker("wood", 0.3))
    outline(16, 16, w - 16, h - 20, top=lighter("felt", 0.15), bottom=darker("felt", 0.2))
    p.ellipse(w * 0.3, h * 0.32, w * 0.7, h * 0.62, outline=(255, 255, 255, 40), width=2)
    p.text(w / 2, h * 0.47, it.get("text", ""), min(w, h) * 0.14, (255, 255, 255, 70))
    return p.result()


@painter("chair")
def paint_chair(it):
    """A seat seen from above; its back on the side away from the table."""
    w, h = it["size"]
    p = Pad(w, h)
    d = it.get("dir", "up")
    t = tone(it.get("tone", "blue"))
    vec = {"up": (0, -1), "down": (0, 1), "left": (-1, 0), "right": (1, 0), "leftup": (-0.7, -0.7),
           "leftdown": (-0.7, 0.7), "rightup": (0.7, -0.7), "rightdown": (0.7, 0.7)}[d]
    cx, cy = w / 2, h / 2
    # back rest: a thick arc on the far side
    ang = math.degrees(math.atan2(vec[1], vec[0]))
    r = min(w, h) * 0.44
    p.arc(cx - r, cy - r, cx + r, cy + r, ang - 60, ang + 60, rgba(t["dark"]), r * 0.3)
    seat = min(w, h) * 0.32
    p.grad_rrect(cx - seat, cy - seat, cx + seat, cy + seat, seat * 0.45, t["light"], t["base"])
    p.rrect(cx - seat, cy - seat, cx + seat, cy + seat, seat * 0.45, outline=rgba(t["dark"]), width=2)
    p.text(cx, cy, "坐", seat * 0.9, (255, 255, 255, 150))
    return p.result()


@painter("badge")
def paint_badge(it):
    """A small tag such as "playing" or "ready"."""
    w, h = it["size"]
    p = Pad(w, h)
    t = tone(it.get("tone", "red"))
    if it.get("glyph"):
        p.circle(w / 2, h / 2, min(w, h) / 2 - 2, fill=rgba(t["base"]), outline=rgba("white"), width=2)
        draw_glyph(p, it["glyph"], w / 2, h / 2, min(w, h) * 0.62, rgb("white"), rgb(t["dark"]))
    else:
        p.grad_rrect(2, 2, w - 2, h - 2, h * 0.35, t["light"], t["base"])
        p.rrect(2, 2, w - 2, h - 2, h * 0.35, outline=rgba("white"), width=2)
        p.text(w / 2, h / 2, it["text"], h * 0.55, "white", stroke=1, stroke_fill=t["dark"], max_w=w - 10)
    return p.result()


@painter("frame")
def paint_frame(it):
    """An empty rounded frame (a head frame, a selection marker, a win highlight)."""
    w, h = it["size"]
    p = Pad(w, h)
    col = rgb(it.get("color", "gold"))
    width = it.get("width", 4)
    r = it.get("radius", min(w, h) * 0.18)
    if it.get("round"):
        if it.get("fill"):
            p.circle(w / 2, h / 2, min(w, h) / 2 - width, fill=rgba(it["fill"], it.get("alpha", 80)))
        p.circle(w / 2, h / 2, min(w, h) / 2 - width, outline=rgba(col), width=width)
        if it.get("dashed"):
            for i in range(12):
                a = i * 30
                p.arc(width, width, w - width, h - width, a, a + 14, rgba(lighter(col, 0.4)), width * 1.6)
    else:
        if it.get("fill"):
            p.rrect(width, width, w - width, h - width, r, fill=rgba(it["fill"], it.get("alpha", 80)))
        p.rrect(width / 2, width / 2, w - width / 2, h - width / 2, r, outline=rgba(col), width=width)
    return p.result()


@painter("slider")
def paint_slider(it):
    w, h = it["size"]
    p = Pad(w, h)
    part = it["part"]
    if part == "thumb":
        r = min(w, h) / 2 - 2
        p.circle(w / 2, h / 2 + 1.5, r, fill=rgba(darker("gold", 0.4)))
        p.grad_ellipse(w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r - 1, lighter("gold", 0.45), "gold")
        p.circle(w / 2, h / 2, r * 0.35, fill=rgba(darker("gold", 0.3)))
    else:
        fill = ("gold", darker("gold", 0.2)) if part == "full" else (darker("navy", 0.3), "navy")
        p.grad_rrect(1, 1, w - 1, h - 1, h / 2 - 1, fill[0], fill[1])
        p.rrect(1, 1, w - 1, h - 1, h / 2 - 1, outline=rgba(darker("ink", 0.2)), width=1.5)
    return p.result()


@painter("switch")
def paint_switch(it):
    """The on/off switch: a slim track under a round thumb as tall as the switch. The engine slides
    the on and off pictures side by side and clips them to a rectangle; a slim track ending at the
    thumb's edge keeps the far end clean in both positions."""
    w, h = it["size"]
    p = Pad(w, h)
    part = it["part"]
    if part == "mask":
        p.rrect(1, 1, w - 1, h - 1, h / 2 - 1, fill=rgba("white"))
    elif part == "thumb":
        p.circle(w / 2, h / 2 + 1, h / 2 - 1, fill=rgba(darker("silver", 0.45)))
        p.grad_ellipse(1, 1, w - 1, h - 2, "white", "silver")
    else:
        on = part == "on"
        col = "green" if on else "grey"
        th = h * 0.38
        top = (h - th) / 2
        x0, x1 = (1, w - h / 2) if on else (h / 2, w - 1)
        p.grad_rrect(x0, top, x1, top + th, th / 2, lighter(col, 0.2), darker(col, 0.1))
        p.rrect(x0, top, x1, top + th, th / 2, outline=rgba(darker(col, 0.35)), width=1)
    return p.result()


@painter("scrollbar")
def paint_scrollbar(it):
    w, h = it["size"]
    p = Pad(w, h)
    p.grad_rrect(2, 1, w - 2, h - 1, (w - 4) / 2, lighter("gold", 0.3), darker("gold", 0.2))
    p.rrect(2, 1, w - 2, h - 1, (w - 4) / 2, outline=rgba(darker("gold", 0.5)), width=1)
    return p.result()


@painter("speaker")
def paint_speaker(it):
    w, h = it["size"]
    p = Pad(w, h)
    draw_glyph(p, "horn" if it.get("loud") else "horn_off" if it.get("mute") else "horn", w / 2, h / 2,
               min(w, h) * 0.9, rgb("navy"), rgb("cream"))
    if not it.get("loud"):
        p.circle(w * 0.78, h / 2, min(w, h) * 0.06, fill=rgba("navy"))
    return p.result()


@painter("calendar")
def paint_calendar(it):
    """A sign-in calendar cell: signed (a coin with a tick), today, or still to come."""
    w, h = it["size"]
    p = Pad(w, h)
    state = it["state"]
    fill = {"signed": mix("gold", "cream", 0.4), "today": lighter("orange", 0.2), "later": "paper"}[state]
    p.grad_rrect(2, 2, w - 2, h - 2, 12, lighter(fill, 0.2), fill)
    p.rrect(2, 2, w - 2, h - 2, 12, outline=rgba(darker("gold", 0.3)), width=2)
    coin(p, w / 2, h * 0.45, min(w, h) * 0.26, "gold" if state != "later" else "silver")
    if state == "signed":
        draw_glyph(p, "check", w * 0.72, h * 0.7, min(w, h) * 0.4, rgb("green"), rgb("ink"))
    p.text(w / 2, h * 0.86, {"signed": "已签", "today": "签到", "later": "待签"}[state], h * 0.18,
           "ink" if state != "today" else "white")
    return p.result()


def background_base(w, h, theme):
    th = M.THEMES[theme]
    p = Pad(w, h)
    p.img = vertical_gradient(w * SS, h * SS, th["top"], th["bottom"])
    rnd = random.Random(seed_of(theme))
    pattern = th.get("pattern")
    if pattern == "dots":
        for _ in range(int(w * h / 9000)):
            x, y, r = rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(2, 7)
            p.circle(x, y, r, fill=(255, 255, 255, rnd.randint(8, 22)))
    elif pattern == "diamonds":
        step = 64
        for iy in range(int(h / step) + 2):
            for ix in range(int(w / step) + 2):
                x, y = ix * step + (step / 2 if iy % 2 else 0), iy * step
                p.polygon([(x, y - 10), (x + 10, y), (x, y + 10), (x - 10, y)], fill=(255, 255, 255, 10))
    elif pattern == "rays":
        cx, cy = w / 2, h * 0.25
        for i in range(24):
            a0 = i * 15
            r = max(w, h) * 1.2
            p.polygon([(cx, cy), (cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))),
                       (cx + r * math.cos(math.radians(a0 + 7)), cy + r * math.sin(math.radians(a0 + 7)))],
                      fill=(255, 255, 255, 9))
    elif pattern == "felt":
        p.ellipse(-w * 0.1, h * 0.05, w * 1.1, h * 1.25, fill=(255, 255, 255, 14))
        p.ellipse(w * 0.05, h * 0.16, w * 0.95, h * 1.1, outline=(255, 240, 200, 40), width=3)
    return p


@painter("block")
def paint_block(it):
    """An opaque cover in the colour of the top bar (things slide under it)."""
    w, h = it["size"]
    p = Pad(w, h)
    p.img = vertical_gradient(w * SS, h * SS, lighter("navy", 0.08), darker("navy", 0.1))
    p.rrect(0, h - 4, w, h, 0, fill=rgba("gold"))
    p.rrect(w - 4, 0, w, h, 0, fill=rgba(darker("gold", 0.3)))
    if it.get("text"):
        p.text(it.get("text_x", w / 2), h / 2, it["text"], h * 0.34, "gold", stroke=1.5, stroke_fill="ink")
    return p.result()


@painter("trophy")
def paint_trophy(it):
    w, h = it["size"]
    p = Pad(w, h)
    col = rgb(it.get("color", "gold"))
    p.arc(w * 0.04, h * 0.1, w * 0.4, h * 0.5, 90, 270, rgba(darker(col, 0.2)), w * 0.07)
    p.arc(w * 0.6, h * 0.1, w * 0.96, h * 0.5, 270, 90, rgba(darker(col, 0.2)), w * 0.07)
    p.polygon([(w * 0.2, h * 0.06), (w * 0.8, h * 0.06), (w * 0.72, h * 0.5), (w * 0.5, h * 0.62),
               (w * 0.28, h * 0.5)], fill=rgba(col))
    p.rrect(w * 0.44, h * 0.58, w * 0.56, h * 0.8, 2, fill=rgba(darker(col, 0.25)))
    p.rrect(w * 0.22, h * 0.8, w * 0.78, h * 0.96, 4, fill=rgba(darker(col, 0.35)))
    p.ellipse(w * 0.3, h * 0.1, w * 0.45, h * 0.3, fill=(255, 255, 255, 90))
    return p.result()


@painter("pack")
def paint_pack(it):
    """A price card of the shop: coins, the amount and the price."""
    w, h = it["size"]
    p = Pad(w, h)
    plate(p, 2, 2, w - 2, h - 2, 20, tone("navy"), lip=5)
    n = it.get("coins", 3)
    for i in range(n):
        coin(p, w / 2 + (i - (n - 1) / 2) * 26, h * 0.32 - (i % 2) * 8, 30)
    p.text(w / 2, h * 0.62, it["amount"], 30, "gold", stroke=1.5, stroke_fill="ink", max_w=w - 24)
    t = tone("green")
    p.grad_rrect(w * 0.18, h * 0.73, w * 0.82, h * 0.92, 14, t["light"], t["base"])
    p.text(w / 2, h * 0.825, it["price"], 30, "white", stroke=1.5, stroke_fill=t["dark"])
    return p.result()


@painter("clockplate")
def paint_clockplate(it):
    """The countdown plate: a round clock face on the left for the digits, room for a title."""
    w, h = it["size"]
    p = Pad(w, h)
    y0, y1 = it.get("band", (8, h - 8))  # the plate's foot and top, from the bottom
    top, bottom = h - y1, h - y0
    p.grad_rrect(2, top, w - 2, bottom, (bottom - top) / 2, "steel", darker("navy", 0.2))
    p.rrect(2, top, w - 2, bottom, (bottom - top) / 2, outline=rgba("gold"), width=2)
    cx, cy = it["clock"]
    r = it.get("radius", 30)
    p.circle(cx, h - cy, r + 4, fill=rgba(darker("gold", 0.3)))
    p.circle(cx, h - cy, r, fill=rgba("cream"))
    p.circle(cx, h - cy, r, outline=rgba("gold"), width=3)
    return p.result()


@painter("roadboard")
def paint_roadboard(it):
    """The road of results: a board with a faint grid of columns and rows."""
    w, h = it["size"]
    p = Pad(w, h)
    frame_panel(p, w, h, "dark", r=22)
    gx, gy, gw, gh = it["grid"]
    top = h - (gy + gh)
    p.rrect(gx, top, gx + gw, top + gh, 10, fill=rgba("paper"))
    cols, rows = it["cols"], it["rows"]
    for c in range(1, cols):
        x = gx + gw * c / cols
        p.line([(x, top + 4), (x, top + gh - 4)], rgba("sand"), 1.5)
    for r in range(1, rows):
        y = top + gh * r / rows
        p.line([(gx + 4, y), (gx + gw - 4, y)], rgba("sand"), 1.5)
    return p.result()


@painter("background")
def paint_background(it):
    w, h = it["size"]
    p = background_base(w, h, it.get("theme", "hall"))
    for bar in it.get("bars", []):  # (y from the top, height, colour, alpha)
        y, bh, col, a = bar
        p.rrect(-20, y, w + 20, y + bh, 0, fill=rgba(col, a))
        p.rrect(-20, y + (bh - 3 if y == 0 else 0), w + 20, y + (bh if y == 0 else 3), 0, fill=rgba("gold", 200))
    draw_boxes(p, h, it.get("boxes", []))
    for t in it.get("logo", []):
        x, y, text, size = t
        p.text(x, h - y, text, size, "gold", stroke=size / 14, stroke_fill=darker("navy", 0.4))
    draw_texts(p, h, it.get("texts", []))
    for e in it.get("emblems", []):
        kind, x, y, s = e
        draw_emblem(p, kind, x, h - y, s, seed_of(it["name"]))
    return p.result()


@painter("dot")
def paint_dot(it):
    """A particle picture: a soft round glow, a bubble, a star or a coin."""
    w, h = it["size"]
    shape = it.get("shape", "soft")
    if shape == "coin":
        p = Pad(w, h)
        coin(p, w / 2, h / 2, min(w, h) / 2 - 2)
        return p.result()
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    dx, dy = (xx + 0.5) / w * 2 - 1, (yy + 0.5) / h * 2 - 1
    dist = np.sqrt(dx * dx + dy * dy)
    if shape == "bubble":
        ring = np.clip(1 - np.abs(dist - 0.85) / 0.15, 0, 1) * 0.9
        inside = np.clip(1 - dist, 0, 1) * 0.25
        hl = np.clip(1 - np.sqrt((dx + 0.35) ** 2 + (dy + 0.35) ** 2) / 0.22, 0, 1)
        a = np.clip(np.maximum(ring, inside) + hl, 0, 1)
    elif shape == "star":
        ang = np.arctan2(dy, dx)
        spike = 0.35 + 0.65 * np.abs(np.cos(2 * ang)) ** 8
        a = np.clip(1 - dist / spike, 0, 1) ** 1.5
    else:
        a = np.clip(1 - dist, 0, 1) ** 2
    arr = np.zeros((h, w, 4), np.uint8)
    arr[..., 0:3] = 255
    arr[..., 3] = np.round(a * 255).astype(np.uint8)
    return Image.fromarray(arr, "RGBA")


def render(it):
    """Paints an item; "pad" = (left, top, right, bottom) leaves a clear margin around the painting
    (positions inside the item are then those of the painted part)."""
    pad = it.get("pad")
    w, h = it["size"]
    if pad:
        inner = render(dict(it, size=(w - pad[0] - pad[2], h - pad[1] - pad[3]), pad=None))
        img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        img.paste(inner, (pad[0], pad[1]))
        return img
    img = PAINTERS[it["kind"]](it)
    if img.size != (w, h):
        raise ValueError("%s: painted %s, wanted %s" % (it["name"], img.size, it["size"]))
    return img


# The games' own painters (manifest.game_modules()).
for _module in M.game_modules():
    if hasattr(_module, "painters"):
        _module.painters(sys.modules[__name__])


# ---- sprite sheets ------------------------------------------------------------------------


def pack(sizes, max_width=2048, gap=2):
    """Shelf packing, tallest first; returns positions and the sheet size."""
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], -sizes[i][0], i))
    widest = max(w for w, h in sizes) + 2 * gap
    width = max_width
    area = sum((w + gap) * (h + gap) for w, h in sizes)
    while width > widest and width // 2 >= widest and (width // 2) * (width // 2) >= area * 1.3:
        width //= 2
    pos = [None] * len(sizes)
    x = y = gap
    shelf = 0
    for i in order:
        w, h = sizes[i]
        if x + w + gap > width:
            x, y = gap, y + shelf + gap
            shelf = 0
        pos[i] = (x, y)
        x += w + gap
        shelf = max(shelf, h)
    return pos, (width, y + shelf + gap)


def plist_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def sheet_plist(png_name, frames, size):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>", "    <key>frames</key>", "    <dict>"]
    for name, (x, y), (w, h) in frames:
        out += ["        <key>%s</key>" % plist_escape(name), "        <dict>",
                "            <key>frame</key>", "            <string>{{%d,%d},{%d,%d}}</string>" % (x, y, w, h),
                "            <key>offset</key>", "            <string>{0,0}</string>",
                "            <key>rotated</key>", "            <false/>",
                "            <key>sourceSize</key>", "            <string>{%d,%d}</string>" % (w, h),
                "        </dict>"]
    out += ["    </dict>", "    <key>metadata</key>", "    <dict>",
            "        <key>format</key>", "        <integer>2</integer>",
            "        <key>size</key>", "        <string>{%d,%d}</string>" % size,
            "        <key>textureFileName</key>", "        <string>%s</string>" % plist_escape(png_name),
            "    </dict>", "</dict>", "</plist>", ""]
    return "\n".join(out).encode("utf-8")


def make_sheet(out, rel, items):
    images = [render(it) for it in items]
    pos, size = pack([im.size for im in images])
    sheet = Image.new("RGBA", size, (0, 0, 0, 0))
    for im, xy in zip(images, pos):
        sheet.paste(im, xy)
    png_rel = rel[:-len(".plist")] + ".png"
    write_bytes(out, png_rel, png_bytes(sheet))
    frames = sorted(((it["name"], xy, im.size) for it, xy, im in zip(items, pos, images)), key=lambda f: f[0])
    write_bytes(out, rel, sheet_plist(os.path.basename(png_rel), frames, size))
    return [rel, png_rel]


def make_image(out, it):
    write_bytes(out, it["name"], image_bytes(it["name"], render(it)))
    return [it["name"]]


# ---- particles ----------------------------------------------------------------------------


def plist_value(v):
    if isinstance(v, bool):
        return "<true/>" if v else "<false/>"
    if isinstance(v, int):
        return "<integer>%d</integer>" % v
    if isinstance(v, float):
        return "<real>%s</real>" % repr(v)
    return "<string>%s</string>" % plist_escape(str(v))


def make_particle(out, it):
    tex = it["texture"]
    tex_rel = os.path.join(os.path.dirname(it["name"]), tex["name"])
    write_bytes(out, tex_rel, png_bytes(render(dict(tex, name=tex_rel))))
    keys = dict(it["keys"], textureFileName=tex["name"])
    body = ['<?xml version="1.0" encoding="UTF-8"?>',
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
            '<plist version="1.0">', "<dict>"]
    for k in sorted(keys):
        body += ["    <key>%s</key>" % k, "    " + plist_value(keys[k])]
    body += ["</dict>", "</plist>", ""]
    write_bytes(out, it["name"], "\n".join(body).encode("utf-8"))
    return [it["name"], tex_rel]


# ---- sounds -------------------------------------------------------------------------------

RATE = 22050


def env(n, attack, release, curve=2.0):
    t = np.arange(n, dtype=np.float64)
    a = np.clip(t / max(1, attack * RATE), 0, 1)
    r = np.clip((n - t) / max(1, release * RATE), 0, 1) ** curve
    return a * r


def tone_wave(freq, dur, kind="sine", vol=1.0, attack=0.005, release=None, bend=0.0, wobble=0.0):
    n = int(dur * RATE)
    t = np.arange(n, dtype=np.float64) / RATE
    f = freq * (1 + bend * t / max(dur, 1e-6))
    if wobble:
        f = f * (1 + 0.12 * np.sin(2 * np.pi * wobble * t))
    ph = 2 * np.pi * np.cumsum(f) / RATE
    if kind == "square":
        w = np.sign(np.sin(ph)) * 0.5
    elif kind == "saw":
        w = (ph / (2 * np.pi)) % 1.0 * 2 - 1
    elif kind == "tri":
        w = 2 / np.pi * np.arcsin(np.sin(ph))
    elif kind == "bell":
        w = np.sin(ph) + 0.4 * np.sin(2.76 * ph) * np.exp(-t * 8) + 0.2 * np.sin(5.4 * ph) * np.exp(-t * 14)
    else:
        w = np.sin(ph)
    return w * env(n, attack, dur if release is None else release) * vol


def noise(dur, rnd, vol=1.0, attack=0.002, release=None, lowpass=0.0):
    n = int(dur * RATE)
    w = rnd.uniform(-1, 1, n)
    if lowpass > 0:
        out = np.empty(n)
        acc = 0.0
        k = lowpass
        for i in range(n):  # one-pole low pass; short buffers only
            acc += (w[i] - acc) * k
            out[i] = acc
        w = out / max(1e-6, np.max(np.abs(out)))
    return w * env(n, attack, dur if release is None else release) * vol


def place(buf, snd, at):
    i = int(at * RATE)
    end = min(len(buf), i + len(snd))
    if end > i:
        buf[i:end] += snd[:end - i]


NOTE = {n: 440.0 * 2 ** ((i - 9) / 12) for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A",
                                                               "A#", "B"])}


def note(name):
    """'C5', 'G#4' -> Hz."""
    return NOTE[name[:-1]] * 2 ** (int(name[-1]) - 4)


def synth(desc):
    rnd = np.random.default_rng(seed_of(desc["name"]))
    kind = desc["sound"]
    dur = desc.get("dur", 0.5)
    buf = np.zeros(int(dur * RATE) + 1)
    if kind == "click":
        place(buf, tone_wave(1800, 0.03, "sine", 0.8, 0.001), 0)
        place(buf, noise(0.02, rnd, 0.3), 0)
        place(buf, tone_wave(900, 0.05, "sine", 0.5, 0.001), 0.012)
    elif kind == "chip":
        for i, at in enumerate(desc.get("hits", [0.0, 0.05])):
            place(buf, tone_wave(3200 + 500 * i, 0.08, "bell", 0.45, 0.001), at)
            place(buf, noise(0.03, rnd, 0.35), at)
    elif kind == "deal":
        place(buf, noise(0.09, rnd, 0.7, 0.004, 0.08, lowpass=0.35), 0)
        place(buf, tone_wave(700, 0.05, "sine", 0.2, 0.001, bend=-0.5), 0.05)
    elif kind == "coins":
        for i in range(desc.get("count", 14)):
            at = 0.05 + i * (dur - 0.3) / desc.get("count", 14) + rnd.uniform(0, 0.04)
            place(buf, tone_wave(rnd.uniform(2600, 4200), 0.15, "bell", 0.3, 0.001), at)
    elif kind == "arp":
        step = desc.get("step", 0.11)
        for i, n in enumerate(desc["notes"]):
            place(buf, tone_wave(note(n), step * 2.5, desc.get("voice", "tri"), 0.5, 0.005), i * step)
        if desc.get("chord"):
            at = len(desc["notes"]) * step
            for n in desc["chord"]:
                place(buf, tone_wave(note(n), dur - at, desc.get("voice", "tri"), 0.28, 0.01), at)
    elif kind == "cheer":
        place(buf, noise(dur, rnd, 0.35, 0.2, dur * 0.7, lowpass=0.25), 0)
        for i in range(10):
            place(buf, tone_wave(rnd.uniform(500, 900), 0.25, "tri", 0.08, 0.05, bend=0.3), rnd.uniform(0, dur - 0.3))
    elif kind == "tick":
        place(buf, tone_wave(1200, 0.04, "square", 0.35, 0.001), 0)
    elif kind == "zap":
        # one voice sweeping from freq (bend: the change by the end, in parts of freq), a burst of hiss
        place(buf, tone_wave(desc["freq"], dur, desc.get("voice", "sine"), 0.8, 0.003, bend=desc.get("bend", 0.0),
                             wobble=desc.get("wobble", 0.0)), 0)
        if desc.get("hiss"):
            lowpass = desc.get("lowpass", 0.0)
            place(buf, noise(dur if lowpass else min(dur, 0.06), rnd, desc["hiss"], lowpass=lowpass), 0)
    elif kind == "loop":
        music_loop(buf, desc, rnd)
    else:
        raise ValueError("unknown sound %s" % kind)
    peak = np.max(np.abs(buf)) or 1.0
    buf = buf / peak * desc.get("volume", 0.7)
    return buf


def music_loop(buf, desc, rnd):
    """A soft, repeating piece: pad chords, a plucked arpeggio and a light pulse."""
    beat = 60.0 / desc.get("bpm", 96)
    chords = desc["chords"]
    bar = beat * 4
    for ci, chord in enumerate(chords):
        at = ci * bar
        notes = [note(n) for n in chord]
        for f in notes:
            place(buf, tone_wave(f / 2, bar, "sine", 0.16, 0.3, 0.4), at)
        for k in range(8):
            f = notes[[0, 1, 2, 1, 0, 2, 1, 2][k]] * (2 if k in desc.get("up", (3, 7)) else 1)
            place(buf, tone_wave(f, beat * 0.9, desc.get("voice", "tri"), 0.14, 0.004, beat * 0.8), at + k * beat / 2)
        for k in range(4):
            place(buf, tone_wave(notes[0] / 4, beat * 0.4, "sine", 0.22 if k % 2 == 0 else 0.12, 0.003), at + k * beat)
            if desc.get("shaker", True):
                place(buf, noise(0.04, rnd, 0.03), at + k * beat + beat / 2)


def mp3_bytes(samples, loop):
    pcm = np.clip(samples * 32767, -32768, 32767).astype("<i2").tobytes()
    wav = io.BytesIO()
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    args = ["lame", "--quiet", "--noreplaygain", "-m", "m", "--resample", "22.05", "-b", "48" if loop else "64",
            "-", "-"]
    res = subprocess.run(args, input=wav.getvalue(), stdout=subprocess.PIPE, check=True)
    return res.stdout


def make_sound(out, desc):
    rel = desc["name"] + ".mp3"
    write_bytes(out, rel, mp3_bytes(synth(desc), desc["sound"] == "loop"))
    return [rel]


# ---- bitmap fonts -------------------------------------------------------------------------


def make_font(out, it):
    """A bitmap font: one cell per glyph in a row (painted as digits are) and its text ".fnt"."""
    gw, gh = it["size"]
    chars = it["chars"]
    strip = Image.new("RGBA", (gw * len(chars), gh), (0, 0, 0, 0))
    for i, ch in enumerate(chars):
        strip.paste(PAINTERS["digit"](dict(it, kind="digit", text=ch, size=(gw, gh))), (i * gw, 0))
    png_rel = it["name"][:-len(".fnt")] + ".png"
    face = os.path.basename(png_rel)[:-len(".png")]
    lines = ['info face="%s" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
             'padding=0,0,0,0 spacing=0,0' % (face, gh),
             "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (gh, gh - 4, strip.width, gh),
             'page id=0 file="%s"' % os.path.basename(png_rel),
             "chars count=%d" % len(chars)]
    for i, ch in enumerate(chars):
        lines.append("char id=%d x=%d y=0 width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                     % (ord(ch), i * gw, gw, gh, gw - it.get("tight", 2)))
    write_bytes(out, png_rel, png_bytes(strip))
    write_bytes(out, it["name"], ("\n".join(lines) + "\n").encode("utf-8"))
    return [it["name"], png_rel]


# ---- driver -------------------------------------------------------------------------------


def jobs(with_sounds=True):
    work = [("sheet", rel, items) for rel, items in sorted(M.sheets().items())]
    work += [("image", it["name"], it) for it in M.images()]
    work += [("particle", it["name"], it) for it in M.particles()]
    work += [("data", it["name"], it) for it in M.datafiles()]
    work += [("font", it["name"], it) for it in M.fonts()]
    if with_sounds:
        work += [("sound", it["name"], it) for it in M.sounds()]
    return work


def run_job(out, job):
    kind, _, data = job
    if kind == "sheet":
        return make_sheet(out, job[1], data)
    if kind == "image":
        return make_image(out, data)
    if kind == "particle":
        return make_particle(out, data)
    if kind == "data":
        write_bytes(out, data["name"], data["text"].encode("utf-8"))
        return [data["name"]]
    if kind == "font":
        return make_font(out, data)
    return make_sound(out, data)


# ---- skipping a run whose output is there ---------------------------------------------------


def inputs_key(sounds):
    """What the output is made from: the generator's sources, the font and whether sounds are made."""
    here = os.path.dirname(os.path.abspath(__file__))
    h = hashlib.sha256()
    for path in sorted(glob.glob(os.path.join(here, "*.py")) + glob.glob(os.path.join(here, "games", "*.py"))):
        h.update(os.path.relpath(path, here).encode("utf-8") + b"\0")
        with open(path, "rb") as f:
            h.update(f.read())
    try:
        font = os.stat(FONT_PATH)
        h.update(("%s %d %d" % (FONT_PATH, font.st_size, font.st_mtime_ns)).encode("utf-8"))
    except OSError:
        h.update(FONT_PATH.encode("utf-8"))
    h.update(b"sounds" if sounds else b"no sounds")
    return h.hexdigest()


def up_to_date(out, key):
    """True when out holds every file a run of these inputs made there, none changed since."""
    try:
        with open(os.path.join(out, ".artgen-key"), encoding="utf-8") as f:
            if f.read() != key:
                return False
        listing = os.path.join(out, ".artgen-files")
        made = os.stat(listing).st_mtime_ns
        with open(listing, encoding="utf-8") as f:
            names = f.read().splitlines()
        return bool(names) and all(os.stat(os.path.join(out, n)).st_mtime_ns <= made for n in names)
    except OSError:
        return False


def write_stamp(stamp, count):
    os.makedirs(os.path.dirname(os.path.abspath(stamp)), exist_ok=True)
    with open(stamp, "w") as f:
        f.write("%d files\n" % count)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("--stamp")
    ap.add_argument("--no-sounds", action="store_true")
    ap.add_argument("--list", action="store_true", help="print every resource name the manifest makes")
    args = ap.parse_args()
    if args.list:
        for name in M.all_names():
            print(name)
        return 0
    if not args.out:
        ap.error("--out is required")
    M.check()
    # Another build folder (or an earlier run) has made this output already: drawing it all again
    # would only find the same bytes.
    key = inputs_key(not args.no_sounds)
    if up_to_date(args.out, key):
        if args.stamp:
            with open(os.path.join(args.out, ".artgen-files"), encoding="utf-8") as f:
                write_stamp(args.stamp, len(f.read().splitlines()))
        return 0
    work = jobs(not args.no_sounds)
    # the biggest jobs first, so the pool ends together
    work.sort(key=lambda j: -(len(j[2]) if j[0] == "sheet" else 1))
    os.makedirs(args.out, exist_ok=True)
    written = []
    if args.jobs <= 1:
        for j in work:
            written += run_job(args.out, j)
    else:
        with ProcessPoolExecutor(max_workers=args.jobs) as pool:
            for files in pool.map(run_job, [args.out] * len(work), work):
                written += files
    listing = "".join(f + "\n" for f in sorted(written)).encode("utf-8")
    write_bytes(args.out, ".artgen-files", listing)
    write_bytes(args.out, ".artgen-key", key.encode("utf-8"))
    os.utime(os.path.join(args.out, ".artgen-files"))  # newer than the generator: the build is up to date
    if args.stamp:
        write_stamp(args.stamp, len(written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
