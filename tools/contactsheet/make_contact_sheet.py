#!/usr/bin/env python3
"""Renders every game image side by side, plus mock-ups of the screens, into one PNG for review.

    make_contact_sheet.py ASSETS_DIR OUT.png

The mock-ups place the images the way the screens lay them out (the 320-point-wide visible
area, 320 x 480 and the narrow 320 x 568), tint tiles with the tile colours and set numbers
with the baked bitmap font, so sizes and colours can be judged before the game draws them.
Needs rsvg-convert.
"""

import base64
import os
import struct
import subprocess
import sys
import tempfile

SCALE = 5.0  # image pixels per point
PAD = 16

# The palette comes from the art script, so the mock-ups always match the images.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "art"))
from make_art import NUMBER, TILE  # noqa: E402


def tile_colour(n):
    if n in TILE:
        return TILE[n]
    g = max(0, (n - 12 + 1) * 50) & 255
    return (g, g, g)


def number_colour(n):
    return NUMBER.get(n, (255, 255, 255))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG")
    return struct.unpack(">II", head[16:24])


class Sheet:
    def __init__(self, assets):
        self.assets = assets
        self.defs = []
        self.body = []
        self.filters = {}
        self.images = {}

    def href(self, name):
        if name not in self.images:
            path = os.path.join(self.assets, name)
            with open(path, "rb") as f:
                data = base64.b64encode(f.read()).decode("ascii")
            w, h = png_size(path)
            ident = "img%d" % len(self.images)
            self.defs.append('<image id="%s" width="%d" height="%d" href="data:image/png;base64,%s"/>'
                             % (ident, w, h, data))
            self.images[name] = (ident, w, h)
        return self.images[name]

    def tint_filter(self, colour):
        if colour is None:
            return ""
        if colour not in self.filters:
            ident = "t%d" % len(self.filters)
            r, g, b = (c / 255.0 for c in colour)
            self.defs.append('<filter id="%s" color-interpolation-filters="sRGB"><feColorMatrix type="matrix" '
                             'values="%g 0 0 0 0 0 %g 0 0 0 0 0 %g 0 0 0 0 0 1 0"/></filter>' % (ident, r, g, b))
            self.filters[colour] = ident
        return ' filter="url(#%s)"' % self.filters[colour]

    def size_pt(self, name):
        _, w, h = self.href(name)
        return w / SCALE, h / SCALE


class Screen:
    """A mock screen in points, y up, drawn into the sheet at (ox, oy) with `zoom` pixels a point."""

    def __init__(self, sheet, ox, oy, width, height, zoom):
        self.sheet, self.ox, self.oy, self.w, self.h, self.zoom = sheet, ox, oy, width, height, zoom
        self.parts = []

    def to_px(self, x, y):
        return self.ox + x * self.zoom, self.oy + (self.h - y) * self.zoom

    def sprite(self, name, x, y, anchor=(0.5, 0.5), scale=(1.0, 1.0), tint=None, opacity=1.0, rect=None):
        ident, pw, ph = self.sheet.href(name)
        if isinstance(scale, (int, float)):
            scale = (scale, scale)
        wpt, hpt = (pw / SCALE, ph / SCALE) if rect is None else rect
        left = x - anchor[0] * wpt * scale[0]
        top = y + (1 - anchor[1]) * hpt * scale[1]
        px, py = self.to_px(left, top)
        sx = wpt * scale[0] * self.zoom / pw
        sy = hpt * scale[1] * self.zoom / ph
        self.parts.append('<use href="#%s" transform="translate(%g %g) scale(%g %g)" opacity="%g"%s/>'
                          % (ident, px, py, sx, sy, opacity, self.sheet.tint_filter(tint)))

    def fill(self, x, y, w, h, colour, opacity=1.0):
        px, py = self.to_px(x, y + h)
        self.parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="rgb(%d,%d,%d)" opacity="%g"/>'
                          % (px, py, w * self.zoom, h * self.zoom, colour[0], colour[1], colour[2], opacity))

    def gradient(self, bottom, top):
        gid = "g%d" % len(self.sheet.defs)
        self.sheet.defs.append('<linearGradient id="%s" x1="0" y1="1" x2="0" y2="0"><stop offset="0" '
                               'stop-color="rgb%s"/><stop offset="1" stop-color="rgb%s"/></linearGradient>'
                               % (gid, str(bottom), str(top)))
        px, py = self.to_px(0, self.h)
        self.parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="url(#%s)"/>'
                          % (px, py, self.w * self.zoom, self.h * self.zoom, gid))

    def label(self, font, txt, x, y, scale, colour, anchor=(0.5, 0.5)):
        font.draw(self, txt, x, y, scale, colour, anchor)

    def finish(self):
        px, py = self.to_px(0, self.h)
        clip = "c%d" % len(self.sheet.defs)
        self.sheet.defs.append('<clipPath id="%s"><rect x="%g" y="%g" width="%g" height="%g"/></clipPath>'
                               % (clip, px, py, self.w * self.zoom, self.h * self.zoom))
        self.sheet.body.append('<g clip-path="url(#%s)">%s</g>' % (clip, "".join(self.parts)))
        self.sheet.body.append('<rect x="%g" y="%g" width="%g" height="%g" fill="none" stroke="#444" '
                               'stroke-width="1"/>' % (px, py, self.w * self.zoom, self.h * self.zoom))


class BitmapFont:
    """Just enough of the text .fnt format to lay out a line the way a bitmap label does."""

    def __init__(self, path):
        self.chars, self.kerning = {}, {}
        self.page = None
        for line in open(path, encoding="utf-8"):
            tag, _, rest = line.strip().partition(" ")
            fields = {}
            for item in rest.split():
                if "=" in item:
                    k, v = item.split("=", 1)
                    fields[k] = v.strip('"')
            if tag == "common":
                self.line_height, self.base = int(fields["lineHeight"]), int(fields["base"])
            elif tag == "page":
                self.page = fields["file"]
            elif tag == "char":
                self.chars[int(fields["id"])] = {k: int(v) for k, v in fields.items()}
            elif tag == "kerning":
                self.kerning[(int(fields["first"]), int(fields["second"]))] = int(fields["amount"])

    def width(self, txt):
        w, prev = 0, None
        for ch in txt:
            c = self.chars[ord(ch)]
            if prev is not None:
                w += self.kerning.get((prev, ord(ch)), 0)
            w += c["xadvance"]
            prev = ord(ch)
        return w

    def draw(self, screen, txt, x, y, scale, colour, anchor):
        sheet = screen.sheet
        ident, pw, ph = sheet.href(self.page)
        # Label box in points: total advance by the line height, positioned by its anchor.
        box_w = self.width(txt) / SCALE * scale
        box_h = self.line_height / SCALE * scale
        left = x - anchor[0] * box_w
        top = y + (1 - anchor[1]) * box_h
        pen, prev = 0, None
        for ch in txt:
            c = self.chars[ord(ch)]
            if prev is not None:
                pen += self.kerning.get((prev, ord(ch)), 0)
            gx = left + (pen + c["xoffset"]) / SCALE * scale
            gy = top - c["yoffset"] / SCALE * scale
            px, py = screen.to_px(gx, gy)
            z = screen.zoom * scale / SCALE
            clip = "k%d" % len(sheet.defs)
            sheet.defs.append('<clipPath id="%s"><rect x="%d" y="%d" width="%d" height="%d"/></clipPath>'
                              % (clip, c["x"], c["y"], c["width"], c["height"]))
            screen.parts.append('<g transform="translate(%g %g) scale(%g) translate(%d %d)"%s>'
                                '<use href="#%s" clip-path="url(#%s)"/></g>'
                                % (px, py, z, -c["x"], -c["y"], sheet.tint_filter(colour), ident, clip))
            pen += c["xadvance"]
            prev = ord(ch)


def board(screen, font, gx, gy, k, numbers):
    s = 1444 / 5 * k
    pitch, half, margin = 54.4 * k, 27.2 * k, 8.4
    screen.sprite("whiteDot.png", gx, gy, anchor=(0, 0), rect=(s, s))
    for y in range(5):
        for x in range(5):
            n = numbers[4 - y][x]
            if not n:
                continue
            cx, cy = gx + margin + half + x * pitch, gy + margin + half + y * pitch
            selected = n == 5
            screen.sprite("tile_rounded.png", cx, cy, scale=k, tint=tile_colour(n))
            if selected:
                screen.sprite("tile.png", cx, cy, scale=k, tint=tile_colour(n))
            screen.label(font, str(n), cx, cy, 0.5 * k, number_colour(n))


BOARD = [
    [1, 2, 3, 4, 5],
    [6, 7, 8, 9, 10],
    [11, 12, 2, 5, 5],
    [3, 1, 4, 5, 1],
    [2, 13, 1, 2, 3],
]


def game_screen(sheet, font, ox, oy, h, zoom):
    w = 320.0
    narrow = w / h < 0.6666666666666666
    k = 1.06 if narrow else 1.0
    scr = Screen(sheet, ox, oy, w, h, zoom)
    scr.gradient((215, 215, 215), (247, 247, 247))
    s = 1444 / 5 * k
    e = (w - s) / 2
    bw, _ = sheet.size_pt("best.png")
    sw, sh = sheet.size_pt("score.png")
    tw, _ = sheet.size_pt("numora.png")
    gy = ((h - e - sh) - 50) * 0.5 + 50 - s * 0.5
    board(scr, font, e, gy, k, BOARD)
    scr.sprite("numora.png", e, h - e, anchor=(0, 1), scale=k)
    scr.sprite("best.png", w - e, h - e, anchor=(1, 1), scale=k)
    sx = (w - e) - bw * k - e
    scr.sprite("score.png", sx, h - e, anchor=(1, 1), scale=k)
    left, right = e + tw * k, sx - sw * k
    scr.sprite("button_home.png", left + (right - left) * 0.5, h - e - 23, scale=k)
    ls = 0.424 if narrow else 0.4
    scr.label(font, "12480", sx - sw * 0.5 * k, h - e - 34, ls, (88, 88, 88))
    scr.label(font, "131072", (w - e) - bw * 0.5 * k, h - e - 34, ls, (233, 233, 233))
    scr.sprite("bottom.png", 0, 50, anchor=(0, 1))
    scr.finish()
    return w * zoom


def menu_screen(sheet, ox, oy, h, zoom, sound="button_sound_on.png"):
    w = 320.0
    scr = Screen(sheet, ox, oy, w, h, zoom)
    scr.gradient((215, 215, 215), (247, 247, 247))
    scr.sprite("bottom.png", 0, 30, anchor=(0, 1))
    _, sh = sheet.size_pt("button_new_game.png")
    scr.sprite("button_new_game.png", w * 0.5, h * 0.5, anchor=(0.5, 0))
    t = (h - h * 0.5 + sh) / 2 + h * 0.5 + sh
    scr.sprite("title.png", w * 0.5, t, anchor=(0.5, 1))
    scr.sprite("button_how_to_play.png", w * 0.5, h * 0.5 - 20, anchor=(0.5, 1))
    hw, _ = sheet.size_pt("button_how_to_play.png")
    b = 0.12 * h
    scr.sprite(sound, w * 0.5 - hw * 0.5, b, anchor=(0, 0))
    scr.sprite("button_leaderboard.png", w * 0.5, b, anchor=(0.5, 0))
    scr.sprite("button_rate.png", w * 0.5 + hw * 0.5, b, anchor=(1, 0))
    scr.finish()
    return w * zoom


def tutorial_screen(sheet, font, ox, oy, h, zoom, step):
    w = 320.0
    narrow = w / h < 0.6666666666666666
    k = 1.06 if narrow else 1.0
    scr = Screen(sheet, ox, oy, w, h, zoom)
    scr.gradient((215, 215, 215), (247, 247, 247))
    s = 1444 / 5 * k
    pitch, half = 54.4 * k, 27.2 * k
    e = (w - s) / 2
    _, sh = sheet.size_pt("score.png")
    gy = ((h - e - sh) - 50) * 0.5 + 50 - s * 0.5
    gx = e
    # The white frame and the 3 x 2 window of the board.
    scr.fill(gx + 8.4 + pitch - 5, gy + 8.4 - 5 + (-6.5 if not narrow else -2.0), 3 * pitch + 10, 2 * pitch + 10,
             (255, 255, 255))
    scr.fill(gx + 8.4 + pitch, gy + 8.4, 3 * pitch, 2 * pitch, (255, 255, 255))
    for y in range(2):
        for x in range(1, 4):
            cx, cy = gx + 8.4 + half + x * pitch, gy + 8.4 + half + y * pitch
            n = [1, 2, 1][step - 1] if (step > 1 and x == 2 and y == 0) else 1
            if step == 3:
                n = 2 if (x, y) in ((2, 0), (3, 0)) else 1
            scr.sprite("tile_rounded.png", cx, cy, scale=k, tint=tile_colour(n))
            scr.label(font, str(n), cx, cy, 0.5 * k, number_colour(n))
    scr.sprite("bottom.png", 0, 50, anchor=(0, 1))
    titles = {1: "tutorial_1_title.png", 2: "tutorial_step2_title.png", 3: "tutorial_step3_title.png"}
    pictures = {1: "tutorial_step1.png", 2: "tutorial_step2.png", 3: "tutorial_step3.png"}
    scr.sprite(titles[step], w * 0.5, h * 0.6)
    scr.sprite(pictures[step], w * 0.5, h * 0.8)
    cell = {1: (1, 1), 2: (3, 0), 3: (2, 0)}[step]
    cx, cy = gx + 8.4 + half + cell[0] * pitch, gy + 8.4 + half + cell[1] * pitch
    hx, hy = cx + 20, cy - 33
    scr.sprite("finger_pointer.png", hx - 5, hy + 18, scale=1.4, opacity=0.7)
    scr.sprite("finger.png", hx, hy)
    scr.finish()
    return w * zoom


def dialog_screen(sheet, font, ox, oy, h, zoom, kind):
    w = 320.0
    scr = Screen(sheet, ox, oy, w, h, zoom)
    scr.gradient((215, 215, 215), (247, 247, 247))
    k = 1.0
    s = 1444 / 5 * k
    e = (w - s) / 2
    _, sh = sheet.size_pt("score.png")
    gy = ((h - e - sh) - 50) * 0.5 + 50 - s * 0.5
    board(scr, font, e, gy, k, BOARD)
    scr.sprite("bottom.png", 0, 50, anchor=(0, 1))
    scr.fill(0, 0, w, h, (0, 0, 0), 128 / 255)
    if kind == "quit":
        scr.sprite("dialog_quit.png", w * 0.5, h * 0.5)
        scr.sprite("button_yes.png", w * 0.5 + 10, h * 0.5 - 60, anchor=(0, 0.5))
        scr.sprite("button_no.png", w * 0.5 - 10, h * 0.5 - 60, anchor=(1, 0.5))
    elif kind == "over":
        scr.sprite("dialog_game_over.png", w * 0.5, h * 0.5)
        px, py = w * 0.5 - 33, h * 0.5 - 60
        scr.sprite("button_retry.png", px, py)
        pw, _ = sheet.size_pt("button_retry.png")
        sw, _ = sheet.size_pt("button_share_mini.png")
        scr.sprite("button_share_mini.png", px + sw * 0.5 + pw * 0.5 + 12, py)
    else:
        _, ph = sheet.size_pt("dialog_win.png")
        colours = list(TILE.values())
        for i in range(40):
            x = (i * 73) % 320
            y = (i * 131) % int(h)
            scr.sprite("whiteDot.png", x, y, scale=(100, 50), tint=colours[i % 11])
        scr.sprite("dialog_win.png", w * 0.5, h * 0.5)
        scr.sprite("button_get12.png", w * 0.5, h * 0.5 - ph * 0.5)
        scr.sprite("button_share.png", w * 0.5, h * 0.5 + 15)
        for i in range(8):
            scr.sprite("whiteDot.png", (i * 97 + 30) % 320, (i * 53 + 100) % int(h), scale=(100, 50),
                       tint=colours[(i * 3) % 11])
    scr.finish()
    return w * zoom


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    assets, out = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(assets) if n.endswith(".png"))
    font_file = os.path.join(assets, "Helvetica_Neue_Bold.fnt")
    font = BitmapFont(font_file)
    names = [n for n in names if n != font.page]
    sheet = Sheet(assets)

    # First every image at 1.5 pixels a point on a checkerboard, with its name and size.
    zoom = 1.5
    x, y, row_h = PAD, PAD + 14, 0
    width = int(4 * 320 * 1.5 + 5 * PAD)
    labels = []
    for name in names:
        ident, pw, ph = sheet.href(name)
        wpt, hpt = pw / SCALE, ph / SCALE
        cw, ch = max(wpt * zoom, 60), hpt * zoom
        if x + cw > width - PAD:
            x, y, row_h = PAD, y + row_h + 30, 0
        shown_w, shown_h = wpt * zoom, hpt * zoom
        if name == "whiteDot.png":
            shown_w = shown_h = 6
        sheet.body.append('<rect x="%g" y="%g" width="%g" height="%g" fill="url(#checker)"/>'
                          % (x, y, shown_w, shown_h))
        sheet.body.append('<use href="#%s" transform="translate(%g %g) scale(%g %g)"/>'
                          % (ident, x, y, shown_w / pw, shown_h / ph))
        labels.append('<text x="%g" y="%g" font-family="Nimbus Sans" font-size="11" fill="#222">%s '
                      '<tspan fill="#777">%gx%g</tspan></text>' % (x, y + max(ch, 6) + 13, name[:-4], wpt, hpt))
        x += cw + 18
        row_h = max(row_h, max(ch, 6))
    y += row_h + 40

    # Then mock screens at 1.5 pixels a point.
    sx = PAD
    sy = y
    sx += game_screen(sheet, font, sx, sy, 480, zoom) + PAD
    sx += game_screen(sheet, font, sx, sy, 568, zoom) + PAD
    sx += menu_screen(sheet, sx, sy, 480, zoom) + PAD
    sx += menu_screen(sheet, sx, sy, 568, zoom, "button_sound_off.png") + PAD
    y2 = sy + 568 * zoom + PAD
    sx = PAD
    for step in (1, 2, 3):
        sx += tutorial_screen(sheet, font, sx, y2, 480 if step != 3 else 568, zoom, step) + PAD
    sx = PAD
    y3 = y2 + 568 * zoom + PAD
    for kind, h in (("quit", 480), ("over", 480), ("win", 480), ("win", 568)):
        sx += dialog_screen(sheet, font, sx, y3, h, zoom, kind) + PAD
    height = y3 + 568 * zoom + PAD

    checker = ('<pattern id="checker" width="16" height="16" patternUnits="userSpaceOnUse">'
               '<rect width="16" height="16" fill="#c8ccd2"/><rect width="8" height="8" fill="#b4b9c0"/>'
               '<rect x="8" y="8" width="8" height="8" fill="#b4b9c0"/></pattern>')
    doc = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><defs>%s%s</defs>'
           '<rect width="100%%" height="100%%" fill="#eef0f3"/>'
           '<text x="%d" y="%d" font-family="Nimbus Sans" font-weight="bold" font-size="14" fill="#222">'
           'Numora assets, %d images</text>%s%s</svg>'
           % (width, height, checker, "".join(sheet.defs), PAD, PAD + 4, len(names), "".join(sheet.body),
              "".join(labels)))
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(doc)
        svg_path = f.name
    try:
        subprocess.run(["rsvg-convert", "--unlimited", svg_path, "-o", out], check=True)
    finally:
        os.unlink(svg_path)
    print("contact sheet: " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
