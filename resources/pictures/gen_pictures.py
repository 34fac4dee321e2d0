#!/usr/bin/env python3
"""Draws the Chromvis pictures that are easier to compute than to write by hand.

Each subcommand writes one SVG, which the build renders to PNG with rsvg-convert:

  title WIDTH HEIGHT OUT.svg      grey title strip, column x has grey 192 - floor(64*x/WIDTH)
  splash PALETTE.svg OUT.svg      the About/start panel, with the palette drawing reused at size
  cassette OUT.svg                a yellow audio cassette seen in perspective (drag icon)

and one subcommand checks a rendered strip:

  check-strip PNG WIDTH HEIGHT SCALE
      reads the PNG back and demands every pixel of column x to be exactly the strip grey
      (each 1x column is SCALE pixels wide). On a mismatch it deletes the PNG and fails.

Standard library only.
"""

import math
import re
import struct
import sys
import zlib
from pathlib import Path

FONT = "Liberation Sans"


# --------------------------------------------------------------------------- title strips

def strip_grey(x, width):
    """Grey of column x of a title strip `width` columns wide: 192 at the left down to 129."""
    return 192 - (64 * x) // width


def grey_hex(g):
    return "#%02x%02x%02x" % (g, g, g)


def grey_runs(width, grey_of):
    """Yields (x0, x1, grey) for the maximal runs of equal grey over columns 0..width-1."""
    x0 = 0
    for x in range(1, width + 1):
        if x == width or grey_of(x) != grey_of(x0):
            yield x0, x, grey_of(x0)
            x0 = x


def title_svg(width, height):
    rects = "\n".join(
        f'  <rect x="{x0}" y="0" width="{x1 - x0}" height="{height}" fill="{grey_hex(g)}"/>'
        for x0, x1, g in grey_runs(width, lambda x: strip_grey(x, width)))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">\n{rects}\n</svg>\n')


# --------------------------------------------------------------------------- splash panel

SPLASH_W, SPLASH_H = 313, 158


def rect(x, y, w, h, fill, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}"{extra}/>'


def raised_edge(w, h):
    """Two-pixel raised frame: light on the top and left, dark on the bottom and right."""
    return "\n".join([
        rect(0, 0, w - 1, 1, grey_hex(192)),      # outer top
        rect(0, 0, 1, h - 1, grey_hex(192)),      # outer left
        rect(1, 1, w - 3, 1, grey_hex(224)),      # inner top
        rect(1, 1, 1, h - 3, grey_hex(224)),      # inner left
        rect(1, h - 2, w - 2, 1, grey_hex(126)),  # inner bottom
        rect(w - 2, 1, 1, h - 2, grey_hex(126)),  # inner right
        rect(0, h - 1, w, 1, "#000"),             # outer bottom
        rect(w - 1, 0, 1, h, "#000"),             # outer right
    ])


def stepped_band(x, y, w, h, steps, light, dark):
    """`steps` columns of grey from `light` at the left to `dark` at the right, on whole pixels."""
    out = []
    for i in range(steps):
        x0 = x + (i * w) // steps
        x1 = x + ((i + 1) * w) // steps
        g = light - round(i * (light - dark) / (steps - 1))
        out.append(rect(x0, y, x1 - x0, h, grey_hex(g)))
    return "\n".join(out)


def nested_svg(svg_text, x, y, size):
    """Places a whole SVG document as a nested <svg> at (x, y), `size` pixels square."""
    body = re.sub(r"<\?xml[^>]*\?>\s*", "", svg_text).strip()
    m = re.match(r"<svg\b([^>]*)>", body)
    if not m:
        raise SystemExit("palette drawing: no <svg> root element")
    attrs = m.group(1)
    view_box = re.search(r'viewBox="([^"]*)"', attrs)
    if not view_box:
        raise SystemExit("palette drawing: root element needs a viewBox")
    head = (f'<svg x="{x}" y="{y}" width="{size}" height="{size}" '
            f'viewBox="{view_box.group(1)}">')
    return head + body[m.end():]


def splash_svg(palette_svg_text):
    w, h = SPLASH_W, SPLASH_H
    band_x, band_y, band_w, band_h = 4, 4, w - 8, 30
    parts = [
        '<g shape-rendering="crispEdges">',
        rect(0, 0, w, h, grey_hex(192)),
        raised_edge(w, h),
        stepped_band(band_x, band_y, band_w, band_h, 32, 200, 76),
        '</g>',
        f'<text x="{band_x + band_w - 9}" y="{band_y + 23}" text-anchor="end" '
        f'font-family="{FONT}" font-weight="bold" font-size="22" fill="#fff">Chromvis</text>',
        f'<text x="13" y="57" font-family="{FONT}" font-weight="bold" font-style="italic" '
        f'font-size="16" fill="#686868">Version 1.1</text>',
        f'<text x="13" y="146" font-family="{FONT}" font-size="11" fill="#000">'
        f'\u00a9 2026 Tamiro-Software</text>',
        nested_svg(palette_svg_text, 190, 35, 120),
    ]
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n' + "\n".join(parts) + "\n</svg>\n")


# --------------------------------------------------------------------------- cassette

# The cassette is laid out flat in millimetres (x to the right, y down, origin in its
# middle, front face at z = 0), turned in space and projected with a pinhole camera.
CASSETTE_W, CASSETTE_H, CASSETTE_DEPTH = 100.0, 64.0, 12.0


def rounded_rect_pts(x0, y0, x1, y1, r, n=6):
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0),
                       (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(n + 1):
            a = math.radians(a0 + 90 * i / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def circle_pts(cx, cy, r, n=24):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n))
            for i in range(n)]


class Camera:
    def __init__(self, tilt_x, turn_y, roll_z, distance):
        self.ax, self.ay, self.az = (math.radians(a) for a in (tilt_x, turn_y, roll_z))
        self.distance = distance
        self.scale, self.dx, self.dy = 1.0, 0.0, 0.0

    def raw(self, p):
        x, y, z = p
        c, s = math.cos(self.az), math.sin(self.az)
        x, y = c * x - s * y, s * x + c * y
        c, s = math.cos(self.ax), math.sin(self.ax)
        y, z = c * y - s * z, s * y + c * z
        c, s = math.cos(self.ay), math.sin(self.ay)
        x, z = c * x + s * z, -s * x + c * z
        f = self.distance / (self.distance + z)
        return x * f, y * f

    def fit(self, points, size, margin):
        raw = [self.raw(p) for p in points]
        xs, ys = [p[0] for p in raw], [p[1] for p in raw]
        span = max(max(xs) - min(xs), max(ys) - min(ys))
        self.scale = (size - 2 * margin) / span
        self.dx = size / 2 - self.scale * (max(xs) + min(xs)) / 2
        self.dy = size / 2 - self.scale * (max(ys) + min(ys)) / 2

    def __call__(self, p):
        x, y = self.raw(p)
        return self.dx + self.scale * x, self.dy + self.scale * y


def convex_hull(pts):
    pts = sorted(set(pts))
    if len(pts) < 3:
        return pts

    def half(seq):
        h = []
        for p in seq:
            while len(h) >= 2 and ((h[-1][0] - h[-2][0]) * (p[1] - h[-2][1])
                                   - (h[-1][1] - h[-2][1]) * (p[0] - h[-2][0])) <= 0:
                h.pop()
            h.append(p)
        return h

    lower, upper = half(pts), half(reversed(pts))
    return lower[:-1] + upper[:-1]


def path_d(pts2d):
    return "M " + " L ".join(f"{x:.2f} {y:.2f}" for x, y in pts2d) + " Z"


def cassette_svg(size=32):
    hw, hh = CASSETTE_W / 2, CASSETTE_H / 2
    outline = rounded_rect_pts(-hw, -hh, hw, hh, 4)
    cam = Camera(tilt_x=32, turn_y=-30, roll_z=-12, distance=260)
    front = [(x, y, 0.0) for x, y in outline]
    back = [(x, y, CASSETTE_DEPTH) for x, y in outline]
    cam.fit(front + back, size, 0.9)

    def flat(pts, z=0.0):
        return [cam((x, y, z)) for x, y in pts]

    line = "#4a3600"
    px = 1.0 / cam.scale  # one output pixel in millimetres, for sizing tiny details

    shapes = []
    # the body seen from outside: its silhouette in the shade colour, front face over it
    hull = convex_hull([cam(p) for p in front + back])
    shapes.append(f'<path d="{path_d(hull)}" fill="#d9a200" stroke="{line}" '
                  f'stroke-width="0.8" stroke-linejoin="round"/>')
    shapes.append(f'<path d="{path_d(flat(outline))}" fill="url(#body)" stroke="{line}" '
                  f'stroke-width="0.6" stroke-linejoin="round"/>')
    # label with a coloured stripe, the tape window and both reels
    shapes.append(f'<path d="{path_d(flat(rounded_rect_pts(-42, -27, 42, 12, 3)))}" '
                  f'fill="#fff6cf" stroke="#b08a10" stroke-width="0.4"/>')
    shapes.append(f'<path d="{path_d(flat(rounded_rect_pts(-42, -27, 42, -20, 2)))}" '
                  f'fill="#e8501a"/>')
    shapes.append(f'<path d="{path_d(flat(rounded_rect_pts(-33, -16, 33, 6, 6)))}" '
                  f'fill="#4a3a26" stroke="{line}" stroke-width="0.4"/>')
    for cx in (-21, 21):
        shapes.append(f'<path d="{path_d(flat(circle_pts(cx, -5, 9.5)))}" fill="#ffffff"/>')
        shapes.append(f'<path d="{path_d(flat(circle_pts(cx, -5, 3.8)))}" fill="#2a2014"/>')
    # the lower part with the tape head openings
    trapezoid = [(-31, hh), (-25, 19), (25, 19), (31, hh)]
    shapes.append(f'<path d="{path_d(flat(trapezoid))}" fill="#e6b300" stroke="{line}" '
                  f'stroke-width="0.5" stroke-linejoin="round"/>')
    for cx in (-13, 13):
        shapes.append(f'<path d="{path_d(flat(circle_pts(cx, 25.5, 2.6, 12)))}" fill="{line}"/>')
    # screws in the corners and under the label
    screw_r = max(2.2, 0.9 * px)
    for sx, sy in ((-45, -27), (45, -27), (-45, 27), (45, 27), (0, 16)):
        shapes.append(f'<path d="{path_d(flat(circle_pts(sx, sy, screw_r, 12)))}" '
                      f'fill="#9a9a9a" stroke="#404040" stroke-width="0.35"/>')

    x0, y0 = cam((-hw, -hh, 0))
    x1, y1 = cam((hw, hh, 0))
    defs = (f'<defs><linearGradient id="body" gradientUnits="userSpaceOnUse" '
            f'x1="{x0:.2f}" y1="{y0:.2f}" x2="{x1:.2f}" y2="{y1:.2f}">'
            f'<stop offset="0" stop-color="#ffe866"/><stop offset="1" stop-color="#f5bd00"/>'
            f'</linearGradient></defs>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n{defs}\n' + "\n".join(shapes) + "\n</svg>\n")


# --------------------------------------------------------------------------- PNG read-back

def to_rgba(px):
    if len(px) == 1:
        return (px[0], px[0], px[0], 255)
    if len(px) == 2:
        return (px[0], px[0], px[0], px[1])
    if len(px) == 3:
        return (px[0], px[1], px[2], 255)
    return tuple(px)


def read_png_rgba(path):
    """Decodes an 8-bit grey, grey+alpha, RGB or RGBA PNG into (width, height, rows of
    (r, g, b, a))."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        elif kind == b"IEND":
            break
    width, height, depth, ctype, _, _, interlace = ihdr
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: unsupported PNG layout (depth {depth}, type {ctype})")
    bpp = channels
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([to_rgba(line[x * bpp:x * bpp + bpp]) for x in range(width)])
        prev = line
    return width, height, rows


def check_strip(path, width, height, scale):
    w, h, rows = read_png_rgba(path)
    problems = []
    if (w, h) != (width * scale, height * scale):
        problems.append(f"size {w}x{h}, expected {width * scale}x{height * scale}")
    else:
        for y, row in enumerate(rows):
            for x, px in enumerate(row):
                g = strip_grey(x // scale, width)
                if px != (g, g, g, 255):
                    problems.append(f"pixel ({x},{y}) is {px}, expected grey {g}")
                    if len(problems) >= 5:
                        break
            if len(problems) >= 5:
                break
    if problems:
        Path(path).unlink(missing_ok=True)
        raise SystemExit(f"{path}: " + "; ".join(problems))


# --------------------------------------------------------------------------- entry point

def write(path, text):
    Path(path).write_text(text, encoding="utf-8")


def main(argv):
    usage = __doc__.strip()
    if len(argv) < 2:
        raise SystemExit(usage)
    cmd, args = argv[1], argv[2:]
    if cmd == "title" and len(args) == 3:
        write(args[2], title_svg(int(args[0]), int(args[1])))
    elif cmd == "splash" and len(args) == 2:
        write(args[1], splash_svg(Path(args[0]).read_text(encoding="utf-8")))
    elif cmd == "cassette" and len(args) == 1:
        write(args[0], cassette_svg())
    elif cmd == "check-strip" and len(args) == 4:
        check_strip(args[0], int(args[1]), int(args[2]), int(args[3]))
    else:
        raise SystemExit(usage)


if __name__ == "__main__":
    main(sys.argv)
