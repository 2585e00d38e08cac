"""The demo game's archives, made by our own tools from small generated sources.

Textures, the announcer's voice list (XFS), the placement lists (LOT) and the message tables
(GMD) are real resources (demo_resources.py) that tessary's converters turn into DDS images and
texts; models are stand-in bytes. Each archive is a pc archive of version 7, packed by tessary
from a folder and its file-order text (as the mod manager's rebuild packs one). Entry files
carry the 8-hex-digit type hash of their resource class as extension; "bin" entries are IBIS
archives built by tavrocArchiveTool: plain IBIS named after the archive's stem, IBIS+AFS named
"tavros2", so that the alias file names their members both ways.
"""
import os
import random
import shutil
import subprocess
import tempfile
import zlib

import demo_resources as res
from demo_resources import TEX_DXT1, TEX_DXT5, TEX_RGBA

BIN_HASH = "19DDF06A"  # the "bin" resources


def type_hash(class_name):
    return "%08X" % ((zlib.crc32(class_name.encode()) ^ 0xFFFFFFFF) & 0x7FFFFFFF)


TEXTURE, MODEL, MESSAGES, LAYOUT, VOICES = (type_hash(n) for n in ("rTexture", "rModel", "rGUIMessage", "rLayout",
                                                                     "rSoundRequest"))


def resource(seed, size, text=False):
    """Deterministic bytes: text compresses well, the rest is structured binary with noise."""
    rng = random.Random(seed)
    if text:
        words = ["harbour", "clock", "tower", "round", "fight", "brimsel", "ardanex", "stage", "select"]
        data = " ".join(rng.choice(words) for _ in range(size // 6)).encode()
    else:
        data = bytes(rng.randrange(256) if i % 16 < 4 else (i // 16) % 256 for i in range(size))
    return data[:size]


def member_files(count, seed):
    return [resource(seed * 100 + i, 200 + 150 * i, text=i % 2 == 0) for i in range(count)]


VOICE_LIST = res.xfs(int(type_hash("rAnnouncerVoice"), 16), [
    ("calls", res.XFS_STRING, ["round_one", "round_two", "final_round", "fight", "knockout", "perfect"]),
    ("delay_ms", res.XFS_U32, [0, 0, 0, 600, 200, 250]),
    ("volume", res.XFS_F32, [0.75]),
])

# archive stem -> list of (entry path without extension, extension, bytes or ("ibis"/"afs", members))
ARCHIVES = {
    "stage01": [
        ("stage\\harbour\\floor", TEXTURE, res.texture(res.planks, 64, 64, TEX_DXT1, 5)),
        ("stage\\harbour\\sky", TEXTURE, res.texture(res.dusk_sky, 64, 64, TEX_DXT1, 5)),
        ("model\\harbour\\boat", MODEL, resource(3, 3000)),
        ("bin\\stage01", BIN_HASH, ("ibis", member_files(3, 1))),
    ],
    "stage02": [
        ("stage\\tower\\floor", TEXTURE, res.texture(res.stone_tiles, 64, 64, TEX_DXT1, 5)),
        ("stage\\tower\\clock\\hands", MODEL, resource(5, 1500)),
        ("stage\\tower\\enemies", LAYOUT, res.lot([
            (1, 3, "em0100", (-4.5, 0.0, 12.25), (1.0, 1.0, 1.0)),
            (2, 3, "em0200", (6.0, 0.0, 9.5), (1.0, 1.0, 1.0)),
            (3, 27, "em5000", (0.0, 2.5, 30.0), (1.5, 1.5, 1.5)),
        ])),
        ("bin\\stage02", BIN_HASH, ("ibis", member_files(2, 2))),
    ],
    "announcer": [
        ("voice\\list", VOICES, VOICE_LIST),
        ("bin\\tavros2", BIN_HASH, ("afs", member_files(7, 3))),
    ],
    "chara_brimsel": [
        ("chara\\brimsel\\body", MODEL, resource(7, 5000)),
        ("chara\\brimsel\\face", TEXTURE, res.texture(res.face, 32, 32, TEX_DXT5, 4)),
        ("chara\\brimsel\\message\\win_quote", MESSAGES, res.gmd([
            "The harbour was mine before you came.",
            "Stand up. The tide has not turned yet.",
            "Come back when you can keep your feet\r\non a moving deck.",
        ])),
    ],
    "system_menu": [
        ("ui\\menu\\title", LAYOUT, res.lot([
            (1, 3, "em0100", (-2.0, 0.0, 5.0), (1.0, 1.0, 1.0)),
            (2, 3, "em0600", (2.0, 1.5, 5.0), (0.75, 0.75, 0.75)),
        ])),
        ("ui\\font\\main", TEXTURE, res.texture(res.font, 64, 16, TEX_RGBA, 3)),
        ("ui\\message\\menu", MESSAGES, res.gmd(
            ["Arcade", "Versus", "Training", "Gallery", "Options", "Press {START} to begin"],
            variables=[(3, 1, "START")])),
    ],
}


def run(argv, cwd, runner=None):
    if runner:
        argv = [runner] + argv
    result = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.stdout.decode("utf-8", "replace")


def build_bin(tools, work, kind, members, runner=None, suffix=""):
    """An IBIS (named like any archive) or IBIS+AFS (named "tavros2") file from member files."""
    folder = os.path.join(work, ("tavros2" if kind == "afs" else "demo") + ".members.dir")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for number, data in enumerate(members):
        with open(os.path.join(folder, "F%03d.BIN" % number), "wb") as f:
            f.write(data)
    target = os.path.join(work, "built.bin")
    if os.path.exists(target):
        os.remove(target)
    output = run([os.path.join(tools, "tavrocArchiveTool" + suffix), os.path.basename(folder), "built.bin", "-Q"],
                 work, runner)
    if not os.path.isfile(target):
        raise RuntimeError("tavrocArchiveTool did not build the demo bin file:\n" + output)
    with open(target, "rb") as f:
        return f.read()


def make_archives(tools, arc_folder, names=None, runner=None, suffix=""):
    """Builds the demo archives (all, or those named) into arc_folder with the programs in
    tools, started through runner (wine for Windows programs) when one is given."""
    os.makedirs(arc_folder, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="tavroc_demo_") as work:
        for stem, entries in ARCHIVES.items():
            if names is not None and stem not in names:
                continue
            source = os.path.join(work, stem)
            order = []
            for path, extension, content in entries:
                if isinstance(content, tuple):
                    content = build_bin(tools, work, *content, runner=runner, suffix=suffix)
                name = path + "." + extension
                full = os.path.join(source, *name.split("\\"))
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(content)
                order.append(name)
            with open(os.path.join(work, stem + ".arc.txt"), "wb") as f:
                f.write(("\r\n".join(order) + "\r\n").encode())
            output = run([os.path.join(tools, "tessary" + suffix), "-c", "-pc", "-txt", "-v", "7", stem], work, runner)
            archive = os.path.join(work, stem + ".arc")
            if not os.path.isfile(archive):
                raise RuntimeError("tessary did not build the demo archive %s:\n%s" % (stem, output))
            shutil.move(archive, os.path.join(arc_folder, stem + ".arc"))
