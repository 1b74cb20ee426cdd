#!/usr/bin/env python3
"""The classic look measured against the real platform's drawing.

    against_wine.py --program build/native/ranquil
                    --metrics build/native/tests/gui/ranquil-font-metrics
                    --exe build/windows/ranquil.exe --probe build/windows/probe.exe
                    --out DIR [--limit PERCENT]

Plays the same input to the native window (under Xvfb, its text drawn
without anti-aliasing and with full hinting) and to ranquil.exe under Wine
(in a prefix with the classic colour scheme, menus in 3-D and Wine's bitmap
fonts, so that both lay the dialogs out at 6 x 13 base units), and compares
the two pictures of each state pixel by pixel: the menu bar and the client
area, aligned at the client area's corner, with text masked (the two fonts
differ). Writes DIR/STATE.png for each state (native, Wine, and the
differences in red over a pale copy, the masked text in blue) and
DIR/report.txt; fails when a state differs in more than PERCENT of its
pixels (1 unless told otherwise; the questions, laid out as the platform
lays out its message boxes rather than as Wine does, have a limit of their
own: OWN_LIMITS).
"""

import argparse
import os
import struct
import subprocess
import sys
import time
import zlib

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
import winelab  # noqa: E402
import scenario_runner as wine  # noqa: E402
import desktop_test as dt  # noqa: E402
import window_states  # noqa: E402

# Text drawn as the platform draws this font at this size: in black and
# white (its own hinting table turns smoothing off), hinted in full.
FONTCONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>
"""

# The states, in the order both runs reach them: (name, window, steps
# before the picture). A step is a key combination, ("type", TEXT),
# ("click", ROW of the list), ("double", ROW), or ("press", CONTROL): a
# click on a control's label. The radio button is reached with the mouse:
# Tab visits it only on the real platform (which gives the checked auto radio
# button a tab stop).
STATES = [
    ("fresh", "Ranquil!", []),
    ("three_names", "Ranquil!", [("type", "Ann"), "Enter", ("type", "Bob"), "Enter",
                                 ("type", "Cy"), "Enter"]),
    ("focus_radio", "Ranquil!", [("press", "IDC_ASCENDING")]),
    ("focus_check_box", "Ranquil!", ["Tab"]),
    ("focus_push_button", "Ranquil!", ["Tab"]),
    ("selection", "Ranquil!", [("click", 1)]),
    ("menu_open", "Ranquil!", ["Alt+M", "Down"]),
    ("about", "About this program", ["Escape", "Escape", "Alt+M", "A"]),
    ("delete_question", "Confirm", ["Escape", ("double", 0)]),
    ("quit_question", "Confirm", ["N", "Escape"]),
]

# States laid out differently on purpose, with the share of their pixels
# that may differ. The question's push buttons are the platform's command
# buttons of 50 x 14 dialog units (75 x 23 pixels here) within margins of 12,
# where Wine sizes them from their text (48 x 24) within margins of 8: the
# box's every part below its text stands elsewhere.
OWN_LIMITS = {"delete_question": 12.0, "quit_question": 12.0}

# Where the controls that the steps press stand, in dialog units.
TEMPLATE = {"IDC_ASCENDING": (110, 67, 60, 12)}

# Text colours: what the mask looks for inside each place where text stands.
BLACK, GREY, WHITE = (0, 0, 0), (128, 128, 128), (255, 255, 255)
LABEL = [BLACK, GREY, WHITE]  # enabled, or embossed when disabled
WHOLE = None  # the whole place


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = 3 * (y * self.width + x)
            return tuple(self.rgb[i:i + 3])
        return None


def grab(env):
    """The whole screen of an X server, once two grabs in a row agree."""
    previous = None
    for _ in range(40):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=env,
                              capture_output=True, timeout=30, check=True).stdout
        if data == previous:
            break
        previous = data
        time.sleep(0.2)
    width, height = map(int, winelab.SCREEN.split("x")[:2])
    return Picture(width, height, data)


def crop(screen, x, y, width, height):
    rows = []
    for row in range(y, y + height):
        start = 3 * (row * screen.width + x)
        rows.append(screen.rgb[start:start + 3 * width])
    return Picture(width, height, b"".join(rows))


def write_png(path, picture):
    raw = b"".join(b"\0" + picture.rgb[3 * y * picture.width:3 * (y + 1) * picture.width]
                   for y in range(picture.height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0,
                                           0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


# --- where text stands ----------------------------------------------------

def text_places(window, menu, client):
    """Rectangles (client coordinates, the menu bar above 0) where a text of
    the window can stand, each with the colours its text is drawn in, from
    the real window's controls."""
    ox, oy = client
    places = []

    def local(r, inset=0):
        return (r[0] - ox + inset, r[1] - oy + inset, r[2] - ox - inset, r[3] - oy - inset)

    for c in window["controls"]:
        kind = c["class"].lower()
        r = c["rect"]
        style = c["style"]
        if kind == "button":
            low = style & 0xF
            if low == 7:  # a group box: its caption's line
                x0, y0, x1, _ = local(r)
                places.append(((x0 + 4, y0, x1 - 4, y0 + 13), [BLACK]))
            elif low in (2, 3, 4, 5, 6, 9):  # a check box or a radio button: its label
                x0, y0, x1, y1 = local(r)
                places.append(((x0 + 16, y0 + 1, x1, y1 - 1), LABEL))
            else:  # a push button: inside its focus rectangle
                places.append((local(r, 4), LABEL))
        elif kind == "static" and style & 0x1F == 3:
            # An icon: the message box's is the system's own picture, which
            # each system draws its own way.
            if window["caption"] == "Confirm":
                places.append((local(r), WHOLE))
        elif kind == "static":
            places.append((local(r), LABEL))
        elif kind == "edit":
            places.append((local(r, 3), [BLACK, WHITE]))
        elif kind == "listbox":
            box = c["client_rect"]
            height = c["item_height"]
            for row in range(max(0, (box[3] - box[1]) // max(1, height))):
                top = box[1] + row * height
                places.append((local((box[0] + 1, top + 1, box[2] - 1, top + height - 1)),
                               [BLACK, WHITE]))
    for item in menu:
        places.append(((item[0], item[1] + 1, item[2], item[3] - 1), [BLACK, WHITE]))
    return places


def text_mask(pictures, places):
    """The pixels hidden from the comparison: in each place, the box around
    the text that either picture shows there (one pixel wider), except a
    caret (a column of text colour the height of a line)."""
    width, height = pictures[0].width, pictures[0].height
    mask = bytearray(width * height)
    for (x0, y0, x1, y1), shades in places:
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(width, x1), min(height, y1)
        box = None
        if shades is WHOLE:
            box = (x0, y0, x1 - 1, y1 - 1)
            pictures_here = []
        else:
            pictures_here = pictures
        for picture in pictures_here:
            # The place's own background is no text, whatever its colour.
            counts = {}
            for y in range(y0, y1):
                for x in range(x0, x1):
                    counts[picture.at(x, y)] = counts.get(picture.at(x, y), 0) + 1
            background = max(counts, key=counts.get) if counts else None
            colours = [c for c in shades if c != background]
            for y in range(y0, y1):
                for x in range(x0, x1):
                    if picture.at(x, y) not in colours:
                        continue
                    run = 0
                    while picture.at(x, y - run - 1) in colours and y - run - 1 >= y0:
                        run += 1
                    below = 0
                    while picture.at(x, y + below + 1) in colours and y + below + 1 < y1:
                        below += 1
                    if run + below + 1 >= 11 and picture.at(x - 1, y) not in colours \
                            and picture.at(x + 1, y) not in colours:
                        continue  # the caret
                    box = (x, y, x, y) if box is None else (
                        min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
        if box is None:
            continue
        for y in range(max(0, box[1] - 1), min(height, box[3] + 2)):
            for x in range(max(0, box[0] - 1), min(width, box[2] + 2)):
                mask[y * width + x] = 1
    return mask


def compare(native, real, mask):
    """The differing pixels, and a picture for a reader: native, Wine, and
    the differences."""
    width, height = native.width, native.height
    differ = 0
    counted = 0
    diff = bytearray()
    for y in range(height):
        for x in range(width):
            a, b = native.at(x, y), real.at(x, y)
            if mask[y * width + x]:
                diff += bytes((150, 170, 255))
                continue
            counted += 1
            if a != b:
                differ += 1
                diff += bytes((255, 0, 0))
            else:
                diff += bytes(255 - (255 - v) // 4 for v in a)
    gap = 8
    scale = 2
    total = 3 * width + 2 * gap
    side = bytearray()
    for y in range(height):
        row = bytearray()
        for picture in (native.rgb, real.rgb, diff):
            row += picture[3 * y * width:3 * (y + 1) * width]
            if len(row) < 3 * total:
                row += b"\xff" * (3 * gap)
        row = row[:3 * total]
        wide = bytearray()
        for i in range(total):
            wide += row[3 * i:3 * i + 3] * scale
        side += bytes(wide) * scale
    return differ, counted, Picture(total * scale, height * scale, bytes(side))


# --- the two runs ----------------------------------------------------------

class WineRun(wine.Runner):
    """The scenario driver's runner, in the prefix of the classic look."""

    def start(self, chars):
        self.session = winelab.Session(self.prefix, classic=True)
        self.probe = wine.Probe(self.session, self.probe_exe)
        self.program = self.session.wine([self.exe], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)

        def started(s):
            if s.window("Ranquil!") is None:
                raise wine.StepFailed("the main dialog", "no window")

        self.poll(started, timeout=wine.START_TIMEOUT)
        self.settle()

    def play(self, step):
        if isinstance(step, str):
            self.key(step)
        elif step[0] == "type":
            self.type_text(step[1])
        elif step[0] == "press":
            r = self.state().control(step[1])["rect"]
            self.click_at(r[0] + 20, (r[1] + r[3]) // 2)
        else:
            x, y = self.row_point(self.state(), step[1])
            self.click_at(x, y, 2 if step[0] == "double" else 1)
        time.sleep(0.3)
        self.settle()

    def capture(self, caption):
        self.move_to(1000, 760)
        time.sleep(0.3)
        state = self.state()
        window = state.window(caption)
        client = window["client_origin"]
        menu = []
        top = 0
        if caption == "Ranquil!":
            if not self.menu_layouts:
                # Laid out once, on a twin of the window, while no menu is open.
                self.menu_layouts = self.probe.ask("menu %d" % window["hwnd"])
            wx, wy = window["rect"][0], window["rect"][1]
            for item in self.menu_layouts["bar"]:
                r = item["rect"]
                menu.append((r[0] + wx - client[0], r[1] + wy - client[1],
                             r[2] + wx - client[0], r[3] + wy - client[1]))
            top = -min(m[1] for m in menu)
        size = window["client_size"]
        screen = grab(self.session.env)
        picture = crop(screen, client[0], client[1] - top, size[0], size[1] + top)
        places = [((x0, y0 + top, x1, y1 + top), colours)
                  for (x0, y0, x1, y1), colours in text_places(window, menu, client)]
        if state.menus:
            # The open pop-up, a window of its own over the client area.
            popup = state.menus[0]["rect"]
            px, py = popup[0] - client[0], popup[1] - client[1] + top
            for r in self.menu_layouts["bar"][0]["popup"]["rects"]:
                places.append(((px + r[0], py + r[1] + 1, px + r[2], py + r[3] - 1),
                               [BLACK, WHITE]))
        return picture, top, places


def run_wine(exe, probe):
    runner = WineRun(os.path.join(HERE, "against_wine.py"), exe, probe, None)
    shots = {}
    try:
        runner.start(set())
        for name, caption, steps in STATES:
            for step in steps:
                runner.play(step)
            shots[name] = runner.capture(caption)
            print("wine:", name, flush=True)
    finally:
        runner.stop()
    return shots


def run_native(program, metrics, out, tops):
    config = os.path.join(out, "fonts.conf")
    with open(config, "w") as f:
        f.write(FONTCONFIG)
    d = dt.Desktop(*map(int, winelab.SCREEN.split("x")[:2]))
    d.env["FONTCONFIG_FILE"] = config
    started = None
    shots = {}
    try:
        started = window_states.Started(d, program, metrics)
        lx, ly, lw, _ = started.rect(dt.LIST)
        row = started.cy  # a list item is a line of the font
        for name, caption, steps in STATES:
            for step in steps:
                if isinstance(step, str):
                    d.key("+".join(wine.KEYS[part] for part in step.split("+")))
                elif step[0] == "type":
                    d.type(step[1])
                elif step[0] == "press":
                    x, y, _, h = started.rect(TEMPLATE[step[1]])
                    d.click(x + 20, y + h // 2)
                else:
                    d.click(lx + lw // 3, ly + 2 + step[1] * row + row // 2,
                            2 if step[0] == "double" else 1)
                time.sleep(0.4)
            d.run("xdotool", "mousemove", "1000", "760")
            wx, wy, ww, wh = d.geometry(d.window(caption))
            time.sleep(0.3)
            screen = grab(d.env)
            top, height = tops[name]
            # The main window holds its menu bar above the client area; the
            # others are all client area.
            client_y = started.client[1] if caption == "Ranquil!" else wy
            shots[name] = crop(screen, wx, client_y - top, ww, height)
            print("native:", name, flush=True)
    finally:
        if started:
            started.stop()
        d.stop()
    return shots


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--metrics", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--limit", type=float, default=1.0)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    winelab.on_signals_raise()

    real = run_wine(args.exe, args.probe)
    tops = {name: (shot[1], shot[0].height) for name, shot in real.items()}
    native = run_native(args.program, args.metrics, args.out, tops)
    lines = []
    failed = []
    for name, _, _ in STATES:
        picture, top, places = real[name]
        mine = native[name]
        if mine.width != picture.width:
            mine = crop_to(mine, picture.width)
        mask = text_mask([mine, picture], places)
        differ, counted, side = compare(mine, picture, mask)
        share = 100.0 * differ / max(1, counted)
        write_png(os.path.join(args.out, name + ".png"), side)
        lines.append("%-18s %5d of %6d pixels differ (%.2f%%), %dx%d" % (
            name, differ, counted, share, picture.width, picture.height))
        if share > OWN_LIMITS.get(name, args.limit):
            failed.append(name)
    report = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "report.txt"), "w") as f:
        f.write(report)
    print(report, end="")
    if failed:
        print("more than %.1f%% differ in: %s (pictures in %s)" % (
            args.limit, ", ".join(failed), args.out))
        return 1
    return 0


def crop_to(picture, width):
    """The picture at another width: cut, or widened in black (which differs)."""
    rows = []
    for y in range(picture.height):
        row = picture.rgb[3 * y * picture.width:3 * (y + 1) * picture.width][:3 * width]
        rows.append(row + b"\0" * (3 * width - len(row)))
    return Picture(width, picture.height, b"".join(rows))


if __name__ == "__main__":
    sys.exit(main())
