#!/usr/bin/env python3
"""Writes a minimal TrueType font as the seed of fuzz_font_build.

Without a valid font the fuzzer never gets past FreeType refusing the bytes.
The glyphs cover the outline kinds the font build must handle: a letter with
a hole, quadratic curves with runs of off-curve points, contours without any
on-curve point, overlapping and self-crossing contours, composites (scaled,
rotated, nested) and an empty glyph. Characters outside the map fall back to
glyph 0.

    tests/fuzz/make_seed_font.py tests/fuzz/corpus/fuzz_font_build/seed.ttf
"""
import struct
import sys

UNITS_PER_EM = 1000
ASCENDER = 800
DESCENDER = -200

ON, OFF = 1, 0

# Simple glyphs: contours of (x, y, on-curve) points, outer contours
# clockwise, holes counter-clockwise, as TrueType expects.
NOTDEF = [
    [(50, 0, ON), (50, 700, ON), (450, 700, ON), (450, 0, ON)],
    [(100, 50, ON), (400, 50, ON), (400, 650, ON), (100, 650, ON)],
]
DOT = [[(50, 0, ON), (50, 120, ON), (170, 120, ON), (170, 0, ON)]]
# Two clockwise bars crossing: covered twice in the middle.
PLUS = [
    [(50, 250, ON), (50, 350, ON), (550, 350, ON), (550, 250, ON)],
    [(250, 50, ON), (250, 550, ON), (350, 550, ON), (350, 50, ON)],
]
# Only off-curve points: every on-curve point is implied.
ZERO = [
    [(300, 700, OFF), (550, 350, OFF), (300, 0, OFF), (50, 350, OFF)],
    [(300, 550, OFF), (175, 350, OFF), (300, 150, OFF), (425, 350, OFF)],
]
LETTER_A = [
    [(10, 0, ON), (260, 700, ON), (340, 700, ON), (590, 0, ON),
     (500, 0, ON), (440, 180, ON), (160, 180, ON), (100, 0, ON)],
    [(190, 260, ON), (410, 260, ON), (300, 580, ON)],
]
# One contour crossing itself.
BOWTIE = [[(50, 0, ON), (550, 600, ON), (550, 0, ON), (50, 600, ON)]]
LETTER_O = [
    [(300, 520, ON), (560, 520, OFF), (560, 260, ON), (560, 0, OFF), (300, 0, ON),
     (130, 0, OFF), (40, 130, OFF), (40, 390, OFF), (130, 520, OFF)],
    [(300, 410, ON), (150, 410, OFF), (150, 260, ON), (150, 110, OFF),
     (300, 110, ON), (450, 110, OFF), (450, 260, ON), (450, 410, OFF)],
]

# Composite component flags.
ARG_1_AND_2_ARE_WORDS = 0x0001
ARGS_ARE_XY_VALUES = 0x0002
WE_HAVE_A_SCALE = 0x0008
MORE_COMPONENTS = 0x0020
WE_HAVE_AN_X_AND_Y_SCALE = 0x0040
WE_HAVE_A_TWO_BY_TWO = 0x0080

# Glyph order: (name, advance, simple contours or composite components).
# A component is (glyph name, dx, dy, transform (xx, xy, yx, yy) or None).
HALF_TURN_COS = 0.70709228515625  # 1/sqrt(2) in F2Dot14
GLYPHS = [
    (".notdef", 500, NOTDEF),
    ("space", 250, []),
    ("period", 220, DOT),
    ("plus", 600, PLUS),
    ("zero", 600, ZERO),
    ("A", 600, LETTER_A),
    ("X", 600, BOWTIE),
    ("o", 600, LETTER_O),
    ("Adieresis", 600, ("A", 0, 0, None), ("period", 150, 760, None), ("period", 330, 760, None)),
    ("odieresis", 600, ("o", 40, 0, (0.875, 0, 0, 0.875)), ("period", 150, 600, (1.0, 0, 0, 0.75)),
     ("period", 330, 600, None)),
    ("asterisk", 600, ("plus", 300, -120, (HALF_TURN_COS, HALF_TURN_COS, -HALF_TURN_COS, HALF_TURN_COS))),
    ("Euro", 640, ("Adieresis", 20, 0, None)),
]

CHARACTER_MAP = {
    0x20: "space", 0x2A: "asterisk", 0x2B: "plus", 0x2E: "period", 0x30: "zero",
    0x41: "A", 0x58: "X", 0x6F: "o", 0xC4: "Adieresis", 0xF6: "odieresis",
    0x3A9: "o", 0x3B1: "zero", 0x20AC: "Euro",
}


def is_composite(entry):
    return len(entry) > 3 or (len(entry) == 3 and isinstance(entry[2], tuple))


def components(entry):
    return list(entry[2:])


def index_of(name):
    return [g[0] for g in GLYPHS].index(name)


def glyph_points(name):
    """Every point of a glyph, composites resolved, for bounding boxes."""
    entry = GLYPHS[index_of(name)]
    if not is_composite(entry):
        return [(x, y) for contour in entry[2] for (x, y, _) in contour]
    points = []
    for component, dx, dy, matrix in components(entry):
        xx, xy, yx, yy = matrix or (1, 0, 0, 1)
        for x, y in glyph_points(component):
            points.append((round(x * xx + y * yx + dx), round(x * xy + y * yy + dy)))
    return points


def bounding_box(name):
    points = glyph_points(name)
    if not points:
        return (0, 0, 0, 0)
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def coordinate_bytes(delta, short_flag, same_flag):
    """Flag bits and bytes of one delta in TrueType's compact form."""
    if delta == 0:
        return same_flag, b""
    if -255 <= delta <= 255:
        return short_flag | (same_flag if delta > 0 else 0), struct.pack(">B", abs(delta))
    return 0, struct.pack(">h", delta)


def packed_flags(flags):
    """Flags with runs folded by the repeat bit."""
    out = bytearray()
    i = 0
    while i < len(flags):
        run = 1
        while i + run < len(flags) and flags[i + run] == flags[i] and run < 255:
            run += 1
        if run > 1:
            out += struct.pack(">BB", flags[i] | 0x08, run - 1)
        else:
            out += struct.pack(">B", flags[i])
        i += run
    return bytes(out)


def simple_glyph(name, contours):
    if not contours:
        return b""
    ends, flags, xs, ys = [], [], b"", b""
    last_x = last_y = 0
    for contour in contours:
        for x, y, on in contour:
            x_flag, x_bytes = coordinate_bytes(x - last_x, 0x02, 0x10)
            y_flag, y_bytes = coordinate_bytes(y - last_y, 0x04, 0x20)
            flags.append(on | x_flag | y_flag)
            xs += x_bytes
            ys += y_bytes
            last_x, last_y = x, y
        ends.append(len(flags) - 1)
    header = struct.pack(">h4h", len(contours), *bounding_box(name))
    body = struct.pack(">%dH" % len(ends), *ends) + struct.pack(">H", 0)
    return header + body + packed_flags(flags) + xs + ys


def f2dot14(value):
    return struct.pack(">h", round(value * 16384))


def composite_glyph(name, parts):
    out = bytearray(struct.pack(">h4h", -1, *bounding_box(name)))
    for k, (component, dx, dy, matrix) in enumerate(parts):
        flags = ARGS_ARE_XY_VALUES
        if k + 1 < len(parts):
            flags |= MORE_COMPONENTS
        small = -128 <= dx <= 127 and -128 <= dy <= 127
        args = struct.pack(">bb", dx, dy) if small else struct.pack(">hh", dx, dy)
        if not small:
            flags |= ARG_1_AND_2_ARE_WORDS
        transform = b""
        if matrix is not None:
            xx, xy, yx, yy = matrix
            if xy == 0 and yx == 0 and xx == yy:
                flags |= WE_HAVE_A_SCALE
                transform = f2dot14(xx)
            elif xy == 0 and yx == 0:
                flags |= WE_HAVE_AN_X_AND_Y_SCALE
                transform = f2dot14(xx) + f2dot14(yy)
            else:
                flags |= WE_HAVE_A_TWO_BY_TWO
                transform = f2dot14(xx) + f2dot14(xy) + f2dot14(yx) + f2dot14(yy)
        out += struct.pack(">HH", flags, index_of(component)) + args + transform
    return bytes(out)


def glyph_data(entry):
    if is_composite(entry):
        return composite_glyph(entry[0], components(entry))
    return simple_glyph(entry[0], entry[2])


def glyf_and_loca():
    glyf, offsets = b"", [0]
    for entry in GLYPHS:
        data = glyph_data(entry)
        data += b"\0" * (len(data) % 2)  # short loca offsets count words
        glyf += data
        offsets.append(len(glyf))
    loca = struct.pack(">%dH" % len(offsets), *[o // 2 for o in offsets])
    return glyf, loca


def component_depth(name):
    entry = GLYPHS[index_of(name)]
    if not is_composite(entry):
        return 0
    return 1 + max(component_depth(c[0]) for c in components(entry))


def simple_profile(name):
    """Points and contours of a glyph with composites resolved."""
    entry = GLYPHS[index_of(name)]
    if not is_composite(entry):
        return sum(len(c) for c in entry[2]), len(entry[2])
    totals = [simple_profile(c[0]) for c in components(entry)]
    return sum(t[0] for t in totals), sum(t[1] for t in totals)


def maxp():
    names = [g[0] for g in GLYPHS]
    simple = [g for g in GLYPHS if not is_composite(g)]
    composite = [g[0] for g in GLYPHS if is_composite(g)]
    return struct.pack(
        ">IHHHHHHHHHHHHHH", 0x00010000, len(GLYPHS),
        max(sum(len(c) for c in g[2]) for g in simple), max(len(g[2]) for g in simple),
        max(simple_profile(n)[0] for n in composite), max(simple_profile(n)[1] for n in composite),
        2, 0, 0, 0, 0, 0, 0,
        max(len(components(GLYPHS[index_of(n)])) for n in composite),
        max(component_depth(n) for n in names))


def head(font_box):
    return struct.pack(
        ">IIIIHHqq4hHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS_PER_EM,
        0, 0, *font_box, 0, 8, 2, 0, 0)


def hhea(font_box):
    advances = [g[1] for g in GLYPHS]
    return struct.pack(
        ">Ihhh H hhh hhh 4h h H".replace(" ", ""), 0x00010000, ASCENDER, DESCENDER, 0,
        max(advances), font_box[0], 0, font_box[2], 1, 0, 0, 0, 0, 0, 0, 0, len(GLYPHS))


def hmtx():
    return b"".join(struct.pack(">Hh", g[1], bounding_box(g[0])[0]) for g in GLYPHS)


def os2():
    codes = sorted(CHARACTER_MAP)
    return struct.pack(
        ">HhHHH 10h h 10s 4I 4s HHH hhh HH II hhHHH".replace(" ", ""),
        4, 550, 400, 5, 0,
        650, 700, 0, 140, 650, 700, 0, 480, 50, 250, 0,
        bytes(10), 1, 0, 0, 0, b"KELP", 0x0040, codes[0], min(codes[-1], 0xFFFF),
        ASCENDER, DESCENDER, 0, ASCENDER, -DESCENDER, 1, 0, 500, 700, 0, 0x20, 1)


def post():
    return struct.pack(">IihhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)


def name():
    strings = [(1, "Kelp Seed"), (2, "Regular"), (4, "Kelp Seed Regular"), (6, "KelpSeed-Regular")]
    records, storage = b"", b""
    for name_id, text in strings:
        encoded = text.encode("utf-16-be")
        records += struct.pack(">6H", 3, 1, 0x0409, name_id, len(encoded), len(storage))
        storage += encoded
    return struct.pack(">HHH", 0, len(strings), 6 + len(records)) + records + storage


def cmap_segments():
    """Runs of consecutive codes; a run whose glyphs are consecutive too is
    mapped by a delta, any other through the glyph id array."""
    codes = sorted(CHARACTER_MAP)
    runs, run = [], [codes[0]]
    for code in codes[1:]:
        if code == run[-1] + 1:
            run.append(code)
        else:
            runs.append(run)
            run = [code]
    runs.append(run)
    return runs


def cmap():
    runs = cmap_segments()
    count = len(runs) + 1
    ends, starts, deltas, range_offsets, glyph_ids = [], [], [], [], []
    for k, run in enumerate(runs):
        glyphs = [index_of(CHARACTER_MAP[c]) for c in run]
        starts.append(run[0])
        ends.append(run[-1])
        if all(g - c == glyphs[0] - run[0] for g, c in zip(glyphs, run)):
            deltas.append((glyphs[0] - run[0]) % 65536)
            range_offsets.append(0)
        else:
            deltas.append(0)
            # Counted in bytes from this segment's own idRangeOffset entry.
            range_offsets.append(2 * (count - k + len(glyph_ids)))
            glyph_ids += glyphs
    starts.append(0xFFFF)
    ends.append(0xFFFF)
    deltas.append(1)
    range_offsets.append(0)
    power = 1
    while power * 2 <= count:
        power *= 2
    search_range = 2 * power
    entry_selector = power.bit_length() - 1
    arrays = (struct.pack(">%dH" % count, *ends) + struct.pack(">H", 0)
              + struct.pack(">%dH" % count, *starts) + struct.pack(">%dH" % count, *deltas)
              + struct.pack(">%dH" % count, *range_offsets)
              + struct.pack(">%dH" % len(glyph_ids), *glyph_ids))
    subtable = struct.pack(">HHHHHHH", 4, 14 + len(arrays), 0, 2 * count, search_range,
                           entry_selector, 2 * count - search_range) + arrays
    return struct.pack(">HH HHI".replace(" ", ""), 0, 1, 3, 1, 12) + subtable


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font_file(tables):
    tags = sorted(tables)
    count = len(tags)
    power = 1
    while power * 2 <= count:
        power *= 2
    directory = struct.pack(">IHHHH", 0x00010000, count, 16 * power, power.bit_length() - 1,
                            16 * (count - power))
    offset = len(directory) + 16 * count
    records, body, offsets = b"", b"", {}
    for tag in tags:
        data = tables[tag]
        offsets[tag] = offset + len(body)
        records += struct.pack(">4sIII", tag, checksum(data), offsets[tag], len(data))
        body += data + b"\0" * (-len(data) % 4)
    return directory + records + body, offsets


def build():
    glyf, loca = glyf_and_loca()
    boxes = [bounding_box(g[0]) for g in GLYPHS if glyph_points(g[0])]
    font_box = (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))
    tables = {
        b"OS/2": os2(), b"cmap": cmap(), b"glyf": glyf, b"head": head(font_box),
        b"hhea": hhea(font_box), b"hmtx": hmtx(), b"loca": loca, b"maxp": maxp(),
        b"name": name(), b"post": post(),
    }
    font, offsets = font_file(tables)
    # head.checkSumAdjustment makes the whole file sum to the magic value.
    adjustment = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    at = offsets[b"head"] + 8
    return font[:at] + struct.pack(">I", adjustment) + font[at + 4:]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seed_font.py OUTPUT.ttf")
    with open(sys.argv[1], "wb") as out:
        out.write(build())


if __name__ == "__main__":
    main()
