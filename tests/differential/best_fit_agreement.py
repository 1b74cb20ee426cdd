"""How far the native conversion to windows-1252 agrees with the real
platform's, for characters that the code page lacks.

    python3 tests/differential/best_fit_agreement.py [--out DIR] [--native PATH]
                                                     [--exe EXE] [--probe PROBE] [--prefix DIR]

Pastes a few hundred characters from the Latin, Greek, Cyrillic and symbol
blocks into the name box, a handful at a time, adds each paste to the list,
and reads the list back: natively (build/native/ranquil-scenario) and under
Wine (tests/wine/run-scenario). Prints the share of characters that come out
alike, and the ones that do not.
"""

import json
import os
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

BLOCKS = [
    (0x0100, 0x017F),  # Latin Extended-A
    (0x0180, 0x024F),  # Latin Extended-B
    (0x1E00, 0x1EFF),  # Latin Extended Additional
    (0x0370, 0x03FF),  # Greek
    (0x0400, 0x04FF),  # Cyrillic
    (0x2000, 0x206F),  # General Punctuation
    (0x20A0, 0x20CF),  # Currency Symbols
    (0x2100, 0x218F),  # Letterlike Symbols, Number Forms
    (0x2190, 0x21FF),  # Arrows
    (0x2200, 0x22FF),  # Mathematical Operators
    (0xFF01, 0xFF5E),  # Fullwidth ASCII
]
SEPARATOR = "\u00a4"  # a sign that no best fit gives
PER_PASTE = 24  # each with its separator: within the name box's 49


def in_1252(char):
    try:
        char.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def characters():
    """Assigned, printable characters that 1252 lacks (no marks, controls or line breaks)."""
    out = []
    for low, high in BLOCKS:
        for code in range(low, high + 1):
            char = chr(code)
            category = unicodedata.category(char)
            if category[0] in "MCZ" or in_1252(char):
                continue
            out.append(char)
    return out


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def scenario(chars):
    lines = ["# Pastes of characters that windows-1252 lacks."]
    chunks = [chars[i:i + PER_PASTE] for i in range(0, len(chars), PER_PASTE)]
    for chunk in chunks:
        lines += ["clipboard " + quote("".join(c + SEPARATOR for c in chunk)), "key Ctrl+V",
                  "key Enter"]
    lines.append("dump")
    return "".join(line + "\n" for line in lines), chunks


def items_of(output):
    for line in output.splitlines():
        if line.startswith("state "):
            state = json.loads(line[len("state "):])
            return state["windows"][0]["controls"]["IDC_LIST"]["items"]
    raise RuntimeError("no state in the output:\n" + output[-2000:])


def results(items, chunks):
    """Each pasted character and what it became."""
    out = {}
    for item, chunk in zip(items, chunks):
        parts = item.split(SEPARATOR)
        if len(parts) != len(chunk) + 1:
            for char in chunk:
                out[char] = None  # the paste lost its shape: count as unknown
            continue
        for char, part in zip(chunk, parts):
            out[char] = part
    return out


def main(argv):
    options = {"out": None, "native": os.path.join(ROOT, "build", "native", "ranquil-scenario"),
               "exe": None, "probe": None, "prefix": None}
    for i in range(0, len(argv), 2):
        key = argv[i][2:]
        if key not in options or i + 1 >= len(argv):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        options[key] = argv[i + 1]
    out_dir = options["out"] or tempfile.mkdtemp(prefix="best-fit-")
    os.makedirs(out_dir, exist_ok=True)
    chars = characters()
    text, chunks = scenario(chars)
    path = os.path.join(out_dir, "best_fit_pastes.scn")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)

    native = subprocess.run([options["native"], path], stdout=subprocess.PIPE, check=True)
    command = [sys.executable, os.path.join(ROOT, "tests", "wine", "run-scenario"), path]
    for option in ("exe", "probe", "prefix"):
        if options[option]:
            command[2:2] = ["--" + option, options[option]]
    wine = subprocess.run(command, stdout=subprocess.PIPE, cwd=ROOT)
    native_out = results(items_of(native.stdout.decode()), chunks)
    wine_out = results(items_of(wine.stdout.decode()), chunks)

    known = [c for c in chars if wine_out.get(c) is not None]
    alike = [c for c in known if native_out.get(c) == wine_out[c]]
    differ = [c for c in known if native_out.get(c) != wine_out[c]]
    report = ["%d characters pasted, %d read back under Wine; %d alike (%.1f%%), %d differ"
              % (len(chars), len(known), len(alike), 100.0 * len(alike) / max(1, len(known)),
                 len(differ))]
    for c in differ:
        report.append("  U+%04X %s %s: native %s, Wine %s" % (
            ord(c), c, unicodedata.name(c, "?"), json.dumps(native_out.get(c), ensure_ascii=False),
            json.dumps(wine_out[c], ensure_ascii=False)))
    text = "\n".join(report) + "\n"
    with open(os.path.join(out_dir, "agreement.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(out_dir, "wine.json"), "w", encoding="utf-8") as f:
        json.dump(wine_out, f, ensure_ascii=False)
    print(text, end="")
    return 0


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(main(sys.argv[1:]))
