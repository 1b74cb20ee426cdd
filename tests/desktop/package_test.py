#!/usr/bin/env python3
"""Installing the desktop program: what `cmake --install` puts where, that
each file is valid for the desktop's tools, and the Debian package: built
with cpack, checked with lintian, installed into a throwaway root, run, and
removed again. Nothing is installed on the machine itself."""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = SOURCE = NAME = VERSION = MODULE_DIR = None

APP_ID = "org.example.ranquil"
ICON_SIDES = (16, 24, 32, 48, 64, 128, 256)
INSTALLED = sorted(
    ["bin/ranquil",
     "MODULE_DIR/ranquil-a11y-watch.so",
     "MODULE_DIR/ranquil-atk.so",
     "share/applications/%s.desktop" % APP_ID,
     "share/metainfo/%s.metainfo.xml" % APP_ID,
     "share/man/man1/ranquil.1.gz",
     "share/doc/ranquil/copyright",
     "share/doc/ranquil/changelog.gz"]
    + ["share/icons/hicolor/%dx%d/apps/ranquil.png" % (s, s) for s in ICON_SIDES])


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y"))
import bridge_test  # noqa: E402  (an X server, a session bus and an accessibility bus)


def loads_its_module(case, prefix):
    """With accessibility on, the program where it is installed loads the
    session-bus watch's module and the bridge's from where they are
    installed."""
    modules = {os.path.realpath(os.path.join(prefix, MODULE_DIR, name))
               for name in ("ranquil-a11y-watch.so", "ranquil-atk.so")}
    session = bridge_test.Session()
    try:
        program = session.start_program(os.path.join(prefix, "bin", "ranquil"))
        bridge_test.wait_for(lambda: modules <= bridge_test.mapped(program.pid),
                             "the watch's and the bridge's modules loaded")
        case.assertEqual(session.said(), "")
    finally:
        session.stop()


def run(*args, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", 240)
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.run(list(args), **kwargs)


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(found)


def rgba(path):
    """An image's size and its pixels as R, G, B, A bytes (ImageMagick reads both formats)."""
    size = run("identify", "-format", "%w %h\n", path, check=True).stdout.split()
    pixels = run("convert", path, "-depth", "8", "rgba:-", text=False, check=True).stdout
    return (int(size[0]), int(size[1])), pixels


class Installed(unittest.TestCase):
    """cmake --install with a prefix and DESTDIR, as a distribution's build does."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ranquil-install-")
        cls.prefix = os.path.join(cls.work, "usr")
        env = dict(os.environ, DESTDIR=cls.work)
        run("cmake", "--install", BUILD, "--prefix", "/usr", env=env, check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_installs_these_files_and_no_others(self):
        self.assertEqual(files_under(self.work), ["usr/" + f for f in INSTALLED])
        self.assertTrue(os.access(self.path("bin/ranquil"), os.X_OK))

    def test_the_program_finds_its_accessibility_module(self):
        loads_its_module(self, self.prefix)

    def test_the_desktop_entry_and_the_metadata_pass_their_validators(self):
        entry = self.path("share/applications/%s.desktop" % APP_ID)
        result = run("desktop-file-validate", entry)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        metadata = self.path("share/metainfo/%s.metainfo.xml" % APP_ID)
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", metadata)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EWI]:", result.stdout)

        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual((keys["Exec"], keys["Icon"]), ("ranquil", "ranquil"))
        root = ElementTree.parse(metadata).getroot()
        self.assertEqual(root.findtext("launchable"), APP_ID + ".desktop")
        self.assertEqual(root.findtext("name"), NAME)
        self.assertEqual(root.find("releases/release").get("version"), VERSION)
        # The screenshot is the README's.
        with open(os.path.join(SOURCE, "README.md")) as f:
            shown = re.search(r"!\[[^]]*\]\(([^)]+)\)", f.read()).group(1)
        self.assertTrue(root.findtext("screenshots/screenshot/image").endswith("/" + shown))
        self.assertTrue(os.path.isfile(os.path.join(SOURCE, shown)))

    def test_the_manual_page_renders_without_a_warning(self):
        page = self.path("share/man/man1/ranquil.1.gz")
        with gzip.open(page) as f:
            source = f.read().decode()
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "OPTIONS", "EXIT STATUS"):
            self.assertIn(".SH %s\n" % section, source)
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        result = run("man", "--warnings", "-l", page, env=env)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, "")
        for option in ("--help", "--version", "--display"):
            self.assertIn(option, result.stdout.replace("\u2010", "-"))

    def test_each_icon_is_drawn_at_its_size_from_the_same_colours(self):
        # The icon file's first image, its 32-pixel one.
        (_, _), reference = rgba(os.path.join(SOURCE, "res", "ranquil.ico") + "[0]")
        colours = {reference[i:i + 3] for i in range(0, len(reference), 4) if reference[i + 3]}
        for side in ICON_SIDES:
            with self.subTest(side=side):
                size, pixels = rgba(self.path("share/icons/hicolor/%dx%d/apps/ranquil.png"
                                              % (side, side)))
                self.assertEqual(size, (side, side))
                alphas = set(pixels[3::4])
                self.assertEqual(alphas, {0, 255}, "every pixel clear or solid: nothing blended")
                used = {pixels[i:i + 3] for i in range(0, len(pixels), 4) if pixels[i + 3]}
                self.assertLessEqual(used, colours, "only the picture's own colours")
                if side == 32:
                    self.assertEqual(pixels, reference, "the icon resource's own image")


class DebianPackage(unittest.TestCase):
    """cpack -G DEB, lintian, and the package installed into a root of its own."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ranquil-deb-")
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
            "-B", cls.work, check=True)
        arch = run("dpkg", "--print-architecture", check=True).stdout.strip()
        cls.deb = os.path.join(cls.work, "ranquil_%s_%s.deb" % (VERSION, arch))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_its_name_version_and_dependencies(self):
        self.assertTrue(os.path.isfile(self.deb), os.listdir(self.work))
        fields = run("dpkg-deb", "-f", self.deb, "Package", "Version", "Depends",
                     check=True).stdout
        self.assertIn("Package: ranquil\n", fields)
        self.assertIn("Version: %s\n" % VERSION, fields)
        depends = re.search(r"Depends: (.*)", fields).group(1)
        # The accessibility modules' libraries too: the bridge can start where it is installed.
        for library in ("libc6", "libfltk1.3", "libx11-6", "libfontconfig1", "libstdc++6",
                        "libdbus-1-3", "libatk1.0-0", "libatk-bridge2.0-0", "libglib2.0-0"):
            self.assertRegex(depends, r"(^|, )%s( \(>= [^)]+\))?(,|$)" % re.escape(library))
        listed = sorted(re.sub(r"^\./usr/", "", line.split()[-1])
                        for line in run("dpkg-deb", "-c", self.deb, check=True).stdout.splitlines()
                        if not line.startswith("d"))
        self.assertEqual(listed, INSTALLED)

    def test_lintian_finds_no_error_or_warning(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is not installed (bash scripts/install-deps.sh installs it)")
        result = run("lintian", "--fail-on", "error", self.deb)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]:", result.stdout)

    def test_installs_runs_and_removes_cleanly(self):
        root = os.path.join(self.work, "root")
        admin = os.path.join(root, "var", "lib", "dpkg")
        for folder in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, folder))
        open(os.path.join(admin, "status"), "w").close()
        before = files_under(root)
        # The root's own package list is empty: the libraries are the machine's.
        dpkg = ["dpkg", "--root=" + root, "--force-depends", "--force-not-root",
                "--force-script-chrootless", "--log=/dev/null"]
        run(*dpkg, "--install", self.deb, check=True)
        status = run("dpkg-query", "--admindir=" + admin, "-W", "-f=${Status} ${Version}",
                     "ranquil", check=True).stdout
        self.assertEqual(status, "install ok installed " + VERSION)

        result = run(os.path.join(root, "usr", "bin", "ranquil"), "--version")
        self.assertEqual((result.returncode, result.stdout), (0, "%s %s\n" % (NAME, VERSION)))
        loads_its_module(self, os.path.join(root, "usr"))

        run(*dpkg, "--purge", "ranquil", check=True)
        after = [f for f in files_under(root) if not f.startswith("var/lib/dpkg/")]
        self.assertEqual(after, [f for f in before if not f.startswith("var/lib/dpkg/")])
        self.assertFalse(os.path.exists(os.path.join(root, "usr")), files_under(root))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--module-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD, SOURCE, NAME, VERSION = args.build_dir, args.source_dir, args.name, args.version
    MODULE_DIR = args.module_dir
    INSTALLED = sorted(f.replace("MODULE_DIR", MODULE_DIR) for f in INSTALLED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
