"""Small real resources for the demo game's archives, made here from generated pictures and
values: pc textures (RE6 header layout, DXT1, DXT5 or 32-bit RGBA texels with their smaller
levels), an XFS data file, LOT placement lists and GMD message tables.

Every resource is laid out the way tessary's converters write it back, so that unpacking with
"-utavro3 -tex -xfs -lot" and packing again with the same switches gives the same bytes.
"""
import math
import struct

# Texture types of the RE6 layout and the DDS kinds they stand for.
TEX_DXT1, TEX_DXT5, TEX_RGBA = 19, 23, 7


# --- pictures: functions of (x, y) giving (r, g, b, a), 0-255 ---------------------------------

def planks(x, y):
    """Harbour floor: weathered planks running across, a dark seam every 16 texels."""
    row = y // 16
    grain = int(12 * math.sin((x + row * 23) * 0.35) + 8 * math.sin(y * 1.7 + row))
    if y % 16 == 15:
        return (58, 38, 24, 255)
    return (132 + grain + row * 6, 94 + grain, 60 + grain // 2, 255)


def dusk_sky(x, y):
    """Harbour sky: deep blue at the top, orange at the horizon, with a soft band of cloud."""
    t = y / 63
    cloud = max(0.0, 1 - abs(y - 40 - 4 * math.sin(x * 0.2)) / 5) * 40
    return (int(30 + 200 * t + cloud), int(40 + 90 * t + cloud), int(110 - 60 * t + cloud), 255)


def stone_tiles(x, y):
    """Clock tower floor: stone tiles of two shades with mortar lines."""
    if x % 16 == 0 or y % 16 == 0:
        return (70, 66, 60, 255)
    shade = 150 if (x // 16 + y // 16) % 2 else 118
    speck = ((x * 7 + y * 13) % 11) - 5
    return (shade + speck, shade + speck - 4, shade + speck - 10, 255)


def face(x, y):
    """Brimsel's face: a round face with eyes and a mouth on a transparent background."""
    dx, dy = x - 15.5, y - 15.5
    if dx * dx + dy * dy > 14 * 14:
        return (0, 0, 0, 0)
    if (abs(x - 10) < 2 or abs(x - 21) < 2) and 10 <= y <= 13:
        return (40, 30, 30, 255)
    if 21 <= y <= 22 and 10 <= x <= 21:
        return (150, 40, 40, 255)
    return (236, 196, 160, 255)


GLYPHS = {  # 5 x 7 letters
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
}


def font(x, y):
    """Menu font: the letters TAVRO, white on transparent, each texel doubled."""
    letter, column, row = x // 12, (x % 12) // 2, (y - 1) // 2
    if letter < 5 and column < 5 and 0 <= row < 7 and GLYPHS["TAVRO"[letter]][row][column] == "#":
        return (255, 255, 255, 255)
    return (255, 255, 255, 0)


# --- texels --------------------------------------------------------------------------------

def picture(draw, width, height):
    return [[tuple(max(0, min(255, int(c))) for c in draw(x, y)) for x in range(width)] for y in range(height)]


def half(pixels):
    """The next smaller level: each texel the mean of four."""
    return [[tuple(sum(pixels[2 * y + j][2 * x + i][c] for j in (0, 1) for i in (0, 1)) // 4 for c in range(4))
             for x in range(len(pixels[0]) // 2)] for y in range(len(pixels) // 2)]


def to_565(colour):
    r, g, b = colour[:3]
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def from_565(value):
    r, g, b = value >> 11, (value >> 5) & 63, value & 31
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def colour_block(texels):
    """A DXT colour block in four-colour mode: the lightest and darkest texel as end points."""
    light = max(texels, key=lambda t: 3 * t[0] + 6 * t[1] + t[2])
    dark = min(texels, key=lambda t: 3 * t[0] + 6 * t[1] + t[2])
    c0, c1 = to_565(light), to_565(dark)
    if c0 < c1:
        c0, c1 = c1, c0
    if c0 == c1:
        return struct.pack("<HHI", c0, c1, 0)
    p0, p1 = from_565(c0), from_565(c1)
    palette = [p0, p1, tuple((2 * a + b) // 3 for a, b in zip(p0, p1)), tuple((a + 2 * b) // 3 for a, b in zip(p0, p1))]
    indices = 0
    for i, t in enumerate(texels):
        best = min(range(4), key=lambda k: sum((t[c] - palette[k][c]) ** 2 for c in range(3)))
        indices |= best << (2 * i)
    return struct.pack("<HHI", c0, c1, indices)


def alpha_block(texels):
    """A DXT5 alpha block with eight steps between the highest and the lowest alpha."""
    a0, a1 = max(t[3] for t in texels), min(t[3] for t in texels)
    if a0 == a1:
        return bytes([a0, a1]) + bytes(6)
    palette = [a0, a1] + [((7 - k) * a0 + k * a1) // 7 for k in range(1, 7)]
    bits = 0
    for i, t in enumerate(texels):
        bits |= min(range(8), key=lambda k: abs(t[3] - palette[k])) << (3 * i)
    return bytes([a0, a1]) + bits.to_bytes(6, "little")


def encode_level(pixels, kind):
    if kind == TEX_RGBA:
        return b"".join(bytes((b, g, r, a)) for row in pixels for r, g, b, a in row)
    data = b""
    for by in range(0, len(pixels), 4):
        for bx in range(0, len(pixels[0]), 4):
            texels = [pixels[by + j][bx + i] for j in range(4) for i in range(4)]
            data += (alpha_block(texels) if kind == TEX_DXT5 else b"") + colour_block(texels)
    return data


def texture(draw, width, height, kind, levels):
    """A pc texture with the RE6 header layout: the header, one offset per level, the levels.
    Compressed textures keep every level at 4 x 4 texels or more, so each level is whole blocks."""
    pixels = picture(draw, width, height)
    body, offsets = b"", []
    for _ in range(levels):
        offsets.append(16 + 4 * levels + len(body))
        body += encode_level(pixels, kind)
        pixels = half(pixels)
    size_word = (height * 2048 + width // 4) << 8 | levels
    header = b"TEX\0" + struct.pack("<II", 157, size_word) + bytes([1, kind, 0, 0])
    return header + struct.pack("<%dI" % levels, *offsets) + body


# --- XFS ----------------------------------------------------------------------------------

XFS_U32, XFS_F32, XFS_STRING = 6, 12, 14


def xfs(struct_hash, members):
    """A version 15 XFS file of one struct. members: [(name, type, [values])]; each member's
    values are stored as a count followed by the values."""
    names, name_offsets = b"", []
    table_end = 4 + 8 + 24 * len(members)  # offset table, struct hash and count, member records
    for name, _, _ in members:
        name_offsets.append(table_end + len(names))
        names += name.encode() + b"\0"
    data_offset = (table_end + len(names) + 3) // 4 * 4
    body = struct.pack("<III", 4, struct_hash, len(members))
    for (name, type_, _), name_offset in zip(members, name_offsets):
        body += struct.pack("<IBBIIIIH", name_offset, type_, 0, 4, 0, 0, 0, 0)
    body = (body + names).ljust(data_offset, b"\0")
    values = b""
    for _, type_, items in members:
        values += struct.pack("<I", len(items))
        for item in items:
            values += {XFS_U32: lambda v: struct.pack("<I", v), XFS_F32: lambda v: struct.pack("<f", v),
                       XFS_STRING: lambda v: v.encode() + b"\0"}[type_](item)
    header = struct.pack("<IHHIIII", 0x534658, 15, 0, 0, 0, 1, data_offset)
    return header + body + struct.pack("<HHI", 1, 0, 4 + len(values)) + values


# --- LOT ----------------------------------------------------------------------------------

def lot(entries):
    """A LOT placement list. entries: (number, type, enemy id, position, scale); the types used
    here (3 and 27) carry no or one type-specific byte."""
    extra = {3: b"", 27: b"\x01"}
    data = b"lot\0" + struct.pack("<II", 1, len(entries))
    for number, kind, enemy, position, scale in entries:
        data += struct.pack("<ii", number, kind) + extra[kind]
        data += struct.pack("<i", 0) + bytes([0, 0, 0, 0, 1, 0, 0]) + struct.pack("<iii", 0, 0, 0)
        data += bytes([1, 0, 0]) + struct.pack("<i", 0) + b"\0"            # string1 empty
        data += b"\0" + struct.pack("<ii", 0, 0) + struct.pack("<10i", number, *[0] * 9)
        data += enemy.encode() + b"\0" + struct.pack("<i", 0)
        data += struct.pack("<5f", *position, 0.0, 0.0) + struct.pack("<i", 0)
        data += struct.pack("<4f", *scale, 1.0) + b"\0"
    return data


# --- GMD ----------------------------------------------------------------------------------

GMD_ENGLISH = 1


def gmd(texts, variables=()):
    """A pc message table of version 66306 in English. texts: str; variables: (number, value,
    name) rows."""
    names = b"".join(name.encode() + b"\0" for _, _, name in variables)
    text_block = b"".join(text.encode() + b"\0" for text in texts)
    header = struct.pack("<10I", 0x444D47, 0x10302, GMD_ENGLISH, 0, 0, len(variables), len(texts), len(names),
                         len(text_block), 7) + b"TextWeb\0"
    pairs = b"".join(struct.pack("<II", number, value) for number, value, _ in variables)
    return header + pairs + names + text_block
