#!/usr/bin/env python3
"""Writes the SVG source of one game image; the build renders it to PNG with rsvg-convert.

    make_art.py --afm FONT.afm --list             names of every image, one a line
    make_art.py --afm FONT.afm NAME OUT.svg       the SVG of image NAME

Everything is drawn in points (the game's units) and the SVG is sized at 5 pixels a point,
the content scale the game runs at. Words, colours and sizes live in the tables at the top:
change one and rebuild. Text is set in Nimbus Sans Bold; its metrics file (.afm) is read so
that every word is measured and shrunk to fit its box.
"""

import argparse
import math
import sys
from xml.sax.saxutils import escape

# ---------------------------------------------------------------------------------------------
# Palette: the tile colours (faces) and number colours of tiles 1 to 11.
# ---------------------------------------------------------------------------------------------
TILE = {
    1: (193, 246, 255), 2: (255, 215, 207), 3: (200, 252, 189), 4: (239, 187, 254),
    5: (255, 250, 193), 6: (151, 255, 223), 7: (255, 196, 147), 8: (215, 255, 110),
    9: (255, 163, 197), 10: (255, 253, 105), 11: (30, 137, 254),
}
NUMBER = {
    1: (0, 122, 142), 2: (255, 138, 116), 3: (51, 195, 35), 4: (186, 95, 209),
    5: (213, 197, 19), 6: (40, 191, 144), 7: (231, 132, 50), 8: (140, 183, 29),
    9: (215, 52, 113), 10: (182, 71, 28), 11: (255, 255, 255),
}
INK = (88, 88, 88)         # body text; also the score number
SOFT_INK = (140, 140, 140)
WHITE = (255, 255, 255)
PAPER = (250, 250, 250)
BLUE = TILE[11]
PINK = NUMBER[9]
MINT = NUMBER[6]
PURPLE = NUMBER[4]
ORANGE = NUMBER[7]
GREEN = NUMBER[3]
TEAL = NUMBER[1]
OFF_GREY = (168, 168, 168)

# Buttons: face colour, words; every button has a darker lip under it that reads as "press me".
BUTTONS = {
    "button_new_game": dict(colour=BLUE, text="NEW GAME", size=(220, 56)),
    "button_how_to_play": dict(colour=PINK, text="HOW TO PLAY", size=(220, 48)),
    "button_yes": dict(colour=PINK, text="YES", size=(110, 48)),
    "button_no": dict(colour=BLUE, text="NO", size=(110, 48)),
    "button_retry": dict(colour=BLUE, text="RETRY", icon="retry", size=(150, 54)),
    "button_share": dict(colour=MINT, text="SHARE", icon="share", size=(180, 52)),
    "button_get12": dict(colour=BLUE, text="GO FOR 12!", size=(220, 56)),
}
ROUND_BUTTONS = {
    "button_sound_on": dict(colour=MINT, icon="sound_on", diameter=60),
    "button_sound_off": dict(colour=OFF_GREY, icon="sound_off", diameter=60),
    "button_leaderboard": dict(colour=PURPLE, icon="podium", diameter=60),
    "button_rate": dict(colour=ORANGE, icon="star", diameter=60),
    "button_home": dict(colour=ORANGE, icon="home", diameter=34),
    "button_share_mini": dict(colour=MINT, icon="share", diameter=54, square=True),
    "button_close": dict(colour=PINK, icon="close", diameter=34),
}

TEXT = {
    "title_word": "numora",
    "title_tagline": "merge the numbers, reach 11",
    "score": "SCORE",
    "best": "BEST",
    "quit_title": "Leave this game?",
    "quit_body": ["Your board will be lost."],
    "over_title": "GAME OVER",
    "over_body": ["No more moves left."],
    "win_title": "YOU MADE 11!",
    "win_body": ["Brilliant! Keep going", "and try for 12."],
    "tutorial_1": ["Tap a group of touching", "equal numbers to merge them."],
    "tutorial_2": ["The tile you tap goes up by one.", "Now merge the 2s!"],
    "tutorial_3": ["Bigger numbers, bigger scores.", "Can you reach 11?"],
}

SCALE = 5  # pixels per point
LIP = 4    # depth of a button's lip, points
FONT_FAMILY = "Nimbus Sans"

# ---------------------------------------------------------------------------------------------
# Font metrics: advance widths and kerning from the .afm, in thousandths of the font size.
# ---------------------------------------------------------------------------------------------
WIDTHS = {}
KERNING = {}


def load_afm(path):
    names = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("C "):
                fields = dict(p.strip().split(" ", 1) for p in line.split(";") if " " in p.strip())
                code = int(fields["C"])
                if code >= 0:
                    WIDTHS[chr(code)] = float(fields["WX"])
                    names[fields["N"]] = chr(code)
            elif line.startswith("KPX "):
                _, a, b, amount = line.split()
                if a in names and b in names:
                    KERNING[(names[a], names[b])] = float(amount)


def text_width(text, size, spacing=0.0):
    total = 0.0
    for i, ch in enumerate(text):
        total += WIDTHS.get(ch, 600.0)
        if i + 1 < len(text):
            total += KERNING.get((ch, text[i + 1]), 0.0)
    return total * size / 1000.0 + spacing * max(len(text) - 1, 0)


def fit_size(text, size, max_width, spacing=0.0):
    """The font size, at most `size`, at which `text` fits in `max_width` points."""
    width = text_width(text, size, spacing)
    if width <= max_width:
        return size
    return size * max_width / width


# ---------------------------------------------------------------------------------------------
# SVG helpers (all numbers in points).
# ---------------------------------------------------------------------------------------------
def rgb(c, alpha=None):
    if alpha is None:
        return "#%02x%02x%02x" % c
    return "rgba(%d,%d,%d,%g)" % (c[0], c[1], c[2], alpha)


def shade(c, f):
    """f < 1 darkens towards black, f > 1 lightens towards white."""
    if f <= 1:
        return tuple(int(round(v * f)) for v in c)
    t = f - 1
    return tuple(int(round(v + (255 - v) * t)) for v in c)


def num(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


def svg(width, height, body):
    for v in (width, height):
        if abs(v * SCALE - round(v * SCALE)) > 1e-6:
            raise ValueError("size %g pt is not a whole number of pixels" % v)
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %s %s">\n%s\n</svg>\n'
        % (round(width * SCALE), round(height * SCALE), num(width), num(height), body)
    )


def rect(x, y, w, h, r, fill, extra=""):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"%s/>' % (
        num(x), num(y), num(w), num(h), num(r), fill, extra)


def circle(cx, cy, r, fill, extra=""):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (num(cx), num(cy), num(r), fill, extra)


def text(x, baseline, words, size, fill, anchor="middle", spacing=0.0, max_width=None):
    if max_width is not None:
        size = fit_size(words, size, max_width, spacing)
    extra = ' letter-spacing="%s"' % num(spacing) if spacing else ""
    return ('<text x="%s" y="%s" font-family="%s" font-weight="bold" font-size="%s" fill="%s" '
            'text-anchor="%s"%s>%s</text>' % (num(x), num(baseline), FONT_FAMILY, num(size), fill,
                                              anchor, extra, escape(words)))


def centred_text(cx, cy, words, size, fill, spacing=0.0, max_width=None):
    """Text whose capitals are vertically centred on cy."""
    if max_width is not None:
        size = fit_size(words, size, max_width, spacing)
    cap = 0.729 * size
    # letter-spacing adds space after the last letter too; shift back by half of it.
    return text(cx + spacing / 2.0, cy + cap / 2.0, words, size, fill, spacing=spacing)


def group(body, transform):
    return '<g transform="%s">%s</g>' % (transform, body)


# Icons are drawn in a 24 x 24 box, centred on (12, 12), in one colour.
def icon(name, colour):
    c = rgb(colour)
    stroke = ('fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"'
              % (c, "{w}"))

    def line(d, w=2.6):
        return '<path d="%s" %s/>' % (d, stroke.format(w=w))

    def solid(d, w=1.4):
        return '<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>' % (
            d, c, c, w)

    if name == "home":
        return (solid("M12 3.6 L3 11.6 H5.8 V20 H10.2 V15.2 H13.8 V20 H18.2 V11.6 H21 Z"))
    if name in ("sound_on", "sound_off"):
        body = solid("M2.8 9.2 H6.6 L11.8 4.8 V19.2 L6.6 14.8 H2.8 Z")
        if name == "sound_on":
            body += line("M15.2 8.8 Q17.4 12 15.2 15.2", 2.4) + line("M18.2 6 Q22.4 12 18.2 18", 2.4)
        else:
            body += line("M15.4 9 L21 15 M21 9 L15.4 15", 2.6)
        return body
    if name == "podium":
        return (solid("M2.8 13 H8.2 V20.6 H2.8 Z") + solid("M9.3 8.2 H14.7 V20.6 H9.3 Z") +
                solid("M15.8 11 H21.2 V20.6 H15.8 Z") + star_path(12, 3.6, 2.6, c))
    if name == "star":
        return star_path(12, 12.6, 9.6, c, stroke=1.8)
    if name == "close":
        return line("M6.4 6.4 L17.6 17.6 M17.6 6.4 L6.4 17.6", 3.2)
    if name == "share":
        return (line("M12 3.4 V13.6") + line("M7.8 7.4 L12 3.2 L16.2 7.4") +
                line("M8.2 10.6 H6 V20.4 H18 V10.6 H15.8"))
    if name == "retry":
        r = 7.2
        start, end = math.radians(-60), math.radians(230)
        x0, y0 = 12 + r * math.cos(start), 12 + r * math.sin(start)
        x1, y1 = 12 + r * math.cos(end), 12 + r * math.sin(end)
        arc = "M%s %s A%s %s 0 1 1 %s %s" % (num(x0), num(y0), num(r), num(r), num(x1), num(y1))
        # Arrow head at the start of the arc, pointing along the turn.
        tx, ty = -math.sin(start), math.cos(start)  # tangent
        nx, ny = math.cos(start), math.sin(start)   # outward normal
        tip = (x0 - tx * 3.6, y0 - ty * 3.6)
        b1 = (x0 + nx * 3.4, y0 + ny * 3.4)
        b2 = (x0 - nx * 3.4, y0 - ny * 3.4)
        head = "M%s %s L%s %s L%s %s Z" % (num(tip[0]), num(tip[1]), num(b1[0]), num(b1[1]),
                                           num(b2[0]), num(b2[1]))
        return line(arc, 2.8) + solid(head, 1.2)
    raise ValueError("unknown icon " + name)


def star_points(cx, cy, r_out, r_in, points=5):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / points
        pts.append("%s,%s" % (num(cx + r * math.cos(a)), num(cy + r * math.sin(a))))
    return " ".join(pts)


def star_path(cx, cy, r, colour, stroke=1.0):
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>' % (
        star_points(cx, cy, r, r * 0.45), colour, colour, num(stroke))


def placed_icon(name, colour, cx, cy, size):
    s = size / 24.0
    return group(icon(name, colour), "translate(%s %s) scale(%s)" % (num(cx - 12 * s), num(cy - 12 * s),
                                                                    num(s)))


def lipped(x, y, w, h, r, colour, lip=LIP):
    """A rounded face with a darker lip showing below it; (x, y, w, h) is the whole shape."""
    return (rect(x, y + lip, w, h - lip, r, rgb(shade(colour, 0.78))) +
            rect(x, y, w, h - lip, r, rgb(colour)))


def mini_tile(cx, cy, n, side=40.0, selected=False):
    """A small drawing of a board tile, as the board shows it."""
    face = TILE[n]
    lip = side * 0.07
    x, y = cx - side / 2, cy - side / 2
    body = rect(x, y + lip, side, side - lip, side * 0.18, rgb(shade(face, 0.82)))
    body += rect(x, y, side, side - lip, side * 0.18, rgb(face))
    if selected:
        body += rect(x - 2, y - 2, side + 4, side + 4, side * 0.22, "none",
                     ' stroke="%s" stroke-width="2.2"' % rgb(BLUE))
    body += centred_text(cx, cy - lip / 2, str(n), side * 0.44, rgb(NUMBER[n]))
    return body


def hand(tip_x, tip_y, scale=1.0):
    """The tapping hand: index finger up, its tip at (tip_x, tip_y)."""
    outline = rgb(INK)
    d = ("M0 0 C2.6 0 4.2 1.8 4.2 4.4 V17 C5 15.4 9.8 15 10.6 17.8 C11.8 16.4 16.4 16.6 17 19.8 "
         "C18.4 18.6 22.6 19.2 22.6 23 V32 C22.6 40 17.4 45 10 45 H4.4 C-1.6 45 -4.6 41.6 -7.6 36.4 "
         "L-13.8 25.6 C-15.4 22.8 -14.4 20.4 -12.2 19.6 C-10.2 18.8 -8.4 19.8 -7 22 L-4.2 26.2 "
         "V4.4 C-4.2 1.8 -2.6 0 0 0 Z")
    creases = "M10.6 17.8 V25.4 M17 19.8 V26.4 M4.2 17 V24.6"
    body = ('<path d="%s" fill="%s" stroke="%s" stroke-width="2.4" stroke-linejoin="round"/>'
            % (d, rgb(WHITE), outline))
    body += ('<path d="%s" fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round"/>'
             % (creases, rgb(shade(INK, 1.45))))
    # The finger's tip is the top of the path, 0 in its own coordinates.
    return group(body, "translate(%s %s) scale(%s)" % (num(tip_x), num(tip_y + 1.2 * scale), num(scale)))


# ---------------------------------------------------------------------------------------------
# The images.
# ---------------------------------------------------------------------------------------------
def white_dot():
    # Exactly one white pixel: flashes, frames and confetti scale it to any size.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1" viewBox="0 0 1 1">'
            '<rect width="1" height="1" fill="#ffffff"/></svg>\n')


def tile_rounded():
    # White face and a light grey lip: the tint turns them into the tile colour and a shade of it.
    side = 50
    return svg(side, side, rect(0, 2.4, side, side - 2.4, 9, rgb((214, 214, 214))) +
               rect(0, 0, side, side - 2.4, 9, rgb(WHITE)))


def tile_square():
    # The selection overlay covers the whole cell pitch, so a selected group reads as one shape.
    side = 54.4
    return svg(side, side, rect(0, 0, side, side, 0, rgb((240, 240, 240))))


def wordmark(x, y, letter_size, spacing, colours, word):
    """The game's name in letters of the number colours, each with a soft shadow."""
    body = ""
    cx = x
    for i, ch in enumerate(word):
        w = text_width(ch, letter_size)
        colour = colours[i % len(colours)]
        body += text(cx + w / 2, y + 1.6, ch, letter_size, rgb(shade(colour, 0.7), 0.35))
        body += text(cx + w / 2, y, ch, letter_size, rgb(colour))
        cx += w + spacing
        if i + 1 < len(word):
            cx += KERNING.get((ch, word[i + 1]), 0.0) * letter_size / 1000.0
    return body


WORD_COLOURS = [NUMBER[1], NUMBER[2], NUMBER[3], NUMBER[4], NUMBER[7], BLUE]


def hud_title():
    word = TEXT["title_word"]
    size, spacing = 26.0, 0.4
    w = text_width(word, size, spacing)
    width = math.ceil(w + 2)
    height = 48
    # x-height letters only: their middle is half the x-height above the baseline.
    baseline = height / 2 + 0.54 * size / 2
    return svg(width, height, wordmark(1, baseline, size, spacing, WORD_COLOURS, word))


def badge(caption, head, body_colour, caption_colour):
    w, h = 64, 48
    head_h = 19
    r = 10
    # Caption band on top; the number sits in the lower part, centred 34 points below the top.
    clip = '<clipPath id="b"><rect x="0" y="0" width="%s" height="%s" rx="%s"/></clipPath>' % (w, h, r)
    inner = rect(0, 0, w, h, 0, rgb(body_colour)) + rect(0, 0, w, head_h, 0, rgb(head))
    out = "<defs>%s</defs><g clip-path=\"url(#b)\">%s</g>" % (clip, inner)
    out += centred_text(w / 2, head_h / 2 + 0.2, caption, 10.5, rgb(caption_colour), spacing=1.0,
                        max_width=w - 10)
    return svg(w, h, out)


def bottom_strip():
    w, h = 320, 50
    band = 4.0
    body = rect(0, 0, w, h, 0, rgb(PAPER))
    seg = w / 11.0
    for i in range(11):
        body += rect(i * seg, 0, seg + 0.05, band, 0, rgb(NUMBER[i + 1] if i < 10 else BLUE))
    body += rect(0, band, w, 1.2, 0, rgb((0, 0, 0), 0.06))
    return svg(w, h, body)


def menu_title():
    w, h = 290, 108
    word = TEXT["title_word"].upper()
    side, gap = 42.0, 5.0
    x0 = (w - (len(word) * side + (len(word) - 1) * gap)) / 2
    body = ""
    tilts = [-5, 3, -2, 4, -4, 2]
    for i, ch in enumerate(word):
        n = [1, 2, 3, 4, 7, 11][i % 6]
        cx = x0 + side / 2 + i * (side + gap)
        cy = 4 + side / 2 + (i % 2) * 2.5
        face = TILE[n]
        tile = rect(-side / 2, -side / 2 + 3.2, side, side - 3.2, 8, rgb(shade(face, 0.8)))
        tile += rect(-side / 2, -side / 2, side, side - 3.2, 8, rgb(face))
        tile += centred_text(0, -1.6, ch, 28, rgb(NUMBER[n] if n != 11 else WHITE))
        body += group(tile, "translate(%s %s) rotate(%d)" % (num(cx), num(cy), tilts[i % len(tilts)]))
    tag = TEXT["title_tagline"]
    body += centred_text(w / 2, 76, tag, 15, rgb(INK), max_width=w - 10)
    # A row of small dots in the palette under the tagline.
    for i in range(11):
        body += circle(w / 2 + (i - 5) * 11, 96, 3.2, rgb(NUMBER[i + 1] if i < 10 else BLUE))
    return svg(w, h, body)


def pill_button(colour, words, size, icon_name=None):
    w, h = size
    face_h = h - LIP
    body = lipped(0, 0, w, h, face_h / 2 if face_h < 50 else 16, colour)
    cy = face_h / 2
    fs = 20 if h >= 52 else 18
    if icon_name:
        isz = 22
        tw = text_width(words, fs, 1.0)
        total = isz + 8 + tw
        x = (w - total) / 2
        body += placed_icon(icon_name, WHITE, x + isz / 2, cy, isz)
        body += text(x + isz + 8, cy + 0.729 * fs / 2, words, fs, rgb(WHITE), anchor="start", spacing=1.0)
    else:
        body += centred_text(w / 2, cy, words, fs, rgb(WHITE), spacing=1.0, max_width=w - 24)
    return svg(w, h, body)


def round_button(colour, icon_name, diameter, square=False):
    d = diameter
    lip = 3.0 if d < 50 else LIP
    h = d + lip if not square else d
    face = d if not square else d - lip
    r = face / 2 if not square else 14
    w = d
    if square:
        body = lipped(0, 0, w, h, r, colour, lip)
    else:
        body = circle(d / 2, d / 2 + lip, d / 2, rgb(shade(colour, 0.78)))
        body += circle(d / 2, d / 2, d / 2, rgb(colour))
    body += placed_icon(icon_name, WHITE, w / 2, face / 2, face * 0.56)
    return svg(w, h, body)


def panel_base(w, h, header_colour=None, header_h=0):
    lip = 5
    r = 20
    body = rect(0, lip, w, h - lip, r, rgb((0, 0, 0), 0.18))
    clip = '<clipPath id="p"><rect x="0" y="0" width="%s" height="%s" rx="%s"/></clipPath>' % (
        num(w), num(h - lip), r)
    inner = rect(0, 0, w, h - lip, 0, rgb(WHITE))
    if header_colour is not None:
        inner += rect(0, 0, w, header_h, 0, rgb(header_colour))
    body += "<defs>%s</defs><g clip-path=\"url(#p)\">%s</g>" % (clip, inner)
    return body


def paragraph(cx, first_baseline, lines, size, colour, leading=1.3, max_width=260):
    size = min(fit_size(line, size, max_width) for line in lines)
    out = ""
    for i, line in enumerate(lines):
        out += text(cx, first_baseline + i * size * leading, line, size, rgb(colour))
    return out


def dialog_quit():
    w, h = 280, 200
    body = panel_base(w, h, PINK, 56)
    body += placed_icon("home", WHITE, 40, 28, 26)
    body += centred_text(w / 2 + 14, 28, TEXT["quit_title"], 21, rgb(WHITE), max_width=w - 80)
    body += paragraph(w / 2, 88, TEXT["quit_body"], 16, INK)
    return svg(w, h, body)


# The leaderboard the desktop and the page show over the game: the header carries the board's
# name and the rows are drawn by the game (labels), so the panel holds only the frame, the podium
# and a faint rule under each of the ten rows.
LEADERBOARD_SIZE = (280, 400)
LEADERBOARD_HEADER = 56
LEADERBOARD_ROWS = (72, 30, 10)  # first row's top, row pitch, rows


def leaderboard_panel():
    w, h = LEADERBOARD_SIZE
    body = panel_base(w, h, PURPLE, LEADERBOARD_HEADER)
    body += placed_icon("podium", WHITE, 30, LEADERBOARD_HEADER / 2, 26)
    top, pitch, rows = LEADERBOARD_ROWS
    for i in range(1, rows):
        y = top + i * pitch
        body += rect(18, y - 0.5, w - 36, 1, 0, rgb((0, 0, 0), 0.07))
    return svg(w, h, body)


# A short notice over the game (where a shared picture went): a dark rounded band; its words are
# the game's labels.
def notice():
    w, h = 300, 64
    return svg(w, h, rect(0, 0, w, h, 16, rgb(INK, 0.94)))


def dialog_game_over():
    w, h = 280, 240
    body = panel_base(w, h, INK, 60)
    body += centred_text(w / 2, 30, TEXT["over_title"], 28, rgb(WHITE), spacing=1.5, max_width=w - 30)
    body += paragraph(w / 2, 88, TEXT["over_body"], 16, INK)
    # Tiles that no longer match: there is nothing left to merge.
    for i, n in enumerate([3, 1, 4, 2]):
        body += mini_tile(w / 2 + (i - 1.5) * 46, 124, n, side=38)
    return svg(w, h, body)


# Where the victory dialog puts its buttons on this panel: share centred this far above the
# panel's centre, continue centred on its bottom edge. The drawing keeps clear of both.
WIN_SHARE_ABOVE_CENTRE = 15


def dialog_win():
    w, h = 280, 320
    share_h = BUTTONS["button_share"]["size"][1]
    go_h = BUTTONS["button_get12"]["size"][1]
    share_top = h / 2 - WIN_SHARE_ABOVE_CENTRE - share_h / 2
    share_bottom = share_top + share_h
    go_top = h - go_h / 2
    # The header band ends well above the share button: the 11 tile, then the title under it.
    band = share_top - 18
    body = panel_base(w, h, BLUE, band)
    side, top = 50, 11
    tile = rect(w / 2 - side / 2, top + 4, side, side - 4, 11, rgb(shade(BLUE, 0.7)))
    tile += rect(w / 2 - side / 2, top, side, side - 4, 11, rgb(WHITE))
    tile += centred_text(w / 2, top + (side - 4) / 2, "11", 26, rgb(BLUE))
    body += tile
    star_y = top + (side - 4) / 2
    body += star_path(w / 2 - 66, star_y, 9, rgb(TILE[10]), 1.5)
    body += star_path(w / 2 + 66, star_y, 9, rgb(TILE[10]), 1.5)
    body += star_path(w / 2 - 100, star_y + 12, 5, rgb(WHITE, 0.8))
    body += star_path(w / 2 + 100, star_y + 12, 5, rgb(WHITE, 0.8))
    title_y = (top + side + band) / 2
    body += centred_text(w / 2, title_y, TEXT["win_title"], 20, rgb(WHITE), spacing=1.0, max_width=w - 40)
    # The message is centred between the share button and the top of the continue button's face.
    lines = TEXT["win_body"]
    size, leading = 17, 1.3
    size = min(fit_size(line, size, w - 30) for line in lines)
    cap = 0.729 * size
    block = cap + (len(lines) - 1) * size * leading
    middle = (share_bottom + go_top) / 2
    body += paragraph(w / 2, middle - block / 2 + cap, lines, size, INK, leading, max_width=w - 30)
    return svg(w, h, body)


def tutorial_title(lines):
    w, h = 290, 56
    return svg(w, h, paragraph(w / 2, 22, lines, 17, INK, leading=1.25, max_width=w - 6))


def arrow(x0, x1, y, colour):
    return ('<path d="M%s %s H%s" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
            '<path d="M%s %s L%s %s L%s %s Z" fill="%s" stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
            % (num(x0), num(y), num(x1 - 6), rgb(colour), num(x1 - 9), num(y - 8), num(x1), num(y),
               num(x1 - 9), num(y + 8), rgb(colour), rgb(colour)))


def tutorial_picture(before, tapped, after, note=None):
    """Tiles before a merge, with the tapped one marked by the hand, an arrow and the result."""
    w, h = 280, 104
    side, gap = 42.0, 6.0
    n = len(before)
    row_w = n * side + (n - 1) * gap
    total = row_w + 22 + 40 + 22 + side
    x0 = (w - total) / 2
    cy = 46
    body = ""
    # Joined highlight behind the group, as the board shows a selection.
    body += rect(x0 - 4, cy - side / 2 - 4, row_w + 8, side + 8, 12, rgb(TILE[before[0]], 0.9))
    for i, v in enumerate(before):
        body += mini_tile(x0 + side / 2 + i * (side + gap), cy, v, side)
    ax = x0 + row_w + 18
    body += arrow(ax, ax + 44, cy, SOFT_INK)
    rx = ax + 44 + 18 + side / 2
    body += mini_tile(rx, cy, after, side)
    # The hand taps the chosen tile.
    tx = x0 + side / 2 + tapped * (side + gap) + 11
    ty = cy + 11
    body += circle(tx, ty, 8, rgb(BLUE, 0.3))
    body += hand(tx, ty, 0.78)
    if note:
        body += text(rx, cy + side / 2 + 18, note, 13, rgb(NUMBER[3]))
    return svg(w, h, body)


def chevron(cx, cy, colour):
    return ('<path d="M%s %s L%s %s L%s %s" fill="none" stroke="%s" stroke-width="2.6" '
            'stroke-linecap="round" stroke-linejoin="round"/>'
            % (num(cx - 2.5), num(cy - 5), num(cx + 2.5), num(cy), num(cx - 2.5), num(cy + 5), rgb(colour)))


def tutorial_goal():
    """A staircase of bigger and bigger tiles up to a crowned 11."""
    w, h = 280, 104
    body = ""
    steps = [3, 5, 7, 9, 11]
    side, gap = 40.0, 13.0
    x0 = (w - (len(steps) * side + (len(steps) - 1) * gap)) / 2
    for i, v in enumerate(steps):
        cx = x0 + side / 2 + i * (side + gap)
        cy = 74 - i * 8
        body += mini_tile(cx, cy, v, side)
        if i + 1 < len(steps):
            body += chevron(cx + side / 2 + gap / 2, cy - 4, SOFT_INK)
    cx = x0 + side / 2 + (len(steps) - 1) * (side + gap)
    body += star_path(cx, 14, 7, rgb(NUMBER[5]), 1.4)
    body += star_path(cx - 14, 19, 4.5, rgb(NUMBER[5]), 1.0) + star_path(cx + 14, 19, 4.5, rgb(NUMBER[5]), 1.0)
    return svg(w, h, body)


def finger():
    # Drawn so that its fingertip lies 5 points left of and 18 points above the image centre,
    # where the tutorial puts the ripple.
    w, h = 50, 64
    cx, cy = w / 2, h / 2
    tip_x, tip_y = cx - 5, cy - 18
    body = '<g opacity="0.25">%s</g>' % hand(tip_x + 1.5, tip_y + 2.5)
    return svg(w, h, body.replace(rgb(WHITE), "#000000").replace(rgb(INK), "#000000") + hand(tip_x, tip_y))


def finger_pointer():
    d = 26
    body = circle(d / 2, d / 2, d / 2 - 1.5, rgb(BLUE, 0.22), ' stroke="%s" stroke-width="2.5"' % rgb(BLUE, 0.75))
    body += circle(d / 2, d / 2, 4, rgb(BLUE, 0.6))
    return svg(d, d, body)


def images():
    table = {
        "whiteDot": white_dot,
        "tile": tile_square,
        "tile_rounded": tile_rounded,
        "numora": hud_title,
        "score": lambda: badge(TEXT["score"], INK, WHITE, WHITE),
        "best": lambda: badge(TEXT["best"], shade(BLUE, 0.72), BLUE, (225, 238, 255)),
        "bottom": bottom_strip,
        "title": menu_title,
        "tutorial_1_title": lambda: tutorial_title(TEXT["tutorial_1"]),
        "tutorial_step2_title": lambda: tutorial_title(TEXT["tutorial_2"]),
        "tutorial_step3_title": lambda: tutorial_title(TEXT["tutorial_3"]),
        "tutorial_step1": lambda: tutorial_picture([1, 1, 1], 1, 2),
        "tutorial_step2": lambda: tutorial_picture([2, 2], 0, 3),
        "tutorial_step3": tutorial_goal,
        "finger": finger,
        "finger_pointer": finger_pointer,
        "dialog_quit": dialog_quit,
        "dialog_game_over": dialog_game_over,
        "dialog_win": dialog_win,
        "leaderboard_panel": leaderboard_panel,
        "notice": notice,
    }
    for name, entry in BUTTONS.items():
        table[name] = (lambda s: lambda: pill_button(s["colour"], s["text"], s["size"], s.get("icon")))(entry)
    for name, entry in ROUND_BUTTONS.items():
        table[name] = (lambda s: lambda: round_button(s["colour"], s["icon"], s["diameter"],
                                                      s.get("square", False)))(entry)
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--afm", required=True, help="metrics of Nimbus Sans Bold")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("name", nargs="?")
    parser.add_argument("out", nargs="?")
    args = parser.parse_args()
    load_afm(args.afm)
    table = images()
    if args.list:
        print("\n".join(sorted(table)))
        return 0
    if args.name not in table or not args.out:
        parser.error("give an image name (see --list) and an output file")
    content = table[args.name]()
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    import os
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
