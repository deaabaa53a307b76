#!/usr/bin/env python3
"""A tool's manual page against its --help: the page renders, names the tool and carries the
include file's sections, and names every option that the tool's --help text names, so that a
page built from another text (or a stale one) shows.

Usage: man_test.py TOOL PAGE, or man_test.py --self-test to show that a dropped option is found."""
import re
import subprocess
import sys

# An option as a usage text writes it: "-h", "--free-latches", "--stats=FILE" (the name only); not
# the dash inside a word ("comma-separated", "0-based") or before a number ("-1").
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)")


def options(text):
    return set(OPTION.findall(text))


def render(page):
    """The page as man shows it, in plain text: one very long line per paragraph (no breaks or
    hyphenation inside a word), no bold or underline, and ASCII dashes."""
    p = subprocess.run(["groff", "-man", "-Tutf8", "-rLL=1000n", "-rHY=0", "-P-cbou", page],
                       capture_output=True, text=True, check=True)
    return p.stdout.translate({0x2010: "-", 0x2011: "-", 0x2212: "-"})


def faults(tool, help_text, page_text):
    """What is wrong with the rendered page of tool, one line each."""
    found = []
    missing = sorted(options(help_text) - options(page_text))
    if missing:
        found.append(f"the page of {tool} leaves out {', '.join(missing)} of its --help")
    if not options(help_text):
        found.append(f"no option found in the --help of {tool}")
    if not re.search(rf"^NAME\n\s+{re.escape(tool)} - \S", page_text, re.M):
        found.append(f"the page's NAME section does not name {tool}")
    for section in ("SYNOPSIS|DESCRIPTION", "EXIT STATUS", "EXAMPLES", "SEE ALSO"):
        if not re.search(rf"^({section})$", page_text, re.M):
            found.append(f"the page of {tool} has no {section} section")
    return found


def help_text(binary):
    p = subprocess.run([binary, "--help"], capture_output=True, text=True)
    if p.returncode != 0 or not p.stdout:
        sys.exit(f"{binary} --help failed with status {p.returncode}: {p.stderr}")
    return p.stdout


def self_test():
    """A page that drops an option, or its sections, is refused; the whole one passes."""
    help = "usage: t ROOT [--frames K] [-h]\n  --free-latches LIST  the latches (comma-separated)\n"
    page = ("NAME\n       t - a tool\n\nSYNOPSIS\n       t ROOT [--frames K] [-h] --free-latches LIST\n\n"
            "EXIT STATUS\n       0\n\nEXAMPLES\n       t x\n\nSEE ALSO\n       vorbix(1)\n")
    assert options(help) == {"--frames", "-h", "--free-latches"}, options(help)
    assert faults("t", help, page) == []
    dropped = page.replace(" --free-latches LIST", "")
    assert faults("t", help, dropped) == ["the page of t leaves out --free-latches of its --help"]
    assert faults("t", help, page.replace("SEE ALSO\n", "")) == ["the page of t has no SEE ALSO section"]
    assert faults("u", help, page) == ["the page's NAME section does not name u"]
    print("the planted faults are found")


def main(argv):
    if argv == ["--self-test"]:
        self_test()
        return 0
    if len(argv) != 2:
        sys.exit(__doc__)
    binary, page = argv
    tool = binary.rsplit("/", 1)[-1]
    problems = faults(tool, help_text(binary), render(page))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
