#!/usr/bin/env python3
"""Draws the sample patch's pictures and models (standard library only).

    scripts/sample_art.py [PATCH_DIR]     (default examples/patch)

Writes sprites/*.png (fish scene), textures/*.png (billiards balls, felt,
wood, cue) and models/*.gltf (cue stick, guide ring). The output is
committed; run this again only to change the art.
"""
import base64
import json
import math
import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) floats 0..1, y from the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes(max(0, min(255, int(round(c * 255)))) for c in (r, g, b, a))
    def chunk(tag, data):
        out = struct.pack(">I", len(data)) + tag + data
        return out + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def smooth(edge, d, width=1.0):
    """Coverage of a shape whose signed distance is d (negative inside)."""
    t = max(0.0, min(1.0, 0.5 - d / width))
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(dst, src, cover):
    """src (r, g, b, a) over dst with extra coverage."""
    a = src[3] * cover
    out_a = a + dst[3] * (1 - a)
    if out_a <= 0:
        return (0, 0, 0, 0)
    rgb = tuple((s * a + d * dst[3] * (1 - a)) / out_a for s, d in zip(src[:3], dst[:3]))
    return rgb + (out_a,)


def ellipse(x, y, cx, cy, rx, ry):
    """Approximate signed distance (pixels) to an ellipse."""
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1) * min(rx, ry)


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def triangle(x, y, a, b, c):
    def edge(p, q):
        ex, ey = q[0] - p[0], q[1] - p[1]
        length = math.hypot(ex, ey)
        return ((x - p[0]) * ey - (y - p[1]) * ex) / length
    d = [edge(a, b), edge(b, c), edge(c, a)]
    if all(v <= 0 for v in d) or all(v >= 0 for v in d):
        return -min(abs(v) for v in d)
    return max(min(abs(v) for v in d), 0.5)


def hex_rgb(h, a=1.0):
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


# --- fish scene sprites (heads point up, as fish swim along their up axis) ---

def fish(body, belly, fin, w, h):
    def pixel(x, y):
        px = (x + 0.5) / w
        py = (y + 0.5) / h
        X, Y = px * w, py * h
        col = (0, 0, 0, 0)
        # tail fin at the bottom, body above, fins at the sides
        tail = triangle(X, Y, (w * 0.5, h * 0.70), (w * 0.12, h * 0.99), (w * 0.88, h * 0.99))
        col = over(col, fin, smooth(0, tail))
        for side in (-1, 1):
            f = triangle(X, Y, (w * 0.5, h * 0.40), (w * (0.5 + side * 0.50), h * 0.58),
                         (w * 0.5, h * 0.60))
            col = over(col, fin, smooth(0, f))
        d = ellipse(X, Y, w * 0.5, h * 0.40, w * 0.34, h * 0.36)
        shade = mix(body, belly, max(0.0, 1 - abs(X - w * 0.5) / (w * 0.34)) ** 2)
        stripe = abs(Y - h * 0.45) < h * 0.035
        if stripe:
            shade = mix(shade, (1, 1, 1, 1), 0.6)
        col = over(col, shade, smooth(0, d))
        for side in (-1, 1):
            e = circle(X, Y, w * (0.5 + side * 0.17), h * 0.18, w * 0.07)
            col = over(col, (1, 1, 1, 1), smooth(0, e))
            p = circle(X, Y, w * (0.5 + side * 0.18), h * 0.17, w * 0.035)
            col = over(col, (0.05, 0.05, 0.1, 1), smooth(0, p))
        return col
    return pixel


def glow(inner, outer, w, h):
    def pixel(x, y):
        d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2) / (w / 2)
        core = smooth(0, (d - 0.45) * w / 2)
        halo = max(0.0, 1 - d) ** 1.5
        col = over((0, 0, 0, 0), outer[:3] + (halo,), 1)
        return over(col, inner, core)
    return pixel


def gun(w, h):
    def pixel(x, y):
        X, Y = x + 0.5, y + 0.5
        col = (0, 0, 0, 0)
        barrel = max(abs(X - w / 2) - w * 0.12, abs(Y - h * 0.32) - h * 0.30)
        col = over(col, hex_rgb("8fa3b8"), smooth(0, barrel))
        muzzle = max(abs(X - w / 2) - w * 0.16, abs(Y - h * 0.05) - h * 0.04)
        col = over(col, hex_rgb("ffd84a"), smooth(0, muzzle))
        base = circle(X, Y, w / 2, h * 0.72, w * 0.42)
        col = over(col, mix(hex_rgb("3b4f66"), hex_rgb("6f8aa6"), max(0, 1 - Y / h)), smooth(0, base))
        ring = abs(circle(X, Y, w / 2, h * 0.72, w * 0.30)) - w * 0.04
        col = over(col, hex_rgb("ffd84a"), smooth(0, ring))
        return col
    return pixel


def lock_mark(w, h):
    def pixel(x, y):
        X, Y = x + 0.5, y + 0.5
        r = abs(circle(X, Y, w / 2, h / 2, w * 0.36)) - w * 0.05
        col = over((0, 0, 0, 0), hex_rgb("ff3b3b"), smooth(0, r))
        for dx, dy in ((1, 0), (0, 1)):
            bar = max(abs((X - w / 2) * dy + (Y - h / 2) * dx) - w * 0.03,
                      abs(abs((X - w / 2) * dx + (Y - h / 2) * dy) - w * 0.36) - w * 0.12)
            col = over(col, hex_rgb("ff3b3b"), smooth(0, bar))
        return col
    return pixel


def coin(w, h):
    def pixel(x, y):
        X, Y = x + 0.5, y + 0.5
        col = over((0, 0, 0, 0), mix(hex_rgb("ffe27a"), hex_rgb("d99a16"), Y / h),
                   smooth(0, circle(X, Y, w / 2, h / 2, w * 0.46)))
        ring = abs(circle(X, Y, w / 2, h / 2, w * 0.33)) - w * 0.03
        col = over(col, hex_rgb("b87a0a"), smooth(0, ring))
        shine = circle(X, Y, w * 0.38, h * 0.35, w * 0.08)
        return over(col, (1, 1, 1, 0.8), smooth(0, shine))
    return pixel


def splash(w, h):
    def pixel(x, y):
        X, Y = x + 0.5 - w / 2, y + 0.5 - h / 2
        d = math.hypot(X, Y) / (w / 2)
        a = math.atan2(Y, X)
        spikes = 0.75 + 0.2 * math.cos(a * 9)
        ring = smooth(0, (abs(d - spikes * 0.8) - 0.12) * w / 2)
        return over((0, 0, 0, 0), (0.85, 0.95, 1, 0.9), ring)
    return pixel


def sea_bottom(top, deep, sand, rocks, seed, w, h):
    rng = random.Random(seed)
    blobs = [(rng.uniform(0, w), h * rng.uniform(0.78, 0.95), rng.uniform(w * 0.03, w * 0.09),
              rng.choice(rocks)) for _ in range(14)]
    rays = [(rng.uniform(0, w), rng.uniform(0.02, 0.06) * w) for _ in range(5)]
    def pixel(x, y):
        t = y / h
        col = mix(top, deep, t)
        for rx, rw in rays:
            slant = rx + (y * 0.35)
            if abs(x - slant) < rw:
                col = mix(col, (0.8, 0.95, 1, 1), 0.08 * (1 - t) * (1 - abs(x - slant) / rw))
        dune = h * (0.86 + 0.04 * math.sin(x / w * 7 + seed))
        col = over(col, sand, smooth(0, dune - y, 2.0))
        for bx, by, br, bc in blobs:
            col = over(col, bc, smooth(0, ellipse(x, y, bx, by, br, br * 0.6), 1.5))
        return col
    return pixel


def wave(w, h):
    def pixel(x, y):
        u = x / w
        foam = math.exp(-((u - 0.5) / 0.18) ** 2)
        bubbles = 0.5 + 0.5 * math.sin(y * 0.2 + u * 12)
        return (0.9, 0.97, 1, 0.75 * foam * (0.7 + 0.3 * bubbles))
    return pixel


# --- billiards textures ---

DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
}

BALL_COLOURS = {1: "ffd500", 2: "0033e6", 3: "e60000", 4: "660099", 5: "ff7300", 6: "00801a",
                7: "801a00", 8: "0d0d0d"}


def ball(number, w=256, h=128):
    base = hex_rgb(BALL_COLOURS[(number - 1) % 8 + 1]) if number else (1, 1, 1, 1)
    stripe = number > 8
    text = str(number)
    def pixel(x, y):
        u, v = (x + 0.5) / w, (y + 0.5) / h  # v from the top: v=0 is the top pole
        lat = abs(v - 0.5)
        col = (1, 1, 1, 1) if stripe else base
        if stripe and lat < 0.2:
            col = base
        if number == 0:
            for cu, cv in ((0.0, 0.5), (0.25, 0.5), (0.5, 0.5), (0.75, 0.5), (0.0, 0.1), (0.0, 0.9)):
                du = min(abs(u - cu), 1 - abs(u - cu)) * w
                if math.hypot(du, (v - cv) * h) < 6:
                    col = hex_rgb("d01010")
            return col
        for cu in (0.25, 0.75):
            du, dv = (u - cu) * w, (v - 0.5) * h
            d = math.hypot(du, dv)
            if d < 17:
                col = (1, 1, 1, 1)
                # the number, 3 x 5 cells of 4 pixels per digit
                cell = 4
                total = len(text) * 4 * cell - cell
                gx = int((du + total / 2) // cell)
                gy = int((dv + 2.5 * cell) // cell)
                digit, column = divmod(gx, 4)
                if 0 <= digit < len(text) and column < 3 and 0 <= gy < 5:
                    if DIGITS[text[digit]][gy][column] == "1":
                        col = (0.05, 0.05, 0.05, 1)
        return col
    return pixel


def noise_texture(a, b, seed, w=128, h=128, grain=False):
    rng = random.Random(seed)
    values = [rng.random() for _ in range(w * h)]
    def pixel(x, y):
        n = values[y * w + x]
        if grain:
            n = 0.5 + 0.5 * math.sin(x * 0.35 + math.sin(y * 0.05) * 3 + n * 0.8)
        return mix(a, b, n * 0.5)
    return pixel


def cue_texture(w=64, h=256):
    # u around the stick, v along it: v = 0 (top row last) at the tip.
    def pixel(x, y):
        t = 1 - (y + 0.5) / h  # 0 at the tip
        if t < 0.012:
            return hex_rgb("3a7bd5")
        if t < 0.03:
            return hex_rgb("f4f1e8")
        if t < 0.62:
            return hex_rgb("f2dcb3")
        if t < 0.66:
            return hex_rgb("1c1c1c")
        if t < 0.9:
            diamond = abs(((x / w * 4) % 1) - 0.5) + abs(((t - 0.66) / 0.24 * 3 % 1) - 0.5) < 0.25
            return hex_rgb("ffffff") if diamond else hex_rgb("5a2a12")
        return hex_rgb("1c1c1c")
    return pixel


# --- models ---

def gltf(path, vertices, normals, uvs, indices):
    """A one-mesh glTF with an embedded buffer. Input is in the engine's
    left-handed space; glTF is right-handed, so z is negated here (and
    negated back by the loader)."""
    pos = b"".join(struct.pack("<3f", x, y, -z) for x, y, z in vertices)
    nor = b"".join(struct.pack("<3f", x, y, -z) for x, y, z in normals)
    tex = b"".join(struct.pack("<2f", u, 1 - v) for u, v in uvs)
    ind = b"".join(struct.pack("<I", i) for i in indices)
    data = pos + nor + tex + ind
    lo = [min(v[k] * (-1 if k == 2 else 1) for v in vertices) for k in range(3)]
    hi = [max(v[k] * (-1 if k == 2 else 1) for v in vertices) for k in range(3)]
    views, offset = [], 0
    for chunk, target in ((pos, 34962), (nor, 34962), (tex, 34962), (ind, 34963)):
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(chunk), "target": target})
        offset += len(chunk)
    n = len(vertices)
    doc = {
        "asset": {"version": "2.0", "generator": "gamehost sample_art.py"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2},
                                    "indices": 3, "mode": 4}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": n, "type": "VEC2"},
            {"bufferView": 3, "componentType": 5125, "count": len(indices), "type": "SCALAR"},
        ],
        "bufferViews": views,
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
    }
    # glTF winds front faces counter-clockwise; the engine's clockwise faces
    # turn counter-clockwise through the mirror above, so indices stay.
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def lathe(profile, segments):
    """Surface of revolution about the z axis; profile = [(z, radius, v)].
    Faces clockwise seen from outside (the engine's convention)."""
    vs, ns, uvs, idx = [], [], [], []
    for (z, r, v) in profile:
        for s in range(segments + 1):
            a = s / segments * 2 * math.pi
            vs.append((r * math.cos(a), r * math.sin(a), z))
            ns.append((math.cos(a), math.sin(a), 0))
            uvs.append((s / segments, v))
    ring = segments + 1
    for i in range(len(profile) - 1):
        for s in range(segments):
            a, b = i * ring + s, (i + 1) * ring + s
            idx += [a, b, a + 1, a + 1, b, b + 1]
    return vs, ns, uvs, idx


def cue_stick(path):
    # Tip at z = 0, butt 24 units behind (-z), radius 0.07 to 0.17.
    length = 24.0
    profile = [(0.0, 0.0, 0.0), (0.0, 0.07, 0.0)]
    for i in range(1, 11):
        t = i / 10
        profile.append((-length * t, 0.07 + 0.10 * t ** 1.3, t))
    profile.append((-length, 0.0, 1.0))
    gltf(path, *lathe(profile, 20))


def guide_ring(path, inner=0.40, outer=0.48, segments=48):
    vs, ns, uvs, idx = [], [], [], []
    for s in range(segments + 1):
        a = s / segments * 2 * math.pi
        for r in (inner, outer):
            vs.append((r * math.cos(a), 0.0, r * math.sin(a)))
            ns.append((0, 1, 0))
            uvs.append((s / segments, 0 if r == inner else 1))
    for s in range(segments):
        a = s * 2
        idx += [a, a + 1, a + 2, a + 1, a + 3, a + 2]
    gltf(path, vs, ns, uvs, idx)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples", "patch")
    sp = lambda name: os.path.join(root, "sprites", name + ".png")
    tx = lambda name: os.path.join(root, "textures", name + ".png")
    write_png(sp("fish_small"), 80, 128, fish(hex_rgb("ff8c1a"), hex_rgb("ffd27a"), hex_rgb("ff5a1a"), 80, 128))
    write_png(sp("fish_big"), 180, 400, fish(hex_rgb("3a5bd9"), hex_rgb("9fd0ff"), hex_rgb("7a3ad9"), 180, 400))
    write_png(sp("bullet"), 48, 48, glow((1, 0.95, 0.6, 1), (1, 0.7, 0.2, 1), 48, 48))
    write_png(sp("gun"), 160, 240, gun(160, 240))
    write_png(sp("lock_mark"), 96, 96, lock_mark(96, 96))
    write_png(sp("coin"), 120, 120, coin(120, 120))
    write_png(sp("splash"), 128, 128, splash(128, 128))
    write_png(sp("fish_wave"), 125, 375, wave(125, 375))
    write_png(sp("bottom_reef"), 667, 375,
              sea_bottom(hex_rgb("1b8fbf"), hex_rgb("0b3d6b"), hex_rgb("d9c28a"),
                         [hex_rgb("e0605a"), hex_rgb("f29e4c"), hex_rgb("b04fa0")], 3, 667, 375))
    write_png(sp("bottom_cave"), 667, 375,
              sea_bottom(hex_rgb("2a4a7a"), hex_rgb("141a3a"), hex_rgb("6b6256"),
                         [hex_rgb("4a4a5a"), hex_rgb("3a5a5a"), hex_rgb("5a3a4a")], 8, 667, 375))
    for n in range(16):
        write_png(tx("ball_%d" % n), 256, 128, ball(n))
    write_png(tx("felt"), 128, 128, noise_texture(hex_rgb("1f8a3c"), hex_rgb("2aa34c"), 1))
    write_png(tx("wood"), 128, 128, noise_texture(hex_rgb("5a2e14"), hex_rgb("8a4a22"), 2, grain=True))
    write_png(tx("cue_wood"), 64, 256, cue_texture())
    write_png(tx("cue_gold"), 64, 256, cue_texture())
    cue_stick(os.path.join(root, "models", "CueStick.gltf"))
    guide_ring(os.path.join(root, "models", "GuideRing.gltf"))


if __name__ == "__main__":
    main()
