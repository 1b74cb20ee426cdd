#!/usr/bin/env python3
"""The manual page beside what the program itself says and does: its
OPTIONS are those of `ranquil --help`, its KEYS name every underlined letter
of the dialog and the menu (the resource script's mnemonics) and the key
that the menu shows beside Quit, and its DESCRIPTION the edit box's limit.
So the page cannot drift away from the program unnoticed."""

import argparse
import os
import re
import subprocess
import sys
import unittest

PROGRAM = MANUAL = SOURCE = None


def rendered():
    """The page as man shows it, wide enough that nothing is hyphenated,
    by section."""
    env = dict(os.environ, MANWIDTH="250", LC_ALL="C.UTF-8")
    text = subprocess.run(["man", "-l", MANUAL], env=env, capture_output=True, text=True,
                          timeout=60, check=True).stdout.replace("\u2010", "-")
    sections, name = {}, None
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            name = line
            sections[name] = []
        elif name:
            sections[name].append(line)
    return {name: "\n".join(lines) for name, lines in sections.items()}


def forms(heading):
    """The option forms of a heading: "--display=NAME, -display NAME"."""
    return {form.strip() for form in heading.split(", ")}


class Manual(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.page = rendered()
        with open(os.path.join(SOURCE, "res", "ranquil.rc"), encoding="cp1252") as f:
            cls.script = f.read()

    def test_its_options_are_those_of_the_help(self):
        help_text = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True,
                                   timeout=30, check=True).stdout
        listed = set()
        for line in help_text.split("Options:\n", 1)[1].splitlines():
            if line.startswith("  -"):
                listed |= forms(re.split(r"\s{2,}", line.strip())[0])
        documented = set()
        for line in self.page["OPTIONS"].splitlines():
            if re.match(r"^ {7}-", line):
                documented |= forms(re.split(r"\s{2,}", line.strip())[0])
        self.assertEqual(documented, listed)

    def test_its_keys_are_the_dialogs_and_the_menus(self):
        keys = self.page["KEYS"]
        # The main dialog's template, and the menu: their texts' underlined letters.
        dialog = self.script[self.script.index("IDD_MAIN DIALOG"):]
        dialog = dialog[:dialog.index("\nEND")]
        letters = {m.upper() for m in re.findall(r'CONTROL "[^"&]*&(\w)', dialog)}
        menu = self.script[self.script.index("IDR_MAINMENU MENU"):]
        menu = menu[:menu.index("\nEND")]
        bar = {m.upper() for m in re.findall(r'POPUP "[^"&]*&(\w)', menu)}
        self.assertTrue(letters and bar)
        self.assertEqual(set(re.findall(r"Alt\+([A-Z])\b", keys)), letters | bar)
        # Each item of the menu with its letter; the key shown beside Quit,
        # and that Quit, unlike that key, does not ask.
        items = re.findall(r'MENUITEM "([^"\\]*)(?:\\010([^"]*))?"', menu)
        self.assertEqual(len(items), 2, items)
        for text, shown in items:
            name = text.replace("&", "")
            letter = text[text.index("&") + 1].upper()
            self.assertIn("%s (%s)" % (name, letter), keys)
            if shown:
                key = shown.title()  # ALT+F4 as the page writes keys: Alt+F4
                self.assertIn(key, keys)
                self.assertRegex(self.page["DESCRIPTION"],
                                 r"%s\s+in\s+the\s+menu\s+ends\s+the\s+program\s+at\s+once,\s+"
                                 r"although\s+the\s+menu\s+shows\s+%s" % (name, re.escape(key)))

    def test_it_gives_the_edit_boxs_limit(self):
        with open(os.path.join(SOURCE, "src", "main_dialog.cpp")) as f:
            limit = re.search(r"#define MAX_NAME (\d+)", f.read()).group(1)
        self.assertRegex(self.page["DESCRIPTION"], r"at\s+most\s+%s\s+characters" % limit)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--manual", required=True)
    parser.add_argument("--source-dir", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM, MANUAL, SOURCE = args.program, args.manual, args.source_dir
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
