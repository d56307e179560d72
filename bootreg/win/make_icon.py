"""Writes the program icon of Bootreg: a blue disc with a white ring and check mark, at 16 and
32 pixels, as a 32-bit .ico. Drawn here so the build needs no image files."""
import math
import struct
import sys


def pixel(size, x, y):
    c = (size - 1) / 2.0
    s = size / 32.0
    dx, dy = x - c, y - c
    d = math.hypot(dx, dy)
    outer = 15.5 * s
    if d > outer:
        return (0, 0, 0, 0)
    alpha = 255 if d < outer - 1 else int(255 * (outer - d))
    # vertical gradient from light to deep blue
    t = y / (size - 1)
    r, g, b = int(90 - 60 * t), int(160 - 70 * t), int(245 - 35 * t)
    ring = abs(d - 11.5 * s) < 1.2 * s
    # check mark: two strokes (9,16)-(14,21) and (14,21)-(23,11) in 32-pixel units
    px, py = x / s, y / s

    def near(ax, ay, bx, by):
        vx, vy = bx - ax, by - ay
        u = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - (ax + u * vx), py - (ay + u * vy)) < 1.8

    if ring or near(9, 16, 14, 21) or near(14, 21, 23, 11):
        r, g, b = 255, 255, 255
    return (b, g, r, alpha)


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        rows.append(b"".join(struct.pack("4B", *pixel(size, x, y)) for x in range(size)))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    andmask = bytes(mask_row * size)  # alpha decides; the mask stays clear
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return header + xor + andmask


def main(path):
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
