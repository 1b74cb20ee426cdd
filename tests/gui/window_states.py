#!/usr/bin/env python3
"""The desktop window's pixels in telling states, to hold a change of the
drawing to the pixels of the build before it.

    window_states.py capture PROGRAM METRICS DIR   # one PNG a state into DIR
    window_states.py compare DIR_BEFORE DIR_AFTER  # the states that differ

PROGRAM is build/native/ranquil, METRICS build/native/tests/gui/
ranquil-font-metrics. Each capture runs the program on an X server of its
own and plays the same input: text typed and selected, names added until the
list scrolls, the focus moved round, the menu opened, buttons, scroll bar
arrows and the track held down, the About box and the question. A state is
captured once two grabs in a row agree. Not a test: the pixels depend on the
machine's fonts; compare two builds on one machine.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402


class Started:
    """The program started on a desktop: its process, its main window, the
    base units, and where its client area and the template's rects are on
    the screen."""

    def __init__(self, d, program, metrics):
        values = dict(item.split("=", 1)
                      for item in re.findall(r"(\w+=[^ \n]+)", d.run(metrics)))
        self.cx, self.cy = int(values["cx"]), int(values["cy"])
        self.process = subprocess.Popen([program], env=d.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.main = d.window("Ranquil!")
        d.focus(self.main)
        x, y, w, h = d.geometry(self.main)
        self.client = (x, y + h - dt.mul_div(dt.MAIN_DIALOG[3], self.cy, 8))

    def rect(self, template):
        tx, ty, tw, th = template
        return (self.client[0] + dt.mul_div(tx, self.cx, 4),
                self.client[1] + dt.mul_div(ty, self.cy, 8),
                dt.mul_div(tw, self.cx, 4), dt.mul_div(th, self.cy, 8))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def capture(program, metrics, out):
    os.makedirs(out, exist_ok=True)
    d = dt.Desktop()
    process = None

    def shot(window, name):
        previous = None
        for _ in range(40):
            time.sleep(0.25)
            data = subprocess.run(["import", "-window", str(window), "png:-"], env=d.env,
                                  capture_output=True, timeout=30, check=True).stdout
            if data == previous:
                break
            previous = data
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(data)
        print(name)

    def press(window, x, y, name):
        d.run("xdotool", "mousemove", "--sync", str(x), str(y))
        d.run("xdotool", "mousedown", "1")
        shot(window, name)
        d.run("xdotool", "mousemove", "--sync", "2", "2")
        d.run("xdotool", "mouseup", "1")

    try:
        process = Started(d, program, metrics)
        main, rect, cy = process.main, process.rect, process.cy

        d.run("xdotool", "mousemove", "0", "0")
        shot(main, "01_start")
        d.type("Zo\u00eb & Co")
        d.key("shift+Home")
        shot(main, "02_selection")
        d.key("End")
        shot(main, "03_caret_at_end")
        d.key("ctrl+a", "BackSpace")
        for i in range(13):
            d.type("name%02d" % i)
            d.key("Return")
        d.type("a very long name that scrolls the edit box sideways")
        shot(main, "04_thumb_and_scrolled_edit")
        d.key("ctrl+a", "BackSpace")
        for i in range(1, 4):
            d.key("Tab")
            shot(main, "05_tab%d" % i)
        d.key("alt+m")
        shot(main, "06_menu_open")
        d.key("Down")
        shot(main, "07_menu_next_item")
        d.key("Escape", "Escape")
        sx, sy, sw, sh = rect(dt.SORT)
        press(main, sx + sw // 2, sy + sh // 2, "08_sort_held")
        lx, ly, lw, lh = rect(dt.LIST)
        press(main, lx + lw - 6, ly + lh - 6, "09_down_arrow_held")
        press(main, lx + lw - 6, ly + 6, "10_up_arrow_held")
        press(main, lx + lw - 6, ly + lh - 30, "11_track_held")
        d.click(lx + 20, ly + 2 + cy * 2 + 3)
        shot(main, "12_list_selection")
        rx, ry, _, rh = rect((110, 79, 60, 12))
        d.click(rx + 5, ry + rh // 2)
        shot(main, "13_descending")
        bx, by, _, bh = rect((111, 107, 65, 12))
        press(main, bx + 5, by + bh // 2, "14_check_box_held")
        shot(main, "15_check_box_cleared")
        d.key("alt+m")
        d.key("a")
        shot(d.window("About this program"), "16_about")
        shot(main, "17_main_under_about")
        d.key("Escape")
        dt.wait_for(lambda: not d.windows("About this program"), "the About box to close")
        d.key("Escape")
        confirm = d.window("Confirm")
        shot(confirm, "18_question")
        d.key("Tab")
        shot(confirm, "19_question_no_focused")
        d.key("n")
        dt.wait_for(lambda: not d.windows("Confirm"), "the question to close")
    finally:
        if process:
            process.stop()
        d.stop()


def pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def compare(before, after):
    names = sorted(n for n in os.listdir(before) if n.endswith(".png"))
    differing = [n for n in names if not os.path.exists(os.path.join(after, n)) or
                 pixels(os.path.join(before, n)) != pixels(os.path.join(after, n))]
    for name in differing:
        print("differs:", name)
    print("%d of %d states the same" % (len(names) - len(differing), len(names)))
    return 1 if differing or not names else 0


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "capture":
        capture(*sys.argv[2:5])
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        sys.exit(compare(*sys.argv[2:4]))
    else:
        sys.exit(__doc__)
