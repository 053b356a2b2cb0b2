#!/usr/bin/env python3
"""Draws the toolbar images and the application icon under resources/icons: PNG files, and the
application icon also in every size of the desktop's icon theme and as SVG (icons/hicolor).

The pictures are pixel art kept here as text, so a change is a reviewable diff; run the script
again after editing and commit the PNG files it writes. Standard library only.
"""

import os
import struct
import sys
import zlib

PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (0, 0, 0, 255),
    "d": (64, 64, 64, 255),
    "g": (128, 128, 128, 255),
    "G": (192, 192, 192, 255),
    "w": (255, 255, 255, 255),
    "y": (255, 208, 0, 255),
    "l": (255, 236, 140, 255),
    "Y": (176, 128, 0, 255),
    "r": (200, 0, 0, 255),
    "n": (0, 176, 0, 255),
    "N": (0, 96, 0, 255),
    "o": (160, 96, 40, 255),
    "b": (32, 80, 192, 255),
}

OPEN = """
................
................
.kkkk...........
kyyyyk..........
kyyyyykkkkkkk...
kyyyyyyyyyyyk...
kyyyyyyyyyyyk...
kyyykkkkkkkkkkkk
kyyklllllllllllk
kyklllllllllllk.
kyklllllllllllk.
kklllllllllllk..
kklllllllllllk..
kkkkkkkkkkkkk...
................
................
"""

CUT = """
................
...k.......k....
...kk.....kk....
....k.....k.....
....kk...kk.....
.....k...k......
.....kk.kk......
......kGk.......
.......k........
......k.k.......
...rrrk.krrr....
..r...r.r...r...
..r...r.r...r...
..r...r.r...r...
...rrr...rrr....
................
"""

COPY = """
kkkkkkk.........
kwwwwwkk........
kwgggwkwk.......
kwwwwwkkkk......
kwggggwwwk......
kwwwwkkkkkkk....
kwgggkwwwwwkk...
kwwwwkwggggkwk..
kwgggkwwwwwkkkk.
kwwwwkwgggggwwk.
kkkkkkwwwwwwwwk.
.....kwgggggggk.
.....kwwwwwwwwk.
.....kwgggggggk.
.....kwwwwwwwwk.
.....kkkkkkkkkk.
"""

PASTE = """
....kkkkk.......
.kkkkGGGkkkk....
koookGwGkoook...
kooookkkooook...
koooooooooook...
koooookkkkkkkkk.
koooookwwwwwwwk.
koooookwgggggwk.
koooookwwwwwwwk.
koooookwgggggwk.
koooookwwwwwwwk.
koooookwgggggwk.
koooookwwwwwwwk.
kkkkkkkwgggwwwk.
.......wwwwwwwk.
.......kkkkkkkk.
"""

RUN = """
................
...N............
...NN...........
...NnN..........
...NnnN.........
...NnnnN........
...NnnnnN.......
...NnnnnnN......
...NnnnnnN......
...NnnnnN.......
...NnnnN........
...NnnN.........
...NnN..........
...NN...........
...N............
................
"""

HELP = """
................
.....kkkkkk.....
....kyyyyyyk....
...kyyykkyyyk...
...kyyk..kyyk...
....kk...kyyk...
........kyyk....
.......kyyk.....
......kyyk......
......kyyk......
.......kk.......
.......kk.......
......kyyk......
......kyyk......
.......kk.......
................
"""

HOME = """
................
.......kk.......
......kbbk......
.....kbbbbk.....
....kbbbbbbk....
...kbbbbbbbbk...
..kbbbbbbbbbbk..
.kkkkkkkkkkkkkk.
..kwwwwwwwwwwk..
..kwwwwwkkkwwk..
..kwkkwwkokwwk..
..kwkkwwkokwwk..
..kwwwwwkokwwk..
..kwwwwwkokwwk..
..kkkkkkkkkkkk..
................
"""


def from_art(art):
    rows = [line for line in art.strip("\n").split("\n")]
    assert len(rows) == 16, len(rows)
    pixels = []
    for row in rows:
        assert len(row) == 16, row
        pixels.append([PALETTE[c] for c in row])
    return pixels


# The application icon as rectangles on a 64-unit square, painted in order: the one drawing from
# which the SVG and every PNG size are made.
ICON_UNITS = 64
# The title bar's buttons, each a little paler over the blue bar.
BUTTONS = [tuple(round(w * a / 255 + b * (1 - a / 255)) for w, b in zip((255, 255, 255), PALETTE["b"]))
           + (255,) for a in (255, 215, 175)]
APP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def app_icon_shapes():
    """A small window: a title bar, a white tutorial page on the left, the black editor with
    its gutter arrow on the right. Each shape is (x0, y0, x1, y1, colour)."""
    shapes = [(2, 6, 62, 60, PALETTE["d"]),             # outer frame
              (4, 8, 60, 16, PALETTE["b"])]             # title bar
    for x, colour in zip((52, 47, 42), BUTTONS):
        shapes.append((x, 10, x + 4, 14, colour))
    shapes.append((4, 18, 31, 58, PALETTE["w"]))        # tutorial page
    for y in (22, 27, 32, 42, 47):
        shapes.append((7, y, 28 if y != 32 else 20, y + 2, PALETTE["g"]))
    shapes.append((7, 37, 24, 39, PALETTE["b"]))        # a link
    shapes.append((33, 18, 60, 58, PALETTE["k"]))       # editor
    shapes.append((33, 18, 38, 58, (48, 48, 48, 255)))  # gutter
    for y in range(0, 5):                               # gutter arrow
        shapes.append((34, 31 + y, 34 + (y if y < 3 else 4 - y) + 1, 32 + y, PALETTE["r"]))
    for y, w, c in ((22, 16, "w"), (27, 12, "w"), (32, 18, "n"), (37, 14, "n"), (42, 10, "w"),
                    (47, 15, "w")):
        shapes.append((40, y, 40 + w, y + 2, PALETTE[c]))
    return shapes


def app_icon(size=64):
    """The icon at `size` pixels: each pixel takes every shape in the share of its area the shape
    covers, so the sizes that do not divide 64 are drawn smooth rather than cut."""
    unit = ICON_UNITS / size
    px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]   # premultiplied
    for x0, y0, x1, y1, colour in app_icon_shapes():
        r, g, b, a = (c / 255 for c in colour)
        for py in range(int(y0 / unit), min(size, int(-(-y1 // unit)) + 1)):
            cy = min(y1, (py + 1) * unit) - max(y0, py * unit)
            if cy <= 0:
                continue
            for qx in range(int(x0 / unit), min(size, int(-(-x1 // unit)) + 1)):
                cx = min(x1, (qx + 1) * unit) - max(x0, qx * unit)
                if cx <= 0:
                    continue
                cover = a * cx * cy / (unit * unit)
                old = px[py][qx]
                px[py][qx] = (r * cover + old[0] * (1 - cover), g * cover + old[1] * (1 - cover),
                              b * cover + old[2] * (1 - cover), cover + old[3] * (1 - cover))
    return [[unpremultiply(p) for p in row] for row in px]


def unpremultiply(pixel):
    r, g, b, a = pixel
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple(min(255, round(c / a * 255)) for c in (r, g, b)) + (min(255, round(a * 255)),)


def app_icon_svg():
    rects = "".join(
        f'  <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" '
        f'fill="#{colour[0]:02x}{colour[1]:02x}{colour[2]:02x}"/>\n'
        for x0, y0, x1, y1, colour in app_icon_shapes())
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{ICON_UNITS}" height="{ICON_UNITS}" '
            f'viewBox="0 0 {ICON_UNITS} {ICON_UNITS}">\n{rects}</svg>\n')


def write_png(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")
    out = sys.argv[1] if len(sys.argv) > 1 else root
    os.makedirs(out, exist_ok=True)
    for name, art in (("open", OPEN), ("cut", CUT), ("copy", COPY), ("paste", PASTE),
                      ("run", RUN), ("help", HELP), ("home", HOME)):
        write_png(os.path.join(out, name + ".png"), from_art(art))
    write_png(os.path.join(out, "bolto.png"), app_icon())
    # The desktop's icon theme: every usual size, and the drawing itself for any other.
    for size in APP_ICON_SIZES:
        folder = os.path.join(out, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "bolto.png"), app_icon(size))
    folder = os.path.join(out, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "bolto.svg"), "w") as f:
        f.write(app_icon_svg())


if __name__ == "__main__":
    main()
