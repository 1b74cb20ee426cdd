#!/usr/bin/env python3
"""Installing the desktop program: what `cmake --install` puts where, that
each file is valid for the desktop's tools, and the Debian package: built
with cpack, checked with lintian, installed into a throwaway root, run, and
removed again; and installed with apt into a minimal Debian 12 root of its
own (debootstrap), where it runs on an X server with only what the package
brought along, and is purged. Nothing is installed on the machine itself."""

import argparse
import fcntl
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request
import xml.etree.ElementTree as ElementTree

BUILD = SOURCE = NAME = VERSION = MODULE_DIR = None

APP_ID = None
ICON_SIDES = (16, 24, 32, 48, 64, 128, 256)
INSTALLED = sorted(
    ["bin/ranquil",
     "MODULE_DIR/ranquil-a11y-watch.so",
     "MODULE_DIR/ranquil-atk.so",
     "share/applications/APP_ID.desktop",
     "share/metainfo/APP_ID.metainfo.xml",
     "share/man/man1/ranquil.1.gz",
     "share/doc/ranquil/copyright",
     "share/doc/ranquil/changelog.gz",
     "share/doc/ranquil/trace-format.md.gz"]
    + ["share/icons/hicolor/%dx%d/apps/ranquil.png" % (s, s) for s in ICON_SIDES])


HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "a11y"))
sys.path.insert(0, os.path.join(HERE, "..", "gui"))
import bridge_test  # noqa: E402  (an X server, a session bus and an accessibility bus)
import desktop_test  # noqa: E402  (an X server of our own)
import window_hints  # noqa: E402  (what the window manager is told)

# The Debian release and archive of the fresh root.
SUITE = "bookworm"
MIRROR = os.environ.get("RANQUIL_DEBIAN_MIRROR", "http://deb.debian.org/debian")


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

    def test_installs_these_files_and_no_others_stripped(self):
        self.assertEqual(files_under(self.work), ["usr/" + f for f in INSTALLED])
        self.assertTrue(os.access(self.path("bin/ranquil"), os.X_OK))
        for binary in ("bin/ranquil", "MODULE_DIR/ranquil-atk.so", "MODULE_DIR/ranquil-a11y-watch.so"):
            with self.subTest(binary=binary):
                described = run("file", "-b", self.path(binary.replace("MODULE_DIR", MODULE_DIR)),
                                check=True).stdout
                self.assertIn(", stripped", described)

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
        self.assertEqual((root.findtext("project_license"), root.findtext("metadata_license")),
                         ("MIT", "MIT"))
        # The screenshot is the README's.
        with open(os.path.join(SOURCE, "README.md")) as f:
            shown = re.search(r"!\[[^]]*\]\(([^)]+)\)", f.read()).group(1)
        self.assertTrue(root.findtext("screenshots/screenshot/image").endswith("/" + shown))
        self.assertTrue(os.path.isfile(os.path.join(SOURCE, shown)))

    def test_the_copyright_file_is_machine_readable_and_holds_the_licence(self):
        with open(self.path("share/doc/ranquil/copyright")) as f:
            paragraphs = [p for p in f.read().split("\n\n") if p.strip()]

        def fields(paragraph):
            found, name = {}, None
            for line in paragraph.splitlines():
                if line.startswith(" "):
                    found[name] += "\n" + line[1:]
                else:
                    name, value = line.split(":", 1)
                    found[name] = value.strip()
            return found

        header, files, licence = (fields(p) for p in paragraphs)
        self.assertEqual(header["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual((files["Files"], files["License"]), ("*", "Expat"))
        self.assertRegex(files["Copyright"], r"^\d{4} The Ranquil developers$")
        # The licence's text is the LICENSE file's, from its permission on.
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            text = f.read()
        self.assertIn("Copyright (c) %s\n" % files["Copyright"], text)
        expected = text[text.index("Permission is hereby granted"):].strip()
        written = licence["License"].split("\n", 1)
        self.assertEqual(written[0], "Expat")
        self.assertEqual(written[1].replace("\n.\n", "\n\n"), expected)

    def test_the_manual_page_renders_without_a_warning(self):
        page = self.path("share/man/man1/ranquil.1.gz")
        with gzip.open(page) as f:
            source = f.read().decode()
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "ACCESSIBILITY", "OPTIONS",
                        "EXIT STATUS", "ENVIRONMENT", "FILES", "SEE ALSO"):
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


def build_deb(folder):
    """The Debian package, made by cpack in folder; its path."""
    run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
        "-B", folder, check=True)
    arch = run("dpkg", "--print-architecture", check=True).stdout.strip()
    return os.path.join(folder, "ranquil_%s_%s.deb" % (VERSION, arch))


class DebianPackage(unittest.TestCase):
    """cpack -G DEB, lintian, and the package installed into a root of its own."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ranquil-deb-")
        cls.deb = build_deb(cls.work)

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
        # The dialog font, for the dialogs' proportions; and the libraries.
        for library in ("fonts-liberation", "libc6", "libfltk1.3", "libx11-6", "libfontconfig1", "libstdc++6",
                        "libdbus-1-3", "libatk1.0-0", "libatk-bridge2.0-0", "libglib2.0-0"):
            self.assertRegex(depends, r"(^|, )%s( \(>= [^)]+\))?(,|$)" % re.escape(library))
        listed = sorted(re.sub(r"^\./usr/", "", line.split()[-1])
                        for line in run("dpkg-deb", "-c", self.deb, check=True).stdout.splitlines()
                        if not line.startswith("d"))
        self.assertEqual(listed, INSTALLED)

    def test_lintian_finds_no_error_or_warning_and_no_lack_of_hardening(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is not installed (bash scripts/install-deps.sh installs it)")
        result = run("lintian", "-I", "-E", "--pedantic", "--fail-on", "error", self.deb)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]:", result.stdout)
        self.assertNotRegex(result.stdout, r"(?m)^\w: ranquil: hardening-", result.stdout)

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


def root_files(root):
    """What a root holds, but for what apt and dpkg keep of their own (their
    lists, cache, logs and records), the kernel's and the devices' folders,
    and the temporary files: each path with its size (-1 for a folder)."""
    skipped = ("proc", "sys", "dev", "run", "tmp", "var/log", "var/cache/apt", "var/lib/apt",
               "var/lib/dpkg", "var/cache/debconf", "var/cache/ldconfig", "etc/ld.so.cache")
    found = {}
    for folder, folders, names in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative != "." and relative in skipped:
            folders[:] = []
            continue
        for name in folders + names:
            path = os.path.join(folder, name)
            entry = os.path.relpath(path, root)
            if entry in skipped:
                continue
            real_folder = os.path.isdir(path) and not os.path.islink(path)
            found[entry] = -1 if real_folder else os.lstat(path).st_size
    return found


def installed_packages(root):
    out = run("chroot", root, "dpkg-query", "-W", "-f=${db:Status-Abbrev} ${Package}\n",
              check=True).stdout
    return sorted(line.split()[1] for line in out.splitlines() if line.startswith("ii"))


def in_root(root, *args, **kwargs):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive",
           "LC_ALL": "C.UTF-8"}
    env.update(kwargs.pop("env", {}))
    return run("chroot", *kwargs.pop("chroot_options", []), root, "env", "-i",
               *("%s=%s" % item for item in env.items()), *args, **kwargs)


class FreshDebianRoot(unittest.TestCase):
    """The package installed by apt into a minimal Debian 12 root made by
    debootstrap (kept under the build tree for the next run, and made again
    when it is not as debootstrap left it): apt brings the dependencies, the
    program runs there on an X server with the font that came with the
    package, tells the window manager its hints, and is purged, leaving
    nothing behind."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("a fresh Debian root needs root (debootstrap, chroot)")
        if shutil.which("debootstrap") is None:
            raise unittest.SkipTest("debootstrap is not installed "
                                    "(bash scripts/install-deps.sh installs it)")
        try:
            urllib.request.urlopen("%s/dists/%s/Release" % (MIRROR, SUITE), timeout=20).close()
        except OSError as error:
            raise unittest.SkipTest("the Debian archive %s cannot be reached (%s): no fresh root"
                                    % (MIRROR, error))
        cache = os.path.join(BUILD, "package-root")
        os.makedirs(cache, exist_ok=True)
        # One run at a time makes or uses the root.
        cls.lock = open(os.path.join(cache, "lock"), "w")
        fcntl.flock(cls.lock, fcntl.LOCK_EX)
        cls.root = os.path.join(cache, SUITE)
        # The stamp holds the packages that debootstrap installed: a root
        # that a run left otherwise is made again.
        ready = os.path.join(cache, SUITE + ".ready")
        if os.path.exists(ready):
            with open(ready) as f:
                fresh = f.read().split()
            if installed_packages(cls.root) != fresh:
                in_root(cls.root, "apt-get", "purge", "-y", "-q", "--autoremove", "ranquil")
            if installed_packages(cls.root) != fresh:
                os.remove(ready)
        if not os.path.exists(ready):
            shutil.rmtree(cls.root, ignore_errors=True)
            result = run("debootstrap", "--variant=minbase", SUITE, cls.root, MIRROR,
                         timeout=900)
            if result.returncode != 0:
                raise AssertionError("debootstrap failed: " + result.stdout[-2000:]
                                     + result.stderr[-2000:])
            with open(ready, "w") as f:
                f.write("\n".join(installed_packages(cls.root)) + "\n")
        cls.work = tempfile.mkdtemp(prefix="ranquil-fresh-")
        cls.deb = build_deb(cls.work)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)
        cls.lock.close()

    def start(self, desktop, **env):
        """The installed program in the root, as a user without a home of
        his own there; standard error read at the end."""
        home = os.path.join(self.root, "tmp", "ranquil-user")
        os.makedirs(home, exist_ok=True)
        os.chown(home, 65534, 65534)
        env = dict({"DISPLAY": desktop.display, "HOME": "/tmp/ranquil-user"}, **env)
        command = ["chroot", "--userspec=65534:65534", self.root, "env", "-i",
                   *("%s=%s" % item for item in env.items()), "/usr/bin/ranquil"]
        program = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: program.poll() is None and (program.kill(), program.wait()))
        return program

    def test_apt_installs_it_it_runs_as_it_should_and_its_purge_leaves_nothing(self):
        root = self.root
        before, packages = root_files(root), installed_packages(root)
        shutil.copy(self.deb, os.path.join(root, "tmp"))
        package = "/tmp/" + os.path.basename(self.deb)
        result = in_root(root, "apt-get", "install", "-y", "-q", "--no-install-recommends",
                         package, timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        self.assertIn("fonts-liberation", installed_packages(root))
        result = in_root(root, "ranquil", "--version")
        self.assertEqual((result.returncode, result.stdout), (0, "%s %s\n" % (NAME, VERSION)))

        desktop = desktop_test.Desktop(dpi=96)
        self.addCleanup(desktop.stop)
        watch = window_hints.RootWatch(desktop.display)
        self.addCleanup(watch.close)
        program = self.start(desktop, DESKTOP_STARTUP_ID="ranquil-fresh-root")
        main = desktop.window(NAME)
        # The dialog font came with the package: the window has the size
        # that Liberation Sans gives the template at 96 dpi (and an 18-pixel
        # menu bar).
        self.assertEqual(desktop.geometry(main)[2:], (291, 270))
        self.assertEqual(window_hints.icon_sides(desktop.env, main),
                         [(s, s) for s in (16, 24, 32, 48, 64, 128, 256)])
        hints = window_hints.properties(desktop.env, main, "WM_PROTOCOLS", "_NET_STARTUP_ID")
        self.assertIn("_NET_WM_PING", hints["WM_PROTOCOLS"])
        self.assertEqual(hints["_NET_STARTUP_ID"], '"ranquil-fresh-root"')
        self.assertTrue(watch.ping(main))
        watch.wait_for(lambda: watch.launch_messages(), "the launch's end")
        self.assertEqual(watch.launch_messages(), ['remove: ID="ranquil-fresh-root"'])
        desktop.focus(main)
        desktop.key("alt+m")
        desktop.key("a")
        about = desktop.window("About this program")
        hints = window_hints.properties(desktop.env, about, "_NET_WM_WINDOW_TYPE",
                                        "_NET_WM_STATE", "WM_TRANSIENT_FOR")
        self.assertEqual((hints["_NET_WM_WINDOW_TYPE"], hints["_NET_WM_STATE"]),
                         ("_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL"))
        self.assertEqual(int(hints["WM_TRANSIENT_FOR"].split()[-1], 16), main)
        desktop.key("Escape")
        desktop_test.wait_for(lambda: not desktop.windows("About this program"),
                              "the About box to close")
        desktop.key("alt+m")
        desktop.key("q")
        errors = program.communicate(timeout=10)[1]
        self.assertEqual((program.returncode, errors), (1, ""))

        result = in_root(root, "apt-get", "purge", "-y", "-q", "--autoremove", "ranquil")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        os.remove(os.path.join(root, package.lstrip("/")))
        shutil.rmtree(os.path.join(root, "tmp", "ranquil-user"))
        self.assertEqual(installed_packages(root), packages)
        after = root_files(root)
        self.assertEqual(sorted(set(after) - set(before)), [], "left behind")
        self.assertEqual(sorted(set(before) - set(after)), [], "taken away")
        self.assertEqual(sorted(k for k in before if before[k] != after[k]), [], "changed")

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--module-dir", required=True)
    parser.add_argument("--app-id", required=True)
    args, rest = parser.parse_known_args()
    BUILD, SOURCE, NAME, VERSION = args.build_dir, args.source_dir, args.name, args.version
    MODULE_DIR = args.module_dir
    APP_ID = args.app_id
    INSTALLED = sorted(f.replace("MODULE_DIR", MODULE_DIR).replace("APP_ID", APP_ID)
                       for f in INSTALLED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
