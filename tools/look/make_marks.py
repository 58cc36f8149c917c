#!/usr/bin/env python3
"""Draws the three alpha masks of the Quorvel brand mark (standard library only).

QuorvelMark.png (480 x 422): the mark, a ring with a tail.
QuorvelMarkGlass.png (474 x 416): the mark's glass face (the ring and tail, a bevel inside).
QuorvelMarkSolid.png (474 x 416): the mark's full silhouette (the ring filled).
Run: python3 tools/look/make_marks.py daw/look/resources
"""
import math, struct, sys, zlib, os

def capsule_distance(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) - r

def mark_alpha(w, h, inset, filled):
    cx, cy = w * 0.47, h * 0.47
    a, b = w * 0.40 - inset, h * 0.42 - inset
    thickness = w * 0.13 - 2 * inset
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            px, py = x + 0.5 - cx, y + 0.5 - cy
            rho = math.hypot(px / a, py / b)
            outer = (rho - 1.0) * min(a, b)
            inner = (1.0 - rho) * min(a, b) - thickness
            ring = outer if filled else max(outer, inner)
            tail = capsule_distance(px, py, a * 0.30, b * 0.35, a * 1.05, b * 1.02, w * 0.055 - inset)
            d = min(ring, tail)
            alpha = max(0.0, min(1.0, 0.5 - d))
            row += bytes((255, 255, 255, int(round(alpha * 255))))
        rows.append(bytes(row))
    return rows

def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) \
          + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    write_png(os.path.join(out, "QuorvelMark.png"), 480, 422, mark_alpha(480, 422, 0.0, False))
    write_png(os.path.join(out, "QuorvelMarkGlass.png"), 474, 416, mark_alpha(474, 416, 3.0, False))
    write_png(os.path.join(out, "QuorvelMarkSolid.png"), 474, 416, mark_alpha(474, 416, 0.0, True))

if __name__ == "__main__":
    main()
