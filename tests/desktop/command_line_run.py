#!/usr/bin/env python3
"""The installed program's own options, run for real: what each prints,
where, and with which exit code. No X display is set, so that a command
line that wrongly went on to open the window fails at once."""

import argparse
import os
import subprocess
import sys
import unittest

PROGRAM = None
NAME = None
VERSION = None


def run(*args):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run([PROGRAM, *args], env=env, capture_output=True, text=True,
                          timeout=30, stdin=subprocess.DEVNULL)


class Options(unittest.TestCase):
    def test_help_and_version_print_on_standard_output_and_succeed(self):
        for args in (["--help"], ["-h"], ["--display=:9", "--help"], ["name", "--help"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith("Usage: ranquil [OPTION]...\n"))
                for option in ("--help", "--version", "--display=NAME"):
                    self.assertIn(option, result.stdout)
        result = run("--version")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, "%s %s\n" % (NAME, VERSION), ""))
        # The help fits a terminal of 80 columns.
        for line in run("--help").stdout.splitlines():
            self.assertLessEqual(len(line), 79, line)

    def test_what_cannot_be_written_fails_with_its_reason(self):
        # Standard output on a full disk: nothing was shown, and it says so.
        for args in (["--help"], ["--version"]):
            with self.subTest(args=args), open("/dev/full", "w") as full:
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                result = subprocess.run([PROGRAM, *args], env=env, stdout=full,
                                        stderr=subprocess.PIPE, text=True, timeout=30)
                self.assertEqual(result.returncode, 1)
                self.assertRegex(result.stderr, r"^ranquil: .*No space left on device\n$")
        # A trace file that cannot be written is a fault of the command line,
        # found before any display is looked for (none is set here).
        result = run("--trace=/nonexistent/folder/trace.txt")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, "ranquil: cannot write the trace to "
                         "/nonexistent/folder/trace.txt: No such file or directory\n")

    def test_a_fault_is_one_line_on_standard_error_and_exit_code_2(self):
        for args, named in ((["--bogus"], "'--bogus'"), (["-x", "--help"], "'-x'"),
                            (["--version=2"], "'--version'"), (["-display"], "'-display'")):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertTrue(result.stderr.startswith("ranquil: "), result.stderr)
                self.assertIn(named, result.stderr)
        # An option of any length is quoted in a line of readable length.
        result = run("--" + "x" * 100000)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.count("\n"), 1)
        self.assertLess(len(result.stderr), 120, result.stderr[:200])

    def test_the_rest_goes_to_the_program_which_opens_its_window(self):
        # Not options: the program would start, and says why it cannot here.
        for args in (["notes.txt"], ["--", "--bogus"], ["-"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 1)
                self.assertIn("cannot open a window", result.stderr)
        result = run("--display", ":2147483", "x")
        self.assertEqual(result.returncode, 1)
        self.assertIn('":2147483"', result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--version", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM, NAME, VERSION = args.program, args.name, args.version
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
