"""The music features of the real tavrocModManager, driven by keys on standard input.

Conversions use the system's FFmpeg, linked into tools/. A Windows build under wine has no
FFmpeg to run, so there only the screens that need none are checked.
"""
import os
import shutil
import subprocess
import unittest

from cli_support import EXE_SUFFIX, IS_WINDOWS_BUILD, run_program
from manager_support import DOWN, END, ENTER, ESCAPE, GAME_EXE, SEP, ModManagerTestCase
SYSTEM_FFMPEG = shutil.which("ffmpeg")
NEEDS_FFMPEG = unittest.skipIf(IS_WINDOWS_BUILD or not SYSTEM_FFMPEG,
                               "needs a runnable FFmpeg (none for the Windows build under wine)")

TAVRO2_SONGS = ["s000", "s010", "s020", "s030", "s040", "s050", "s060", "s070", "s080", "s090", "s0a0",
                "s0b0", "selc", "capl", "cont", "here", "menu", "open", "over", "rank", "staf", "wins"]
SYSTEM_SONGS = ["cyt_ending", "cyt_gallery", "cyt_result", "cyt_select", "cyt_title"]
# Main-menu rows below "Extract Steam ARC File" (with the game and FFmpeg found).
TO_CONVERT, TO_DC_MIX, TO_COPY, TO_RANDOM = DOWN * 3, DOWN * 4, DOWN * 5, DOWN * 6


def make_tone(path, seconds="1", codec=()):
    subprocess.run([SYSTEM_FFMPEG, "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=330:duration=" + seconds + ":sample_rate=44100", *codec, path], check=True)


def pages_with(out, text):
    """The screens (text between two screen clears) that hold the text, in order."""
    return [page for page in out.split("\f") if text in page]


class MusicTestCase(ModManagerTestCase):
    def setUp(self):
        super().setUp()
        self.put_tools(real=("aliases",))

    def put_ffmpeg(self, real):
        target = self.path("tools", "ffmpeg" + EXE_SUFFIX)
        if real:
            os.symlink(SYSTEM_FFMPEG, target)
        else:
            self.write_file("tools/ffmpeg" + EXE_SUFFIX, "")  # found, never run

    def make_game(self, songs=()):
        """A game folder with its executable and the named song files ("tavro2/s000", ...)."""
        self.write_file("game/" + GAME_EXE, "")
        for folder in ("tavro2", "sys"):
            os.makedirs(self.song("game", folder, ""), exist_ok=True)
        for song in songs:
            folder, name = song.split("/")
            self.write_file(os.path.relpath(self.song("game", folder, name), self.work).replace(os.sep, "/"),
                            "old " + name)
        self.write_file("config.ini", "steam_path=" + self.path("game") + "\n")

    def song(self, game, folder, name):
        return os.path.join(self.path(game), "nativeDX11x64", "sound", "bgm", folder, "wav",
                            name + ".sngw" if name else "")

    def song_path_text(self, folder, name):
        return self.path("game") + SEP + SEP.join(["nativeDX11x64", "sound", "bgm", folder, "wav", name + ".sngw"])

    def run_manager(self, keys):
        result = run_program(self.manager, cwd=self.work, stdin=keys)
        out = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        self.assertEqual(result.returncode, 1, out)
        self.assertIn("TAVRO COLLECTION MOD MANAGER v0.6.5.1", out)
        return out, result.stderr.decode("utf-8", "replace").replace("\r\n", "\n")


class Screens(MusicTestCase):
    """What the features show when there is nothing to work on; no FFmpeg runs."""

    def test_ffmpeg_missing(self):
        out, _ = self.run_manager(DOWN * 2 + ENTER + ENTER + ESCAPE)  # no game: third row is the music item
        self.assertIn("> Convert Music For Game [FFMPEG MISSING] < ", out)
        screen = pages_with(out, "CONVERT MUSIC")[0]
        lines = screen.split("\n")
        first = lines.index(" " + ("Unable to locate the FFMPEG.exe in the tools folder" if IS_WINDOWS_BUILD
                                   else "Unable to locate ffmpeg in the tools folder"))
        notice = lines[first:first + 7]
        self.assertTrue(notice[1].startswith(" 1. "))
        self.assertTrue(notice[2].startswith("    "))
        if IS_WINDOWS_BUILD:
            self.assertRegex(notice[2], r"^    https://\S+\.zip$")
        self.assertTrue(notice[3].startswith(" 2. "))
        self.assertEqual(notice[4:], [" 3. Try again", "", "Press any key to continue... (Timeout in 10 seconds)"])
        self.assertIn("> Convert Music For Game [FFMPEG MISSING] < ", out.split("\f")[-1])  # back at the main menu

    def test_nothing_found(self):
        self.put_ffmpeg(real=False)
        self.make_game()
        cases = [
            ("music", TO_CONVERT, "CONVERT MUSIC",
             ["No MP3s found in: music" + SEP, "Place any MP3s into that folder",
              "Or setup the config.ini with the location of your music"]),
            ("dc mix", TO_DC_MIX, "CONVERT DC MIX",
             ["No DC Mixes found in: music" + SEP, "Place DC Mixes into that folder",
              "Or setup the config.ini with the location of your music"]),
            ("converted", TO_COPY, "COPY CONVERTED MUSIC", ["No ogg/sngw files found in: ogg_music" + SEP]),
            ("pool", TO_RANDOM, "COPY RANDOM MUSIC TO STEAM",
             ["No OGG files found in:", "ogg_music" + SEP + "_random" + SEP, "Copy any converted Files to this folder"]),
        ]
        for name, keys, title, lines in cases:
            with self.subTest(name):
                out, _ = self.run_manager(keys + ENTER + ENTER + ESCAPE)
                screen = pages_with(out, title)[0]
                self.assertIn("\n" + "".join(" " + line + "\n" for line in lines) +
                              "\nPress any key to continue... (Timeout in 10 seconds)\n", screen)

    def test_game_without_songs(self):
        self.put_ffmpeg(real=False)
        self.make_game()
        self.write_file("ogg_music/x.ogg", "converted")
        out, _ = self.run_manager(TO_COPY + ENTER + ENTER + ENTER + ESCAPE)
        screen = pages_with(out, "COPY OGG TO STEAM")[0]
        self.assertIn("ogg_music" + SEP + "x.ogg", screen)
        self.assertIn("\n No Steam target files found!\n\nPress any key", screen)
        self.assertNotIn(" ... DONE ... ", out)

    def test_back_in_the_loudness_menu_lists_the_same_folder_again(self):
        self.put_ffmpeg(real=False)
        self.make_game()
        self.write_file("mine/Album/one.mp3", "x")
        with open(self.path("config.ini"), "a") as f:
            f.write("music_path=mine\n")
        out, _ = self.run_manager(DOWN * 4 + ENTER + ENTER + END + ENTER + ESCAPE + ESCAPE)
        self.assertIn("> Convert Music For Game [User Music] < ", out)
        loudness = pages_with(out, "SELECTED FILE:\n mine" + SEP + "Album" + SEP + "one.mp3\n")
        self.assertIn("> [BACK] < ", loudness[-1])
        file_menus = pages_with(out, "SELECT MP3 TO CONVERT")
        self.assertEqual(len(file_menus), 2)
        self.assertIn("> Album" + SEP + "one.mp3 < ", file_menus[1])
        self.assertNotIn("CREATING", out)

    def test_random_music_with_fewer_pool_files_than_songs(self):
        self.make_game(["tavro2/" + s for s in TAVRO2_SONGS] + ["sys/" + s for s in SYSTEM_SONGS])
        pool = ["p%d.ogg" % i for i in range(5)]
        for name in pool:
            self.write_file("ogg_music/_random/" + name, "pool file " + name)
        self.write_file("ogg_music/_random/skip.mp3", "not in the pool")
        self.write_file("ogg_music/_random/deeper/p9.ogg", "not in the pool")
        out, _ = self.run_manager(DOWN * 5 + ENTER + ENTER + ENTER + ENTER + ESCAPE)  # no FFmpeg: one music row
        self.assertIn("FOUND: [5] Random Files(s)", out)
        targets = ["tavro2/" + s for s in TAVRO2_SONGS[:11]] + \
                  ["tavro2/" + s for s in ("s0b0", "wins", "selc", "here", "capl", "cont", "over")] + \
                  ["sys/" + s for s in SYSTEM_SONGS]
        lines = [line for line in out.split("\n") if line.startswith("SONG: ")]
        self.assertEqual(len(lines), 23)
        drawn = []
        for line, target in zip(lines, targets):
            folder, name = target.split("/")
            entry = folder + SEP + "wav" + SEP + name + ".sngw"
            self.assertTrue(line.startswith("SONG: " + entry + " : ") or line == "SONG: " + entry, line)
            source = line.split(" -> ")[1]
            self.assertTrue(source.startswith("ogg_music" + SEP + "_random" + SEP), line)
            drawn.append(source.rsplit(SEP, 1)[1])
            with open(self.song("game", folder, name), "rb") as f:
                self.assertEqual(f.read(), b"pool file " + drawn[-1].encode())
        for start in range(0, 23, 5):
            block = drawn[start:start + 5]
            self.assertEqual(len(set(block)), len(block), drawn)
            self.assertTrue(set(block) <= set(pool))
        self.assertIn("SONG: tavro2" + SEP + "wav" + SEP + "s000.sngw : Harbour Theme -> ", out)
        self.assertLess(out.index("Press any key to continue . . . "), out.index(" ... DONE ... "))


@NEEDS_FFMPEG
class Conversions(MusicTestCase):
    def setUp(self):
        super().setUp()
        self.put_ffmpeg(real=True)

    def test_convert_then_copy_over_a_game_song_and_reopen_on_that_file(self):
        self.make_game(["tavro2/s000", "sys/cyt_title"])
        os.makedirs(self.path("music", "Album"))
        make_tone(self.path("music", "Album", "first.wav"))
        hostile = "b 'q' \"x\" & $(touch PWNED); y.wav"
        make_tone(self.path("music", hostile))
        # the second file, -13.0, copy over s000; then the list again, Escape twice
        out, err = self.run_manager(TO_CONVERT + ENTER + DOWN + ENTER + ENTER + DOWN + ENTER + ENTER + ESCAPE)
        file_menus = pages_with(out, "SELECT MP3 TO CONVERT")
        rows = [line for line in file_menus[0].split("\n") if line.startswith(("  ", "> "))]
        chosen = rows[1].strip()
        source_name = chosen.split(SEP, 1)[1]
        output = "ogg_music" + SEP + os.path.splitext(source_name)[0] + ".ogg"
        self.assertIn(" ... CREATING " + output + " ...\n", out)
        self.assertIn(" ... " + output + " REPLACED " + self.song_path_text("tavro2", "s000") + " ... \n"
                      " ... RESTARTING ... \nPress any key to continue... (Timeout in 3 seconds)\n", out)
        with open(self.path(output), "rb") as f:
            converted = f.read()
        self.assertTrue(converted.startswith(b"OggS"))
        with open(self.song("game", "tavro2", "s000"), "rb") as f:
            self.assertEqual(f.read(), converted)
        with open(self.song("game", "sys", "cyt_title"), "rb") as f:
            self.assertEqual(f.read(), b"old cyt_title")
        reopened = out.split(" ... RESTARTING ... ")[1]  # the list reopens on the file converted last
        self.assertIn("SELECT MP3 TO CONVERT", reopened)
        self.assertIn("> " + chosen + " < ", reopened)
        self.assertFalse(os.path.exists(self.path("PWNED")))
        self.assertEqual(err, "")

    def test_dc_mix_with_two_tracks(self):
        self.make_game(["tavro2/" + s for s in TAVRO2_SONGS])
        mix = self.path("music", "Packs", "Mix1")
        os.makedirs(mix)
        make_tone(os.path.join(mix, "ADX_S000.BIN"), codec=("-c:a", "adpcm_adx", "-f", "adx"))
        make_tone(os.path.join(mix, "adx_wins.bin"), codec=("-c:a", "adpcm_adx", "-f", "adx"))
        out, _ = self.run_manager(TO_DC_MIX + ENTER + ENTER + ENTER + ENTER + ESCAPE)  # mix, -13.0, copy
        self.assertIn("\n FOLDERS IN music" + SEP + "\n> music" + SEP + "Packs" + SEP + "Mix1 < \n", out)
        self.assertIn("SELECTED FOLDER:\n Mix1\n \n Copy Files to Steam?", out)
        lines = [line for line in out.split("\n") if line.startswith(" ... ")]
        missing = [line for line in lines if line.startswith(" ... UNABLE TO LOCATE: ")]
        self.assertEqual(len(missing), 20)
        self.assertEqual(missing[0], " ... UNABLE TO LOCATE: 'ADX_S010.BIN' ")
        work = [line for line in lines if not line.startswith(" ... UNABLE")]
        self.assertEqual(work, [" ... CONVERTING: 'ADX_S000.BIN' ... ",
                                " ... COPIED CONVERTED 'ADX_S000.BIN' TO STEAM ... ",
                                " ... CONVERTING: 'ADX_WINS.BIN' ... ",
                                " ... COPIED CONVERTED 'ADX_WINS.BIN' TO STEAM ... ",
                                " ... DONE ... "])
        for track, song in (("S000", "s000"), ("WINS", "wins")):
            with open(self.path("ogg_music", "Mix1", "ADX_" + track + ".ogg"), "rb") as f:
                converted = f.read()
            self.assertTrue(converted.startswith(b"OggS"))
            with open(self.song("game", "tavro2", song), "rb") as f:
                self.assertEqual(f.read(), converted)
        with open(self.song("game", "tavro2", "s010"), "rb") as f:
            self.assertEqual(f.read(), b"old s010")

    def test_failed_conversion_ends_the_pass(self):
        self.make_game(["tavro2/s000"])
        self.write_file("music/broken.mp3", "not music")
        out, err = self.run_manager(TO_CONVERT + ENTER + ENTER + ENTER + ENTER + ESCAPE)
        self.assertIn("Error: Could not extract the duration.\nError: Failed to extract file information.\n", err)
        self.assertIn(" ... CREATING ogg_music" + SEP + "broken.ogg ...\n"
                      " ... ERROR: SOMETHING WENT WRONG CONVERTING ...\n"
                      " ... FILE: music" + SEP + "broken.mp3 ...\n ... DONE ... \n", out)
        self.assertEqual(out.count("SELECT MP3 TO CONVERT"), 1)


if __name__ == "__main__":
    unittest.main()
