#!/usr/bin/env python3
"""Draws the application's own images into resources/images/ (committed as PNG).

Plain Python: shapes are signed-distance functions, covered with a one-pixel soft edge and
composited over the background, and the result is written as an RGBA PNG with zlib.
Run it again after changing a drawing: python3 scripts/make-images.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")

TEAL = (78, 196, 203, 255)
GREY = (102, 102, 102, 255)
DARK = (48, 48, 48, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, width, height, fill=CLEAR):
        self.width, self.height = width, height
        self.pixels = [[list(fill) for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, color, alpha):
        if alpha <= 0.0:
            return
        a = alpha * color[3] / 255.0
        dst = self.pixels[y][x]
        out_a = a + dst[3] / 255.0 * (1.0 - a)
        if out_a <= 0.0:
            return
        for i in range(3):
            dst[i] = (color[i] * a + dst[i] * dst[3] / 255.0 * (1.0 - a)) / out_a
        dst[3] = out_a * 255.0

    def draw(self, distance, color, box=None):
        """Covers the pixels whose centres lie inside the shape (distance < 0), soft by one pixel."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        for y in range(max(0, int(y0) - 1), min(self.height, int(y1) + 2)):
            for x in range(max(0, int(x0) - 1), min(self.width, int(x1) + 2)):
                coverage = min(1.0, max(0.0, 0.5 - distance(x + 0.5, y + 0.5)))
                self.blend(x, y, color, coverage)

    def shade(self, function, box=None):
        """Blends function(x, y) -> (colour, alpha) over every pixel of the box."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                color, alpha = function(x + 0.5, y + 0.5)
                self.blend(x, y, color, alpha)

    def save(self, name):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)
            for p in row:
                raw.extend(max(0, min(255, int(round(v)))) for v in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                    + chunk(b"IEND", b""))


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2.0


def segment(ax, ay, bx, by, width):
    def distance(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2.0
    return distance


def polygon(points):
    """Convex polygon, corners in either order: the largest distance outside its edges."""
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    edges = []
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        nx, ny = by - ay, ax - bx
        length = math.hypot(nx, ny)
        nx, ny = nx / length, ny / length
        if (cx - ax) * nx + (cy - ay) * ny > 0:
            nx, ny = -nx, -ny
        edges.append((ax, ay, nx, ny))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def box_of(points, margin=2):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin)


def arrow(canvas, ax, ay, bx, by, color, width=3.0, head=10.0):
    """A dimension arrow with heads at both ends."""
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    canvas.draw(segment(ax + ux * head, ay + uy * head, bx - ux * head, by - uy * head, width), color,
                box_of([(ax, ay), (bx, by)], width))
    for (px, py, sx, sy) in ((ax, ay, ux, uy), (bx, by, -ux, -uy)):
        tip = [(px, py), (px + sx * head - sy * head * 0.5, py + sy * head + sx * head * 0.5),
               (px + sx * head + sy * head * 0.5, py + sy * head - sx * head * 0.5)]
        canvas.draw(polygon(tip), color, box_of(tip))


def fringes(x, y, period, phase=0.0):
    """Intensity 0..1 of a sinusoidal fringe pattern, as the projector casts it."""
    return 0.5 + 0.5 * math.cos(2.0 * math.pi * x / period + phase)


def fringe_sphere(canvas, cx, cy, r, period):
    """A sphere lit by vertical fringes that bend with its depth, the picture of a scan."""
    def paint(x, y):
        dx, dy = x - cx, y - cy
        d2 = dx * dx + dy * dy
        if d2 >= r * r:
            return CLEAR, 0.0
        depth = math.sqrt(r * r - d2)
        shade = 0.35 + 0.65 * depth / r
        v = fringes(x + 0.6 * depth, y, period) * shade
        color = (TEAL[0] * v + 20, TEAL[1] * v + 20, TEAL[2] * v + 20, 255)
        return color, min(1.0, r - math.sqrt(d2))
    canvas.shade(paint, (cx - r, cy - r, cx + r + 1, cy + r + 1))


def vertical_gradient(canvas, top, bottom):
    h = canvas.height
    canvas.shade(lambda x, y: (tuple(t + (b - t) * y / h for t, b in zip(top, bottom)), 1.0))


def splash():
    c = Canvas(512, 512)
    vertical_gradient(c, (40, 40, 40, 255), (102, 102, 102, 255))
    fringe_sphere(c, 256, 220, 170, 26.0)
    c.draw(ring(256, 220, 176, 4), TEAL, (76, 40, 436, 400))
    # Projector and camera above the object, with their rays.
    for x in (150, 362):
        c.draw(segment(x, 20, 256, 120, 1.5), (255, 255, 255, 90), (min(x, 256), 20, max(x, 256), 120))
    c.save("splash.png")


def logo(name, width, height, period):
    c = Canvas(width, height)
    r = height / 2.0 - 3
    fringe_sphere(c, r + 3, height / 2.0, r, period)
    for i, length in enumerate((0.9, 0.7, 0.5)):
        y = height * (0.3 + 0.2 * i)
        c.draw(segment(2 * r + 14, y, 2 * r + 14 + (width - 2 * r - 20) * length, y, height / 10.0), WHITE)
    c.save(name)


def slogan():
    c = Canvas(400, 120, DARK)
    c.shade(lambda x, y: ((TEAL[0], TEAL[1], TEAL[2], 255), fringes(x + 8 * math.sin(y / 20.0), y, 16.0) * 0.8),
            (0, 0, 400, 120))
    fringe_sphere(c, 200, 60, 52, 12.0)
    c.draw(ring(200, 60, 55, 3), WHITE, (140, 0, 260, 120))
    c.save("orlix_slogan.png")


def focus_image():
    """A Siemens star: spokes whose contrast shows a sharp or blurred projection at once."""
    c = Canvas(512, 512, WHITE)
    spokes = 36

    def paint(x, y):
        dx, dy = x - 256, y - 256
        r = math.hypot(dx, dy)
        if r > 240 or r < 1:
            return CLEAR, 0.0
        angle = math.atan2(dy, dx)
        # Soften the edge by the angular width of one pixel at this radius.
        s = math.sin(angle * spokes / 2.0)
        edge = abs(s) / (spokes / 2.0 / r)
        return (0, 0, 0, 255), (min(1.0, 0.5 + edge) if s > 0 else max(0.0, 0.5 - edge)) * min(1.0, 240 - r)
    c.shade(paint)
    c.draw(ring(256, 256, 242, 3), (0, 0, 0, 255), (0, 0, 512, 512))
    c.draw(circle(256, 256, 6), (255, 0, 0, 255), (248, 248, 264, 264))
    c.save("focus_Image.png")


def checkboxes():
    for name, checked in (("checkbox_checked_transparent.png", True), ("checkbox_unchecked_transparent.png", False)):
        c = Canvas(16, 16)
        square = [(1, 1), (15, 1), (15, 15), (1, 15)]
        for (ax, ay), (bx, by) in zip(square, square[1:] + square[:1]):
            c.draw(segment(ax, ay, bx, by, 1.2), TEAL)
        if checked:
            c.draw(segment(4, 8.5, 7, 11.5, 2.0), TEAL)
            c.draw(segment(7, 11.5, 12.5, 4.5, 2.0), TEAL)
        c.save(name)


def arrows():
    for name, up in (("up_arrow_transparent.png", True), ("down_arrow_transparent.png", False)):
        c = Canvas(7, 7)
        tip, base = (1.0, 6.0) if up else (6.0, 1.0)
        c.draw(polygon([(3.5, tip), (0.2, base), (6.8, base)]), TEAL)
        c.save(name)


def eyes():
    lid = [(1.5 + i * 13.0 / 12, 8 - 5.0 * math.sin(math.pi * i / 12)) for i in range(13)]
    c = Canvas(16, 16)
    for (ax, ay), (bx, by) in zip(lid, lid[1:]):
        c.draw(segment(ax, ay, bx, by, 1.3), DARK)
        c.draw(segment(ax, 16 - ay, bx, 16 - by, 1.3), DARK)
    c.draw(circle(8, 8, 2.6), DARK)
    c.save("eye_open.png")
    c = Canvas(16, 16)
    for (ax, ay), (bx, by) in zip(lid, lid[1:]):
        c.draw(segment(ax, 16 - ay, bx, 16 - by, 1.3), DARK)
    for x in (4, 8, 12):
        c.draw(segment(x, 11.5, x + (x - 8) * 0.3, 14, 1.1), DARK)
    c.save("eye_close.png")


def setup_diagram(dimension):
    """Side view of the scanner: projector and camera above the reference plane, one dimension marked."""
    c = Canvas(428, 349, (60, 60, 60, 255))
    projector = [(90, 50), (150, 50), (150, 90), (90, 90)]
    camera = [(250, 55), (300, 55), (300, 85), (250, 85)]
    c.draw(polygon(projector), GREY, box_of(projector))
    c.draw(circle(150, 70, 9), WHITE, (140, 60, 160, 80))
    c.draw(polygon(camera), GREY, box_of(camera))
    c.draw(circle(250, 70, 8), WHITE, (241, 61, 259, 79))
    plane = [(60, 270), (330, 270), (380, 310), (110, 310)]
    c.draw(polygon(plane), (200, 200, 200, 255), box_of(plane))
    for y in range(272, 310, 8):
        c.shade(lambda x, yy: ((TEAL[0], TEAL[1], TEAL[2], 255), 0.35 * fringes(x, yy, 16.0)),
                (62 + (y - 270) * 1.25, y, 328 + (y - 270) * 1.25, y + 4))
    for x in (90, 330):
        c.draw(segment(150, 70, x + 25, 290, 1.2), (255, 255, 255, 120), box_of([(150, 70), (x + 25, 290)]))
    c.draw(segment(250, 70, 205, 290, 1.2), (255, 255, 255, 120), box_of([(250, 70), (205, 290)]))
    if dimension == "d":
        arrow(c, 150, 30, 250, 30, TEAL)
    elif dimension == "l":
        arrow(c, 60, 70, 60, 290, TEAL)
    elif dimension == "w":
        arrow(c, 110, 330, 380, 330, TEAL)
    else:
        # The plane's depth in this view is the target's height.
        arrow(c, 345, 258, 398, 300, TEAL, head=8.0)
    c.save("orlix-scanner-v3-setup_dark_%s.png" % dimension)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    splash()
    logo("Orlix_Logo2.png", 120, 40, 6.0)
    logo("Halden9_Logo.png", 96, 48, 7.0)
    slogan()
    focus_image()
    checkboxes()
    arrows()
    eyes()
    for d in "dlwh":
        setup_diagram(d)
