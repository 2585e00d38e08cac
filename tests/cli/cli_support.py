"""Runs the programs of one build from the command-line tests.

The build is named by the environment that ctest sets: TAVROC_BIN_DIR (the programs),
TAVROC_EXE_SUFFIX (".exe" for a Windows build) and TAVROC_RUNNER (the wine loader for a
Windows build, empty natively). Tests run the programs from a temporary working folder and
pass relative paths, which mean the same to a native and to a Windows program under wine.
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = os.environ.get("TAVROC_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "default", "bin"))
EXE_SUFFIX = os.environ.get("TAVROC_EXE_SUFFIX", "")
RUNNER = os.environ.get("TAVROC_RUNNER", "")
IS_WINDOWS_BUILD = EXE_SUFFIX == ".exe"
NEWLINE = "\r\n" if IS_WINDOWS_BUILD else "\n"


def program_path(name):
    """Absolute path of a program of this build ("tessary", "tavrocArchiveTool", ...)."""
    return os.path.abspath(os.path.join(BIN_DIR, name + EXE_SUFFIX))


def import_pillow(required=False):
    """Pillow's Image module. An interpreter of its own (a virtual environment) lacks the system's
    packages, so they are looked for too. Without Pillow: None, or ImportError when required."""
    try:
        from PIL import Image
    except ImportError:
        if "/usr/lib/python3/dist-packages" not in sys.path:
            sys.path.append("/usr/lib/python3/dist-packages")
        try:
            from PIL import Image
        except ImportError:
            if required:
                raise
            return None
    return Image


def run_program(path, args=(), cwd=None, stdin=b"", timeout=120, env=None, preexec_fn=None):
    """Runs a program with bytes on standard input; returns the CompletedProcess (bytes).
    preexec_fn runs in the child before the program starts (limits, signal settings)."""
    command = ([RUNNER] if RUNNER else []) + [path] + list(args)
    full_env = dict(os.environ)
    full_env.setdefault("WINEDEBUG", "-all")
    if env:
        full_env.update(env)
    return subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          cwd=cwd, timeout=timeout, env=full_env, preexec_fn=preexec_fn)


def start_other_program(test):
    """Starts a program that is none of this project's three (the child program of the platform
    tests, built beside the programs and never shipped), which runs until the test ends. Returns
    its process number as the programs of this build see it: a Windows one under wine."""
    child = os.path.abspath(os.path.join(BIN_DIR, "..", "platform", "tests", "platform_test_child" + EXE_SUFFIX))
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    # It prints its number and copies its input to its output until the input ends.
    process = subprocess.Popen(([RUNNER] if RUNNER else []) + [child, "pid", "stdin"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)

    def end():
        process.stdin.close()
        process.wait(timeout=60)
        process.stdout.close()
    test.addCleanup(end)
    return int(process.stdout.readline())


def file_size_limit(size, kill=False):
    """A preexec_fn for run_program that limits the size of the files the program writes: a write
    past the limit fails with EFBIG, or with kill, ends the process by SIGXFSZ (without a core
    file), part-way through."""
    import resource  # POSIX only, as are limits set before the program starts

    def apply():
        if kill:
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))
        else:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


@contextlib.contextmanager
def held_open(path, cwd):
    """For the time of the block another program holds the file (a path relative to cwd) open for
    reading, as a game that runs holds its archives: on Windows it may then not be written,
    renamed or removed. The test helper hold_file_open is built with the tests only: a build
    without them skips the test."""
    helper = program_path("hold_file_open")
    if not os.path.exists(helper):
        raise unittest.SkipTest("hold_file_open is built with the tests only")
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    child = subprocess.Popen(([RUNNER] if RUNNER else []) + [helper, path], cwd=cwd, env=env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        told = child.stdout.readline()
        if not told.startswith(b"holding "):
            raise AssertionError("hold_file_open could not hold %s: %r" % (path, told + child.stderr.read()))
        yield
    finally:
        child.stdin.close()  # its input ends: it lets go of the file and ends
        try:
            child.wait(timeout=60)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
        child.stdout.close()
        child.stderr.close()


class WorkFolderTestCase(unittest.TestCase):
    """A test case with a fresh temporary working folder in self.work."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavroc_cli_")
        self.addCleanup(shutil.rmtree, self.work, True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def write_file(self, relative, data):
        full = self.path(*relative.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return full

    def tree(self, folder):
        """Every file below a folder of the work folder ("a/b"): its path below the folder,
        with "/" separators, and its bytes."""
        files = {}
        root = self.path(*folder.split("/"))
        for parent, _, names in os.walk(root):
            for name in names:
                full = os.path.join(parent, name)
                with open(full, "rb") as f:
                    files[os.path.relpath(full, root).replace(os.sep, "/")] = f.read()
        return files

    def read_file(self, relative):
        with open(self.path(*relative.split("/")), "rb") as f:
            return f.read()

    def exists(self, relative):
        return os.path.exists(self.path(*relative.split("/")))

    def small_disk(self, relative, size="1m"):
        """A small file system of its own at the folder (made empty), so that it fills up; the
        test is skipped where mounting one is not allowed."""
        folder = self.path(*relative.split("/"))
        os.makedirs(folder, exist_ok=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not mounted:
            self.skipTest("no permission to mount a small file system here")
        self.addCleanup(subprocess.run, ["umount", "-l", folder])

    def fill(self, relative, leave):
        """Fills the file system of the folder up to `leave` free bytes."""
        folder = self.path(*relative.split("/"))
        stats = os.statvfs(folder)
        free = stats.f_bavail * stats.f_frsize
        with open(os.path.join(folder, "filler.bin"), "wb") as f:
            f.write(b"\0" * max(0, free - leave))


class ToolTestCase(WorkFolderTestCase):
    """A work-folder test case for one command-line program of the build, named by TOOL
    ("tessary")."""

    TOOL = None

    def run_tool(self, *args, code=None, env=None):
        """Runs the tool in the work folder; returns its standard output with "\n" line ends.
        With code, the exit status must be that."""
        result = run_program(program_path(self.TOOL), list(args), cwd=self.work, env=env)
        out = result.stdout.decode("latin-1").replace(NEWLINE, "\n")
        if code is not None:
            self.assertEqual(result.returncode, code, out)
        return out
