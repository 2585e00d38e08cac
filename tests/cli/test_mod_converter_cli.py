"""tessary's MOD converter through the real program: model headers listed at extraction of a pc
archive with "-mod", the mesh indices written back before packing. Models are built here with
struct, so that the tool's reader and these tests cannot share one mistake."""
import struct
import unittest

from test_arc_tool_cli import TessaryTestCase, build_archive, entry_bytes, parse_archive

MOD_HASH = 0x58A15856  # "mod" in the "-dd" table
MESH_OFFSET = 128


def model(materials=(1, 3), lods=(0, 2)):
    """A model of len(materials) meshes right after its header."""
    data = bytearray(MESH_OFFSET + 48 * len(materials))
    data[0:4] = b"MOD\0"
    struct.pack_into("<hhhhi", data, 4, 211, 4, len(materials), 2, 1234)
    struct.pack_into("<i", data, 48, MESH_OFFSET)
    struct.pack_into("<4f", data, 64, 0.5, 1.0, -2.0, 10.0)
    for i, (material, lod) in enumerate(zip(materials, lods)):
        record = MESH_OFFSET + 48 * i
        struct.pack_into("<hh", data, record, 7, 100 + i)
        struct.pack_into("<hB", data, record + 5, material, lod)
        struct.pack_into("<I", data, record + 44, 0xC0FFEE00 + i)
    return bytes(data)


def entry_data(archive_bytes, name):
    for entry in parse_archive(archive_bytes)["entries"]:
        if entry["name"] == name:
            return entry_bytes(entry)
    raise AssertionError("no entry " + name)


class ModConverterTest(TessaryTestCase):
    def extract(self, *options, platform="-pc"):
        self.write_file("a.arc", build_archive([("mdl\\pl0000", MOD_HASH, model(), len(model()))], platform))
        return self.run_tool("-x", platform, "-dd", *options, "-txt", "a.arc")

    def test_extraction_writes_the_text_beside_the_raw_model(self):
        out = self.extract("-mod")
        self.assertIn("Wrote a\\mdl\\pl0000.mod.txt\n", out)
        self.assertEqual(self.read_file("a/mdl/pl0000.mod"), model())
        text = self.read_file("a/mdl/pl0000.mod.txt").decode()
        self.assertTrue(text.startswith("MOD (v1)\r\nVersion = 211\r\nBoneCount = 4\r\nMeshCount = 2\r\n"), text)
        self.assertIn("\r\nBoundingSphere2 = -2.000000\r\n", text)
        self.assertIn("\r\n\r\n[MESH0002]\r\nMeshType = 7\r\nVertexCount = 101\r\nGroup_Index = 0\r\n"
                      "Material_Index = 3\r\nLevel_of_Detail_Index = 2\r\n", text)
        self.assertTrue(text.endswith("Hash = 3237998081\r\n\r\n"), text)

    def test_silent_extraction_still_prints_the_listing_line(self):
        out = self.extract("-mod", "-silent")
        self.assertEqual(out, "Wrote a\\mdl\\pl0000.mod.txt\n")

    def test_nothing_is_listed_without_the_switch_or_on_xbox(self):
        for platform, options in (("-pc", ()), ("-xbox", ("-mod",))):
            with self.subTest(platform=platform):
                out = self.extract(*options, platform=platform)
                self.assertNotIn(".mod.txt", out)
                self.assertEqual(sorted(self.tree("a")), ["mdl/pl0000.mod"])

    def test_damaged_model_gives_a_message_and_only_the_raw_entry(self):
        damaged = model()[:MESH_OFFSET + 60]  # the second mesh record is cut
        self.write_file("a.arc", build_archive([("m", MOD_HASH, damaged, len(damaged))]))
        out = self.run_tool("-x", "-pc", "-dd", "-mod", "a.arc")
        self.assertIn("Error: The mesh table of m reaches past the end of the MOD file.\n", out)
        self.assertEqual(self.tree("a"), {"m.mod": damaged})

    def test_listing_path_may_run_past_the_extracted_files_limit(self):
        # The model's own path takes the extraction's 259 characters; its listing adds ".txt".
        folder = "d" * 120 + "/" + "e" * 121 + "/a"
        self.write_file(folder + ".arc", build_archive([("mdl\\pl0000", MOD_HASH, model(), len(model()))]))
        out = self.run_tool("-x", "-pc", "-dd", "-mod", folder + ".arc")
        listing = folder + "\\mdl\\pl0000.mod.txt"
        self.assertEqual(len(listing), 263)
        self.assertIn("Wrote " + listing + "\n", out)
        self.assertNotIn("Error", out)
        self.assertEqual(self.read_file(folder + "/mdl/pl0000.mod"), model())
        self.assertTrue(self.read_file(folder + "/mdl/pl0000.mod.txt").startswith(b"MOD (v1)\r\n"))

    def test_packing_writes_the_edited_indices_back_and_counts_them(self):
        self.extract("-mod")
        path = "a/mdl/pl0000.mod.txt"
        text = self.read_file(path).decode()
        mesh2 = text.index("[MESH0002]")
        edited = (text[:mesh2] + text[mesh2:].replace("Material_Index = 3", "Material_Index = 7", 1)
                  .replace("Level_of_Detail_Index = 2", "Level_of_Detail_Index = 9", 1))
        self.write_file(path, edited)
        out = self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a")
        self.assertIn("Updated a\\mdl\\pl0000.mod with info from text file.\n", out)
        self.assertIn("1 MOD files updated with info from text files.\n", out)
        self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model(materials=(1, 7), lods=(0, 9)))

    def test_an_edit_of_a_line_that_is_not_written_back_is_named_and_the_model_kept(self):
        self.extract("-mod")
        path = "a/mdl/pl0000.mod.txt"
        text = self.read_file(path).decode()
        mesh2 = text.index("[MESH0002]")
        indices = text[:mesh2] + text[mesh2:].replace("Material_Index = 3", "Material_Index = 7", 1)
        cases = [  # edit, message after the text's name
            (("MeshCount = 2", "MeshCount = 5"),
             ": MeshCount = 5 is not the model's 2; only the meshes' Material_Index and Level_of_Detail_Index are "
             "written back"),
            (("MeshType = 7", "MeshType = 1"),
             ", [MESH0001]: MeshType = 1 is not the model's 7; only the meshes' Material_Index and "
             "Level_of_Detail_Index are written back"),
            (("[MESH0002]", "[MESH0003]"),
             ", [MESH0003]: \"MeshType\" is no line of the model's text, so it would be lost"),
        ]
        for (old, new), message in cases:
            with self.subTest(message=message):
                self.write_file(path, indices.replace(old, new, 1))
                out = self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a")
                self.assertIn("Error: a\\mdl\\pl0000.mod.txt%s. The model stays as it was.\n" % message, out)
                self.assertNotIn("MOD files updated", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model())
        # The same values in other words change nothing.
        self.write_file(path, indices.replace("MeshCount = 2", "MeshCount = +2"))
        out = self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a")
        self.assertIn("1 MOD files updated with info from text files.\n", out)

    def test_an_index_its_field_cannot_hold_is_named_and_the_model_kept(self):
        self.extract("-mod")
        path = "a/mdl/pl0000.mod.txt"
        text = self.read_file(path).decode()
        mesh2 = text.index("[MESH0002]")
        cases = [  # edit of the second mesh, what is said of its value
            (("Material_Index = 3", "Material_Index = 65536"),
             "the value of Material_Index (\"65536\") is more than its field holds (-32768 to 65535)"),
            (("Level_of_Detail_Index = 2", "Level_of_Detail_Index = 300"),
             "the value of Level_of_Detail_Index (\"300\") is more than its field holds (-128 to 255)"),
            (("Material_Index = 3", "Material_Index = abc"), "the value of Material_Index (\"abc\") is no number"),
            (("Material_Index = 3", "Material_Index = 0x5"), "the value of Material_Index (\"0x5\") is no number"),
            (("Material_Index = 3", "Material_Index = 1 2"),
             "the value of Material_Index (\"1 2\") holds more than one word"),
        ]
        for (old, new), what in cases:
            with self.subTest(what=what):
                self.write_file(path, text[:mesh2] + text[mesh2:].replace(old, new, 1))
                out = self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a")
                self.assertIn("Error: a\\mdl\\pl0000.mod.txt, [MESH0002]: %s. The model stays as it was.\n" % what,
                              out)
                self.assertNotIn("MOD files updated", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model())
        # The bits of a field may be given either way: 65535 is the -1 that the listing shows.
        self.write_file(path, text[:mesh2] + text[mesh2:].replace("Material_Index = 3", "Material_Index = 65535", 1))
        out = self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a")
        self.assertIn("1 MOD files updated with info from text files.\n", out)
        self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model(materials=(1, -1)))

    def test_packing_without_the_switch_or_with_a_foreign_text_leaves_the_model(self):
        self.extract("-mod")
        self.write_file("a/mdl/pl0000.mod.txt", "[MESH0001]\r\nMaterial_Index = 9\r\n")
        out = self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a")
        self.assertIn("Magic is not as expected in a\\mdl\\pl0000.mod.txt\n", out)
        self.assertNotIn("MOD files updated", out)
        self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model())
        self.write_file("a/mdl/pl0000.mod.txt", "MOD (v1)\r\n[MESH0001]\r\nMaterial_Index = 9\r\n")
        out = self.run_tool("-c", "-pc", "-dd", "-txt", "a")
        self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model())


class WholeModelTextTest(TessaryTestCase):
    """The write-back reads the whole text as written: words after a number, a value below its
    field and a line given twice in a section are refused; a byte-order mark and indented section
    lines are read."""
    PATH = "a/mdl/pl0000.mod.txt"

    def setUp(self):
        super().setUp()
        self.write_file("a.arc", build_archive([("mdl\\pl0000", MOD_HASH, model(), len(model()))]))
        self.run_tool("-x", "-pc", "-dd", "-mod", "-txt", "a.arc")
        self.text = self.read_file(self.PATH).decode()

    def pack(self, text):
        self.write_file(self.PATH, text)
        return self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a")

    def test_a_text_that_does_not_say_what_it_means_is_refused(self):
        text = self.text
        mesh2 = text.index("[MESH0002]")
        cases = [  # edited text, message after the text's name
            (text.replace("Version = 211", "Version = 211 211"),
             ": the value of Version (\"211 211\") holds more than one word"),
            (text[:mesh2] + text[mesh2:].replace("Material_Index = 3", "Material_Index = -32769"),
             ", [MESH0002]: the value of Material_Index (\"-32769\") is less than its field holds (-32768 to 65535)"),
            # Without its section line, the second mesh's lines would stand for the first mesh's.
            (text.replace("[MESH0002]\r\n", ""), ", [MESH0001]: MeshType is given twice"),
            (text[:mesh2] + text[mesh2:].replace("Material_Index = 3", "Material_Index = 3\r\nMaterial_Index = 5"),
             ", [MESH0002]: Material_Index is given twice"),
            (text[:mesh2] + text[mesh2:].replace("Material_Index = 3", "Material_Index x = 7"),
             ", [MESH0002]: \"Material_Index x\" names no line of the model's text (a key is one word)"),
        ]
        for edited, message in cases:
            with self.subTest(message=message):
                out = self.pack(edited)
                self.assertIn("Error: a\\mdl\\pl0000.mod.txt%s. The model stays as it was.\n" % message, out)
                self.assertNotIn("MOD files updated", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model())

    def test_indented_section_lines_are_read_as_indented_key_lines_are(self):
        mesh2 = self.text.index("[MESH0002]")
        edited = self.text[:mesh2] + self.text[mesh2:].replace("Material_Index = 3", "Material_Index = 7")
        for indent in (" ", "\t", " \t "):
            with self.subTest(indent=indent):
                out = self.pack(self.text.replace("[MESH0002]", indent + "[MESH0002]"))
                self.assertIn("1 MOD files updated with info from text files.\n", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model())
                out = self.pack(edited.replace("[MESH0001]", indent + "[MESH0001]")
                                .replace("[MESH0002]", indent + "[MESH0002]"))
                self.assertIn("1 MOD files updated with info from text files.\n", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model(materials=(1, 7)))

    def test_a_byte_order_mark_is_read(self):
        mesh2 = self.text.index("[MESH0002]")
        out = self.pack("\ufeff" + self.text[:mesh2] + self.text[mesh2:].replace("Material_Index = 3", "Material_Index = 7"))
        self.assertIn("1 MOD files updated with info from text files.\n", out)
        self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model(materials=(1, 7)))


if __name__ == "__main__":
    unittest.main()
