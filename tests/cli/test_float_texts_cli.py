"""Floats and doubles of the side texts through the real tessary: a LOT list, an XFS with every type
that holds floats, and an item list, extracted and packed back unedited, give back every bit,
values that ten decimals cannot carry included (tiny values, NaNs with their payload, signalling
NaNs, denormals, infinities); texts in the ten-decimal form that earlier versions wrote are read as
they always were. Resources are built here with struct."""
import math
import re
import struct
import unittest

from test_arc_tool_cli import TessaryTestCase, build_archive, entry_bytes, parse_archive
from test_itl_converter_cli import ITL_HASH, item_list
from test_lot_converter_cli import LOT_HASH, entry, lot
from test_xfs_converter_cli import build_xfs


def f32(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def f64(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


# The floats of the tests, each with the text that carries it (ten decimals where they are exact).
FLOATS = [
    (f32(1e-12), "1e-12"),
    (f32(0.000123456789), "0.00012345679"),
    (f32(2 ** -11), "0.00048828125"),  # ten decimals end in a tie, which rounds it away
    (f32(1 / 3), "0.3333333433"),
    (f32(-8.75), "-8.7500000000"),
    (0x7FC00000, "nan"),  # the quiet NaN of each sign, as "%.10f" writes it
    (0xFFC00000, "-nan"),
    (0x7FC00001, "nan(0x400001)"),
    (0x7F800001, "nan(0x1)"),  # signalling: quieted, it would become 0x7FC00001
    (0x80000000, "-0.0000000000"),
    (0x00000001, "1e-45"),  # the least denormal
    (0x807FFFFF, "-1.1754942e-38"),  # the largest negative denormal
    (0x7F7FFFFF, "340282346638528859811704183484516925440.0000000000"),  # FLT_MAX
    (0x7F800000, "inf"),
    (0xFF800000, "-inf"),
]
DOUBLES = [
    (f64(0.30000000000000004), "0.30000000000000004"),
    (f64(1 / 3), "0.3333333333333333"),
    (f64(1e-12), "1e-12"),
    (f64(0.25), "0.2500000000"),
    (0x7FF8000000000000, "nan"),
    (0xFFF8000000000000, "-nan"),
    (0x7FF8000000000001, "nan(0x8000000000001)"),
    (0x7FF0000000000001, "nan(0x1)"),
    (0x8000000000000000, "-0.0000000000"),
    (0x0000000000000001, "5e-324"),
    (0x7FEFFFFFFFFFFFFF, "%.10f" % 1.7976931348623157e308),  # DBL_MAX
    (0xFFF0000000000000, "-inf"),
]


def fixed_form(bits, double=False, decimals=10):
    """What earlier versions wrote for a value ("%.10f" or "%f", NaNs and infinities as the C
    library of Linux spells them), and the bits that text reads as."""
    sign = bits >> (63 if double else 31)
    value = struct.unpack("<d" if double else "<f", struct.pack("<Q" if double else "<I", bits))[0]
    if math.isnan(value):
        quiet = 0x7FF8000000000000 if double else 0x7FC00000
        return ("-nan" if sign else "nan"), quiet | sign << (63 if double else 31)
    text = ("-inf" if sign else "inf") if math.isinf(value) else "%.*f" % (decimals, value)
    return text, (f64 if double else f32)(float(text))


class LotFloatTests(TessaryTestCase):
    """Every float field of an entry (positions, scales, float1 to float3) with every value."""
    KEYS = ["PositionX", "PositionY", "PositionZ", "float1", "float2", "ScaleX", "ScaleY", "ScaleZ", "float3"]
    TEXT = "a/st/s100.lot.txt"

    @staticmethod
    def floats_of(entry_index):
        return [FLOATS[(entry_index + k) % len(FLOATS)][0] for k in range(len(LotFloatTests.KEYS))]

    @staticmethod
    def list_of(floats_of_entries):
        entries = []
        for number, floats in enumerate(floats_of_entries, 1):
            plain = entry(number, 3)
            tail = struct.pack("<i5Ii4Ib", 20, *floats[:5], 21, *floats[5:], -10)
            entries.append(plain[:-len(tail)] + tail)
        return lot(entries)

    def setUp(self):
        super().setUp()
        self.floats = [self.floats_of(i) for i in range(len(FLOATS))]
        self.list = self.list_of(self.floats)
        self.write_file("a.arc", build_archive([("st\\s100", LOT_HASH, self.list, len(self.list))]))
        self.run_tool("-x", "-pc", "-dd", "-lot", "-txt", "a.arc")

    def pack(self):
        out = self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")
        self.assertIn("1 LOT files recreated from text files.\n", out)
        (item,) = [e for e in parse_archive(self.read_file("a.arc"))["entries"] if e["name"] == "st\\s100"]
        return entry_bytes(item)

    def test_an_unedited_text_gives_back_every_bit(self):
        text = self.read_file(self.TEXT).decode()
        self.assertEqual(self.pack(), self.list)
        texts = dict(FLOATS)
        for i, floats in enumerate(self.floats):
            for key, bits in zip(self.KEYS, floats):
                with self.subTest(entry=i + 1, key=key, text=texts[bits]):
                    self.assertIn("\r\n%s = %s\r\n" % (key, texts[bits]), text.split("[ENTRY")[i + 1])

    def test_ten_decimal_texts_read_as_before(self):
        lines = self.read_file(self.TEXT).decode().split("\r\n")
        values = iter(bits for floats in self.floats for bits in floats)
        expected = []
        for n, line in enumerate(lines):
            key = line.split(" = ")[0]
            if key in self.KEYS:
                text, read = fixed_form(next(values))
                lines[n] = key + " = " + text
                expected.append(read)
        self.write_file(self.TEXT, "\r\n".join(lines))
        read_floats = [expected[i:i + len(self.KEYS)] for i in range(0, len(expected), len(self.KEYS))]
        self.assertEqual(self.pack(), self.list_of(read_floats))


# The XFS types that hold floats: type number and floats per value.
XFS_FLOAT_TYPES = {
    "f32": (12, 1), "f64": (13, 1), "matrix44": (19, 16), "vector3": (20, 4), "vector4": (21, 4),
    "float3": (34, 2), "float4": (35, 4), "obb": (47, 8), "rangeu16": (55, 2), "enumlist": (57, 16),
    "matrix33": (64, 2),
}


class XfsFloatTests(TessaryTestCase):
    """A member of every type that holds floats, its values all the floats (or doubles) above."""
    FILE = "p/d.9A8B7C6D"

    @staticmethod
    def members():
        """(name, type number, the bits of its values' fields, double or not) of each member."""
        members = []
        for name, (number, fields) in XFS_FLOAT_TYPES.items():
            values = DOUBLES if name == "f64" else FLOATS
            count = -(-len(values) // fields)  # every value once at least, in whole values
            bits = [values[i % len(values)][0] for i in range(count * fields)]
            members.append((name, number, bits, name == "f64"))
        return members

    @staticmethod
    def xfs(members):
        structs = [(0x0BADF00D, [(name, number) for name, number, _, _ in members])]
        values = b""
        for name, _, bits, double in members:
            count = len(bits) // XFS_FLOAT_TYPES[name][1]
            values += struct.pack("<I", count) + struct.pack("<%d%s" % (len(bits), "Q" if double else "I"), *bits)
        return build_xfs(structs, values)

    def setUp(self):
        super().setUp()
        self.xfs_file = self.xfs(self.members())
        self.write_file("p.arc", build_archive([("d", 0x9A8B7C6D, self.xfs_file, len(self.xfs_file))]))
        self.run_tool("-x", "-pc", "-xfs", "p.arc", code=0)

    def pack(self):
        out = self.run_tool("-c", "-pc", "-xfs", "p", code=0)
        self.assertIn("1 XFS files recreated from text/xml files.\n", out)
        (item,) = parse_archive(self.read_file("p.arc"))["entries"]
        return entry_bytes(item)

    def value_texts(self, xml):
        """The value attributes of the float elements, in order: (match of the value, tag)."""
        for tag in re.finditer(r"<(\w+)([^>]*)>", xml):
            if tag.group(1) in XFS_FLOAT_TYPES:
                for value in re.finditer(r'(\w+)="([^"]*)"', tag.group(2)):
                    if value.group(1) != "name":
                        yield tag.start(2) + value.start(2), tag.start(2) + value.end(2), tag.group(1)

    def test_an_unedited_xml_gives_back_every_bit(self):
        xml = self.read_file(self.FILE + ".xml").decode()
        self.assertEqual(self.pack(), self.xfs_file)
        written = [xml[start:end] for start, end, _ in self.value_texts(xml)]
        expected = []
        for name, _, bits, double in self.members():
            texts = dict(DOUBLES if double else FLOATS)
            expected += [(name, texts[b]) for b in bits]
        self.assertEqual(list(zip([name for name, _ in expected], written)), expected)

    def test_ten_decimal_xml_reads_as_before(self):
        xml = self.read_file(self.FILE + ".xml").decode()
        places = list(self.value_texts(xml))
        members, read_members, at = self.members(), [], 0
        for name, number, bits, double in members:
            read_bits = []
            for b in bits:
                start, end, _ = places[at]
                at += 1
                text, read = fixed_form(b, double)
                read_bits.append(read)
                places[at - 1] = (start, end, text)
            read_members.append((name, number, read_bits, double))
        for start, end, text in reversed(places):
            xml = xml[:start] + text + xml[end:]
        self.write_file(self.FILE + ".xml", xml)
        self.assertEqual(self.pack(), self.xfs(read_members))


class ItlFloatTests(TessaryTestCase):
    """The weight of an item, written with six decimals where they are exact: the text of an
    unedited list, in that form or in the six decimals of earlier versions, gets no warning."""

    WEIGHTS = [  # bits, text
        (f32(2.5), "2.500000"),
        (f32(0.1), "0.100000"),
        (f32(1 / 3), "0.33333334"),
        (f32(1e-12), "1e-12"),
        (f32(0.000123456789), "0.00012345679"),
        (0x7F800001, "nan(0x1)"),
        (0x7FC00001, "nan(0x400001)"),  # no negative NaN: the Windows C library writes it "nan"
        (0x7FC00000, "nan"),
        (0x80000000, "-0.000000"),
        (0x7F7FFFFF, "340282346638528859811704183484516925440.000000"),
        (0xFF800000, "-inf"),
    ]

    def extract_item_list(self, weights):
        """Extracts an archive of one item list whose items weigh these float bits; its bytes."""
        records = []
        for bits in weights:
            record = bytearray(128)
            struct.pack_into("<I", record, 70, bits)
            records.append(bytes(record))
        data = item_list(len(records), records)
        self.write_file("a.arc", build_archive([("items\\itemlist", ITL_HASH, data, len(data))]))
        self.run_tool("-x", "-pc", "-dd", "-itl", "-txt", "a.arc")
        return data

    def test_weights_keep_their_bits_and_an_unedited_text_gets_no_warning(self):
        data = self.extract_item_list([bits for bits, _ in self.WEIGHTS])
        text = self.read_file("a/items/itemlist.txt").decode()
        self.assertEqual(re.findall(r"\r\nweight = (.*)\r\n", text), [t for _, t in self.WEIGHTS])
        old_form = text
        for bits, written in self.WEIGHTS:
            old_form = old_form.replace("weight = %s\r\n" % written, "weight = %s\r\n" % fixed_form(bits, decimals=6)[0])
        self.assertIn("weight = 0.333333\r\n", old_form)
        self.assertIn("weight = nan\r\n", old_form)
        for label, edited, warned in (("unedited", text, False), ("six decimals as before", old_form, False),
                                      ("edited", text.replace("weight = 1e-12", "weight = 2e-12"), True)):
            with self.subTest(label):
                self.write_file("a/items/itemlist.txt", edited)
                out = self.run_tool("-c", "-pc", "-dd", "-itl", "-txt", "a")
                self.assertEqual("Warning: a\\items\\itemlist.txt no longer lists" in out, warned, out)
                self.assertEqual(self.read_file("a/items/itemlist.itl"), data)

    def test_the_quiet_nan_of_each_sign_is_written_as_nan(self):
        data = self.extract_item_list([0x7FC00000, 0xFFC00000])
        text = self.read_file("a/items/itemlist.txt").decode()
        self.assertEqual(re.findall(r"\r\nweight = (.*)\r\n", text), ["nan", "-nan"])
        out = self.run_tool("-c", "-pc", "-dd", "-itl", "-txt", "a")
        self.assertNotIn("Warning", out)
        self.assertEqual(self.read_file("a/items/itemlist.itl"), data)


if __name__ == "__main__":
    unittest.main()
