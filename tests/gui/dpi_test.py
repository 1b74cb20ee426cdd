#!/usr/bin/env python3
"""The native program on screens of 96, 120, 144, 192 and 288 dots per inch.

Each case starts its own Xvfb and tells it its resolution another way: by the
screen's own size (96), by the Xft.dpi resource over a screen of another
figure (120, 144), and by a settings manager's Xft/DPI over both (192, 288),
so that the order in which the program asks them is checked too. The
window's size must be what the dialog font's base units, measured at that
resolution, give the template; the base units must grow with the
resolution; the radio circles and the icon must be drawn at their size for
it (the icon file's image of that size); and typed text must be drawn at its
size, its stems sharp, not a scaled picture of smaller text.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import desktop_test
from desktop_test import ABOUT_DIALOG, EDIT, MAIN_DIALOG, Desktop, Program, mul_div, wait_for

# The screen's own figure for the cases that give theirs elsewhere: Xvfb's default.
OTHER_SCREEN_DPI = 100
ICON_OUTLINE = (0x4A, 0x52, 0x5C)  # the sheet's outline in the application icon
ASCENDING = (110, 67, 60, 12)      # the first radio button, in dialog units


def scaled(design, side):
    """A place of the icon's 32-pixel design in its picture of another side."""
    return (design * side + 16) // 32


def metrics(desktop):
    out = desktop.run(desktop_test.METRICS)
    return dict(item.split("=", 1) for item in re.findall(r"(\w+=[^ \n]+)", out))


class ResolutionCase:
    """An X server whose desktop says dpi through one source."""

    def __init__(self, dpi, source):
        self.dpi, self.source = dpi, source
        screen_dpi = dpi if source == "screen" else OTHER_SCREEN_DPI
        # Five inches tall, so that the screen's millimetres give its figure exactly.
        self.desktop = Desktop(width=dpi * 20 // 3, height=dpi * 5, dpi=screen_dpi)
        self.settings = None
        self.folder = tempfile.mkdtemp(prefix="ranquil-dpi-")
        try:
            self.tell(dpi, source)
        except BaseException:
            self.stop()
            raise

    def tell(self, dpi, source):
        if source in ("resources", "settings"):
            decoy = dpi if source == "resources" else 144
            subprocess.run(["xrdb", "-nocpp", "-merge"], input="Xft.dpi: %d\n" % decoy,
                           env=self.desktop.env, text=True, check=True, timeout=30)
        if source == "settings":
            config = os.path.join(self.folder, "xsettingsd.conf")
            with open(config, "w") as f:
                f.write("Xft/DPI %d\n" % (dpi * 1024))
            self.settings = subprocess.Popen(["xsettingsd", "-c", config], env=self.desktop.env,
                                             stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
        wait_for(lambda: metrics(self.desktop)["dpi"] == str(dpi),
                 "the desktop to say %d dpi" % dpi)

    def stop(self):
        if self.settings:
            self.settings.terminate()
            try:
                self.settings.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.settings.kill()
                self.settings.wait()
        self.desktop.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def stems(screen, x0, x1, y):
    """The ink of each dark mark along a row: for each run of inked pixels,
    the darkness of its columns (0 white to 1 black)."""
    runs, run = [], []
    for x in range(x0, x1):
        ink = (255 - min(screen.pixel(x, y))) / 255
        if ink > 0.05:
            run.append(ink)
        elif run:
            runs.append(run)
            run = []
    if run:
        runs.append(run)
    return runs


class Resolutions(unittest.TestCase):
    CASES = ((96, "screen"), (120, "resources"), (144, "resources"), (192, "settings"),
             (288, "settings"))

    @classmethod
    def setUpClass(cls):
        cls.seen = {}

    def run_case(self, dpi, source):
        case = ResolutionCase(dpi, source)
        self.addCleanup(case.stop)
        d = case.desktop
        program = Program(d)
        self.addCleanup(program.stop)
        self.seen[dpi] = program

        # The window: the template in the base units measured at this resolution,
        # and a menu bar one line of the font and the system's margin tall.
        x, y, w, h = d.geometry(program.main)
        self.assertEqual(w, program.px_x(MAIN_DIALOG[2]))
        self.assertEqual(h, program.px_y(MAIN_DIALOG[3]) + program.cy + mul_div(5, dpi, 96))
        self.assertEqual(program.client,
                         (program.px_x(MAIN_DIALOG[0]), program.px_y(MAIN_DIALOG[1])))

        # Typed text, drawn at the font's size: each stem of "l" has the ink
        # of a stem as wide as the font makes it, on at most two columns
        # unless it has a solid one; at twice the size a solid one.
        d.type("l l l")
        d.key("Tab")  # the caret goes, and nothing but the text is dark
        ex, ey, ew, eh = program.rect(EDIT)
        border = 2 * mul_div(1, dpi, 96)
        row = ey + eh // 2
        found = wait_for(lambda: len(stems(d.screenshot(), ex + border, ex + ew - border,
                                           row)) == 3, "three stems in the edit box")
        for stem in stems(d.screenshot(), ex + border, ex + ew - border, row):
            solid = max(stem) >= 0.9
            self.assertTrue(len(stem) <= 2 or solid, "blurred stem %s" % stem)
            self.assertLessEqual(len(stem), 3, "blurred stem %s" % stem)
            if dpi >= 192:
                self.assertTrue(solid, "no solid column in %s" % stem)
        self.assertTrue(found)

        # The radio circle: 12 pixels across at 96 dpi, and as much larger as
        # the resolution (on the dialog's grey, everything else of its mark).
        rx, ry, _, rh = program.rect(ASCENDING)
        shot = d.screenshot()
        grey = shot.pixel(rx - 1, ry)
        mark = [(x, y) for y in range(ry, ry + rh) for x in range(rx, rx + mul_div(14, dpi, 96))
                if shot.pixel(x, y) != grey]
        across = mul_div(12, dpi, 96)
        self.assertEqual(max(x for x, _ in mark) - min(x for x, _ in mark) + 1, across)
        self.assertEqual(max(y for _, y in mark) - min(y for _, y in mark) + 1, across)

        # The About box's icon: the system's icon size at this resolution,
        # the picture drawn for it (its outlines where the design puts them).
        d.key("alt+m")
        d.key("a")
        about = d.window("About this program")
        ax, ay, aw, ah = d.geometry(about)
        ix = ax + program.px_x(8)
        iy = ay + ah - program.px_y(ABOUT_DIALOG[3]) + program.px_y(9)
        side = mul_div(32, dpi, 96)
        screen = wait_for(lambda: (lambda s: s if s.pixel(ix + scaled(10, side),
                                                          iy + scaled(31, side) - 1)
                                   == ICON_OUTLINE else None)(d.screenshot()),
                          "the icon's outline")
        background = screen.pixel(ix - 1, iy - 1)
        self.assertEqual(screen.pixel(ix + scaled(10, side), iy + scaled(31, side)), background)
        self.assertEqual(screen.pixel(ix + scaled(1, side), iy + scaled(20, side)), ICON_OUTLINE)
        self.assertEqual(screen.pixel(ix + scaled(1, side) - 1, iy + scaled(20, side)),
                         background)

    def test_1_at_96_dpi_from_the_screen(self):
        self.run_case(96, "screen")

    def test_2_at_120_dpi_from_the_resources(self):
        self.run_case(120, "resources")

    def test_3_at_144_dpi_from_the_resources(self):
        self.run_case(144, "resources")

    def test_4_at_192_dpi_from_the_settings(self):
        self.run_case(192, "settings")

    def test_5_at_288_dpi_from_the_settings(self):
        self.run_case(288, "settings")

    def test_6_the_base_units_and_the_window_grow_with_the_resolution(self):
        for dpi, _ in self.CASES:
            if dpi not in self.seen:
                self.skipTest("a resolution's own case failed")
        base = self.seen[96]
        for dpi in (120, 144, 192, 288):
            program = self.seen[dpi]
            with self.subTest(dpi=dpi):
                # The font's own metrics at each size, whole pixels: within a
                # pixel, or a tenth at the larger sizes, of the proportion.
                for measured, at_96 in ((program.cx, base.cx), (program.cy, base.cy)):
                    expected = at_96 * dpi / 96
                    self.assertLessEqual(abs(measured - expected), max(1, expected / 10))
        # At 192 dpi the window is twice as large, within a pixel per dialog unit.
        double = self.seen[192]
        for units, size, base_size in ((MAIN_DIALOG[2], double.px_x, base.px_x),
                                       (MAIN_DIALOG[3], double.px_y, base.px_y)):
            self.assertLessEqual(abs(size(units) - 2 * base_size(units)), units)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--metrics", required=True)
    args, rest = parser.parse_known_args()
    desktop_test.PROGRAM = os.path.abspath(args.program)
    desktop_test.METRICS = os.path.abspath(args.metrics)
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "xrdb", "xsettingsd"):
        if not shutil.which(tool):
            sys.exit("missing tool: " + tool + " (bash scripts/install-deps.sh installs it)")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
